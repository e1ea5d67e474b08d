// Interrupts end a run cleanly: SIGINT, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and
// closing the console) only raise a flag, which the processing loop checks once per period and
// every failed read or write checks too (a blocking read of a pipe returns early on the signal).
// The run then unwinds as any failure does: the temporary output file is removed, an existing
// output stays as it was.
#pragma once

namespace lfxhost {

// Installs the handlers for the rest of the process; a signal the process inherited as ignored
// stays ignored.
void InstallInterruptHandlers();

// The signal that asked the run to stop (on Windows 2 for every console event), or 0.
int InterruptSignal();

// The exit status for that signal: 128 + its number, as shells report it (130 for SIGINT, 143 for
// SIGTERM).
int InterruptExitStatus();

// Tells a console-close handler waiting on Windows that the cleanup is done.
void InterruptCleanupDone();

}  // namespace lfxhost
