// The hardware ids of APO software components in the form a released package uses (Microsoft's
// "APO HWID strings construction", audio-universal-drivers.md):
//   SWC\VEN_vvvv&AID_aaaa[&SUBSYS_nnnnssss[&REV_rrrr]]
// vvvv is the APO vendor's id, which Microsoft assigns; aaaa names the APO; nnnn and ssss are the
// parent device's subsystem vendor and product, rrrr a revision. Each field is 4 letters or digits.
#pragma once

#include <string>
#include <string_view>

namespace lfxhost::inf {

// Checks `id` against the form. On success sets `componentId` to the part after "SWC\", which is
// what an extension INF's AddComponent names; on failure returns false with the reason.
bool ParseReleaseHardwareId(std::string_view id, std::string* componentId, std::string* error);

}  // namespace lfxhost::inf
