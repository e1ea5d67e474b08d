#ifdef _WIN32

#include "tools/host/program_path.h"

#include <string>
#include <vector>

#include "platform/platform.h"

namespace lfxhost {

std::filesystem::path ProgramPath() {
    std::vector<wchar_t> name(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) return std::filesystem::path(std::wstring(name.data(), length));
        name.resize(name.size() * 2);
    }
}

}  // namespace lfxhost

#endif
