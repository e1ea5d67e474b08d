// Strings and numbers as the tool's JSON writes them.
#include "tools/json_text.h"

#include <gtest/gtest.h>

namespace {

// Checks the escapes, and that bytes that are no UTF-8 become U+FFFD while UTF-8 passes as it is.
TEST(JsonTextTest, StringsAreValidJsonWhateverTheBytes) {
    const struct {
        std::string text;
        const char* json;
    } cases[] = {
        {"a\"b\\c\n", "\"a\\\"b\\\\c\\u000a\""},
        {"caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x8E\xB5", "\"caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x8E\xB5\""},
        {"caf\xE9.wav", "\"caf\\ufffd.wav\""},           // a legacy code page's e acute
        {"bad\xFF\xFE", "\"bad\\ufffd\\ufffd\""},        // bytes no UTF-8 has
        {"cut\xE2\x82", "\"cut\\ufffd\\ufffd\""},        // a sequence cut short
        {"\xC0\xAF \xED\xA0\x80", "\"\\ufffd\\ufffd \\ufffd\\ufffd\\ufffd\""},  // overlong, surrogate
    };
    for (const auto& c : cases) EXPECT_EQ(lfxhost::JsonString(c.text), c.json) << c.text;
}

}  // namespace
