// The file headers of a Windows image (a DLL or a program) as they stand on the disk, for the
// checks that look at a module before or without loading it. Windows only.
#pragma once

#ifdef _WIN32

#include <filesystem>
#include <optional>

#include "platform/platform.h"

namespace lfxhost {

// The NT headers the DOS header leads to, in their 64-bit form, from the file's first 4 KiB; a
// 32-bit image has the same signature and machine field, and its optional header's magic tells
// the forms apart. Empty when the file cannot be read or is not an image.
std::optional<IMAGE_NT_HEADERS64> ReadImageHeaders(const std::filesystem::path& file);

}  // namespace lfxhost

#endif
