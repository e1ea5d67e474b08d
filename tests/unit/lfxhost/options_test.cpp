/*
 * Unit tests for ParseOptions, which turns lfxhost's command line into an Options structure or an
 * error text. The tests go through the local Parse, which stands in for the program's start by
 * supplying the program name. Successful lines are checked field by field, and failing lines by
 * their exact error text. The commands Help, Version and Generate come out of the same call as a
 * plain run, told apart by options.command.
 */
#include "tools/process/process_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using lfxhost::Command;
using lfxhost::Options;

// Takes `args` by value because it puts the program name in front, as argv[0]. The strings
// themselves are not copied, so they must last until the call returns; the literals used here do.
bool Parse(std::vector<const char*> args, Options* options, std::string* error) {
    args.insert(args.begin(), "lfxhost");
    return lfxhost::ParseOptions(static_cast<int>(args.size()), args.data(), options, error);
}

// Checks the defaults of a plain run.
TEST(OptionsTest, PlainRunHasTheDefaults) {
    Options options;
    std::string error;
    ASSERT_TRUE(Parse({"in.wav", "out.wav"}, &options, &error)) << error;
    EXPECT_EQ(options.command, Command::Process);
    EXPECT_EQ(options.input, "in.wav");
    EXPECT_EQ(options.output, "out.wav");
    EXPECT_EQ(options.outputLayout->mask, 0x3u);
    EXPECT_EQ(options.periodMs, 10u);
    EXPECT_TRUE(options.apo.registerComponents);
    EXPECT_FALSE(options.engineStream);
    // A negative length marks a pre-roll nobody chose; the option itself takes only 0 to 2
    // seconds, so the two cannot be confused.
    EXPECT_LT(options.preRollSeconds, 0);  // found by the probe
    EXPECT_FALSE(options.json);
    EXPECT_TRUE(IsEqualGUID(options.apo.clsid, lfxhost::kDefaultApoClsid));
    EXPECT_EQ(options.apo.clsid.Data1, 0xCEDCD345u);
}

// Checks that every option is taken, in any position, and that "--" ends the options.
TEST(OptionsTest, EveryOptionIsTaken) {
    Options options;
    std::string error;
    // Repeats --settings to show that files add up in the order given, and puts "--" before
    // -in.wav so that the dash does not make it an option. --change-at takes two arguments, the
    // time and the setting.
    ASSERT_TRUE(Parse({"--no-components", "--set", "PKEY_Lfx_MultiOutEnable=1", "--settings", "a.txt", "--settings",
                       "b.txt", "--change-at", "1.5", "PKEY_Lfx_StereoOutSelect=1", "--out-layout", "7.1",
                       "--period-ms", "20", "--compensate-latency", "--json", "--clsid",
                       "{5ec0f2a1-0b7e-4c55-9a10-3d62117b402e}", "--", "-in.wav", "out.wav"},
                      &options, &error))
        << error;
    EXPECT_FALSE(options.apo.registerComponents);
    ASSERT_EQ(options.apo.settings.size(), 1u);
    EXPECT_STREQ(options.apo.settings[0].key->name, "PKEY_Lfx_MultiOutEnable");
    EXPECT_EQ(options.apo.settingsFiles, (std::vector<std::string>{"a.txt", "b.txt"}));
    ASSERT_EQ(options.changes.size(), 1u);
    // An exact comparison works, since 1.5 has an exact binary form, as have 0.25 and 2.5 below.
    EXPECT_EQ(options.changes[0].seconds, 1.5);
    EXPECT_EQ(options.changes[0].setting.number, 1u);
    // 0x63F is the 5.1 mask 0x3F plus the two speakers of 0x600, eight in all.
    EXPECT_EQ(options.outputLayout->mask, 0x63Fu);
    EXPECT_EQ(options.periodMs, 20u);
    EXPECT_TRUE(options.compensateLatency);
    EXPECT_TRUE(options.json);
    // The same id as on the command line, where it is in lower case. The first three groups are
    // numbers, and the last two are taken byte by byte.
    const CLSID expected = {0x5EC0F2A1, 0x0B7E, 0x4C55, {0x9A, 0x10, 0x3D, 0x62, 0x11, 0x7B, 0x40, 0x2E}};
    EXPECT_TRUE(IsEqualGUID(options.apo.clsid, expected));
    EXPECT_EQ(options.input, "-in.wav");
    ASSERT_TRUE(Parse({"--pre-roll", "0.25", "a", "b"}, &options, &error)) << error;
    EXPECT_EQ(options.preRollSeconds, 0.25);
    // Uses the same Options again. The pre-roll of the parse before does not clash with
    // --engine-stream, although the two on one line are an error.
    ASSERT_TRUE(Parse({"--engine-stream", "a", "b"}, &options, &error)) << error;
    EXPECT_TRUE(options.engineStream);

    ASSERT_TRUE(Parse({"-q", "--strict", "--output-rate=44100", "--encoding", "s24", "--no-dither", "--rf64", "never",
                       "a", "b"},
                      &options, &error))
        << error;
    EXPECT_TRUE(options.quiet);
    EXPECT_TRUE(options.strict);
    EXPECT_EQ(options.outputRate, 44100u);
    // The encoding's name is turned into a sample size: s24 gives 24 bits.
    EXPECT_EQ(options.encoding.bits, 24u);
    EXPECT_FALSE(options.dither);
    EXPECT_EQ(options.rf64, wave::Rf64Mode::Never);
}

// Checks --help and the test-signal command.
TEST(OptionsTest, HelpAndGenerateAreCommands) {
    Options options;
    std::string error;
    // Help wins over both faults of this line, the missing output path and the unknown option
    // behind -h.
    ASSERT_TRUE(Parse({"in.wav", "-h", "--bogus"}, &options, &error));
    EXPECT_EQ(options.command, Command::Help);
    // One option with three values: layout, seconds and path. In the form with "=" below, only the
    // layout is attached and the other two still follow as arguments.
    ASSERT_TRUE(Parse({"--generate", "5.1", "2.5", "signal.wav"}, &options, &error)) << error;
    EXPECT_EQ(options.command, Command::Generate);
    EXPECT_EQ(options.generateLayout->mask, 0x3Fu);
    EXPECT_EQ(options.generateSeconds, 2.5);
    EXPECT_EQ(options.generatePath, "signal.wav");
    ASSERT_TRUE(Parse({"--generate=7.1", "1", "x"}, &options, &error)) << error;
    EXPECT_EQ(options.generateLayout->mask, 0x63Fu);
    // --version ends the line as --help does.
    ASSERT_TRUE(Parse({"--version", "--bogus"}, &options, &error)) << error;
    EXPECT_EQ(options.command, Command::Version);
    // The usage text also lists the settings, each name followed by the kind of value it takes.
    EXPECT_NE(lfxhost::UsageText().find("PKEY_FX_PostMixEffectClsid  (text)"), std::string::npos);
}

// Checks the text of every command-line error.
TEST(OptionsTest, ErrorsNameTheProblem) {
    // The common end of the message for a bad number. Settings are unsigned 32-bit values, so the
    // -1 in the case below is out of range.
    const std::string value = "expected a whole number from 0 to 4294967295";
    // Expected whenever --generate has its three values and anything else is on the line, before
    // or after it. With fewer than three values the message names what is needed instead.
    const std::string generateUsage = "--generate takes no other arguments: lfxhost --generate LAYOUT SECONDS PATH";
    struct Case {
        // Many cases leave out the two paths on purpose: a bad option is reported before missing
        // paths, so `--set nonsense` complains about the setting.
        std::vector<const char*> args;
        // Messages with a range are tried just outside it, as with 0 and 1001 for a period from 1
        // to 1000. An option that contradicts --engine-stream is named first, whichever of the two
        // comes first on the line.
        std::string error;
    };
    // The case for --apo with a DLL is left out on Windows, where loading one is possible. The
    // empty --apo= stays for both builds, so the missing value is reported before the platform is
    // considered.
    const Case cases[] = {
        {{}, "missing INPUT.wav and OUTPUT.wav (see lfxhost --help)"},
        {{"in.wav"}, "missing OUTPUT.wav (see lfxhost --help)"},
        {{"a", "b", "c"}, "unexpected argument 'c' after OUTPUT.wav (see lfxhost --help)"},
        {{"--bogus", "a", "b"}, "unknown option '--bogus' (see lfxhost --help)"},
        {{"a", "b", "--set"}, "option '--set' needs a value"},
        {{"a", "b", "--settings"}, "option '--settings' needs a value"},
        {{"--set", "nonsense"}, "--set: expected NAME=VALUE, got 'nonsense'"},
        {{"--set", "PKEY_Nope=1"}, "--set: unknown setting 'PKEY_Nope'"},
        {{"--set", "PKEY_Lfx_StereoOutSelect=-1"}, "--set: bad value '-1' for PKEY_Lfx_StereoOutSelect: " + value},
        {{"--change-at", "1"}, "option '--change-at' needs SECONDS and NAME=VALUE"},
        {{"--change-at", "soon", "PKEY_Lfx_MultiOutEnable=1"}, "--change-at: 'soon' is not a number of seconds, 0 or more"},
        {{"--change-at", "-1", "PKEY_Lfx_MultiOutEnable=1"}, "--change-at: '-1' is not a number of seconds, 0 or more"},
        {{"--change-at", "1", "PKEY_Lfx_MultiOutEnable"}, "--change-at: expected NAME=VALUE, got 'PKEY_Lfx_MultiOutEnable'"},
        {{"--out-layout", "mono"}, "--out-layout: unknown layout 'mono' (expected stereo, quad, 5.1 or 7.1)"},
        {{"--period-ms", "0"}, "--period-ms: '0' is not a whole number from 1 to 1000"},
        {{"--period-ms", "1001"}, "--period-ms: '1001' is not a whole number from 1 to 1000"},
        {{"--period-ms", "2.5"}, "--period-ms: '2.5' is not a whole number from 1 to 1000"},
        {{"--clsid", "CEDCD345"},
         "--clsid: 'CEDCD345' is not a class id of the form {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"},
        {{"--generate", "stereo", "1"}, "option '--generate' needs LAYOUT, SECONDS and PATH"},
        {{"--generate=stereo", "1", "x", "y"}, generateUsage},
        {{"--json", "--generate", "stereo", "1", "x"}, generateUsage},
        {{"a", "--generate", "stereo", "1", "x"}, generateUsage},
        {{"--generate", "mono", "1", "x"}, "--generate: unknown layout 'mono' (expected stereo, quad, 5.1 or 7.1)"},
        {{"--generate", "stereo", "0", "x"}, "--generate: '0' is not a number of seconds above 0"},
        {{"--apo=", "a", "b"}, "option '--apo' needs a value"},
        {{"--settings", "", "a", "b"}, "option '--settings' needs a value"},
        {{"--json=yes", "a", "b"}, "option '--json' takes no value"},
        {{"--output-rate", "999", "a", "b"}, "--output-rate: '999' is not a whole number from 1000 to 768000"},
        {{"--encoding", "u8", "a", "b"}, "--encoding: unknown encoding 'u8' (expected f32, s16, s24 or s32)"},
        {{"--rf64", "sometimes", "a", "b"}, "--rf64: unknown mode 'sometimes' (expected auto, always or never)"},
        {{"--pre-roll", "3", "a", "b"}, "--pre-roll: '3' is not a number of seconds from 0 to 2"},
        {{"--engine-stream", "--pre-roll", "0", "a", "b"},
         "--pre-roll and --engine-stream contradict each other: the engine stream has no pre-roll and no latency "
         "compensation (see lfxhost --help)"},
        {{"--compensate-latency", "--engine-stream", "a", "b"},
         "--compensate-latency and --engine-stream contradict each other: the engine stream has no pre-roll and no "
         "latency compensation (see lfxhost --help)"},
#ifndef _WIN32
        {{"--apo", "x.dll", "a", "b"},
         "--apo: this build hosts the module linked into it; loading a DLL needs the Windows build"},
#endif
    };
    for (const Case& c : cases) {
        // New for each case, so no field set by one line can affect the next.
        Options options;
        std::string error;
        // On failure the expected text is printed, since it is what tells the cases apart.
        EXPECT_FALSE(Parse(c.args, &options, &error)) << c.error;
        EXPECT_EQ(error, c.error);
    }
}

}  // namespace
