// The running program's own file, as the verbs need it to find the default module beside it and
// to start themselves again as a child. Windows only.
#pragma once

#ifdef _WIN32

#include <filesystem>

namespace lfxhost {

// The program's full path, however long: the buffer grows until the whole path fits. Empty when
// the system does not answer.
std::filesystem::path ProgramPath();

}  // namespace lfxhost

#endif
