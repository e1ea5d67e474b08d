// One check group run as the tool runs it: in this process with the module's calls watched (the
// floating-point mode around every call), or isolated in a child process, so that a module that
// crashes or hangs in a call fails that group and the others still run.
#pragma once

#include <string>
#include <vector>

#include "tools/check/check.h"

namespace lfxhost::check {

// The time limit of one call into the module, by default.
constexpr double kDefaultCallTimeout = 5.0;

struct Isolation {
    // Run every group in a child process.
    bool isolated = false;
    double callTimeout = kDefaultCallTimeout;
    // Windows build: the program to start as the child (lfxhost.exe; empty for this program) and
    // the check arguments it gets after `check --child GROUP` (those that name the module, its
    // class and its settings). Natively the child is a fork of this process.
    std::wstring program;
    std::vector<std::string> arguments;
};

// Runs the group here with the module's calls watched: a call that leaves the floating-point
// mode changed fails the group (the mode is restored after it).
Result RunGroup(const CheckEntry& check, const Target& target);

// Runs the group in a child process and returns what the child reported: the group's result, or
// a FAIL for a crash ("the module crashed in APOProcess: ...") or for a call that did not return
// within the time limit. The child loads the module with `load` when the group needs it.
Result RunGroupIsolated(const CheckEntry& check, Target* target, const Isolation& isolation);

// The child's side, for `lfxhost check --child GROUP`: catches a crash anywhere in the process
// and watches every call's time, reporting either on standard output, from where
// RunGroupIsolated reads it, and ending the process.
void StartChildWatch(double callTimeout);
// Reports the group's result and ends the process at once (the module's unloading is not this
// group's to judge).
[[noreturn]] void FinishChild(const Result& result);

// "5 s", "0.5 s".
std::string SecondsText(double seconds);

}  // namespace lfxhost::check
