// The child side of an isolated check group: a crash anywhere in the process (a signal natively,
// an unhandled exception on Windows) and a call that does not return in time are each reported
// as the group's result on the report channel, and the process ends itself at once, so that no
// crash debugger starts and the parent need not rely on the exit status.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <thread>

#include "tools/check/check_child_channel.h"
#include "tools/check/check_group.h"
#include "tools/check/check_runner.h"
#include "tools/host/module_call.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace lfxhost::check {
namespace {

// A message built without allocation, as a signal handler or an exception filter must.
class FixedText {
public:
    void Add(const char* text) {
        while (*text != '\0' && length_ + 1 < sizeof text_) text_[length_++] = *text++;
        text_[length_] = '\0';
    }
    // Eight hexadecimal digits: an exception code.
    void AddHex(unsigned long value) {
        char digits[2 + 8 + 1] = "0x";
        const int count = 8;
        for (int i = 0; i < count; ++i) digits[2 + i] = "0123456789ABCDEF"[(value >> (4 * (count - 1 - i))) & 0xF];
        digits[2 + count] = '\0';
        Add(digits);
    }
    void AddNumber(int value) {
        char digits[16];
        int n = 0;
        unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
        do {
            digits[n++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0 && n < 15);
        if (value < 0) Add("-");
        while (n > 0) {
            const char digit[2] = {digits[--n], '\0'};
            Add(digit);
        }
    }
    const char* text() const { return text_; }

private:
    char text_[512] = {};
    std::size_t length_ = 0;
};

// Ends the process now: nothing else of the module runs, no debugger is asked for.
[[noreturn]] void EndNow(int status) {
#ifdef _WIN32
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
#endif
    _exit(status);
}

std::atomic<bool> g_reported{false};

// Reports a crash once, whichever thread meets it first, and ends the process.
[[noreturn]] void ReportCrash(const char* code) {
    if (!g_reported.exchange(true)) {
        FixedText text;
        const char* call = CurrentModuleCall();
        text.Add("the module crashed in ");
        text.Add(call != nullptr ? call : "a call of this check");
        text.Add(": ");
        text.Add(code);
        WriteChildReport("FAIL", text.text());
    }
    EndNow(kChildCrashedStatus);
}

#ifdef _WIN32

struct NamedCode {
    DWORD code;
    const char* name;
};

const NamedCode kExceptionNames[] = {
    {0xC0000005u, "EXCEPTION_ACCESS_VIOLATION"},
    {0xC00000FDu, "EXCEPTION_STACK_OVERFLOW"},
    {0xC000001Du, "EXCEPTION_ILLEGAL_INSTRUCTION"},
    {0xC0000096u, "EXCEPTION_PRIV_INSTRUCTION"},
    {0xC0000094u, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {0xC0000095u, "EXCEPTION_INT_OVERFLOW"},
    {0xC000008Eu, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {0xC0000090u, "EXCEPTION_FLT_INVALID_OPERATION"},
    {0xC0000091u, "EXCEPTION_FLT_OVERFLOW"},
    {0xC0000006u, "EXCEPTION_IN_PAGE_ERROR"},
    {0xC000008Cu, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {0xC0000025u, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
    {0xC0000409u, "STATUS_STACK_BUFFER_OVERRUN"},
    {0x80000002u, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {0x80000003u, "EXCEPTION_BREAKPOINT"},
    {0xE06D7363u, "an unhandled C++ exception"},
    {0x20474343u, "an unhandled C++ exception"},
};

LONG WINAPI CrashFilter(EXCEPTION_POINTERS* info) {
    const DWORD code = info != nullptr && info->ExceptionRecord != nullptr ? info->ExceptionRecord->ExceptionCode : 0;
    FixedText text;
    text.AddHex(code);
    text.Add(" ");
    const char* name = "an unknown exception";
    for (const NamedCode& named : kExceptionNames) {
        if (named.code == code) name = named.name;
    }
    text.Add(name);
    ReportCrash(text.text());
}

// A stack overflow is reported as soon as it is raised: the unhandled-exception filter may find no
// stack left to run on. (No module recovers from one.)
LONG WINAPI StackOverflowHandler(EXCEPTION_POINTERS* info) {
    if (info == nullptr || info->ExceptionRecord == nullptr ||
        info->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    ReportCrash("0xC00000FD EXCEPTION_STACK_OVERFLOW");
}

void AbortHandler(int) { ReportCrash("abort (SIGABRT)"); }

void InstallCrashHandlers() {
    // No dialog for a crash or a missing file, on a user's Windows as under Wine.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    // Room on the stack for the filter after a stack overflow.
    ULONG guarantee = 64 * 1024;
    SetThreadStackGuarantee(&guarantee);
    SetUnhandledExceptionFilter(&CrashFilter);
    AddVectoredExceptionHandler(1, &StackOverflowHandler);
    std::signal(SIGABRT, &AbortHandler);
    std::set_terminate([] { ReportCrash("std::terminate (an unhandled C++ exception)"); });
}

#else

struct NamedSignal {
    int number;
    const char* name;
};

const NamedSignal kSignals[] = {
    {SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"}, {SIGFPE, "SIGFPE"}, {SIGABRT, "SIGABRT"},
};

void SignalHandler(int number) {
    FixedText text;
    text.Add("signal ");
    text.AddNumber(number);
    for (const NamedSignal& named : kSignals) {
        if (named.number == number) {
            text.Add(" ");
            text.Add(named.name);
        }
    }
    ReportCrash(text.text());
}

// The handler runs on a stack of its own, so a stack overflow is caught too.
void InstallCrashHandlers() {
    static char alternateStack[64 * 1024];
    stack_t stack{};
    stack.ss_sp = alternateStack;
    stack.ss_size = sizeof alternateStack;
    sigaltstack(&stack, nullptr);
    struct sigaction action {};
    action.sa_handler = &SignalHandler;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const NamedSignal& named : kSignals) sigaction(named.number, &action, nullptr);
}

#endif

// Looks at the call under way a few times per time limit; one that stays under way, the call
// sequence unchanged, for the whole limit has not returned.
void Watchdog(double callTimeout) {
    const auto tick = std::chrono::milliseconds(callTimeout >= 2.0 ? 100 : 20);
    const auto limit = std::chrono::duration<double>(callTimeout);
    std::uint64_t seen = ModuleCallSequence();
    auto still = std::chrono::duration<double>(0);
    for (;;) {
        std::this_thread::sleep_for(tick);
        const std::uint64_t now = ModuleCallSequence();
        const char* call = CurrentModuleCall();
        if (call == nullptr || now != seen) {
            seen = now;
            still = std::chrono::duration<double>(0);
            continue;
        }
        still += tick;
        if (still < limit) continue;
        if (!g_reported.exchange(true)) {
            WriteChildReport("FAIL", (std::string(call) + " did not return within " + SecondsText(callTimeout)).c_str());
        }
        EndNow(kChildHungStatus);
    }
}

}  // namespace

void StartChildWatch(double callTimeout) {
    InstallCrashHandlers();
    std::thread(&Watchdog, callTimeout).detach();
}

void FinishChild(const Result& result) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (!g_reported.exchange(true)) WriteChildReport(StateName(result.state), result.reason.c_str());
    EndNow(0);
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", seconds);
    return text;
}

}  // namespace lfxhost::check
