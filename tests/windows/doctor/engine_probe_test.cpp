// The doctor's reader of the engine process against a real process: Wine has no audio engine, so
// this program starts a copy of itself named audiodg.exe, which waits until its standard input
// closes, and the reader must find it, open it and list its modules.
#include <gtest/gtest.h>

#include <string>

#include "tests/windows/module_under_test.h"
#include "tools/doctor/engine_probe.h"

namespace lfxhost::doctor {
namespace {

constexpr const wchar_t* kChildSwitch = L"ZAVO_DOCTOR_ENGINE_CHILD";

// Only in the copy named audiodg.exe: hold on until the parent closes the pipe.
TEST(DoctorEngineChild, WaitsForItsInputToClose) {
    if (GetEnvironmentVariableW(kChildSwitch, nullptr, 0) == 0) GTEST_SKIP() << "runs only as the stand-in engine";
    char byte = 0;
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &byte, 1, &read, nullptr) && read == 1) {
    }
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

TEST(DoctorEngineReader, FindsAudiodgAndListsItsModules) {
    if (GetEnvironmentVariableW(kChildSwitch, nullptr, 0) != 0) GTEST_SKIP();
    wchar_t self[MAX_PATH] = {};
    ASSERT_NE(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    const std::wstring folder = module_test::ProgramFolder() + L"\\engine";
    CreateDirectoryW(folder.c_str(), nullptr);
    const std::wstring engine = folder + L"\\audiodg.exe";
    ASSERT_TRUE(CopyFileW(self, engine.c_str(), FALSE));

    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, &inheritable, 0));
    SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
    SetEnvironmentVariableW(kChildSwitch, L"1");
    std::wstring command = L"\"" + engine + L"\" --gtest_filter=DoctorEngineChild.*";
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = readEnd;
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION process = {};
    const BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
    SetEnvironmentVariableW(kChildSwitch, nullptr);
    CloseHandle(readEnd);
    ASSERT_TRUE(started);
    WaitForInputIdle(process.hProcess, 5000);

    const EngineFacts facts = ReadEngine();
    CloseHandle(writeEnd);  // the child ends
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);

    ASSERT_EQ(static_cast<int>(facts.read), static_cast<int>(EngineFacts::Read::kRead)) << facts.answer;
    EXPECT_EQ(facts.processId, process.dwProcessId);
    EXPECT_NE(facts.startTime, 0u);
    // Its own image is in the list, with the size the file's header gives.
    const std::optional<FileStamp> disk = StampOf(Narrow(engine));
    ASSERT_TRUE(disk.has_value());
    bool found = false;
    for (const EngineModule& module : facts.modules) {
        if (_wcsicmp(std::wstring(module.path.begin(), module.path.end()).c_str(), engine.c_str()) != 0) continue;
        found = true;
        EXPECT_EQ(module.imageSize, disk->imageSize);
    }
    EXPECT_TRUE(found) << facts.modules.size() << " modules, none " << Narrow(engine);
    DeleteFileW(engine.c_str());
}

}  // namespace
}  // namespace lfxhost::doctor
