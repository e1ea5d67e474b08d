// loaded and stale-module: the audio engine's process (audiodg.exe) found in a process snapshot,
// its module list read with the process rights of the caller (audiodg runs as a service: an
// ordinary user is denied), and the registered file's own image size and write time to compare.
#pragma once

#ifdef _WIN32

#include <optional>
#include <string>

#include "tools/doctor/endpoint_facts.h"

namespace lfxhost::doctor {

// The first audiodg.exe and its modules; kNoProcess when none runs, kDenied with the failed call.
EngineFacts ReadEngine();

// The file's SizeOfImage (from its PE header) and last write time; unset when it cannot be read.
std::optional<FileStamp> StampOf(const std::string& file);

}  // namespace lfxhost::doctor

#endif
