/*
 * Each section wraps a heap-allocated recursive mutex, created by initialisation and freed by
 * deletion; entering or leaving outside that span dereferences a null or freed pointer. Two
 * process-wide atomics let tests force failures and watch deletions.
 */
#include <atomic>

#include "../platform.h"

namespace {
std::atomic<int> failingInits{0};
std::atomic<std::vector<const CRITICAL_SECTION*>*> deleteRecord{nullptr};
}  // namespace

namespace portable {
void FailNextCriticalSectionInits(int count) { failingInits.store(count); }
void RecordCriticalSectionDeletes(std::vector<const CRITICAL_SECTION*>* deleted) { deleteRecord.store(deleted); }
}  // namespace portable

BOOL InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD, DWORD) {
    if (failingInits.load() > 0) {
        failingInits.fetch_sub(1);
        return FALSE;
    }
    cs->mutex = new (std::nothrow) std::recursive_mutex();
    return cs->mutex != nullptr ? TRUE : FALSE;
}

void DeleteCriticalSection(LPCRITICAL_SECTION cs) {
    // Only the address is recorded, so the entry serves for comparing and keeps nothing alive.
    if (auto* record = deleteRecord.load()) record->push_back(cs);
    delete cs->mutex;
    cs->mutex = nullptr;
}

void EnterCriticalSection(LPCRITICAL_SECTION cs) { cs->mutex->lock(); }
void LeaveCriticalSection(LPCRITICAL_SECTION cs) { cs->mutex->unlock(); }
