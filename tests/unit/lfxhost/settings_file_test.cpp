#include "tools/settings_file.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tool_test_files.h"

namespace {

using lfxhost::Setting;

// Checks that comment lines, blank lines, CRLF endings and a byte order mark are taken in stride,
// and that settings keep their line order.
TEST(SettingsFileTest, ReadsSettingsInLineOrder) {
    const char* text =
        "\xEF\xBB\xBF# Endpoint settings\r\n"
        "\r\n"
        "PKEY_Lfx_MultiOutEnable=1\r\n"
        "   # indented comment\n"
        "\tPKEY_FX_PostMixEffectClsid = {C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}\n"
        "PKEY_Lfx_MultiOutEnable=0";
    std::vector<Setting> settings;
    std::string error;
    ASSERT_TRUE(lfxhost::ParseSettingsText(text, "a.txt", &settings, &error)) << error;
    ASSERT_EQ(settings.size(), 3u);
    EXPECT_STREQ(settings[0].key->name, "PKEY_Lfx_MultiOutEnable");
    EXPECT_EQ(settings[0].number, 1u);
    EXPECT_STREQ(settings[1].key->name, "PKEY_FX_PostMixEffectClsid");
    EXPECT_EQ(settings[1].text.size(), 38u);
    EXPECT_EQ(settings[2].number, 0u);
}

// Checks that a bad line is reported with the file name and line number, and adds nothing.
TEST(SettingsFileTest, BadLinesNameFileAndLine) {
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"junk\n", "a.txt:1: expected NAME=VALUE, got 'junk'"},
        {"# one\nPKEY_Lfx_MultiOutEnable=1\nPKEY_Nope=2\n", "a.txt:3: unknown setting 'PKEY_Nope'"},
        {"\n\nPKEY_Lfx_MultiOutEnable=on\n",
         "a.txt:3: bad value 'on' for PKEY_Lfx_MultiOutEnable: expected a whole number from 0 to 4294967295"},
        {"PKEY_Lfx_MultiOutEnable=1 # on\n",
         "a.txt:1: bad value '1 # on' for PKEY_Lfx_MultiOutEnable: expected a whole number from 0 to 4294967295"},
    };
    for (const auto& c : cases) {
        std::vector<Setting> settings(1);
        std::string error;
        EXPECT_FALSE(lfxhost::ParseSettingsText(c.text, "a.txt", &settings, &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(settings.size(), 1u);
    }
}

// Checks reading from a file on disk, and the message for a file that is not there.
TEST(SettingsFileTest, ReadsFilesAndReportsMissingOnes) {
    tooltest::TempFolder folder;
    const std::string path = folder.Path("settings.txt");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("PKEY_Lfx_StereoOutSelect=1\nPKEY_Lfx_Bad\n", file);
    std::fclose(file);

    std::vector<Setting> settings;
    std::string error;
    EXPECT_FALSE(lfxhost::ReadSettingsFile(path, &settings, &error));
    EXPECT_EQ(error, path + ":2: expected NAME=VALUE, got 'PKEY_Lfx_Bad'");

    const std::string missing = folder.Path("missing.txt");
    EXPECT_FALSE(lfxhost::ReadSettingsFile(missing, &settings, &error));
    const std::string prefix = "cannot read settings file '" + missing + "': ";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix);
    EXPECT_TRUE(settings.empty());
}

}  // namespace
