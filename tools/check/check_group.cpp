/*
 * Runs one check group, either in this process or in a child whose result comes back through a
 * pipe. RunGroup puts the watch on module calls around the check and turns a changed
 * floating-point mode into a failure. RunGroupIsolated starts the child: a new process with a
 * `check --child` command line on Windows, elsewhere a fork that calls RunGroup itself. The parent
 * reads until FindChildReport sees a complete report or the pipe ends, then makes sure that the
 * child is gone. A child that leaves no report fails the check with its exit status or signal as
 * the reason.
 */
#include "tools/check/check_group.h"

#include <cstdio>

#include "tools/check/check_child_channel.h"
#include "tools/host/module_call.h"

#ifdef _WIN32
#include <windows.h>

#include "tools/host/command_line.h"
#include "tools/host/program_path.h"
#else
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace lfxhost::check {
namespace {

// Pads with zeros to `digits`: Hex(5, 8) gives "0x00000005". Up to eight digits, the prefix and
// the terminator fit the 16 bytes.
std::string Hex(unsigned value, int digits) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, value);
    return text;
}

// Names just the registers that differ, so a change of MXCSR alone says nothing about the x87
// control word.
std::string ModeChange(const FloatingPointChange& change) {
    std::string text = std::string(change.call) + " changed the caller's floating-point mode:";
    if (change.before.mxcsr != change.after.mxcsr) {
        text += " MXCSR " + Hex(change.before.mxcsr, 4) + " -> " + Hex(change.after.mxcsr, 4);
    }
    if (change.before.x87 != change.after.x87) {
        text += " x87 control word " + Hex(change.before.x87, 4) + " -> " + Hex(change.after.x87, 4);
    }
    return text;
}

// What the parent makes of a child that ended without a report.
Result NoReport(const std::string& how) { return Fail("the check ended without a result (" + how + ")"); }

#ifdef _WIN32

std::wstring Wide(const std::string& text) {
    // MultiByteToWideChar refuses a length of 0, so empty text must not reach it.
    if (text.empty()) return {};
    // The first call measures and the second converts. The length is given explicitly, so no
    // terminator is counted or written.
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    return wide;
}

// CreateProcess cannot start a program at a path of MAX_PATH characters or more, nor give it such
// a working folder: the short form of such a path, where the file system has one, it can.
std::wstring ShortFormWhenLong(std::wstring path) {
    if (path.size() < MAX_PATH) return path;
    std::wstring shortPath(path.size() + 1, L'\0');
    const DWORD length = GetShortPathNameW(path.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
    // On success the call returns the length without the terminator; 0 means failure, and a value
    // as large as the buffer means that the result did not fit. In both cases the long path is
    // still the best there is.
    if (length == 0 || length >= shortPath.size()) return path;
    shortPath.resize(length);
    return shortPath;
}

std::wstring ThisProgram() { return ShortFormWhenLong(ProgramPath().wstring()); }

std::wstring WorkingFolder() {
    std::wstring path(32768, L'\0');
    const DWORD length = GetCurrentDirectoryW(static_cast<DWORD>(path.size()), path.data());
    // A failure (0) or a folder too long for the buffer gives an empty path. RunChild then passes
    // null, and the child starts in this process's current folder.
    path.resize(length < path.size() ? length : 0);
    return ShortFormWhenLong(path);
}

Result RunChild(const CheckEntry& check, const Isolation& isolation) {
    const std::wstring program = isolation.program.empty() ? ThisProgram() : isolation.program;
    char timeout[32];
    std::snprintf(timeout, sizeof timeout, "%g", isolation.callTimeout);
    // For a check named "com" and a limit of 5 this makes `PROGRAM check --child com
    // --call-timeout 5`, apart from any quoting. --child has to come first, because
    // ParseCheckOptions looks for it only at argv[2].
    std::wstring command = QuotedArgument(program) + L" check --child " + QuotedArgument(Wide(check.name)) +
                           L" --call-timeout " + Wide(timeout);
    for (const std::string& argument : isolation.arguments) command += L" " + QuotedArgument(Wide(argument));

    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr;
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return Fail("cannot make a pipe for the check's child process");
    // The security attributes make both ends inheritable, but the child needs only the write end.
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    // Errors share the pipe with normal output, so the module's own printing arrives mixed with
    // the report and is separated from it below.
    startup.hStdError = writeEnd;
    PROCESS_INFORMATION child{};
    const std::wstring folder = WorkingFolder();
    const BOOL started = CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                        folder.empty() ? nullptr : folder.c_str(), &startup, &child);
    // As long as this process held a write end, ReadFile would wait forever on a child that ended
    // without a report.
    CloseHandle(writeEnd);
    if (!started) {
        CloseHandle(readEnd);
        return Fail("cannot start the check's child process (error " + std::to_string(GetLastError()) + ")");
    }
    std::string written;
    Result result;
    bool reported = false;
    char block[4096];
    DWORD got = 0;
    // A report can be split over several reads, so the whole text gathered so far is searched
    // after each block. ReadFile fails once the child's end is closed, which ends the loop.
    while (!reported && ReadFile(readEnd, block, sizeof block, &got, nullptr) && got > 0) {
        written.append(block, got);
        reported = FindChildReport(written, &result);
    }
    CloseHandle(readEnd);
    // The child ends itself after its report; one that hangs on regardless is ended here.
    if (WaitForSingleObject(child.hProcess, 2000) != WAIT_OBJECT_0) TerminateProcess(child.hProcess, 1);
    // TerminateProcess returns before the process is gone; without this wait the exit code could
    // still read as "still active".
    WaitForSingleObject(child.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(child.hProcess, &status);
    CloseHandle(child.hThread);
    CloseHandle(child.hProcess);
    const std::string rest = WithoutChildReport(written);
    // Goes to standard error so that standard output holds only the results, which matters for
    // JSON.
    if (!rest.empty()) std::fputs(rest.c_str(), stderr);
    if (!reported) return NoReport("exit status " + Hex(status, 8));
    return result;
}

#else

Result RunChild(const CheckEntry& check, const Target& target, const Isolation& isolation) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return Fail("cannot make a pipe for the check's child process");
    // Text still buffered at the fork would be copied into the child and could be printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t child = fork();
    if (child < 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return Fail("cannot start the check's child process");
    }
    if (child == 0) {
        close(pipeEnds[0]);
        SetChildReportChannel(pipeEnds[1]);
        StartChildWatch(isolation.callTimeout);
        // The fork already has `target` in its memory, so it runs the group directly. FinishChild
        // does not return, which keeps the child out of the parent's code below.
        FinishChild(RunGroup(check, target));
    }
    // With this copy open, read would never see the end of the pipe after the child is gone.
    close(pipeEnds[1]);
    std::string written;
    Result result;
    bool reported = false;
    char block[4096];
    for (ssize_t got; !reported && (got = read(pipeEnds[0], block, sizeof block)) != 0;) {
        if (got < 0) break;
        written.append(block, static_cast<std::size_t>(got));
        reported = FindChildReport(written, &result);
    }
    close(pipeEnds[0]);
    // The child ends itself after its report; whatever it still does is the module's, not ours.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The status is looked at only when there is no report: after a report, the SIGKILL above may
    // be what ended the child.
    if (reported) return result;
    if (WIFSIGNALED(status)) return NoReport("ended by signal " + std::to_string(WTERMSIG(status)));
    return NoReport("exit status " + std::to_string(WEXITSTATUS(status)));
}

#endif

}  // namespace

Result RunGroup(const CheckEntry& check, const Target& target) {
    WatchModuleCalls(true);
    Result result = check.run(target);
    const FloatingPointChange change = FirstFloatingPointChange();
    WatchModuleCalls(false);
    // A check that failed by itself keeps its own reason; any other state, a skip included, gives
    // way to the mode change.
    if (change.call != nullptr && result.state != State::Fail) result = Fail(ModeChange(change));
    return result;
}

// `target` matters only to the fork, which inherits it; the Windows child learns about the module
// from its command line.
Result RunGroupIsolated(const CheckEntry& check, Target* target, const Isolation& isolation) {
#ifdef _WIN32
    (void)target;
    return RunChild(check, isolation);
#else
    return RunChild(check, *target, isolation);
#endif
}

}  // namespace lfxhost::check
