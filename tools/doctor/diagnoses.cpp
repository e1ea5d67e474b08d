/*
 * Turns facts gathered beforehand about the machine, the APO module and one endpoint into a list
 * of findings and a single verdict. Each check is a function with the same signature that returns
 * a Finding with a status, a message and, where it has them, a fix and evidence; the table in
 * Diagnoses() gives it an id and a basis. Diagnose reads the endpoint's slots once, runs the table
 * from top to bottom with them and derives the verdict from the statuses. The order of the table
 * matters, because the first failing row supplies the verdict's reason. The checks share no
 * mutable state, so one learns nothing from another's result and tests its own preconditions,
 * returning kSkip when they do not hold.
 */
#include "tools/doctor/diagnoses.h"

#include <cstdio>
#include <string_view>

#include "lfx/setting_table.h"

namespace lfxhost::doctor {
namespace {

// These texts say how well founded a check is. The table pairs one with each row and Diagnose
// copies it into the finding, so a check function does not set it itself.
constexpr const char* kMicrosoft = "documented by Microsoft";
constexpr const char* kThirdParty = "third-party reports; not stated by Microsoft";
constexpr const char* kUnsettled = "unsettled: not documented by Microsoft";
constexpr const char* kOwnRule = "this effect's own settings rule";
constexpr const char* kSigning =
    "documented by Microsoft for protected-content graphs and tampered files; that unsigned APOs load otherwise "
    "on Windows 10 1607 and later rests on a Microsoft employee's change to the docs: unsettled";

// Leaves id and basis unset; Diagnose fills them from the table row. The arguments are positional,
// so a check with evidence but no fix has to pass {} for the fix.
Finding Make(Status status, std::string message, std::string fix = {}, std::vector<Evidence> evidence = {}) {
    Finding finding;
    finding.status = status;
    finding.message = std::move(message);
    finding.fix = std::move(fix);
    finding.evidence = std::move(evidence);
    return finding;
}

// The checks of the effect store build their evidence path here, so a present value and a missing
// store are reported under the same key.
std::string FxPath(const EndpointFacts& endpoint) { return endpoint.registryPath + "\\FxProperties"; }

// The value is passed as text, which lets a caller report an absent value with a placeholder such
// as "(none)".
Evidence FxValue(const EndpointFacts& endpoint, const std::string& name, const std::string& value) {
    return {"registry", FxPath(endpoint), name, value};
}

// "Other APO {...}" for a class the slots name, or the id alone when it has no record.
std::string ClassLabel(const DoctorInput& input, const std::string& clsid) {
    // The tool's own class is labelled by its short name without a lookup, so it needs no entry in
    // otherClasses.
    if (clsid == input.clsid) return ShortName(clsid) + " " + clsid;
    // A class that was not looked up and one whose friendly name is empty both come back as the
    // bare id, so a message does not show an empty pair of quotes.
    const auto found = input.otherClasses.find(clsid);
    if (found == input.otherClasses.end() || found->second.friendlyName.empty()) return clsid;
    return "\"" + found->second.friendlyName + "\" " + clsid;
}

// True only for a class that was looked up and had neither an APO record nor a COM class. An id
// absent from otherClasses gives false: not knowing about a class is not reported as the class
// being uninstalled. Either registration alone is also enough for false.
bool IsDangling(const DoctorInput& input, const std::string& clsid) {
    const auto found = input.otherClasses.find(clsid);
    return found != input.otherClasses.end() && !found->second.record && !found->second.comClass;
}

// An empty wineVersion is how the checks recognise Windows. Wine itself is reported as kInfo,
// which does not affect the verdict; the checks that depend on the engine or the services test the
// same field and skip.
Finding Wine(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    if (input.system.wineVersion.empty()) return Make(Status::kPass, "not running under Wine");
    return Make(Status::kInfo,
                "Wine " + input.system.wineVersion +
                    " has no audio engine: nothing loads APOs here; the checks of the engine are skipped",
                {}, {{"call", "ntdll.dll", "wine_get_version", input.system.wineVersion}});
}

Finding Services(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    if (!input.system.wineVersion.empty()) return Make(Status::kSkip, "Wine has no Windows Audio services");
    const SystemFacts& system = input.system;
    // An empty state means the query gave nothing, which is kept apart from a stopped service: the
    // first skips, the second fails.
    if (system.audioService.empty() || system.endpointBuilderService.empty())
        return Make(Status::kSkip, "the service states could not be read");
    const std::vector<Evidence> evidence = {{"call", "QueryServiceStatus", "Audiosrv", system.audioService},
                                            {"call", "QueryServiceStatus", "AudioEndpointBuilder",
                                             system.endpointBuilderService}};
    // Both services have to be exactly "running". With Audiosrv running and AudioEndpointBuilder
    // in another state the check still fails, and the evidence shows both states.
    if (system.audioService != "running" || system.endpointBuilderService != "running")
        return Make(Status::kFail, "the Windows Audio services are not running: no endpoint gets any effect",
                    "net start audiosrv (elevated; it starts AudioEndpointBuilder too)", evidence);
    return Make(Status::kPass, "Windows Audio and the endpoint builder are running", {}, evidence);
}

// A state other than active fails, and the state picks the fix: disabled and unplugged have their
// own advice, and whatever remains, such as a device that is not present, gets the general one.
Finding EndpointState(const DoctorInput&, const EndpointFacts& endpoint, const EffectSlots&) {
    const std::vector<Evidence> evidence = {{"call", "IMMDevice::GetState", endpoint.id, StateName(endpoint.state)}};
    if (endpoint.state == kStateActive) return Make(Status::kPass, "the endpoint is active", {}, evidence);
    const char* fix = endpoint.state == kStateDisabled ? "enable the device in Sound settings"
                      : endpoint.state == kStateUnplugged ? "plug the device in"
                                                          : "connect the device, or set the effect on an active endpoint";
    return Make(Status::kFail, "the endpoint is " + StateName(endpoint.state) + ": effects run only on active endpoints",
                fix, evidence);
}

Finding DefaultDevice(const DoctorInput& input, const EndpointFacts& endpoint, const EffectSlots&) {
    // An inactive endpoint already fails in endpoint-state, so its default roles are not judged
    // here as well.
    if (endpoint.state != kStateActive) return Make(Status::kSkip, "the endpoint is not active");
    // Windows has three device roles: console, multimedia and communications. Three entries give a
    // pass, one or two give kInfo with the roles named, and none gives a warning.
    if (endpoint.defaultFor.size() == 3) return Make(Status::kPass, "the default endpoint for every role");
    std::string roles;
    // The separator goes before each role but the first, so roles a and b become "a, b". An empty
    // string afterwards means there are no roles, which the next test relies on.
    for (const std::string& role : endpoint.defaultFor) roles += (roles.empty() ? "" : ", ") + role;
    if (roles.empty())
        return Make(Status::kWarn,
                    "apps play to another endpoint by default; " + ShortName(input.clsid) + " runs only on this one",
                    "make this endpoint the default in Sound settings, or set the effect on the default one");
    return Make(Status::kInfo, "the default endpoint for " + roles + " only");
}

// A missing store fails here once; the checks that read the slots in it skip on the same flag, so
// one cause does not turn up as several failures.
Finding FxStore(const DoctorInput&, const EndpointFacts& endpoint, const EffectSlots&) {
    if (endpoint.fxStore) return Make(Status::kPass, "the endpoint has an effect store", {}, {{"registry", FxPath(endpoint), "", "present"}});
    return Make(Status::kFail,
                "the endpoint's driver gives it no effect store (FxProperties), so no effect is attached to it",
                "install the extension package (lfxhost inf) with the device's hardware id, or use another endpoint",
                {{"registry", FxPath(endpoint), "", "missing"}});
}

Finding LfxPresent(const DoctorInput& input, const EndpointFacts& endpoint, const EffectSlots& slots) {
    if (!endpoint.fxStore) return Make(Status::kSkip, "no effect store");
    // First("LFX") gives an empty string when the slot holds no value. That case is tested
    // separately below, so that the message says nothing is set instead of naming an empty class.
    const std::string lfx = slots.First("LFX");
    // The value name comes from the first slot row while the class comes from the slot labelled
    // LFX. The LFX row therefore has to stay first in SlotRows(), or the evidence would name
    // another value.
    const std::string name = SlotRows().front().valueName;
    if (lfx == input.clsid)
        return Make(Status::kPass, "the local effect (LFX) is " + ShortName(input.clsid), {},
                    {FxValue(endpoint, name, lfx)});
    const std::string fix = "reinstall the extension package; a driver update may have replaced it (see orphan)";
    if (lfx.empty()) return Make(Status::kFail, "no local effect (LFX) is set", fix, {FxValue(endpoint, name, "(none)")});
    return Make(Status::kFail, "the local effect (LFX) is " + ClassLabel(input, lfx) + ", not " + ShortName(input.clsid),
                fix, {FxValue(endpoint, name, lfx)});
}

// Collects every slot that is marked as shadowing the LFX and holds at least one value, then fails
// if there was one. The check does not look at whose classes they are: a single foreign or own
// class in such a slot is enough.
Finding LfxShadowed(const DoctorInput&, const EndpointFacts& endpoint, const EffectSlots& slots) {
    if (!endpoint.fxStore) return Make(Status::kSkip, "no effect store");
    std::vector<Evidence> evidence;
    std::string labels;
    for (const Slot& slot : slots.slots) {
        if (!slot.row->shadowsLfx || slot.values.empty()) continue;
        std::string values;
        // A slot can hold several classes; they are joined with spaces into one evidence value,
        // while the slot labels for the message are joined with commas.
        for (const std::string& value : slot.values) values += (values.empty() ? "" : " ") + value;
        evidence.push_back(FxValue(endpoint, slot.row->valueName, values));
        labels += (labels.empty() ? "" : ", ") + std::string(slot.row->label);
    }
    // Evidence is added only for a shadowing slot with values, so an empty list is the test for
    // none found.
    if (evidence.empty()) return Make(Status::kPass, "no stream, mode or endpoint effect (SFX/MFX/EFX) is set");
    return Make(Status::kFail,
                "the driver sets " + labels + ": Windows ignores local (LFX) and global (GFX) effects on this endpoint",
                "none that keeps the driver's effects: set the effect on another endpoint", evidence);
}

// Two separate switches can turn enhancements off: one in the effect store and one in the
// endpoint's property store. Either being non-zero is enough, so 0 in the first and 1 in the
// second fails. A switch that is absent counts as on.
Finding Enhancements(const DoctorInput& input, const EndpointFacts& endpoint, const EffectSlots& slots) {
    std::vector<Evidence> evidence;
    bool off = false;
    if (slots.fxSwitch) {
        // The value is recorded even when it is 0, so a passing result still shows which switches
        // were read and in what form they were stored.
        evidence.push_back(FxValue(endpoint, kDisableSysFxName, std::to_string(slots.fxSwitch->disabled) + " (" + slots.fxSwitch->form + ")"));
        off = off || slots.fxSwitch->disabled != 0;
    }
    if (slots.endpointSwitch) {
        evidence.push_back({"call", "IPropertyStore::GetValue (endpoint store)", "PKEY_AudioEndpoint_Disable_SysFx",
                            std::to_string(slots.endpointSwitch->disabled) + " (" + slots.endpointSwitch->form + ")"});
        off = off || slots.endpointSwitch->disabled != 0;
    }
    // With no switch present the evidence is empty, and the message says so instead of implying
    // that a value was read.
    if (!off) return Make(Status::kPass, evidence.empty() ? "audio enhancements are on (no Disable_SysFx value)" : "audio enhancements are on", {}, evidence);
    // The pointer to module-load is added unless a load was really tried and succeeded, since a
    // module that fails to load is a possible cause of the switch being set.
    const bool loads = input.module.loadRan && input.module.loaded;
    return Make(Status::kFail,
                std::string("audio enhancements are off for this endpoint; Windows turns them off by itself after 10 "
                            "failed attempts to load an effect") +
                    (loads ? "" : " (see module-load)"),
                "turn Audio enhancements on in the device's Sound settings; if they go off again, fix the module's failure",
                evidence);
}

Finding ApoRecord(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    const ClassFacts& facts = input.apoClass;
    // The missing key is given as evidence with its path, so the reader can see where the record
    // was looked for.
    if (!facts.record)
        return Make(Status::kFail, "the APO is not registered with the audio engine",
                    "install the driver package, or for development: regsvr32 ZAVOLFXAPO.dll",
                    {{"registry", facts.recordPath, "", "missing"}});
    return Make(Status::kPass,
                std::to_string(facts.recordValues) + " values, FriendlyName \"" + facts.friendlyName + "\"", {},
                {{"registry", facts.recordPath, "FriendlyName", facts.friendlyName}});
}

// Follows the registration step by step: COM class, module file name, file on disk, machine type,
// ThreadingModel. The first broken link returns, because the later ones mean nothing without it,
// and the evidence gathered up to that point goes with the finding.
Finding ComClass(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    const ClassFacts& facts = input.apoClass;
    const std::string fix = "install the driver package again, or for development: regsvr32 ZAVOLFXAPO.dll";
    if (!facts.comClass)
        return Make(Status::kFail, "the class is not registered with COM", fix, {{"registry", facts.comPath, "", "missing"}});
    // The server text is shown as registered, with a mark when it is REG_EXPAND_SZ. For that type
    // the expanded path is added as a second entry below, because the checks that follow use the
    // expanded file and not the raw text.
    std::vector<Evidence> evidence = {
        {"registry", facts.comPath, "(default)", facts.server + (facts.serverExpand ? " (REG_EXPAND_SZ)" : "")}};
    if (facts.serverFile.empty()) return Make(Status::kFail, "the class names no module file", fix, evidence);
    if (facts.serverExpand) evidence.push_back({"file", facts.serverFile, "", "expanded"});
    if (!facts.serverExists)
        return Make(Status::kFail, "the class points at " + facts.serverFile + ", which does not exist", fix, evidence);
    // An empty machine means the file could not be recognised as a module image, so it gets its
    // own wording. An ARM64 or x86 image fails in the same way, with its machine named.
    if (facts.machine != "x64")
        return Make(Status::kFail,
                    "the class points at " + facts.serverFile + ", which is " +
                        (facts.machine.empty() ? std::string("not a module image") : "a " + facts.machine + " image") +
                        "; the audio engine is a 64-bit process",
                    fix, evidence);
    evidence.push_back({"registry", facts.comPath, "ThreadingModel", facts.threadingModel.value_or("(none)")});
    // A missing value and one other than "Both" both fail; only the message differs. The optional
    // is dereferenced there only after it has been tested.
    if (facts.threadingModel.value_or("") != "Both")
        return Make(Status::kFail,
                    "the class's ThreadingModel is " + (facts.threadingModel ? "\"" + *facts.threadingModel + "\"" : std::string("missing")) +
                        ", not \"Both\": the engine calls the object from its own threads",
                    fix, evidence);
    if (!input.module.apoOption.empty())
        return Make(Status::kWarn, "the class points at " + facts.serverFile + ", not at --apo " + input.module.apoOption,
                    "register the file you mean (regsvr32), or drop --apo", evidence);
    return Make(Status::kPass, facts.serverFile + " (x64, ThreadingModel Both)", {}, evidence);
}

Finding RecordMatch(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    const ModuleFacts& module = input.module;
    // The comparison needs both sides: a record in the registry and a module that came from the
    // registration and loads. A module given by --apo has another fileSource, so it is not
    // compared with a record that may belong to a different file.
    if (!input.apoClass.record || module.fileSource != "registered" || !module.loaded)
        return Make(Status::kSkip, "no registered record and loadable registered module to compare");
    // An empty state means the check produced no result. The states below are matched as the exact
    // texts PASS, WARN and FAIL; anything else ends in the kSkip at the bottom with its reason.
    if (module.recordState.empty()) return Make(Status::kSkip, "the registration check did not run");
    const std::vector<Evidence> evidence = {
        {"call", "lfxhost check --only registration", module.file, module.recordState + ": " + module.recordReason}};
    const std::string fix = "register the module again (install the package again, or regsvr32 " + module.file + ")";
    if (module.recordState == "PASS")
        return Make(Status::kPass, "the registered record matches the module's own", {}, evidence);
    if (module.recordState == "WARN") return Make(Status::kWarn, module.recordReason, fix, evidence);
    if (module.recordState == "FAIL")
        return Make(Status::kFail, "the registered record does not match the module's: " + module.recordReason, fix,
                    evidence);
    return Make(Status::kSkip, module.recordReason, {}, evidence);
}

// Tells the reader which of the two possible records the other checks read. It gives kInfo
// whenever a record exists, so it does not affect the verdict.
Finding BothRegistrations(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    if (!input.apoClass.record) return Make(Status::kSkip, "no record under HKCR");
    return Make(Status::kInfo,
                "the record read is the one under HKCR (regsvr32 or the legacy package); a component package's "
                "device-relative record (HKR,AudioEngine\\AudioProcessingObjects) is not read",
                {}, {{"registry", input.apoClass.recordPath, "", "present"}});
}

Finding ModuleLoad(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    const ModuleFacts& module = input.module;
    // Having no file at all is a skip here; the missing registration behind it is reported by
    // com-class.
    if (module.file.empty()) return Make(Status::kSkip, "no module file to load (no registered file, no --apo)");
    const std::vector<Evidence> evidence = {{"call", "LoadLibrary, DllGetClassObject, CreateInstance", module.file,
                                             module.loaded ? "S_OK" : module.loadAnswer}};
    // Tested before loaded, because loaded says nothing when no load was tried. Swapping the two
    // tests would turn a load that never ran into a failure, and with it the verdict into
    // not-applied.
    if (!module.loadRan) return Make(Status::kSkip, "the module was not loaded", {}, evidence);
    if (!module.loaded)
        return Make(Status::kFail, "the " + module.fileSource + " module cannot be created: " + module.loadAnswer,
                    "run lfxhost check --apo " + module.file, evidence);
    return Make(Status::kPass, "the " + module.fileSource + " module " + module.file + " creates the object", {}, evidence);
}

// Needs three things in turn: a module that loads, a mix format on the endpoint and a probe of the
// one with the other. Each missing piece skips with its own message, and the optionals are
// dereferenced only after their tests.
Finding ModuleFormat(const DoctorInput& input, const EndpointFacts& endpoint, const EffectSlots&) {
    if (!input.module.loaded) return Make(Status::kSkip, "the module did not load");
    if (!endpoint.mixFormat) return Make(Status::kSkip, "the endpoint has no mix format (PKEY_AudioEngine_DeviceFormat)");
    const std::string format = MixFormatText(*endpoint.mixFormat);
    if (!endpoint.formatProbe) return Make(Status::kSkip, "the format was not tried");
    const std::vector<Evidence> evidence = {
        {"call", "lfxhost --strict (IsInputFormatSupported, IsOutputFormatSupported, LockForProcess)", format,
         endpoint.formatProbe->accepted ? "accepted" : endpoint.formatProbe->answer}};
    if (endpoint.formatProbe->accepted)
        return Make(Status::kPass, "the module takes the endpoint's format, " + format, {}, evidence);
    return Make(Status::kFail,
                "the module refuses the endpoint's format, " + format +
                    ": Windows drops the effect and, after 10 tries, turns enhancements off",
                "set the device's default format in Sound settings to one the APO takes (lfxhost check --only formats "
                "lists them)",
                evidence);
}

// WinVerifyTrust's answers, by what they say about the file. A test certificate that was added to
// the machine's Root store gives 0 like a release certificate: trust comes from the certificate
// stores, and test mode (bcdedit /set testsigning on) is a kernel-mode and driver-package policy
// that plays no part for a user-mode module.
struct TrustRow {
    // Kept unsigned so that the table can spell the codes in their usual hexadecimal form;
    // ModuleSignature converts the answer before the lookup.
    std::uint32_t answer;
    const char* name;  // the answer's own name
    const char* state;  // "signed", "unsigned", "untrusted", "tampered"
};

// ModuleSignature branches on the state texts, so they have to match the strings it compares.
// Renaming "tampered" here alone would turn that failure into a warning. Answers that are not
// listed are treated as "unknown".
constexpr TrustRow kTrustRows[] = {
    {0x00000000u, "ERROR_SUCCESS", "signed"},
    {0x800B0100u, "TRUST_E_NOSIGNATURE", "unsigned"},
    {0x800B0003u, "TRUST_E_SUBJECT_FORM_UNKNOWN", "unsigned"},
    {0x800B0001u, "TRUST_E_PROVIDER_UNKNOWN", "unsigned"},
    {0x800B0109u, "CERT_E_UNTRUSTEDROOT", "untrusted"},
    {0x800B010Du, "CERT_E_UNTRUSTEDTESTROOT", "untrusted"},
    {0x800B010Au, "CERT_E_CHAINING", "untrusted"},
    {0x800B0101u, "CERT_E_EXPIRED", "untrusted"},
    {0x800B0111u, "TRUST_E_EXPLICIT_DISTRUST", "untrusted"},
    {0x80096010u, "TRUST_E_BAD_DIGEST", "tampered"},
};

// Returns a pointer into the constant table, which stays valid for the life of the program, or
// null for an answer without a row. The caller has to handle null.
const TrustRow* FindTrust(std::uint32_t answer) {
    for (const TrustRow& row : kTrustRows)
        if (row.answer == answer) return &row;
    return nullptr;
}

// Prints eight digits with leading zeros: 0 becomes 0x00000000. With the prefix and the terminator
// that is 11 characters, which fits the buffer.
std::string Hex8(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
    return text;
}

Finding ModuleSignature(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    const ModuleFacts& module = input.module;
    if (module.file.empty() || !module.trust) return Make(Status::kSkip, "no module file read");
    // The conversion brings a negative status to the table's form: -2146762496 becomes 0x800B0100,
    // which the table lists as unsigned.
    const std::uint32_t answer = static_cast<std::uint32_t>(*module.trust);
    const TrustRow* row = FindTrust(answer);
    const std::string state = row != nullptr ? row->state : "unknown";
    const std::vector<Evidence> evidence = {
        {"call", "WinVerifyTrust (WINTRUST_ACTION_GENERIC_VERIFY_V2)", module.file,
         (row != nullptr ? std::string(row->name) + " " : std::string()) + Hex8(answer) + ": " + state}};
    // Comes before the states are judged, so that under Wine even a "tampered" answer is only
    // information and cannot fail the endpoint.
    if (!input.system.wineVersion.empty())
        return Make(Status::kInfo,
                    "Wine's WinVerifyTrust says " + state + "; its certificate stores are not Windows', and nothing loads APOs here",
                    {}, evidence);
    const std::string sign = "sign the module (scripts/sign.sh for tests, and add its certificate to the Root and "
                             "TrustedPublisher stores; a release is signed through the hardware developer program)";
    if (state == "signed")
        return Make(Status::kPass, "the module is signed and the machine trusts its certificate", {}, evidence);
    // Of the states only this one fails. Unsigned, untrusted and unknown share the warning below,
    // because such a module can still load for ordinary playback.
    if (state == "tampered")
        return Make(Status::kFail, "the module's signature does not match its contents: the file was changed after signing",
                    "install the module again from its package, or sign it again", evidence);
    // The last branch covers answers that are not in the table and shows the raw code, so the
    // reader can look it up.
    const std::string what = state == "unsigned"    ? std::string("the module is not signed")
                             : state == "untrusted" ? std::string("the module is signed, but this machine does not trust its certificate (a test certificate not in the Root store?)")
                                                    : "WinVerifyTrust answered " + Hex8(answer);
    return Make(Status::kWarn,
                what + ": Windows 10 1607 and later load it for ordinary playback, but not into a protected-content "
                       "graph; earlier Windows loads only signed APOs unless DisableProtectedAudioDG is 1",
                sign, evidence);
}

Finding ModuleManifest(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    const ModuleFacts& module = input.module;
    // The manifest fact has three states: not read, read and absent, read and present. This line
    // tests whether it was read; the dereferenced value below says whether a manifest is there.
    if (module.file.empty() || !module.manifest) return Make(Status::kSkip, "no module file read");
    const std::vector<Evidence> evidence = {{"file", module.file, "RT_MANIFEST", *module.manifest ? "present" : "none"}};
    if (!*module.manifest) return Make(Status::kPass, "the module embeds no manifest", {}, evidence);
    return Make(Status::kWarn,
                "the module embeds a manifest: such a module loads with DisableProtectedAudioDG=1 but fails in the "
                "protected audio engine, even when WHQL-signed",
                "build the module without a manifest", evidence);
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The engine's copy of the module file: the same path first, else one with the same file name.
const EngineModule* EngineCopy(const DoctorInput& input, bool* samePath) {
    // Both sides of each comparison go through Lower, because Windows paths do not normally differ
    // by case.
    const std::string file = Lower(input.module.file);
    const EngineModule* sameName = nullptr;
    for (const EngineModule& held : input.system.engine.modules) {
        // An exact path ends the search at once, even if a module with the same name was met
        // earlier in the list.
        if (Lower(held.path) == file) {
            *samePath = true;
            return &held;
        }
        // Only the first module with the same file name is remembered; the loop goes on, as the
        // exact path may still follow.
        if (sameName == nullptr && Lower(BaseName(held.path)) == Lower(BaseName(file))) sameName = &held;
    }
    *samePath = false;
    // May be null. The pointer refers to an entry inside the input, so it is valid only as long as
    // the input is.
    return sameName;
}

// Why the engine's module list cannot be judged, or empty when it can.
std::string EngineUnread(const DoctorInput& input) {
    // The reasons are tested from the broadest to the narrowest, so Wine is named before a missing
    // file and a missing file before the state of the engine process.
    if (!input.system.wineVersion.empty()) return "Wine has no audio engine process";
    if (input.module.file.empty()) return "no module file to look for";
    const EngineFacts& engine = input.system.engine;
    switch (engine.read) {
        case EngineFacts::Read::kNotRead: return "the engine process was not read";
        case EngineFacts::Read::kNoProcess: return "audiodg.exe is not running (it starts when something plays)";
        case EngineFacts::Read::kDenied: return "audiodg.exe's module list cannot be read: " + engine.answer + " (run elevated)";
        case EngineFacts::Read::kRead: return {};
    }
    // Reached only for a value outside the enumerators. The text is not empty, so callers treat it
    // as unread and skip.
    return "?";
}

// Puts the process id in the evidence, so a finding can be tied to one run of audiodg.exe, which
// gets a new id when it restarts.
Evidence EngineEvidence(const DoctorInput& input, const std::string& value) {
    return {"call", "EnumProcessModulesEx", "audiodg.exe " + std::to_string(input.system.engine.processId), value};
}

// Passes only when the engine holds the module under the very path that was examined. A copy with
// the same name elsewhere gives a warning that names it. Diagnose also calls this directly, to
// tell a confirmed verdict from an unconfirmed one.
Finding Loaded(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    const std::string unread = EngineUnread(input);
    if (!unread.empty()) return Make(Status::kSkip, unread);
    bool samePath = false;
    const EngineModule* copy = EngineCopy(input, &samePath);
    if (copy != nullptr && samePath)
        return Make(Status::kPass,
                    "the audio engine has loaded " + input.module.file + " (its module list does not say for which endpoint)",
                    {}, {EngineEvidence(input, copy->path)});
    return Make(Status::kWarn,
                "the audio engine is running but has not loaded " + input.module.file +
                    (copy != nullptr ? " (it holds " + copy->path + ", see stale-module)" : std::string()),
                "play something on the endpoint; after a change, net stop audiosrv && net start audiosrv",
                {EngineEvidence(input, copy != nullptr ? copy->path : "(not in the list)")});
}

// "Older" has two signs, both read without the engine's help: the image the engine mapped has
// another SizeOfImage than the file's header (another build), or the file was last written after
// the engine process started (it may have been replaced after the engine mapped it; a file copied
// with its old time passes this test unseen).
Finding StaleModule(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    const std::string unread = EngineUnread(input);
    if (!unread.empty()) return Make(Status::kSkip, unread);
    bool samePath = false;
    const EngineModule* copy = EngineCopy(input, &samePath);
    // No copy at all is a skip, because the loaded check already warns about it and there is
    // nothing to compare.
    if (copy == nullptr) return Make(Status::kSkip, "the engine holds no copy of " + BaseName(input.module.file));
    const std::string fix = "net stop audiosrv && net start audiosrv (elevated), then play something";
    std::vector<Evidence> evidence = {EngineEvidence(input, copy->path + ", SizeOfImage " + std::to_string(copy->imageSize))};
    // A copy from another path is reported before any size or time is looked at: the stamp belongs
    // to the examined file, so comparing it with a different file would say nothing about age.
    if (!samePath)
        return Make(Status::kWarn, "the audio engine holds another file, " + copy->path + ", not the registered " + input.module.file,
                    fix, evidence);
    if (!input.module.stamp) return Make(Status::kSkip, "the file on disk could not be read", {}, evidence);
    const FileStamp& disk = *input.module.stamp;
    evidence.push_back({"file", input.module.file, "SizeOfImage, last written",
                        std::to_string(disk.imageSize) + ", " + std::to_string(disk.writeTime)});
    // Differing sizes show another build, so this comes before the weaker sign of the write time.
    // Equal sizes do not prove the same build, which is why the time is tested as well.
    if (copy->imageSize != disk.imageSize)
        return Make(Status::kWarn, "the audio engine runs another build of the module than the file on disk (image sizes differ)",
                    fix, evidence);
    const std::uint64_t started = input.system.engine.startTime;
    evidence.push_back({"call", "GetProcessTimes", "audiodg.exe creation time", std::to_string(started)});
    // A start time of 0 means it is not known; without that test any write time would count as
    // later. With a start of 100, a file written at 200 warns, while one written at 100 or earlier
    // passes.
    if (started != 0 && disk.writeTime > started)
        return Make(Status::kWarn, "the file was written after the audio engine started: the engine may run an older copy",
                    fix, evidence);
    return Make(Status::kPass, "the engine's copy has the file's image size and the file is older than the engine process",
                {}, evidence);
}

// Looks at effect stores of endpoints that are gone, so the result is the same for whichever
// endpoint is being diagnosed. Each orphan adds one evidence entry and one "flow guid" item to the
// message.
Finding OrphanCheck(const DoctorInput& input, const EndpointFacts&, const EffectSlots&) {
    if (input.orphans.empty()) return Make(Status::kPass, "no effect store of a removed endpoint names the class");
    std::vector<Evidence> evidence;
    std::string guids;
    for (const Orphan& orphan : input.orphans) {
        evidence.push_back({"registry", orphan.registryPath + "\\FxProperties", orphan.slot, input.clsid});
        guids += (guids.empty() ? "" : ", ") + std::string(FlowName(orphan.flow)) + " " + orphan.guid;
    }
    return Make(Status::kWarn,
                ShortName(input.clsid) + " is set on endpoints Windows no longer lists (" + guids +
                    "); the device probably has a new endpoint id after a driver update",
                "install the extension package, or set the effect again on the current endpoint", evidence);
}

// Works in two passes. The first looks through every effect slot for a class that is not
// installed; the second looks only at the LFX slot for a class that is not this tool's. An
// uninstalled class in the LFX slot is therefore reported as not installed, and not as left by
// another program.
Finding OtherOwner(const DoctorInput& input, const EndpointFacts& endpoint, const EffectSlots& slots) {
    if (!endpoint.fxStore) return Make(Status::kSkip, "no effect store");
    for (const Slot& slot : slots.slots) {
        if (!slot.row->isEffect) continue;
        for (const std::string& clsid : slot.values) {
            // Skips the tool's own class, whose registration com-class and apo-record judge, and
            // any class that is installed or was not looked up. The first one that remains ends
            // the check, so later ones are not listed.
            if (clsid == input.clsid || !IsDangling(input, clsid)) continue;
            return Make(Status::kWarn,
                        "the " + std::string(slot.row->label) + " slot holds " + clsid +
                            ", which is not installed (no record, no COM class): the engine fails on every stream",
                        "repair or uninstall the program that set it; reinstalling the driver restores its own effects",
                        {FxValue(endpoint, slot.row->valueName, clsid)});
        }
    }
    const std::string lfx = slots.First("LFX");
    if (!lfx.empty() && lfx != input.clsid)
        return Make(Status::kWarn, "the local effect slot holds " + ClassLabel(input, lfx) + ", left by another program or the driver",
                    "uninstall or repair that program, or install the extension package",
                    {FxValue(endpoint, SlotRows().front().valueName, lfx)});
    return Make(Status::kPass, "no slot is held by another program's class or by one that is not installed");
}

// The settings that switch a stage of the chain on: the table's "...Enable" rows.
Finding SettingsTransparent(const DoctorInput& input, const EndpointFacts& endpoint, const EffectSlots& slots) {
    // The setting table describes ZAVOLFX alone, so both conditions are needed: the slot has to
    // hold the diagnosed class, and that class has to be ZAVOLFX.
    if (slots.First("LFX") != input.clsid || ShortName(input.clsid) != "ZAVOLFX")
        return Make(Status::kSkip, "the local effect is not ZAVOLFX");
    std::vector<Evidence> evidence;
    bool anyOn = false;
    for (const SettingRow& row : kSettingTable) {
        const std::string_view name = row.name;
        // The length test has to come first: for a name shorter than 6 the subtraction would wrap
        // round and substr would throw. StereoOutEnable has 15 characters, so substr(9) leaves
        // "Enable" and the row is kept.
        if (name.size() < 6 || name.substr(name.size() - 6) != "Enable") continue;
        const auto found = endpoint.fx.find(ValueName(*row.key));
        // A value stored with another type than DWORD counts as absent and so as 0, and the
        // evidence shows it as "(none: 0)".
        const bool present = found != endpoint.fx.end() && found->second.type == RegistryValue::Type::kDword;
        const std::uint32_t value = present ? found->second.number : 0;
        // The loop does not stop at the first stage that is on, so the evidence lists the state of
        // every stage.
        anyOn = anyOn || value != 0;
        evidence.push_back(FxValue(endpoint, ValueName(*row.key), present ? std::to_string(value) : "(none: 0)"));
    }
    if (anyOn) return Make(Status::kPass, "at least one stage is on", {}, evidence);
    return Make(Status::kWarn, "ZAVOLFX is attached but every stage is off (an absent setting reads as 0): the output equals the input",
                "lfxhost inf --settings FILE, or set PKEY_Lfx_StereoOutEnable (or another ...Enable) to 1", evidence);
}

// A standing note that does not depend on the input. As kInfo it leaves the verdict unchanged, but
// it covers the case where all else is in order and one app still plays unprocessed.
Finding BypassStreams(const DoctorInput&, const EndpointFacts&, const EffectSlots&) {
    return Make(Status::kInfo, "exclusive-mode and raw streams skip local effects: an app using them plays unprocessed",
                "the app's own audio settings");
}

}  // namespace

// Built on the first call and shared from then on. Row order is both the report's order and the
// priority of failures: a disabled endpoint without an effect store gets its reason from
// endpoint-state, which stands above fx-store. The second flag is true in exactly the rows whose
// function ignores its endpoint argument; a new row should keep to that.
const std::vector<DiagnosisRow>& Diagnoses() {
    static const std::vector<DiagnosisRow> kRows = {
        {"wine", kMicrosoft, false, true, &Wine},
        {"services", kMicrosoft, false, true, &Services},
        {"endpoint-state", kMicrosoft, true, false, &EndpointState},
        {"default-device", kMicrosoft, false, false, &DefaultDevice},
        {"fx-store", kThirdParty, true, false, &FxStore},
        {"lfx-present", kMicrosoft, true, false, &LfxPresent},
        {"lfx-shadowed", kThirdParty, true, false, &LfxShadowed},
        {"enhancements", kMicrosoft, true, false, &Enhancements},
        {"apo-record", kMicrosoft, true, true, &ApoRecord},
        {"com-class", kMicrosoft, true, true, &ComClass},
        {"record-match", kMicrosoft, false, true, &RecordMatch},
        {"both-registrations", kUnsettled, false, true, &BothRegistrations},
        {"module-load", kMicrosoft, true, true, &ModuleLoad},
        {"module-format", kMicrosoft, true, false, &ModuleFormat},
        {"module-signature", kSigning, false, true, &ModuleSignature},
        {"module-manifest", kMicrosoft, false, true, &ModuleManifest},
        {"loaded", kMicrosoft, false, true, &Loaded},
        {"stale-module", kThirdParty, false, true, &StaleModule},
        {"orphan", kThirdParty, false, true, &OrphanCheck},
        {"other-owner", kThirdParty, false, false, &OtherOwner},
        {"settings-transparent", kOwnRule, false, false, &SettingsTransparent},
        {"bypass-streams", kMicrosoft, false, true, &BypassStreams},
    };
    return kRows;
}

EndpointReport Diagnose(const DoctorInput& input, const EndpointFacts& endpoint) {
    EndpointReport report;
    report.endpoint = endpoint;
    // Read once, before the loop, because every row and the later call of Loaded take the same
    // slots.
    report.slots = ReadSlots(endpoint);
    report.namesClass = report.slots.Names(input.clsid);
    bool skipped = false;
    for (const DiagnosisRow& row : Diagnoses()) {
        Finding finding = row.run(input, endpoint, report.slots);
        finding.id = row.id;
        finding.basis = row.basis;
        // Any failing row settles the verdict, whether or not it is marked as deciding. The second
        // condition keeps the first failure's message, so later failures appear only among the
        // findings.
        if (finding.status == Status::kFail && report.verdict != Verdict::kNotApplied) {
            report.verdict = Verdict::kNotApplied;
            report.verdictReason = finding.message;
        }
        // A skip matters only in a deciding row. It is remembered and not acted on here, because a
        // later row may still fail, and a failure outranks the unknown verdict. Warnings and
        // information change nothing.
        skipped = skipped || (row.decides && finding.status == Status::kSkip);
        // The finding is moved away here, so its status and message have to be used before this
        // line.
        report.findings.push_back(std::move(finding));
    }
    // The reason was already stored in the loop, and all rows have run, so the report is complete
    // even for a failure.
    if (report.verdict == Verdict::kNotApplied) return report;
    if (skipped) {
        report.verdict = Verdict::kUnknown;
        report.verdictReason = "a check that decides it could not run";
    } else if (Loaded(input, endpoint, report.slots).status == Status::kPass) {
        // Needs the engine's module list as proof, so it cannot be reached under Wine or while
        // audiodg.exe is not running.
        report.verdict = Verdict::kApplied;
        report.verdictReason = "every check passes and the audio engine has loaded the module";
    } else {
        // Covers both an engine that could not be examined and one that was examined and does not
        // hold the module under the expected path.
        report.verdict = Verdict::kAppliedUnconfirmed;
        report.verdictReason = "every check passes; nothing shows the engine loaded it";
    }
    return report;
}

// The switch has no default, so a compiler can warn when a new status is missing here. The "?"
// after it answers for a value outside the enumerators.
const char* StatusName(Status status) {
    switch (status) {
        case Status::kPass: return "PASS";
        case Status::kWarn: return "WARN";
        case Status::kFail: return "FAIL";
        case Status::kInfo: return "INFO";
        case Status::kSkip: return "SKIP";
    }
    return "?";
}

// Returns string literals, so the caller may keep the pointer and must not free it.
const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::kApplied: return "applied";
        case Verdict::kAppliedUnconfirmed: return "applied-unconfirmed";
        case Verdict::kNotApplied: return "not-applied";
        case Verdict::kUnknown: return "unknown";
    }
    return "?";
}

}  // namespace lfxhost::doctor
