// Which endpoints the doctor reports on, the exit status the report implies, its JSON and the
// command line.
#include <gtest/gtest.h>

#include <string>

#include "tools/doctor/doctor_options.h"
#include "tools/doctor/doctor_report.h"
#include "tools/doctor/endpoint_scope.h"

namespace lfxhost::doctor {
namespace {

// The class id shared by the scope and report cases: Endpoint stores it in an effect slot,
// Selected hands it to SelectEndpoints, and Report sets it as the class asked about. The JSON case
// expects it back in exactly this spelling, upper case with braces.
constexpr const char* kZavo = "{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";

// Joins a flow-specific prefix and the guid into the id, so the capture row gets the full id that
// the lookup case below passes to --endpoint. fxStore is true even without the class, so such a
// row stands for an endpoint that has an effect store but no value in it.
EndpointFacts Endpoint(Flow flow, const char* guid, const char* name, std::uint32_t state, bool withZavo) {
    EndpointFacts endpoint;
    endpoint.flow = flow;
    endpoint.guid = guid;
    endpoint.id = std::string(flow == Flow::kRender ? "{0.0.0.00000000}." : "{0.0.1.00000000}.") + guid;
    endpoint.name = name;
    endpoint.state = state;
    endpoint.fxStore = true;
    if (withZavo) {
        RegistryValue value;
        value.type = RegistryValue::Type::kString;
        value.text = kZavo;
        // NamesZavo reads this value back through ReadSlots, so the property key has to stay one
        // that ReadSlots looks up. Otherwise "Old Speakers" would no longer be selected by
        // default.
        endpoint.fx["{d04e05a6-594b-4fb6-a80d-01af5eed7d1d},1"] = value;
    }
    return endpoint;
}

bool NamesZavo(const EndpointFacts& endpoint, const std::string& clsid) { return ReadSlots(endpoint).Names(clsid); }

// Row order matters: the expected name lists follow it, and the JSON case takes kListed[1]. "HDMI"
// is neither active nor naming the class, so it is the row that shows what --all-states adds.
const std::vector<EndpointFacts> kListed = {
    Endpoint(Flow::kRender, "{AAAAAAAA-0000-0000-0000-000000000001}", "Speakers", kStateActive, false),
    Endpoint(Flow::kRender, "{AAAAAAAA-0000-0000-0000-000000000002}", "Old Speakers", kStateNotPresent, true),
    Endpoint(Flow::kRender, "{AAAAAAAA-0000-0000-0000-000000000003}", "HDMI", kStateUnplugged, false),
    Endpoint(Flow::kCapture, "{AAAAAAAA-0000-0000-0000-000000000004}", "Microphone", kStateActive, true),
};

// Runs a command line through the real parser and then the selection, so the option defaults are
// tested too. The result of SelectEndpoints goes to found when the caller passes one.
std::vector<std::string> Selected(const std::vector<std::string>& arguments, bool* found = nullptr) {
    DoctorOptions options;
    std::string error;
    EXPECT_TRUE(ParseDoctorOptions(arguments, &options, &error)) << error;
    std::vector<EndpointFacts> selected;
    const bool ok = SelectEndpoints(kListed, options, &NamesZavo, kZavo, &selected, &error);
    if (found != nullptr) *found = ok;
    std::vector<std::string> names;
    for (const EndpointFacts& endpoint : selected) names.push_back(endpoint.name);
    return names;
}

TEST(DoctorScope, TheFlowAndTheStatesSelectTheEndpoints) {
    using Names = std::vector<std::string>;
    // Active ones, and the one in another state that names the class.
    EXPECT_EQ(Selected({}), (Names{"Speakers", "Old Speakers"}));
    // "Microphone" stays out although every state is allowed, because without --flow only render
    // endpoints are considered.
    EXPECT_EQ(Selected({"--all-states"}), (Names{"Speakers", "Old Speakers", "HDMI"}));
    EXPECT_EQ(Selected({"--flow", "capture"}), (Names{"Microphone"}));
    EXPECT_EQ(Selected({"--flow=all", "--all-states"}), (Names{"Speakers", "Old Speakers", "HDMI", "Microphone"}));
}

TEST(DoctorScope, EndpointIsFoundByIdGuidOrNameInAnyCaseAndFlow) {
    using Names = std::vector<std::string>;
    // The full id, the guid in lower case, the guid without braces, and the name in lower case. No
    // --flow is given, yet the capture endpoint is found, so the render default does not limit a
    // named endpoint.
    for (const char* given : {"{0.0.1.00000000}.{AAAAAAAA-0000-0000-0000-000000000004}",
                              "{aaaaaaaa-0000-0000-0000-000000000004}", "AAAAAAAA-0000-0000-0000-000000000004",
                              "microphone"})
        EXPECT_EQ(Selected({"--endpoint", given}), (Names{"Microphone"})) << given;
    // A state that is not active does not hide a named endpoint.
    EXPECT_EQ(Selected({"--endpoint", "HDMI"}), (Names{"HDMI"}));
    // Starts as true so that the false below can only come from the selection. An explicit --flow,
    // unlike the default, does exclude a named endpoint of the other flow.
    bool found = true;
    EXPECT_TRUE(Selected({"--endpoint", "Microphone", "--flow", "render"}, &found).empty());
    EXPECT_FALSE(found);
}

// Gives every endpoint the same namesClass and leaves endpointNamed at its default; a case that
// needs a mix or a named endpoint changes the returned report.
DoctorReport Report(std::vector<Verdict> verdicts, bool namesClass = true) {
    DoctorReport report;
    report.input.clsid = kZavo;
    for (const Verdict verdict : verdicts) {
        EndpointReport endpoint;
        endpoint.verdict = verdict;
        endpoint.namesClass = namesClass;
        report.endpoints.push_back(endpoint);
    }
    return report;
}

TEST(DoctorReport, ExitStatusCountsOnlyEndpointsThatNameTheClass) {
    EXPECT_EQ(ExitStatus(Report({Verdict::kAppliedUnconfirmed})), 0);
    EXPECT_EQ(ExitStatus(Report({Verdict::kApplied, Verdict::kAppliedUnconfirmed})), 0);
    EXPECT_EQ(ExitStatus(Report({Verdict::kApplied, Verdict::kNotApplied})), 1);
    EXPECT_EQ(ExitStatus(Report({Verdict::kApplied, Verdict::kUnknown})), 1);
    // With nothing to count the status is 1, so 0 needs at least one applied endpoint.
    EXPECT_EQ(ExitStatus(Report({})), 1);
    // Endpoints that do not name it count neither way...
    DoctorReport mixed = Report({Verdict::kAppliedUnconfirmed});
    mixed.endpoints.push_back(Report({Verdict::kNotApplied}, false).endpoints[0]);
    EXPECT_EQ(ExitStatus(mixed), 0);
    EXPECT_EQ(ExitStatus(Report({Verdict::kNotApplied}, false)), 1);
    // ...unless --endpoint names them.
    DoctorReport named = Report({Verdict::kNotApplied}, false);
    named.endpointNamed = true;
    EXPECT_EQ(ExitStatus(named), 1);
    // namesClass is still false here, so the 0 comes from the verdict of the named endpoint alone.
    named.endpoints[0].verdict = Verdict::kAppliedUnconfirmed;
    EXPECT_EQ(ExitStatus(named), 0);
}

TEST(DoctorReport, JsonAndTextCarryTheVerdictsAndIds) {
    DoctorReport report;
    report.input.clsid = kZavo;
    report.input.system.wineVersion = "8.0";
    // "Old Speakers" holds the class in its slot but is not present, so the endpoint state alone
    // is enough for the not-applied verdict.
    report.endpoints.push_back(Diagnose(report.input, kListed[1]));
    const std::string json = JsonReport(report);
    EXPECT_NE(json.find("\"verdict\": \"not-applied\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"id\": \"endpoint-state\", \"status\": \"fail\""), std::string::npos) << json;
    EXPECT_NE(json.find("{\"id\": \"wine\", \"status\": \"info\""), std::string::npos) << json;
    EXPECT_NE(json.find("\"lfx\": \"" + std::string(kZavo) + "\""), std::string::npos) << json;
    // The fragment stops before the closing brace, so fields after "unknown" do not affect the
    // match.
    EXPECT_NE(json.find("\"summary\": {\"applied\": 0, \"not_applied\": 1, \"unknown\": 0"), std::string::npos) << json;
    const std::string text = TextReport(report);
    EXPECT_NE(text.find("verdict  NOT APPLIED: the endpoint is not present"), std::string::npos) << text;
    EXPECT_NE(text.find("FAIL  endpoint-state"), std::string::npos) << text;
}

TEST(DoctorOptions, BadLinesAreRefusedInOneLine) {
    // error is a part the message must contain: the whole text for the unknown flow, just the
    // offending option or argument for the others.
    const struct {
        std::vector<std::string> arguments;
        const char* error;
    } kCases[] = {
        {{"--flow", "both"}, "--flow: unknown flow 'both' (expected render, capture or all)"},
        {{"--clsid", "nope"}, "--clsid"},
        {{"--endpoint"}, "--endpoint"},
        {{"extra"}, "extra"},
    };
    for (const auto& test : kCases) {
        DoctorOptions options;
        std::string error;
        EXPECT_FALSE(ParseDoctorOptions(test.arguments, &options, &error));
        EXPECT_NE(error.find(test.error), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    DoctorOptions options;
    std::string error;
    ASSERT_TRUE(ParseDoctorOptions({"-h"}, &options, &error));
    EXPECT_TRUE(options.help);
    EXPECT_NE(DoctorUsageText().find("--all-states"), std::string::npos);
}

}  // namespace
}  // namespace lfxhost::doctor
