// HRESULTs in messages: named codes by name, others by the system's text where there is one.
#include "tools/hresult_text.h"

#include <gtest/gtest.h>

namespace {

// Checks a named code, and that a system text never shows an insert it could not fill.
TEST(HresultTextTest, NamesCodesAndFillsNoInsert) {
    EXPECT_EQ(lfxhost::HresultText(CLASS_E_CLASSNOTAVAILABLE), "0x80040111 (CLASS_E_CLASSNOTAVAILABLE)");
    const std::string badImage = lfxhost::HresultText(HRESULT_FROM_WIN32(193));  // ERROR_BAD_EXE_FORMAT
    EXPECT_EQ(badImage.rfind("0x800700C1", 0), 0u) << badImage;
    EXPECT_EQ(badImage.find('%'), std::string::npos) << badImage;
}

}  // namespace
