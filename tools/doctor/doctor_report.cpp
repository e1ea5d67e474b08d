/*
 * Renders a finished DoctorReport as text or JSON and derives the exit status. Both forms split
 * the findings with IsSystemWide, although the JSON form also keeps the system-wide ones under
 * each endpoint. The summaries and the exit status all go through Count, and so through Counts,
 * which keeps them in agreement. SystemFindings is the one place that runs diagnoses again;
 * everything else only formats what the report already holds.
 */
#include "tools/doctor/doctor_report.h"

#include <cstdio>

#include "tools/exit_status.h"
#include "tools/json_text.h"

namespace lfxhost::doctor {
namespace {

// Looks the id up in the diagnosis table. An id without a row gives false, so its finding is
// printed under the endpoint instead of being dropped.
bool IsSystemWide(const std::string& id) {
    for (const DiagnosisRow& row : Diagnoses())
        if (id == row.id) return row.systemWide;
    return false;
}

// No zero padding: a channel mask of 3 becomes "0x3". The longest result, "0x" and eight digits,
// fits the buffer.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", static_cast<unsigned>(value));
    return text;
}

// The separator goes in only once there is text before it, so {"a", "b"} with ", " gives "a, b"
// and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& items, const char* separator) {
    std::string text;
    for (const std::string& item : items) text += (text.empty() ? "" : separator) + item;
    return text;
}

// Only the status and the id go through the fixed buffer, where snprintf would cut an overlong id.
// The message is appended as a string and keeps its full length.
void AppendFinding(const Finding& finding, std::string* text) {
    char head[64];
    std::snprintf(head, sizeof head, "  %s  %-20s ", StatusName(finding.status), finding.id.c_str());
    *text += head + finding.message + "\n";
    for (const Evidence& evidence : finding.evidence) {
        std::string where = evidence.path;
        // Registry evidence reads as one path, key\value name; evidence from other sources puts a
        // space before the name.
        if (!evidence.name.empty()) where += (evidence.source == "registry" ? "\\" : " ") + evidence.name;
        *text += "        " + where + (evidence.value.empty() ? "" : " = " + evidence.value) + "\n";
    }
    if (!finding.fix.empty()) *text += "        fix: " + finding.fix + "\n";
}

std::string SlotText(const DoctorInput& input, const Slot& slot) {
    if (slot.values.empty()) return "-";
    std::vector<std::string> names;
    // Only the class being looked for is shortened, so a foreign class keeps its full id. The
    // plain comparison works because the slot values and input.clsid are both upper case.
    for (const std::string& value : slot.values) names.push_back(value == input.clsid ? ShortName(value) : value);
    return Joined(names, " ");
}

// An absent switch prints "-", while a present one keeps its stored form, such as "1 (REG_DWORD)",
// so a switch set to 0 differs from one that was never written.
std::string SwitchText(const std::optional<SwitchValue>& value) {
    return value ? std::to_string(value->disabled) + " (" + value->form + ")" : "-";
}

void AppendEndpoint(const DoctorInput& input, const EndpointReport& report, std::string* text) {
    const EndpointFacts& endpoint = report.endpoint;
    *text += std::string("\n") + (endpoint.flow == Flow::kRender ? "Render" : "Capture") + "  " + endpoint.name + "  " +
             endpoint.id + "  " + StateName(endpoint.state);
    if (!endpoint.defaultFor.empty()) *text += "  default: " + Joined(endpoint.defaultFor, ", ");
    *text += "\n";
    std::string verdict = VerdictName(report.verdict);
    // Turns "applied-unconfirmed" into "APPLIED UNCONFIRMED". The arithmetic holds only for lower
    // case letters and the hyphen, so a verdict name with a digit or a space would come out
    // garbled.
    for (char& c : verdict) c = c == '-' ? ' ' : static_cast<char>(c - 'a' + 'A');
    *text += "  verdict  " + verdict + ": " + report.verdictReason + "\n";
    if (!report.namesClass) *text += "           (the effect store does not name " + ShortName(input.clsid) + ")\n";
    std::string effects;
    for (const Slot& slot : report.slots.slots) {
        // The three-letter labels (LFX, GFX, SFX, MFX, EFX) are shown even when empty, as "-"; the
        // composite, offload and modes rows appear only when they hold something. The length of a
        // label in the slot table therefore decides its layout here.
        const bool always = std::string(slot.row->label).size() == 3;
        if (always || !slot.values.empty()) effects += std::string(effects.empty() ? "" : "   ") + slot.row->label + " " + SlotText(input, slot);
    }
    *text += "  effects  " + effects + "\n";
    if (endpoint.mixFormat) {
        *text += "  format   " + MixFormatText(*endpoint.mixFormat) + "\n";
    }
    *text += "  sysfx    Disable_SysFx: FxProperties " + SwitchText(report.slots.fxSwitch) + ", endpoint store " +
             SwitchText(report.slots.endpointSwitch) + "\n";
    // System-wide findings are left out here because TextReport has already printed them above the
    // endpoint blocks.
    for (const Finding& finding : report.findings)
        if (!IsSystemWide(finding.id)) AppendFinding(finding, text);
    // Repeats one fix at the end of the block: that of the first FAIL, in findings order, that has
    // one. System-wide findings take part here, so the fix may belong to a line shown only at the
    // top of the report.
    for (const Finding& finding : report.findings)
        if (finding.status == Status::kFail && !finding.fix.empty()) {
            *text += "  fix      " + finding.fix + "\n";
            // Stops at the first match, so the block closes with a single fix even when several
            // diagnoses fail.
            break;
        }
}

struct Counted {
    int applied = 0, notApplied = 0, unknown = 0, others = 0;
};

// Puts each endpoint in exactly one bucket. Counts is asked first, so an endpoint outside the
// tally lands in `others` whatever its verdict, and the other three buckets add up to the
// endpoints that affect the exit status.
Counted Count(const DoctorReport& report) {
    Counted counted;
    for (const EndpointReport& endpoint : report.endpoints) {
        if (!Counts(report, endpoint)) ++counted.others;
        else if (IsApplied(endpoint.verdict)) ++counted.applied;
        else if (endpoint.verdict == Verdict::kUnknown) ++counted.unknown;
        else ++counted.notApplied;
    }
    return counted;
}

// Writes an empty string as a bare null, for fields where empty means there is no value. Fields
// that pass through JsonString instead stay strings even when empty.
std::string JsonText(const std::string& text) { return text.empty() ? "null" : JsonString(text); }

std::string JsonFinding(const Finding& finding) {
    std::string evidence;
    for (const Evidence& item : finding.evidence) {
        evidence += std::string(evidence.empty() ? "" : ", ") + "{\"source\": " + JsonString(item.source) +
                    ", \"path\": " + JsonString(item.path) + ", \"name\": " + JsonString(item.name) +
                    ", \"value\": " + JsonString(item.value) + "}";
    }
    std::string status = StatusName(finding.status);
    // Works only because status names are all capitals: "PASS" becomes "pass".
    for (char& c : status) c = static_cast<char>(c - 'A' + 'a');
    return "{\"id\": " + JsonString(finding.id) + ", \"status\": " + JsonString(status) + ", \"message\": " +
           JsonString(finding.message) + ", \"fix\": " + JsonText(finding.fix) + ", \"evidence\": [" + evidence +
           "], \"basis\": " + JsonString(finding.basis) + "}";
}

// Puts one finding on each line, with a comma after all but the last as JSON requires. An empty
// list yields no text, which leaves a valid empty array between the caller's brackets.
std::string JsonFindings(const std::vector<Finding>& findings, const char* indent) {
    std::string text;
    for (std::size_t i = 0; i < findings.size(); ++i)
        text += indent + JsonFinding(findings[i]) + (i + 1 < findings.size() ? ",\n" : "\n");
    return text;
}

// Gives just the number or null; the stored form that the text report shows in parentheses is not
// included.
std::string JsonSwitch(const std::optional<SwitchValue>& value) {
    return value ? std::to_string(value->disabled) : "null";
}

std::string JsonEndpoint(const DoctorReport& report, const EndpointReport& item) {
    const EndpointFacts& endpoint = item.endpoint;
    std::string fx;
    // Unlike the text report, this writes every slot, filled or not, so the set of keys is the
    // same for each endpoint.
    for (const Slot& slot : item.slots.slots) {
        fx += std::string(fx.empty() ? "" : ", ") + JsonString(slot.row->jsonName) + ": ";
        // A multi-value slot is a JSON array, possibly empty; a single-value slot is its first
        // value or null.
        fx += slot.row->multi ? JsonList(slot.values) : JsonText(slot.values.empty() ? "" : slot.values.front());
    }
    // The text starts with a comma, so it needs at least one slot written before it. ReadSlots
    // guarantees that by returning a slot for each table row.
    fx += ", \"disable_sysfx_fx_store\": " + JsonSwitch(item.slots.fxSwitch) +
          ", \"disable_sysfx_endpoint_store\": " + JsonSwitch(item.slots.endpointSwitch);
    std::string format = "null";
    if (endpoint.mixFormat) {
        const MixFormat& mix = *endpoint.mixFormat;
        // The mask is a quoted hex string, since JSON has no hexadecimal numbers.
        format = "{\"rate\": " + std::to_string(mix.rate) + ", \"channels\": " + std::to_string(mix.channels) +
                 ", \"mask\": " + JsonString(Hex(mix.mask)) + ", \"bits\": " + std::to_string(mix.bits) +
                 ", \"subformat\": " + JsonString(mix.isFloat ? "float" : "pcm") + "}";
    }
    return "    {\"id\": " + JsonString(endpoint.id) + ", \"guid\": " + JsonString(endpoint.guid) +
           ", \"flow\": " + JsonString(FlowName(endpoint.flow)) + ", \"name\": " + JsonString(endpoint.name) +
           ", \"state\": " + JsonString(StateName(endpoint.state)) + ",\n     \"default_for\": " +
           JsonList(endpoint.defaultFor) + ", \"registry\": " + JsonString(endpoint.registryPath) +
           ",\n     \"mix_format\": " + format + ",\n     \"fx_store\": " + (endpoint.fxStore ? "true" : "false") +
           ", \"fx\": {" + fx + "},\n     \"names_class\": " + (item.namesClass ? "true" : "false") +
           ", \"counts\": " + (Counts(report, item) ? "true" : "false") + ", \"verdict\": " +
           JsonString(VerdictName(item.verdict)) + ", \"reason\": " + JsonString(item.verdictReason) +
           ",\n     \"checks\": [\n" + JsonFindings(item.findings, "      ") + "     ]}";
}

}  // namespace

// Diagnoses a default-constructed endpoint and keeps only the system-wide findings, so they can be
// reported even when no endpoint is in scope. This relies on rows marked systemWide giving the
// same answer whatever endpoint they receive.
std::vector<Finding> SystemFindings(const DoctorInput& input) {
    const EndpointReport report = Diagnose(input, EndpointFacts());
    std::vector<Finding> findings;
    for (const Finding& finding : report.findings)
        if (IsSystemWide(finding.id)) findings.push_back(finding);
    return findings;
}

bool Counts(const DoctorReport& report, const EndpointReport& endpoint) {
    return report.endpointNamed || endpoint.namesClass;
}

std::string TextReport(const DoctorReport& report) {
    const DoctorInput& input = report.input;
    std::string text = "lfxhost doctor: " + ShortName(input.clsid) + " " + input.clsid + "\n";
    // A non-empty Wine version takes precedence over the Windows version; the JSON report gives
    // both.
    text += "system   " + (input.system.wineVersion.empty() ? input.system.windowsVersion : "Wine " + input.system.wineVersion) + "\n";
    text += "module   " + (input.module.file.empty() ? std::string("(none)") : input.module.file + " (" + input.module.fileSource + ")") + "\n";
    for (const Finding& finding : SystemFindings(input)) AppendFinding(finding, &text);
    if (report.endpoints.empty()) text += "\nno endpoint in scope (is an audio driver installed and the audio service running?)\n";
    for (const EndpointReport& endpoint : report.endpoints) AppendEndpoint(input, endpoint, &text);
    const Counted counted = Count(report);
    text += '\n';
    text += std::to_string(counted.applied) + " endpoint(s) with the effect applied, " +
            std::to_string(counted.notApplied) + " not applied, " + std::to_string(counted.unknown) + " unknown";
    if (counted.others > 0) text += "; " + std::to_string(counted.others) + " listed that do not name " + ShortName(input.clsid);
    text += "\n";
    // The sum is zero both when nothing was listed and when everything listed is in `others`. With
    // --endpoint each listed endpoint counts, so this line then appears only for an empty list.
    if (counted.applied + counted.notApplied + counted.unknown == 0)
        text += "no endpoint in scope names " + ShortName(input.clsid) + "\n";
    return text;
}

// Assembles the object by hand, so each fragment must bring its own commas and quotes. Orphans get
// an array of their own here, and the system-wide findings stand under "system" as "checks".
std::string JsonReport(const DoctorReport& report) {
    const DoctorInput& input = report.input;
    const Counted counted = Count(report);
    std::string orphans;
    for (const Orphan& orphan : input.orphans)
        orphans += std::string(orphans.empty() ? "" : ", ") + "{\"guid\": " + JsonString(orphan.guid) +
                   ", \"flow\": " + JsonString(FlowName(orphan.flow)) + ", \"registry\": " +
                   JsonString(orphan.registryPath) + ", \"slot\": " + JsonString(orphan.slot) + "}";
    std::string endpoints;
    for (std::size_t i = 0; i < report.endpoints.size(); ++i)
        endpoints += JsonEndpoint(report, report.endpoints[i]) + (i + 1 < report.endpoints.size() ? ",\n" : "\n");
    return "{\"tool\": \"lfxhost doctor\", \"clsid\": " + JsonString(input.clsid) + ",\n \"system\": {\"windows\": " +
           JsonText(input.system.windowsVersion) + ", \"wine\": " + JsonText(input.system.wineVersion) +
           ", \"services\": {\"Audiosrv\": " + JsonText(input.system.audioService) + ", \"AudioEndpointBuilder\": " +
           JsonText(input.system.endpointBuilderService) + "},\n  \"checks\": [\n" +
           JsonFindings(SystemFindings(input), "   ") + "  ]},\n \"module\": {\"path\": " + JsonText(input.module.file) +
           ", \"source\": " + JsonText(input.module.fileSource) + ", \"loaded\": " +
           (input.module.loaded ? "true" : "false") + "},\n \"endpoints\": [\n" + endpoints + " ],\n \"orphans\": [" +
           orphans + "],\n \"summary\": {\"applied\": " + std::to_string(counted.applied) + ", \"not_applied\": " +
           std::to_string(counted.notApplied) + ", \"unknown\": " + std::to_string(counted.unknown) +
           ", \"not_naming\": " + std::to_string(counted.others) + "}}\n";
}

int ExitStatus(const DoctorReport& report) {
    const Counted counted = Count(report);
    // Requiring one applied endpoint keeps an empty tally from passing as success. Two applied and
    // three others give kSuccess; no applied and three others give kRunFailed, as does a single
    // unknown beside any number applied.
    return counted.applied > 0 && counted.notApplied == 0 && counted.unknown == 0 ? kSuccess : kRunFailed;
}

}  // namespace lfxhost::doctor
