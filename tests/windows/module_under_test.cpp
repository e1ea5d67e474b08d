/*
 * Starts the programs under test and holds the identifiers that the Windows tests compare the
 * registry with. Both runners build a command line and hand it to one helper, which blocks until
 * the child process ends and returns its exit code. A DLL can also be loaded into the test process
 * itself, its exports then being called through plain function pointers.
 */
#include "module_under_test.h"

#include <vector>

#include "tests/unit/server/test_registry.h"

namespace module_test {

// The same id stands as text in kClassKey and kApoKey, so all three must change together.
const CLSID kClassId = {
    0xCEDCD345, 0x8C2C, 0x4928, {0xB8, 0xC9, 0xAE, 0x86, 0x73, 0x72, 0xA7, 0xCF}};
const IID kInterfaceId = {
    0xF838149A, 0x8501, 0x4BDF, {0x82, 0x78, 0x5C, 0x51, 0xCF, 0x97, 0x3A, 0x46}};
const GUID kLibraryId = {
    0xD7902A3C, 0x78D7, 0x473F, {0xB6, 0x5E, 0xA2, 0x26, 0xD5, 0x40, 0x2D, 0x20}};
const WCHAR kClassKey[] = L"CLSID\\{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";
const WCHAR kProgId[] = L"ZAVOLFXAPO.ZAVOLFX.1";
const WCHAR kIndependentProgId[] = L"ZAVOLFXAPO.ZAVOLFX";
const WCHAR kApoKey[] =
    L"AudioEngine\\AudioProcessingObjects\\{CEDCD345-8C2C-4928-B8C9-AE867372A7CF}";
const WCHAR kTypeLibKey[] = L"TypeLib\\{D7902A3C-78D7-473F-B65E-A226D5402D20}";
const WCHAR kInterfaceKey[] = L"Interface\\{F838149A-8501-4BDF-8278-5C51CF973A46}";

std::wstring ProgramFolder() {
    WCHAR path[MAX_PATH];
    const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
    std::wstring folder(path, length);
    // The trailing backslash is dropped, so callers add their own: C:\t\a.exe gives C:\t.
    return folder.substr(0, folder.rfind(L'\\'));
}

std::wstring DllPath() { return ProgramFolder() + L"\\ZAVOLFXAPO.dll"; }

namespace {

// Function is deduced from the pointer passed in; an export that isn't found stores null, which
// Loaded() then reports.
template <typename Function>
void Find(HMODULE module, const char* name, Function* function) {
    *function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

LoadedModule::LoadedModule(const std::wstring& path) {
    module_ = LoadLibraryW(path.c_str());
    if (module_ == nullptr) return;
    Find(module_, "DllGetClassObject", &getClassObject);
    Find(module_, "DllCanUnloadNow", &canUnloadNow);
    Find(module_, "DllRegisterServer", &registerServer);
    Find(module_, "DllUnregisterServer", &unregisterServer);
}

// The four pointers dangle after this, and a copied DLL can be deleted only once it is unloaded.
LoadedModule::~LoadedModule() {
    if (module_ != nullptr) FreeLibrary(module_);
}

namespace {

// Runs `command` with `startup`'s standard handles (STARTF_USESTDHANDLES: inherited) and waits
// for it; its exit code, or -1 when it cannot start.
int RunToExit(const std::wstring& command, STARTUPINFOW startup) {
    // CreateProcessW may write into its command line, so it gets a mutable, null-terminated copy.
    std::vector<WCHAR> line(command.begin(), command.end());
    line.push_back(0);
    startup.cb = sizeof startup;
    const BOOL inherit = (startup.dwFlags & STARTF_USESTDHANDLES) != 0;
    PROCESS_INFORMATION process = {};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr, &startup, &process))
        return -1;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

}  // namespace

int RunRegsvr32(const std::wstring& arguments) { return RunToExit(L"regsvr32.exe " + arguments, STARTUPINFOW{}); }

int RunLfxhost(const std::wstring& arguments, const std::wstring& outputPath, bool discardErrors) {
    // TRUE makes the handles inheritable; without it the child could not write to them.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE output = CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inheritable, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (output == INVALID_HANDLE_VALUE) return -1;
    // Without discardErrors both streams share one handle, so they also share one file position
    // and neither overwrites the other.
    HANDLE errors = discardErrors ? CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING,
                                                0, nullptr)
                                  : output;
    STARTUPINFOW startup = {};
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = output;
    startup.hStdError = errors;
    const int code = RunToExit(L"\"" + ProgramFolder() + L"\\lfxhost.exe\" " + arguments, startup);
    CloseHandle(output);
    // When errors is the same handle as output, it is already closed by now.
    if (discardErrors && errors != INVALID_HANDLE_VALUE) CloseHandle(errors);
    return code;
}

// Whole trees go, including stray subkeys that unregistration would leave.
void RemoveRegistration() {
    for (const WCHAR* key :
         {kClassKey, kProgId, kIndependentProgId, kApoKey, kTypeLibKey, kInterfaceKey})
        test_registry::DeleteTree(key);
}

}  // namespace module_test
