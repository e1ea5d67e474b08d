// record-match: the registered record compared with the module's own, by the registration check
// of `lfxhost check` in a child run, so the doctor's answer is the check's.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <string>

#include "tools/doctor/endpoint_facts.h"

namespace lfxhost::doctor {

// Fills `recordState` ("PASS", "WARN", "FAIL", "SKIP") and `recordReason` of `facts`.
void ProbeRecord(const std::filesystem::path& module, const std::string& clsid, ModuleFacts* facts);

}  // namespace lfxhost::doctor

#endif
