#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

namespace {

const CLSID kSample = {0xCEDCD345, 0x8C2C, 0x4928, {0xB8, 0xC9, 0xAE, 0x86, 0x73, 0x72, 0xA7, 0xCF}};

// Checks that a GUID is formatted in registry form, upper case and braced, and parsed back.
TEST(GuidStrings, RoundTripInRegistryForm) {
    WCHAR text[39];
    ASSERT_EQ(39, StringFromGUID2(kSample, text, 39));
    EXPECT_EQ(std::u16string(u"{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}"),
              std::u16string(reinterpret_cast<const char16_t*>(text)));
    CLSID parsed{};
    ASSERT_EQ(S_OK, CLSIDFromString(text, &parsed));
    EXPECT_TRUE(IsEqualGUID(kSample, parsed));
}

// Checks that strings which are not class ids are refused.
TEST(GuidStrings, RefusesMalformedText) {
    for (const WCHAR* bad : {WIDE(""), WIDE("{CEDCD345-8C2C-4928-B8C9-AE867372A7C}"),
                             WIDE("CEDCD345-8C2C-4928-B8C9-AE867372A7CF"),
                             WIDE("{CEDCD345-8C2C-4928-B8C9-AE867372A7CFX}"), WIDE("not a guid")}) {
        CLSID parsed = kSample;
        EXPECT_TRUE(FAILED(CLSIDFromString(bad, &parsed)));
    }
}

}  // namespace
