// A critical section that knows whether it was initialised, and a scope guard for it. Creating a
// critical section can fail when memory is exhausted; owners test `initialized` and report it.
#pragma once

#include "platform/platform.h"

struct ObjectLock {
    CRITICAL_SECTION section;
    bool initialized = false;

    // False only when the platform is out of memory.
    bool Initialize() {
        initialized = InitializeCriticalSectionEx(&section, 0, 0) != FALSE;
        return initialized;
    }
    // Deletes the section if it was initialised; the flag is cleared first.
    void Delete() {
        if (!initialized) return;
        initialized = false;
        DeleteCriticalSection(&section);
    }
};

class ObjectLockGuard {
public:
    explicit ObjectLockGuard(ObjectLock* lock) : lock_(lock) { EnterCriticalSection(&lock_->section); }
    ~ObjectLockGuard() { LeaveCriticalSection(&lock_->section); }
    ObjectLockGuard(const ObjectLockGuard&) = delete;
    ObjectLockGuard& operator=(const ObjectLockGuard&) = delete;

private:
    ObjectLock* lock_;
};
