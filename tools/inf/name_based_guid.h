// Name-based (version 5) GUIDs: the same namespace and name always give the same GUID, and
// different names practically never the same one. The extension INF's ExtensionId is one, so that
// every build of a package for one APO and one device extends the device as the same extension
// (the newest DriverVer then replaces the older one) instead of adding another beside it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace lfxhost::inf {

// The SHA-1 digest of `bytes`.
std::array<std::uint8_t, 20> Sha1(std::string_view bytes);

// The version 5 GUID of `name` in `space`: SHA-1 over the namespace's bytes in network order and
// the name, its first 16 bytes with the version and variant bits set.
GUID NameBasedGuid(const GUID& space, std::string_view name);

}  // namespace lfxhost::inf
