// The check module's class id, also linked into the tests that load its DLL.
#include "tests/check_module/check_apo.h"

namespace checkmodule {

const CLSID kCheckApoClsid = {0x9B1C6E2D, 0x3F4A, 0x4B5C, {0x8D, 0x7E, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F}};

}  // namespace checkmodule
