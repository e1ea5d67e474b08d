// module-load: the module file the class names (or --apo's) loaded through the tool's module
// loader, and the object created from its class object as the engine creates it.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <optional>
#include <string>

#include "platform/platform.h"
#include "tools/doctor/endpoint_facts.h"

namespace lfxhost::doctor {

// Loads `file`, creates the object of `clsid` and frees the module again; fills `loadRan`,
// `loaded` and `loadAnswer` of `facts`.
void ProbeModule(const std::filesystem::path& file, REFCLSID clsid, ModuleFacts* facts);

// Whether the image at `file` embeds a manifest (an RT_MANIFEST resource), read as data without
// running any of its code; unset when it cannot be read.
std::optional<bool> HasManifest(const std::filesystem::path& file);

}  // namespace lfxhost::doctor

#endif
