/*
 * Runs a command as a separate process with its output captured in a file, and supplies the
 * program path and a fresh folder for such a run. RunChild blocks until the process ends, then
 * reads the file back into the caller's string.
 */
#ifdef _WIN32

#include "tools/doctor/child_run.h"

#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "tools/host/program_path.h"

namespace lfxhost::doctor {

std::filesystem::path ThisProgram() { return ProgramPath(); }

std::filesystem::path ChildFolder() {
    static int runs = 0;
    std::error_code ignored;
    // Process id plus counter keeps names apart: the second call in process 1234 gives
    // lfxhost-doctor-1234-2.
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ignored) /
                                         ("lfxhost-doctor-" + std::to_string(GetCurrentProcessId()) + "-" +
                                          std::to_string(++runs));
    std::filesystem::create_directories(folder, ignored);
    return folder;
}

int RunChild(const std::wstring& command, const std::filesystem::path& outputFile, std::string* output) {
    // TRUE makes the file handle inheritable; without it the child could not write through it.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE file = CreateFileW(outputFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return -1;
    // CreateProcessW may modify its command line, so it gets a writable, null-terminated copy.
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = file;
    startup.hStdError = file;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    // The child holds its own inherited handle, so the parent's copy can go before the wait.
    CloseHandle(file);
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream stream(outputFile, std::ios::binary);
    std::stringstream text;
    text << stream.rdbuf();
    *output = text.str();
    return static_cast<int>(code);
}

}  // namespace lfxhost::doctor

#endif
