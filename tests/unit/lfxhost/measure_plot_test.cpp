// The measure verb's picture and its options, and the XML check the picture's tests rely on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/measure/measure_options.h"
#include "tools/measure/svg_plot.h"
#include "xml_check.h"

namespace {

using lfxhost::measure::Measurement;

// Checks that the XML check refuses each of the usual ways of breaking a document, and accepts
// the same document unbroken.
TEST(XmlCheckTest, RefusesMalformedDocuments) {
    std::vector<tooltest::XmlElement> elements;
    std::string error;
    EXPECT_TRUE(tooltest::ParseXml("<?xml version=\"1.0\"?>\n<a x=\"1 &amp; 2\"><b/><!-- c --><c y='&#x3C;'>t</c></a>\n",
                                   &elements, &error))
        << error;
    EXPECT_EQ(elements.size(), 3u);
    for (const char* broken : {"<a><b></a></b>", "<a>", "<a x=1/>", "<a x=\"<\"/>", "<a x=\"&bad;\"/>", "<a>&</a>",
                               "<a/><b/>", "<a x=\"1\" x=\"2\"/>", "<a x=\"1\"y=\"2\"/>", "text", "<a/>tail"}) {
        EXPECT_FALSE(tooltest::ParseXml(broken, &elements, &error)) << broken;
    }
}

// A measurement made up for the picture: three channels, the third silent, and one change whose
// setting text holds the characters XML reserves.
Measurement MadeUp() {
    Measurement m;
    m.inputMask = m.outputMask = 0x7;
    m.sampleRate = 48000;
    m.outputChannels = 3;
    m.arrival.found = true;
    m.response.frequencies = {20.0, 1000.0, 24000.0};
    m.response.channelsDb = {{0.0, 1.0, -3.0}, {-12.0, -6.0, 0.0}, {-200.0, -200.0, -200.0}};
    m.response.spotDb = {1.0, -6.0, -200.0};
    lfxhost::measure::ChangeMeasurement change;
    change.change.seconds = 0.5;
    std::string error;
    // Built by hand: the parser takes only class ids, but the picture must escape any text.
    change.change.setting.key = lfxhost::FindSettingKey("PKEY_FX_PostMixEffectClsid");
    for (char c : std::string("<a&b \"c\">")) change.change.setting.text.push_back(static_cast<WCHAR>(c));
    change.changeFrame = 24000;
    change.envelopeSeconds = {-0.05, 0.0, 0.1, 0.2};
    change.envelopeDb = {0.0, 0.0, -100.0, 0.0};
    m.changes.push_back(change);
    return m;
}

// Checks that the picture parses with reserved characters in a setting's text, names each
// channel's curve, and shows a silent channel as silent in its legend.
TEST(SvgPlotTest, EscapesTextsAndNamesEveryCurve) {
    const std::string svg = lfxhost::measure::RenderPlotSvg(MadeUp());
    std::vector<tooltest::XmlElement> elements;
    std::string error;
    ASSERT_TRUE(tooltest::ParseXml(svg, &elements, &error)) << error;
    std::vector<std::string> names;
    for (const tooltest::XmlElement& e : elements) {
        if (e.name == "polyline") names.push_back(e.attributes.at("class") + " " + e.attributes.at("data-name"));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"response FL", "response FR", "response FC", "envelope at 0.500 s"}));
    EXPECT_NE(svg.find("FC  silent"), std::string::npos);
    EXPECT_NE(svg.find("PKEY_FX_PostMixEffectClsid=&lt;a&amp;b &quot;c&quot;&gt;"), std::string::npos);
}

// Checks that every option lands where it belongs, and that the verb takes no operand.
TEST(MeasureOptionsTest, ParsesEveryOption) {
    const char* argv[] = {"measure", "--in-layout", "5.1 side", "--out-layout", "7.1", "--rate", "44100",
                          "--period-ms", "3", "--level", "-12.5", "--sweep-seconds", "1.5", "--settle-seconds", "0",
                          "--set", "PKEY_Lfx_MultiOutEnable=1", "--settings", "a.txt", "--change-at", "0.75",
                          "PKEY_Lfx_StereoOutSelect=1", "--clsid", "{5EC0F2A1-0B7E-4C55-9A10-3D62117B402E}",
                          "--no-components", "--plot", "p.svg", "--json"};
    lfxhost::measure::MeasureOptions options;
    std::string error;
    ASSERT_TRUE(lfxhost::measure::ParseMeasureOptions(static_cast<int>(std::size(argv)), argv, &options, &error)) << error;
    EXPECT_EQ(options.inputLayout->mask, 0x60Fu);
    EXPECT_EQ(options.outputLayout->mask, 0x63Fu);
    EXPECT_EQ(options.sampleRate, 44100u);
    EXPECT_EQ(options.periodMs, 3u);
    EXPECT_EQ(options.levelDbfs, -12.5);
    EXPECT_EQ(options.sweepSeconds, 1.5);
    EXPECT_EQ(options.settleSeconds, 0.0);
    ASSERT_EQ(options.apo.settings.size(), 1u);
    EXPECT_EQ(options.apo.settingsFiles, std::vector<std::string>{"a.txt"});
    ASSERT_EQ(options.changes.size(), 1u);
    EXPECT_EQ(options.changes[0].seconds, 0.75);
    EXPECT_EQ(options.apo.clsid.Data1, 0x5EC0F2A1u);
    EXPECT_FALSE(options.apo.registerComponents);
    EXPECT_EQ(options.plotPath, "p.svg");
    EXPECT_TRUE(options.json);

    const char* operand[] = {"measure", "in.wav"};
    EXPECT_FALSE(lfxhost::measure::ParseMeasureOptions(2, operand, &options, &error));
    EXPECT_NE(error.find("reads and writes no wave file"), std::string::npos) << error;

    // --name=value is --name value; a flag takes no value.
    const char* attached[] = {"measure", "--rate=44100", "--change-at=0.75", "PKEY_Lfx_StereoOutSelect=1",
                              "--plot=p.svg"};
    ASSERT_TRUE(lfxhost::measure::ParseMeasureOptions(static_cast<int>(std::size(attached)), attached, &options,
                                                      &error))
        << error;
    EXPECT_EQ(options.sampleRate, 44100u);
    ASSERT_EQ(options.changes.size(), 1u);
    EXPECT_EQ(options.changes[0].seconds, 0.75);
    EXPECT_EQ(options.plotPath, "p.svg");
    const char* flag[] = {"measure", "--json=1"};
    EXPECT_FALSE(lfxhost::measure::ParseMeasureOptions(2, flag, &options, &error));
    EXPECT_EQ(error, "option '--json' takes no value");
    const char* both[] = {"measure", "--plot", "-", "--json"};
    EXPECT_FALSE(lfxhost::measure::ParseMeasureOptions(4, both, &options, &error));
    EXPECT_EQ(error, "--plot - writes the picture instead of the report; --json has nowhere to go");
}

// Checks that the verb's own values are refused in the words every verb uses.
TEST(MeasureOptionsTest, RefusesValuesInTheSharedWording) {
    const struct {
        std::vector<const char*> args;
        std::string error;
    } cases[] = {
        {{"--bogus"}, "unknown option '--bogus' (see lfxhost measure --help)"},
        {{"--rate", "1000"}, "--rate: '1000' is not a whole number from 8000 to 384000"},
        {{"--level", "3"}, "--level: '3' is not a level in dBFS from -60 to 0"},
        {{"--sweep-seconds", "61"}, "--sweep-seconds: '61' is not a number of seconds from 0 to 60"},
        {{"--settle-seconds=-1"}, "--settle-seconds: '-1' is not a number of seconds from 0 to 10"},
        {{"--change-at", "0", "PKEY_Lfx_StereoOutSelect=1"},
         "--change-at: '0' is not a number of seconds above 0, up to 60"},
        {{"--in-layout", "9.1"},
         "--in-layout: unknown layout '9.1' (expected mono, stereo, quad, surround, 5.1, '5.1 side' or 7.1)"},
        {{"--out-layout", "mono"}, "--out-layout: unknown layout 'mono' (expected stereo, quad, 5.1 or 7.1)"},
        {{"--set", "PKEY_Nope=1"}, "--set: unknown setting 'PKEY_Nope'"},
        {{"--plot="}, "option '--plot' needs a value"},
    };
    for (const auto& c : cases) {
        std::vector<const char*> argv = {"measure"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        lfxhost::measure::MeasureOptions options;
        std::string error;
        const int argc = static_cast<int>(argv.size());
        EXPECT_FALSE(lfxhost::measure::ParseMeasureOptions(argc, argv.data(), &options, &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
