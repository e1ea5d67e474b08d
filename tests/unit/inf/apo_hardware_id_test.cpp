#include <gtest/gtest.h>

#include <string>

#include "tools/inf/apo_hardware_id.h"

namespace {

// Checks the three forms of a released APO component's hardware id and what is refused: a missing
// or misspelt field, a field of the wrong length or with other characters, REV without SUBSYS,
// anything after the last field.
TEST(ReleaseHardwareId, TakesTheThreeFormsOnly) {
    const struct {
        const char* id;
        const char* componentId;  // null: refused
    } cases[] = {
        {"SWC\\VEN_ZAVO&AID_0001", "VEN_ZAVO&AID_0001"},
        {"swc\\ven_zavo&aid_0001", "ven_zavo&aid_0001"},
        {"SWC\\VEN_ZAVO&AID_0001&SUBSYS_10EC0256", "VEN_ZAVO&AID_0001&SUBSYS_10EC0256"},
        {"SWC\\VEN_ZAVO&AID_0001&SUBSYS_10EC0256&REV_0002", "VEN_ZAVO&AID_0001&SUBSYS_10EC0256&REV_0002"},
        {"VEN_ZAVO&AID_0001", nullptr},
        {"SWC\\ZAVOLFXAPO", nullptr},
        {"SWC\\VEN_ZAV&AID_0001", nullptr},
        {"SWC\\VEN_ZAVOX&AID_0001", nullptr},
        {"SWC\\VEN_ZA-O&AID_0001", nullptr},
        {"SWC\\VEN_ZAVO&CID_0001", nullptr},
        {"SWC\\VEN_ZAVO&AID_0001&REV_0002", nullptr},
        {"SWC\\VEN_ZAVO&AID_0001&SUBSYS_10EC025", nullptr},
        {"SWC\\VEN_ZAVO&AID_0001&SUBSYS_10EC0256&REV_0002&X", nullptr},
        {"SWC\\VEN_ZAVO&AID_0001\n", nullptr},
        {"SWC\\VEN_ZAVO&AID_00\xC3\xA9", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        std::string componentId;
        std::string error;
        const bool taken = lfxhost::inf::ParseReleaseHardwareId(c.id, &componentId, &error);
        EXPECT_EQ(c.componentId != nullptr, taken) << error;
        if (c.componentId != nullptr) {
            EXPECT_EQ(c.componentId, componentId);
        } else {
            std::string expected = "'";
            expected += c.id;
            expected += "' is not of the form SWC\\VEN_vvvv&AID_aaaa[&SUBSYS_nnnnssss[&REV_rrrr]] (each field 4 "
                        "letters or digits, SUBSYS 8)";
            EXPECT_EQ(expected, error);
        }
    }
}

}  // namespace
