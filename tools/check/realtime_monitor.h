// Counts the calls a module makes on the real-time path that can allocate, take a lock, wait,
// touch files or the registry, or otherwise block. In the Windows build the module's import
// address table is patched for the functions of kernel32, ntdll, advapi32, ole32 and the C
// runtime for as long as the monitor runs; natively the program's allocator and the libc and
// platform functions are wrapped at link time (native_hooks.cpp). Only calls made on the thread
// that started the monitor are counted: the module's other threads may do what they like.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/check/check.h"

namespace lfxhost::check {

struct ObservedCall {
    std::string name;
    std::uint64_t count = 0;
};

class RealTimeMonitor {
public:
    explicit RealTimeMonitor(const Target& target);
    ~RealTimeMonitor();
    RealTimeMonitor(const RealTimeMonitor&) = delete;
    RealTimeMonitor& operator=(const RealTimeMonitor&) = delete;

    // Installs the hooks and starts counting on the calling thread; false with the reason when
    // the module cannot be watched.
    bool Start(std::string* error);
    // Stops counting, removes the hooks and returns the functions called, with their counts.
    std::vector<ObservedCall> Stop();

private:
    const Target& target_;
    bool running_ = false;
};

// Memory the process holds for its own use: natively the bytes live on the heap, in the Windows
// build the private bytes of the process (the working set under Wine, which reports no private
// bytes). False when this build cannot tell.
bool MemoryInUse(std::int64_t* bytes);

}  // namespace lfxhost::check
