#ifdef _WIN32

#include "tools/doctor/format_probe.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/platform.h"

namespace lfxhost::doctor {
namespace {

constexpr std::uint32_t kFrames = 4800;

void Put16(std::vector<char>* bytes, std::uint32_t value) {
    bytes->push_back(static_cast<char>(value & 0xFF));
    bytes->push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::vector<char>* bytes, std::uint32_t value) {
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// A WAVE_FORMAT_EXTENSIBLE file of silence in the endpoint's format.
bool WriteSilence(const std::filesystem::path& path, const MixFormat& format) {
    const std::uint32_t block = format.channels * (format.bits / 8);
    const std::uint32_t dataSize = block * kFrames;
    std::vector<char> bytes = {'R', 'I', 'F', 'F'};
    Put32(&bytes, 4 + 8 + 40 + 8 + dataSize);
    for (const char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) bytes.push_back(c);
    Put32(&bytes, 40);
    Put16(&bytes, WAVE_FORMAT_EXTENSIBLE);
    Put16(&bytes, format.channels);
    Put32(&bytes, format.rate);
    Put32(&bytes, format.rate * block);
    Put16(&bytes, block);
    Put16(&bytes, format.bits);
    Put16(&bytes, 22);
    Put16(&bytes, format.bits);
    Put32(&bytes, format.mask);
    const GUID subformat = format.isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    const char* raw = reinterpret_cast<const char*>(&subformat);
    bytes.insert(bytes.end(), raw, raw + sizeof subformat);
    for (const char c : {'d', 'a', 't', 'a'}) bytes.push_back(c);
    Put32(&bytes, dataSize);
    bytes.resize(bytes.size() + dataSize, 0);
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// The output layout lfxhost names for the endpoint's mask; stereo for the others.
const char* OutputLayout(std::uint32_t mask) {
    switch (mask) {
        case 0x33: return "quad";
        case 0x3F: return "5.1";
        case 0x63F: return "7.1";
        default: return "stereo";
    }
}

// Runs `command` and returns its exit code (-1 when it cannot start), its standard error in `errors`.
int RunChild(const std::wstring& command, const std::filesystem::path& errorFile, std::string* errors) {
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE error = CreateFileW(errorFile.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
    if (error == INVALID_HANDLE_VALUE) return -1;
    std::vector<wchar_t> line(command.begin(), command.end());
    line.push_back(0);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = error;
    startup.hStdError = error;
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                        nullptr, &startup, &process);
    CloseHandle(error);
    if (!started) return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    std::ifstream file(errorFile, std::ios::binary);
    std::getline(file, *errors);
    while (!errors->empty() && (errors->back() == '\r' || errors->back() == '\n')) errors->pop_back();
    return static_cast<int>(code);
}

std::filesystem::path ThisProgram() {
    std::vector<wchar_t> path(32768, 0);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    return std::filesystem::path(std::wstring(path.data(), length));
}

}  // namespace

FormatProbe ProbeFormat(const std::filesystem::path& module, const std::string& clsid, const MixFormat& format) {
    FormatProbe probe;
    if (format.channels == 0 || format.rate == 0 || (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32 && format.bits != 64)) {
        probe.answer = "a format lfxhost cannot write as a wave file";
        return probe;
    }
    // A folder for every probe: the last child may not yet have let go of its files.
    static int probes = 0;
    std::error_code ignored;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(ignored) /
                                         ("lfxhost-doctor-" + std::to_string(GetCurrentProcessId()) + "-" +
                                          std::to_string(++probes));
    std::filesystem::create_directories(folder, ignored);
    const std::filesystem::path input = folder / "endpoint-format.wav";
    const std::filesystem::path output = folder / "out.wav";
    if (!WriteSilence(input, format)) {
        probe.answer = "the probe file cannot be written in " + folder.string();
        std::filesystem::remove_all(folder, ignored);
        return probe;
    }
    const std::wstring command = L"\"" + ThisProgram().wstring() + L"\" --apo \"" + module.wstring() + L"\" --clsid " +
                                 std::wstring(clsid.begin(), clsid.end()) + L" --strict -q --out-layout " +
                                 [&] {
                                     const std::string layout = OutputLayout(format.mask);
                                     return std::wstring(layout.begin(), layout.end());
                                 }() +
                                 L" \"" + input.wstring() + L"\" \"" + output.wstring() + L"\"";
    std::string errors;
    const int status = RunChild(command, folder / "errors.txt", &errors);
    probe.accepted = status == 0;
    if (!probe.accepted) probe.answer = errors.empty() ? "lfxhost ended with status " + std::to_string(status) : errors;
    std::filesystem::remove_all(folder, ignored);
    return probe;
}

}  // namespace lfxhost::doctor

#endif
