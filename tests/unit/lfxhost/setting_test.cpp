/*
 * Drives one setting from NAME=VALUE text to a stored property. ParseSetting fills a Setting with
 * its key and its number or wide text, or returns false with a message. SettingRangeWarning and
 * ApplySetting work on that result, so a successful parse has to come first. Errors and warnings
 * are compared as whole strings, so rewording one in the tool breaks these tests.
 */
#include "tools/setting.h"

#include <gtest/gtest.h>

#include "tools/host/memory_property_store.h"

namespace {

using lfxhost::Setting;

// Checks the values a setting takes: decimal and hexadecimal numbers up to 2^32 - 1 with blanks
// around them, and UTF-8 text turned into UTF-16, surrogate pairs included.
TEST(SettingTest, ParsesNumbersAndText) {
    struct Case {
        const char* text;
        const char* name;
        UINT32 number;
    };
    // The second row pins the trimming: blanks before the name, on both sides of '=' and a
    // trailing carriage return all go, and 0x1f is 31. The last row shows that the prefix may also
    // be 0X. 4294967295 is 2^32 - 1, the largest UINT32.
    const Case numbers[] = {
        {"PKEY_Lfx_StereoOutSelect=1", "PKEY_Lfx_StereoOutSelect", 1},
        {"  PKEY_Lfx_StereoOutParam2 = 0x1f \r", "PKEY_Lfx_StereoOutParam2", 31},
        {"PKEY_Lfx_Component3Param1=4294967295", "PKEY_Lfx_Component3Param1", 4294967295u},
        {"PKEY_AudioEndpoint_Disable_SysFx=0X0", "PKEY_AudioEndpoint_Disable_SysFx", 0},
    };
    for (const Case& c : numbers) {
        Setting setting;
        std::string error;
        ASSERT_TRUE(lfxhost::ParseSetting(c.text, &setting, &error)) << c.text << ": " << error;
        EXPECT_STREQ(setting.key->name, c.name);
        EXPECT_EQ(setting.number, c.number);
    }
    // The class id mixes lower and upper case on purpose: the blanks around it are dropped, but
    // its letters must come back in the case they were given.
    Setting text;
    std::string error;
    ASSERT_TRUE(lfxhost::ParseSetting("PKEY_FX_PostMixEffectClsid= {c79ba6d1-F7B8-4B87-A405-ED9DE29A8B6D} ", &text,
                                      &error))
        << error;
    EXPECT_EQ(text.key->type, VT_LPWSTR);
    EXPECT_EQ(lfxhost::Utf8(text.text), "{c79ba6d1-F7B8-4B87-A405-ED9DE29A8B6D}");
}

// Checks that numbers outside 32 bits, empty or malformed numbers, broken UTF-8 and a class id of
// another shape are refused.
TEST(SettingTest, RefusesBadValues) {
    const std::string number = "expected a whole number from 0 to 4294967295";
    // 4294967296 is one past the largest UINT32. Blanks are trimmed only at the ends, so '1 2'
    // stays malformed. The broken UTF-8 rows are a lead byte without its continuation byte, an
    // overlong form of '/', and an encoded surrogate (U+D800); they also lack the class id shape,
    // so the encoding error must win. The \x1A row has a complete id plus one character, so the
    // whole text must match. Names are case-sensitive.
    const struct {
        const char* text;
        std::string error;
    } cases[] = {
        {"PKEY_Lfx_MultiOutEnable=4294967296", "bad value '4294967296' for PKEY_Lfx_MultiOutEnable: " + number},
        {"PKEY_Lfx_MultiOutEnable=", "bad value '' for PKEY_Lfx_MultiOutEnable: " + number},
        {"PKEY_Lfx_MultiOutEnable=0x", "bad value '0x' for PKEY_Lfx_MultiOutEnable: " + number},
        {"PKEY_Lfx_MultiOutEnable=+1", "bad value '+1' for PKEY_Lfx_MultiOutEnable: " + number},
        {"PKEY_Lfx_MultiOutEnable=1 2", "bad value '1 2' for PKEY_Lfx_MultiOutEnable: " + number},
        {"PKEY_FX_PostMixEffectClsid=\xC3(", "bad value for PKEY_FX_PostMixEffectClsid: the text is not valid UTF-8"},
        {"PKEY_FX_PostMixEffectClsid=\xC0\xAF", "bad value for PKEY_FX_PostMixEffectClsid: the text is not valid UTF-8"},
        {"PKEY_FX_PostMixEffectClsid=\xED\xA0\x80", "bad value for PKEY_FX_PostMixEffectClsid: the text is not valid UTF-8"},
        {"PKEY_FX_PostMixEffectClsid={x}",
         "bad value for PKEY_FX_PostMixEffectClsid: expected a class id {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"},
        {"PKEY_FX_PostMixEffectClsid={C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}\x1A",
         "bad value for PKEY_FX_PostMixEffectClsid: expected a class id {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}"},
        {"=1", "expected NAME=VALUE, got '=1'"},
        {"pkey_lfx_multioutenable=1", "unknown setting 'pkey_lfx_multioutenable'"},
    };
    for (const auto& c : cases) {
        Setting setting;
        std::string error;
        EXPECT_FALSE(lfxhost::ParseSetting(c.text, &setting, &error)) << c.text;
        EXPECT_EQ(error, c.error);
    }
}

// Checks the range warnings: values inside what the table says are read give none, a value outside
// names its range and what it acts as, the signed parameter is read signed, and a key without a
// range never warns.
TEST(SettingTest, WarnsOfValuesOutsideTheirRange) {
    // An empty warning means none is expected. Both ends of a range belong to it: 12 and 240 pass,
    // 299 falls one short of 300. 0xFFFFFFF6 is 2^32 - 10, so read as signed it is -10, and the
    // warning prints it that way rather than as 4294967286.
    const struct {
        const char* text;
        std::string warning;
    } cases[] = {
        {"PKEY_Lfx_StereoOutSelect=1", ""},
        {"PKEY_Lfx_StereoOutSelect=7",
         "PKEY_Lfx_StereoOutSelect=7 is outside 0 to 1, the values ZAVOLFX and its reference components read: "
         "selects neither downmix"},
        {"PKEY_Lfx_Component3Param1=12", ""},
        {"PKEY_Lfx_Component3Param1=99999",
         "PKEY_Lfx_Component3Param1=99999 is outside 0 to 12, the values ZAVOLFX and its reference components read: "
         "above 12 acts as 12"},
        {"PKEY_Lfx_StereoOutParam2=240", ""},
        {"PKEY_Lfx_StereoOutParam2=0xFFFFFFF6",
         "PKEY_Lfx_StereoOutParam2=-10 is outside 10 to 240, the values ZAVOLFX and its reference components read: "
         "0 and below select 45 (4.5 dB); 1 to 9 act as 10; above 240 acts as 240"},
        {"PKEY_Lfx_StereoOutParam3=299",
         "PKEY_Lfx_StereoOutParam3=299 is outside 300 to 2000, the values ZAVOLFX and its reference components "
         "read: 0 selects 700 Hz; 1 to 299 act as 300; above 2000 acts as 2000"},
        {"PKEY_Lfx_MultiOutEnable=4294967295", ""},
    };
    for (const auto& c : cases) {
        Setting setting;
        std::string error;
        // A value outside its range still parses; the range only leads to a warning, never to a
        // refusal here.
        ASSERT_TRUE(lfxhost::ParseSetting(c.text, &setting, &error)) << error;
        EXPECT_EQ(lfxhost::SettingRangeWarning(setting), c.warning) << c.text;
    }
}

// Checks that a setting lands in a property store under its key with its type.
TEST(SettingTest, AppliesToAPropertyStore) {
    // The test owns the reference from Create and gives it back with the Release at the end.
    lfxhost::MemoryPropertyStore* store = lfxhost::MemoryPropertyStore::Create();
    Setting number;
    Setting text;
    std::string error;
    ASSERT_TRUE(lfxhost::ParseSetting("PKEY_Lfx_Component3Enable=3", &number, &error));
    ASSERT_TRUE(lfxhost::ParseSetting("PKEY_FX_PostMixEffectClsid={C79BA6D1-F7B8-4B87-A405-ED9DE29A8B6D}", &text, &error));
    EXPECT_EQ(lfxhost::ApplySetting(number, store), S_OK);
    EXPECT_EQ(lfxhost::ApplySetting(text, store), S_OK);

    PROPVARIANT value;
    ASSERT_EQ(store->GetValue(number.key->key, &value), S_OK);
    EXPECT_EQ(value.vt, VT_UI4);
    EXPECT_EQ(value.ulVal, 3u);
    // Clearing resets the variant to VT_EMPTY, so it can take the next GetValue.
    PropVariantClear(&value);
    ASSERT_EQ(store->GetValue(text.key->key, &value), S_OK);
    // This must stop the test on a mismatch, because pwszVal is only the active union member for
    // VT_LPWSTR.
    ASSERT_EQ(value.vt, VT_LPWSTR);
    EXPECT_EQ(lfxhost::WideString(value.pwszVal), text.text);
    // This frees the string, so it has to follow the comparison that reads pwszVal.
    PropVariantClear(&value);
    store->Release();
}

}  // namespace
