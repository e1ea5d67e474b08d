// Critical sections for the Linux build, over std::recursive_mutex as Windows' are recursive.
#pragma once

#include <mutex>
#include <new>
#include <vector>

#include "win_types.h"

struct CRITICAL_SECTION {
    std::recursive_mutex* mutex = nullptr;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

// Fails (returns FALSE) only when memory is exhausted, as on Windows. The failure hook lets tests
// reach the out-of-memory paths of the code that creates critical sections.
BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD spinCount, DWORD flags);
void DeleteCriticalSection(LPCRITICAL_SECTION cs);
void EnterCriticalSection(LPCRITICAL_SECTION cs);
void LeaveCriticalSection(LPCRITICAL_SECTION cs);

namespace portable {
// The next `count` calls of InitializeCriticalSectionEx fail.
void FailNextCriticalSectionInits(int count);
// While `deleted` is not null, DeleteCriticalSection appends each section it deletes to it, so
// tests can see the order in which an object lets go of its locks. Set it from one thread only.
void RecordCriticalSectionDeletes(std::vector<const CRITICAL_SECTION*>* deleted);
}  // namespace portable
