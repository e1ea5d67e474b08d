// The diagnoses judged on facts made by hand: the states, services and switch forms Wine cannot
// produce, and the verdict's order.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tools/doctor/diagnoses.h"

namespace lfxhost::doctor {
namespace {

constexpr const char* kZavo = "{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";
// No healthy fact mentions this class, so a value holding it stands for an effect that belongs to
// somebody else.
constexpr const char* kOther = "{11112222-3333-4444-5555-666677778888}";
// The effect values are looked up by text: a format id in braces, a comma and a property id. The
// cases below reuse this format id with 2, 5, 14, 15 and 19 after the comma to reach other values
// of the same set.
constexpr const char* kLfx = "{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},1";
constexpr const char* kStereoEnable = "{6b846aad-e4bb-4a09-8cdd-3552821397a6},0";

RegistryValue Text(const std::string& text) {
    RegistryValue value;
    value.type = RegistryValue::Type::kString;
    value.text = text;
    return value;
}

RegistryValue Dword(std::uint32_t number) {
    RegistryValue value;
    value.type = RegistryValue::Type::kDword;
    value.number = number;
    return value;
}

// An empty list still makes a value that is present. The case "empty composite" depends on that:
// it expects a PASS on lfx-shadowed, where a list naming kOther under 15 gives a FAIL.
RegistryValue Multi(std::vector<std::string> strings) {
    RegistryValue value;
    value.type = RegistryValue::Type::kMultiString;
    value.strings = std::move(strings);
    return value;
}

// A healthy system: Windows, services running, the class registered and loadable, an active
// default endpoint with ZAVOLFX as its LFX and one stage on.
struct Healthy {
    DoctorInput input;
    EndpointFacts endpoint;
    Healthy() {
        input.clsid = kZavo;
        input.system.windowsVersion = "Windows build 22631";
        input.system.audioService = "running";
        input.system.endpointBuilderService = "running";
        // The values are positional and must follow the member order of ClassFacts. The cases
        // spoil parts of this one at a time: the record, the COM class, the server file, its
        // machine and its threading model.
        input.apoClass = {kZavo, true, "HKCR\\AudioEngine\\AudioProcessingObjects\\x", 12, "ZAVO LFX APO", true,
                          "HKCR\\CLSID\\x\\InprocServer32", "C:\\Windows\\System32\\ZAVOLFXAPO.dll", false,
                          "C:\\Windows\\System32\\ZAVOLFXAPO.dll", true, "x64", std::string("Both")};
        input.module.file = "C:\\Windows\\System32\\ZAVOLFXAPO.dll";
        input.module.fileSource = "registered";
        input.module.loadRan = true;
        input.module.loaded = true;
        input.module.recordState = "PASS";
        input.module.manifest = false;
        // Zero is an answer, the one the signature test expects to pass; an empty optional means
        // that there is no answer and gives a SKIP.
        input.module.trust = 0;
        endpoint.id = "{0.0.0.00000000}.{B39FC22D-0000-0000-0000-000000000001}";
        endpoint.guid = "{B39FC22D-0000-0000-0000-000000000001}";
        endpoint.name = "Speakers";
        endpoint.defaultFor = {"console", "multimedia", "communications"};
        endpoint.registryPath = "HKLM\\...\\Render\\{B39FC22D-0000-0000-0000-000000000001}";
        endpoint.fxStore = true;
        endpoint.fx[kLfx] = Text(kZavo);
        // This is the only stage switched on, so erasing it or storing 0 is enough to make
        // settings-transparent warn.
        endpoint.fx[kStereoEnable] = Dword(1);
        endpoint.mixFormat = MixFormat{48000, 2, 0x3, 32, true};
        endpoint.formatProbe = FormatProbe{true, ""};
    }
};

// Returns the first finding with this id, or null if there is none. The pointer reaches into the
// report's own list, so it is good only while that report lives and its findings stay put.
const Finding* Find(const EndpointReport& report, const std::string& id) {
    for (const Finding& finding : report.findings)
        if (finding.id == id) return &finding;
    return nullptr;
}

// The verdict stops at unconfirmed because Healthy leaves the engine's module list unread; the
// engine tests below add that list to reach kApplied.
TEST(DoctorDiagnoses, HealthyEndpointIsAppliedUnconfirmedWithEveryCheckPassing) {
    Healthy healthy;
    const EndpointReport report = Diagnose(healthy.input, healthy.endpoint);
    EXPECT_EQ(report.verdict, Verdict::kAppliedUnconfirmed);
    EXPECT_TRUE(report.namesClass);
    for (const Finding& finding : report.findings) {
        // The engine's module list was not read (as without the rights): those two are SKIP.
        const bool engine = finding.id == "loaded" || finding.id == "stale-module";
        EXPECT_TRUE(finding.status == Status::kPass || finding.status == Status::kInfo ||
                    (engine && finding.status == Status::kSkip))
            << finding.id << ": " << finding.message;
        EXPECT_FALSE(finding.basis.empty()) << finding.id;
    }
}

struct Case {
    const char* name;
    // Changes a Healthy in place before the diagnosis, and may replace whole groups of facts:
    // "nothing to load" resets all of module, "wine" all of system.
    std::function<void(Healthy&)> change;
    const char* id;
    Status status;
    // The verdict belongs to the whole report while the status belongs to the one finding named by
    // id, so the two can differ in weight. "lfx other" expects only a WARN on other-owner but
    // kNotApplied overall; a SKIP leaves kAppliedUnconfirmed for services and gives kUnknown for
    // module-load.
    Verdict verdict;
};

// One change to the healthy facts per case, and the line and verdict it must give.
const Case kCases[] = {
    {"disabled", [](Healthy& h) { h.endpoint.state = kStateDisabled; }, "endpoint-state", Status::kFail, Verdict::kNotApplied},
    {"unplugged", [](Healthy& h) { h.endpoint.state = kStateUnplugged; }, "endpoint-state", Status::kFail, Verdict::kNotApplied},
    {"audiosrv stopped", [](Healthy& h) { h.input.system.audioService = "stopped"; }, "services", Status::kFail, Verdict::kNotApplied},
    {"builder stopped", [](Healthy& h) { h.input.system.endpointBuilderService = "stopped"; }, "services", Status::kFail, Verdict::kNotApplied},
    {"services unread", [](Healthy& h) { h.input.system.audioService.clear(); }, "services", Status::kSkip, Verdict::kAppliedUnconfirmed},
    {"wine", [](Healthy& h) { h.input.system = SystemFacts(); h.input.system.wineVersion = "8.0"; }, "services", Status::kSkip, Verdict::kAppliedUnconfirmed},
    {"not default", [](Healthy& h) { h.endpoint.defaultFor.clear(); }, "default-device", Status::kWarn, Verdict::kAppliedUnconfirmed},
    {"no store", [](Healthy& h) { h.endpoint.fxStore = false; h.endpoint.fx.clear(); }, "fx-store", Status::kFail, Verdict::kNotApplied},
    {"lfx absent", [](Healthy& h) { h.endpoint.fx.erase(kLfx); }, "lfx-present", Status::kFail, Verdict::kNotApplied},
    {"lfx lower case", [](Healthy& h) { h.endpoint.fx[kLfx] = Text("{cedcd345-8c2c-4928-b8c9-ae867372a7cf}"); }, "lfx-present", Status::kPass, Verdict::kAppliedUnconfirmed},
    {"lfx other", [](Healthy& h) { h.endpoint.fx[kLfx] = Text(kOther); }, "other-owner", Status::kWarn, Verdict::kNotApplied},
    {"sfx", [](Healthy& h) { h.endpoint.fx["{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},5"] = Text(kOther); }, "lfx-shadowed", Status::kFail, Verdict::kNotApplied},
    {"composite efx", [](Healthy& h) { h.endpoint.fx["{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},15"] = Multi({kOther}); }, "lfx-shadowed", Status::kFail, Verdict::kNotApplied},
    {"empty composite", [](Healthy& h) { h.endpoint.fx["{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},14"] = Multi({}); }, "lfx-shadowed", Status::kPass, Verdict::kAppliedUnconfirmed},
    {"offload only", [](Healthy& h) { h.endpoint.fx["{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},19"] = Multi({kOther}); }, "lfx-shadowed", Status::kPass, Verdict::kAppliedUnconfirmed},
    {"switch in fx store", [](Healthy& h) { h.endpoint.fx["{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5"] = Dword(1); }, "enhancements", Status::kFail, Verdict::kNotApplied},
    {"switch on in fx store", [](Healthy& h) { h.endpoint.fx["{1da5d803-d492-4edd-8c23-e0c0ffee7f0e},5"] = Dword(0); }, "enhancements", Status::kPass, Verdict::kAppliedUnconfirmed},
    {"switch in endpoint store", [](Healthy& h) { h.endpoint.endpointSwitch = SwitchValue{1, "VT_UI4"}; }, "enhancements", Status::kFail, Verdict::kNotApplied},
    {"no record", [](Healthy& h) { h.input.apoClass.record = false; }, "apo-record", Status::kFail, Verdict::kNotApplied},
    {"no class", [](Healthy& h) { h.input.apoClass.comClass = false; }, "com-class", Status::kFail, Verdict::kNotApplied},
    {"no file", [](Healthy& h) { h.input.apoClass.serverExists = false; }, "com-class", Status::kFail, Verdict::kNotApplied},
    {"32-bit", [](Healthy& h) { h.input.apoClass.machine = "x86"; }, "com-class", Status::kFail, Verdict::kNotApplied},
    {"apartment", [](Healthy& h) { h.input.apoClass.threadingModel = "Apartment"; }, "com-class", Status::kFail, Verdict::kNotApplied},
    {"no threading model", [](Healthy& h) { h.input.apoClass.threadingModel.reset(); }, "com-class", Status::kFail, Verdict::kNotApplied},
    {"other --apo", [](Healthy& h) { h.input.module.apoOption = "D:\\dev\\ZAVOLFXAPO.dll"; }, "com-class", Status::kWarn, Verdict::kAppliedUnconfirmed},
    {"load fails", [](Healthy& h) { h.input.module.loaded = false; h.input.module.loadAnswer = "LoadLibrary: 0x8007007E"; }, "module-load", Status::kFail, Verdict::kNotApplied},
    {"record differs", [](Healthy& h) { h.input.module.recordState = "FAIL"; h.input.module.recordReason = "MaxInstances differs"; }, "record-match", Status::kFail, Verdict::kNotApplied},
    {"record warns", [](Healthy& h) { h.input.module.recordState = "WARN"; }, "record-match", Status::kWarn, Verdict::kAppliedUnconfirmed},
    {"manifest", [](Healthy& h) { h.input.module.manifest = true; }, "module-manifest", Status::kWarn, Verdict::kAppliedUnconfirmed},
    {"format refused", [](Healthy& h) { h.endpoint.formatProbe = FormatProbe{false, "refused"}; }, "module-format", Status::kFail, Verdict::kNotApplied},
    {"no mix format", [](Healthy& h) { h.endpoint.mixFormat.reset(); }, "module-format", Status::kSkip, Verdict::kUnknown},
    {"nothing to load", [](Healthy& h) { h.input.module = {}; }, "module-load", Status::kSkip, Verdict::kUnknown},
    {"orphan", [](Healthy& h) { h.input.orphans.push_back({Flow::kRender, "{33333333-0000-0000-0000-000000000000}", "HKLM\\x", "LFX"}); }, "orphan", Status::kWarn, Verdict::kAppliedUnconfirmed},
    {"dangling gfx", [](Healthy& h) { h.endpoint.fx["{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},2"] = Text(kOther); h.input.otherClasses[kOther] = ClassFacts{}; }, "other-owner", Status::kWarn, Verdict::kAppliedUnconfirmed},
    {"stages off", [](Healthy& h) { h.endpoint.fx.erase(kStereoEnable); }, "settings-transparent", Status::kWarn, Verdict::kAppliedUnconfirmed},
    {"stage set to 0", [](Healthy& h) { h.endpoint.fx[kStereoEnable] = Dword(0); }, "settings-transparent", Status::kWarn, Verdict::kAppliedUnconfirmed},
};

// Walks the table with a new Healthy for every row, so a change never reaches the next one. A row
// checks its own finding and the verdict; effects on other findings are not looked at.
TEST(DoctorDiagnoses, EachFaultGivesItsLineAndVerdict) {
    for (const Case& test : kCases) {
        Healthy healthy;
        test.change(healthy);
        const EndpointReport report = Diagnose(healthy.input, healthy.endpoint);
        const Finding* finding = Find(report, test.id);
        // A mistyped or renamed id ends the test here instead of dereferencing null below.
        ASSERT_NE(finding, nullptr) << test.name;
        EXPECT_EQ(StatusName(finding->status), std::string(StatusName(test.status))) << test.name << ": " << finding->message;
        EXPECT_EQ(VerdictName(report.verdict), std::string(VerdictName(test.verdict))) << test.name;
        if (finding->status == Status::kFail) {
            EXPECT_FALSE(finding->fix.empty()) << test.name;
        }
    }
}

// Plants two faults at once. Both give a FAIL, so the verdict alone could not tell which one
// decided; its reason, equal to the endpoint-state message, can.
TEST(DoctorDiagnoses, TheFirstFailInTableOrderDecidesTheVerdict) {
    Healthy healthy;
    healthy.endpoint.state = kStateNotPresent;
    healthy.input.apoClass.record = false;
    const EndpointReport report = Diagnose(healthy.input, healthy.endpoint);
    EXPECT_EQ(report.verdict, Verdict::kNotApplied);
    EXPECT_EQ(report.verdictReason, Find(report, "endpoint-state")->message);
    // Every other diagnosis still runs for an endpoint that is not active.
    EXPECT_EQ(Find(report, "apo-record")->status, Status::kFail);
    // The count ties the report to the table: each diagnosis adds one finding whatever its status,
    // which is what lets other tests use Find without a null check.
    EXPECT_EQ(report.findings.size(), Diagnoses().size());
}

// Two facts are off together: the endpoint switch disables enhancements and the module fails to
// load. The enhancements message must then mention module-load, so that a reader is led to the
// load failure and not to the switch alone.
TEST(DoctorDiagnoses, OffEnhancementsPointAtTheModuleWhenItFailsToLoad) {
    Healthy healthy;
    healthy.endpoint.endpointSwitch = SwitchValue{1, "VT_UI4"};
    healthy.input.module.loaded = false;
    healthy.input.module.loadAnswer = "IClassFactory::CreateInstance: 0x80004005 (E_FAIL)";
    const EndpointReport report = Diagnose(healthy.input, healthy.endpoint);
    EXPECT_NE(Find(report, "enhancements")->message.find("module-load"), std::string::npos);
    EXPECT_EQ(Find(report, "module-load")->status, Status::kFail);
}

// Follows a foreign class id from the LFX value to its entry in otherClasses, which is keyed by
// that id. The lfx-present message must quote the friendly name found there.
TEST(DoctorDiagnoses, TheOtherOwnerIsNamedFromItsRecord) {
    Healthy healthy;
    healthy.endpoint.fx[kLfx] = Text(kOther);
    ClassFacts other;
    other.record = true;
    other.friendlyName = "Other APO";
    healthy.input.otherClasses[kOther] = other;
    const EndpointReport report = Diagnose(healthy.input, healthy.endpoint);
    EXPECT_NE(Find(report, "lfx-present")->message.find("\"Other APO\""), std::string::npos);
    EXPECT_EQ(Find(report, "other-owner")->status, Status::kWarn);
    // With record set, the owner counts as installed and the message must not say otherwise.
    // "dangling gfx" covers an owner whose facts are all defaults.
    EXPECT_EQ(Find(report, "other-owner")->message.find("not installed"), std::string::npos);
}

// The engine process as an elevated run reads it: started at time 2000, holding the registered
// file, whose image has the size of the file on disk, written at time 1000.
void EngineHoldsTheModule(Healthy& h) {
    h.input.system.engine.read = EngineFacts::Read::kRead;
    h.input.system.engine.processId = 4242;
    h.input.system.engine.startTime = 2000;
    // The second path differs from the registered one in case only, and the first engine case
    // expects it to match, so paths must be compared without regard to case. It has to stay last:
    // two cases reach it through pop_back and back.
    h.input.system.engine.modules = {{"C:\\Windows\\System32\\ntdll.dll", 0x1000},
                                     {"C:\\WINDOWS\\system32\\zavolfxapo.dll", 0x40000}};
    h.input.module.stamp = FileStamp{0x40000, 1000};
}

// The loaded finding asks whether the engine holds the registered file, stale-module whether what
// it holds still matches the disk. A size of 0x41000 against 0x40000, or a write time of 3000
// after a start at 2000, warns about staleness yet leaves kApplied, since the file is held. With
// no such module in the list there is nothing to compare and stale-module skips; the same file
// name in another folder makes both warn.
TEST(DoctorEngine, TheEnginesModuleListConfirmsOrQuestionsTheEffect) {
    const struct {
        const char* name;
        std::function<void(Healthy&)> change;
        Status loaded;
        Status stale;
        Verdict verdict;
    } kEngineCases[] = {
        {"holds the registered file", [](Healthy&) {}, Status::kPass, Status::kPass, Verdict::kApplied},
        {"holds nothing of it", [](Healthy& h) { h.input.system.engine.modules.pop_back(); }, Status::kWarn, Status::kSkip, Verdict::kAppliedUnconfirmed},
        {"holds another file", [](Healthy& h) { h.input.system.engine.modules.back().path = "D:\\old\\ZAVOLFXAPO.dll"; }, Status::kWarn, Status::kWarn, Verdict::kAppliedUnconfirmed},
        {"another build", [](Healthy& h) { h.input.module.stamp->imageSize = 0x41000; }, Status::kPass, Status::kWarn, Verdict::kApplied},
        {"file newer than engine", [](Healthy& h) { h.input.module.stamp->writeTime = 3000; }, Status::kPass, Status::kWarn, Verdict::kApplied},
        {"file unread", [](Healthy& h) { h.input.module.stamp.reset(); }, Status::kPass, Status::kSkip, Verdict::kApplied},
        {"no rights", [](Healthy& h) { h.input.system.engine = {}; h.input.system.engine.read = EngineFacts::Read::kDenied; h.input.system.engine.answer = "OpenProcess: error 5"; }, Status::kSkip, Status::kSkip, Verdict::kAppliedUnconfirmed},
        {"no engine running", [](Healthy& h) { h.input.system.engine = {}; h.input.system.engine.read = EngineFacts::Read::kNoProcess; }, Status::kSkip, Status::kSkip, Verdict::kAppliedUnconfirmed},
        {"wine", [](Healthy& h) { h.input.system.wineVersion = "8.0"; }, Status::kSkip, Status::kSkip, Verdict::kAppliedUnconfirmed},
        // Loaded, but the endpoint itself fails: the module list never overrules a FAIL.
        {"loaded but shadowed", [](Healthy& h) { h.endpoint.fx["{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},5"] = Text(kOther); }, Status::kPass, Status::kPass, Verdict::kNotApplied},
    };
    for (const auto& test : kEngineCases) {
        Healthy healthy;
        // The engine facts go in before the change, because the changes edit, remove or replace
        // parts of them.
        EngineHoldsTheModule(healthy);
        test.change(healthy);
        const EndpointReport report = Diagnose(healthy.input, healthy.endpoint);
        EXPECT_EQ(StatusName(Find(report, "loaded")->status), std::string(StatusName(test.loaded)))
            << test.name << ": " << Find(report, "loaded")->message;
        EXPECT_EQ(StatusName(Find(report, "stale-module")->status), std::string(StatusName(test.stale)))
            << test.name << ": " << Find(report, "stale-module")->message;
        EXPECT_EQ(VerdictName(report.verdict), std::string(VerdictName(test.verdict))) << test.name;
    }
}

// A SKIP for lack of rights has to be useful: the loaded message carries the recorded answer word
// for word and mentions running elevated.
TEST(DoctorEngine, WithoutTheRightsTheSkipSaysSo) {
    Healthy healthy;
    healthy.input.system.engine.read = EngineFacts::Read::kDenied;
    healthy.input.system.engine.answer = "OpenProcess: error 5";
    const EndpointReport report = Diagnose(healthy.input, healthy.endpoint);
    EXPECT_NE(Find(report, "loaded")->message.find("OpenProcess: error 5"), std::string::npos);
    EXPECT_NE(Find(report, "loaded")->message.find("elevated"), std::string::npos);
}

// Maps an answer and the platform to a status and a state word. Wine changes only the status:
// 0x80096010 is tampered on both, but a FAIL on Windows and mere information on Wine. An answer
// with no state of its own, such as 0x80070005, warns as unknown.
TEST(DoctorSignature, WinVerifyTrustsAnswerGivesTheLine) {
    const struct {
        std::uint32_t answer;
        bool wine;
        Status status;
        const char* state;
    } kSignatureCases[] = {
        {0x00000000u, false, Status::kPass, "signed"},
        {0x800B0100u, false, Status::kWarn, "unsigned"},
        {0x800B0109u, false, Status::kWarn, "untrusted"},
        {0x800B010Du, false, Status::kWarn, "untrusted"},
        {0x80096010u, false, Status::kFail, "tampered"},
        {0x80070005u, false, Status::kWarn, "unknown"},
        // Wine's stores are not Windows': it trusts a self-signed certificate Windows would not.
        {0x00000000u, true, Status::kInfo, "signed"},
        {0x80096010u, true, Status::kInfo, "tampered"},
    };
    for (const auto& test : kSignatureCases) {
        Healthy healthy;
        // The table holds the answers unsigned while the fact is signed: 0x80096010 keeps its bits
        // and becomes -2146869232.
        healthy.input.module.trust = static_cast<std::int32_t>(test.answer);
        if (test.wine) healthy.input.system.wineVersion = "8.0";
        const EndpointReport report = Diagnose(healthy.input, healthy.endpoint);
        const Finding* finding = Find(report, "module-signature");
        EXPECT_EQ(StatusName(finding->status), std::string(StatusName(test.status))) << test.answer << ": " << finding->message;
        ASSERT_EQ(finding->evidence.size(), 1u);
        // The colon and space matter: a search for "signed" alone would also be satisfied by
        // "unsigned".
        EXPECT_NE(finding->evidence[0].value.find(std::string(": ") + test.state), std::string::npos) << finding->evidence[0].value;
        // A signature never decides the verdict but a file changed after signing.
        EXPECT_EQ(report.verdict == Verdict::kNotApplied, test.status == Status::kFail) << test.answer;
    }
    Healthy unread;
    unread.input.module.trust.reset();
    EXPECT_EQ(Find(Diagnose(unread.input, unread.endpoint), "module-signature")->status, Status::kSkip);
}

// SwitchFromVariant turns either type into a disabled number of 0 or 1, with the type's name in
// form for the report, and gives an empty optional when the variant holds nothing.
TEST(DoctorSwitch, BothDocumentedFormsOfDisableSysFxAreRead) {
    PROPVARIANT value;
    PropVariantInit(&value);
    value.vt = VT_BOOL;
    value.boolVal = -1;  // VARIANT_TRUE
    ASSERT_TRUE(SwitchFromVariant(value).has_value());
    // A true VARIANT_BOOL is -1, which must come out as 1 and not as a large unsigned number.
    EXPECT_EQ(SwitchFromVariant(value)->disabled, 1u);
    EXPECT_EQ(SwitchFromVariant(value)->form, "VT_BOOL");
    value.boolVal = 0;
    EXPECT_EQ(SwitchFromVariant(value)->disabled, 0u);
    // boolVal and ulVal share storage, so the value is written anew after the change of type.
    value.vt = VT_UI4;
    value.ulVal = 1;
    EXPECT_EQ(SwitchFromVariant(value)->disabled, 1u);
    // The 1 from before is still in the union; the type alone must decide that there is no switch.
    value.vt = VT_EMPTY;
    EXPECT_FALSE(SwitchFromVariant(value).has_value());
}

}  // namespace
}  // namespace lfxhost::doctor
