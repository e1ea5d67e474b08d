/*
 * Runs the verb from command line to exit status. On Windows it gathers the facts about the
 * system, the endpoints, the class and its module first, and only then judges each selected
 * endpoint, since a diagnosis sees nothing but those facts. The order matters: the class facts
 * decide which module file is probed, and the later probes depend on whether that module loaded.
 * Parsing and help work in both builds, while the native build stops with an error after them.
 */
#include "tools/doctor/doctor_verb.h"

#include <cstdio>
#include <string>
#include <vector>

#include "tools/audio_format.h"
#include "tools/doctor/doctor_options.h"
#include "tools/doctor/doctor_report.h"
#include "tools/doctor/endpoint_scope.h"
#include "tools/exit_status.h"

#ifdef _WIN32
#include <system_error>

#include "tools/doctor/engine_probe.h"
#include "tools/doctor/format_probe.h"
#include "tools/doctor/module_probe.h"
#include "tools/doctor/record_probe.h"
#include "tools/doctor/signature_probe.h"
#include "tools/doctor/system_reader.h"
#include "tools/host/module_loader.h"
#include "tools/host/session.h"
#endif

namespace lfxhost::doctor {
namespace {

constexpr const char* kWho = "lfxhost doctor";

#ifdef _WIN32

bool NamesClass(const EndpointFacts& endpoint, const std::string& clsid) { return ReadSlots(endpoint).Names(clsid); }

// With an error code, equivalent() returns false instead of throwing when a file cannot be
// examined. The fallback then compares the spelled paths without regard to case.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) || Lower(a.string()) == Lower(b.string());
}

// The module the doctor loads: the registered file, or --apo's when the class has none.
bool ChooseModule(const DoctorOptions& options, const ClassFacts& facts, ModuleFacts* module, std::filesystem::path* file,
                  std::string* error) {
    std::filesystem::path given;
    // --apo is resolved even when a registered file will be used, so a bad value is an error in
    // either case.
    if (!options.apoPath.empty() && !ModuleFile(options.apoPath, &given, error)) return false;
    if (facts.serverExists) {
        *file = std::filesystem::path(facts.serverFile);
        module->fileSource = "registered";
        // Set only when --apo points at a different file from the registered one, which is the
        // file that gets probed.
        if (!options.apoPath.empty() && !SameFile(given, *file)) module->apoOption = given.string();
    } else if (!options.apoPath.empty()) {
        *file = given;
        module->fileSource = "--apo";
    } else {
        // Neither a registered file nor --apo is no error: `file` stays empty, and the caller must
        // check that before probing.
        return true;
    }
    module->file = file->string();
    return true;
}

int Diagnose(const DoctorOptions& options) {
    Session session;
    SessionOptions parts;
    parts.apartment = true;  // and nothing else: the system's enumerator, not the tool's offline one
    std::string error;
    if (!session.Open(parts, &error)) return ReportError(kWho, error, kRunFailed);

    DoctorReport report;
    DoctorInput& input = report.input;
    input.clsid = GuidText(options.clsid);
    input.system = ReadSystem();
    // `listed` keeps every endpoint found and `selected` those in scope; both are needed further
    // down.
    std::vector<EndpointFacts> listed;
    if (!ListEndpoints(&listed, &error)) return ReportError(kWho, error, kRunFailed);
    std::vector<EndpointFacts> selected;
    if (!SelectEndpoints(listed, options, &NamesClass, input.clsid, &selected, &error))
        return ReportError(kWho, error, kRunFailed);
    report.endpointNamed = !options.endpoint.empty();

    input.apoClass = ReadClass(input.clsid);
    // Reads each foreign effect class once, however many slots or endpoints name it. Rows that are
    // not effects are skipped because their values are processing modes, not classes.
    for (const EndpointFacts& endpoint : selected)
        for (const Slot& slot : ReadSlots(endpoint).slots)
            for (const std::string& clsid : slot.values)
                if (slot.row->isEffect && clsid != input.clsid && input.otherClasses.count(clsid) == 0)
                    input.otherClasses[clsid] = ReadClass(clsid);
    std::filesystem::path file;
    // This failure comes from the --apo value, so it exits as a usage error, unlike the failures
    // to read the system above.
    if (!ChooseModule(options, input.apoClass, &input.module, &file, &error)) return ReportError(kWho, error, kUsageError);
    if (!file.empty()) {
        ProbeModule(file, options.clsid, &input.module);
        input.module.manifest = HasManifest(file);
        input.module.stamp = StampOf(input.module.file);
        input.module.trust = VerifySignature(input.module.file);
    }
    // Wine has no audio engine process to look for.
    if (input.system.wineVersion.empty()) input.system.engine = ReadEngine();
    // The record probe needs a loaded module that came from the registration and a class that has
    // a record, so a module taken from --apo is left out.
    if (input.module.loaded && input.module.fileSource == "registered" && input.apoClass.record)
        ProbeRecord(file, input.clsid, &input.module);
    // Takes the full list, not the selection, so options that narrow the scope do not change what
    // counts as an orphan.
    input.orphans = FindOrphans(listed, input.clsid);

    // module-format: one child run per distinct mix format.
    std::vector<std::pair<std::string, FormatProbe>> probes;
    for (EndpointFacts& endpoint : selected) {
        if (!input.module.loaded || !endpoint.mixFormat) continue;
        // The format's text is the cache key: three endpoints of which two share a mix format cost
        // two child runs, and the third copies its result.
        const std::string key = MixFormatText(*endpoint.mixFormat);
        for (const auto& probe : probes)
            if (probe.first == key) endpoint.formatProbe = probe.second;
        // Already set from an earlier endpoint with the same format, so no new child run is
        // needed.
        if (endpoint.formatProbe) continue;
        endpoint.formatProbe = ProbeFormat(file, input.clsid, *endpoint.mixFormat);
        probes.emplace_back(key, *endpoint.formatProbe);
    }
    // Runs last because `input` and the endpoints' format probes must be complete before any rule
    // reads them. The qualified name selects the two-argument function from diagnoses.h over the
    // local one.
    for (const EndpointFacts& endpoint : selected) report.endpoints.push_back(doctor::Diagnose(input, endpoint));
    const std::string text = options.json ? JsonReport(report) : TextReport(report);
    std::fputs(text.c_str(), stdout);
    return ExitStatus(report);
}

#endif

}  // namespace

int RunDoctorVerb(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    // Starts at 1 because argv[0] is the verb itself.
    for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
    DoctorOptions options;
    std::string error;
    if (!ParseDoctorOptions(arguments, &options, &error)) return ReportError(kWho, error, kUsageError);
    // Handled before the platform split, so help also works in the native build.
    if (options.help) {
        std::fputs(DoctorUsageText().c_str(), stdout);
        return kSuccess;
    }
#ifdef _WIN32
    return Diagnose(options);
#else
    return ReportError(kWho, "needs Windows: this build has no system audio endpoints to read", kRunFailed);
#endif
}

}  // namespace lfxhost::doctor
