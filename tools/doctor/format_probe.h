// module-format: the module given the endpoint's own mix format the way the engine gives it, by
// the tool's own negotiation code in a child lfxhost run (--strict, so a refused format is not
// converted): a short silent wave file in that format, through the module and its lock. A child
// keeps a module that crashes on a format from taking the doctor down with it.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <string>

#include "tools/doctor/endpoint_facts.h"

namespace lfxhost::doctor {

FormatProbe ProbeFormat(const std::filesystem::path& module, const std::string& clsid, const MixFormat& format);

}  // namespace lfxhost::doctor

#endif
