/*
 * Captures what the running audio engine holds, and what the module file on disk looks like, so
 * that the two can be compared. ReadEngine finds the process, opens it and lets ReadModules fill
 * the list; a failure to find, open or enumerate ends the reading with its outcome in `read`.
 * StampOf works on the file alone, but gives its time in the same units as the engine's start
 * time.
 */
#ifdef _WIN32

#include "tools/doctor/engine_probe.h"

#include <vector>

#include "platform/platform.h"
#include "tools/host/image_headers.h"
// After windows.h: these two need its types.
#include <psapi.h>
#include <tlhelp32.h>

namespace lfxhost::doctor {
namespace {

std::string Narrow(const wchar_t* text) {
    std::string narrow;
    // The length -1 makes the size include the terminator, so 1 means an empty text and 0 a
    // failure. The terminator is written into the string and then dropped.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return narrow;
    narrow.resize(static_cast<std::size_t>(size));
    WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), size, nullptr, nullptr);
    narrow.pop_back();
    return narrow;
}

std::uint64_t Ticks(const FILETIME& time) {
    // Widened before the shift, since shifting a 32-bit DWORD by 32 is undefined.
    return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Reads the thread's last error, so it must run before another API call, such as CloseHandle, can
// replace it.
std::string Failed(const char* call) { return std::string(call) + ": error " + std::to_string(GetLastError()); }

DWORD FindEngine() {
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    PROCESSENTRY32W entry{};
    // Process32FirstW fails unless dwSize is set.
    entry.dwSize = sizeof entry;
    DWORD found = 0;
    for (BOOL more = Process32FirstW(snapshot, &entry); more && found == 0; more = Process32NextW(snapshot, &entry))
        if (lstrcmpiW(entry.szExeFile, L"audiodg.exe") == 0) found = entry.th32ProcessID;
    CloseHandle(snapshot);
    return found;
}

void ReadModules(HANDLE process, EngineFacts* facts) {
    std::vector<HMODULE> modules(512);
    DWORD needed = 0;
    if (!EnumProcessModulesEx(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed,
                              LIST_MODULES_ALL)) {
        facts->read = EngineFacts::Read::kDenied;
        facts->answer = Failed("EnumProcessModulesEx");
        return;
    }
    // `needed` counts bytes: 720 with 8-byte handles is 90 modules. The minimum keeps a list
    // longer than the 512 slots from being extended with null handles.
    modules.resize(std::min<std::size_t>(modules.size(), needed / sizeof(HMODULE)));
    for (HMODULE module : modules) {
        wchar_t path[MAX_PATH * 2] = {};
        if (GetModuleFileNameExW(process, module, path, MAX_PATH * 2) == 0) continue;
        MODULEINFO information{};
        GetModuleInformation(process, module, &information, sizeof information);
        facts->modules.push_back({Narrow(path), static_cast<std::uint32_t>(information.SizeOfImage)});
    }
    facts->read = EngineFacts::Read::kRead;
}

}  // namespace

EngineFacts ReadEngine() {
    EngineFacts facts;
    facts.processId = FindEngine();
    if (facts.processId == 0) {
        facts.read = EngineFacts::Read::kNoProcess;
        return facts;
    }
    const HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, facts.processId);
    if (process == nullptr) {
        facts.read = EngineFacts::Read::kDenied;
        facts.answer = Failed("OpenProcess");
        return facts;
    }
    FILETIME created{}, exited{}, kernel{}, user{};
    // If the times cannot be read, startTime stays 0 for unknown and the module list is still
    // read.
    if (GetProcessTimes(process, &created, &exited, &kernel, &user)) facts.startTime = Ticks(created);
    ReadModules(process, &facts);
    CloseHandle(process);
    return facts;
}

std::optional<FileStamp> StampOf(const std::string& file) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size > 0 ? size : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, file.c_str(), -1, wide.data(), size);
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &attributes)) return std::nullopt;
    const std::optional<IMAGE_NT_HEADERS64> headers = ReadImageHeaders(std::filesystem::path(wide.c_str()));
    // The headers come in the 64-bit layout, so an image with another magic, such as a 32-bit one,
    // gives no stamp.
    if (!headers || headers->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC) return std::nullopt;
    return FileStamp{headers->OptionalHeader.SizeOfImage, Ticks(attributes.ftLastWriteTime)};
}

}  // namespace lfxhost::doctor

#endif
