#include "tools/process/interrupts.h"

#include <atomic>
#include <csignal>

#include "platform/platform.h"

#ifndef _WIN32
#include <signal.h>
#endif

namespace lfxhost {
namespace {

std::atomic<int> gSignal{0};
std::atomic<bool> gCleanedUp{false};

#ifdef _WIN32
constexpr int kConsoleSignal = 2;
// The system ends the process soon after a close handler returns; the handler waits this long
// at most for the run to remove its temporary file.
constexpr DWORD kCloseWaitMs = 4000;

BOOL WINAPI ConsoleHandler(DWORD event) {
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && event != CTRL_CLOSE_EVENT) return FALSE;
    gSignal.store(kConsoleSignal);
    if (event == CTRL_CLOSE_EVENT) {
        for (DWORD waited = 0; !gCleanedUp.load() && waited < kCloseWaitMs; waited += 50) Sleep(50);
    }
    return TRUE;
}
#else
void Handler(int signal) {
    int none = 0;
    gSignal.compare_exchange_strong(none, signal);
}
#endif

}  // namespace

void InstallInterruptHandlers() {
#ifdef _WIN32
    SetConsoleCtrlHandler(ConsoleHandler, TRUE);
#else
    struct sigaction action {};
    action.sa_handler = Handler;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a read or write blocked on a pipe returns, so the run notices at once.
    action.sa_flags = 0;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the caller set to be ignored stays ignored: nohup's SIGHUP, a shell's SIGINT
        // for a background job.
        struct sigaction inherited {};
        if (sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN) continue;
        sigaction(signal, &action, nullptr);
    }
    // A reader that goes away ends the output stream with EPIPE instead of killing the process.
    std::signal(SIGPIPE, SIG_IGN);
#endif
}

int InterruptSignal() { return gSignal.load(); }

int InterruptExitStatus() { return 128 + gSignal.load(); }

void InterruptCleanupDone() { gCleanedUp.store(true); }

}  // namespace lfxhost
