/*
 * One atomic counts the locks; reading zero with acquire also shows the work done before the
 * release decrements.
 */
#include "components/module_lock.h"

#include <atomic>

namespace refcomp {

namespace {
std::atomic<LONG> lockCount{0};
}  // namespace

void LockModule() { lockCount.fetch_add(1, std::memory_order_relaxed); }

void UnlockModule() { lockCount.fetch_sub(1, std::memory_order_release); }

LONG ModuleLockCount() { return lockCount.load(std::memory_order_acquire); }

}  // namespace refcomp
