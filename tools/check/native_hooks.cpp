// The native build's hooks behind RealTimeMonitor and MemoryInUse. The functions a real-time path
// must not call are wrapped at link time (the program links with --wrap for each name listed in
// tools/check/CMakeLists.txt), and operator new and delete are replaced so that the C++ allocator
// goes through the wrapped malloc too. A wrapper counts its call when the calling thread is the
// one being watched, then calls the real function. This file belongs to the program, not to the
// check library: replacing operator new is a decision for the whole program.
#ifndef _WIN32

#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <semaphore.h>
#include <stdio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/platform.h"
#include "tools/check/realtime_monitor.h"

namespace {

// The wrapped functions, in the order of their counters.
enum Hooked {
    // Each value indexes both g_counts and kNames, and kHookedCount sizes the two arrays, so it
    // must stay last. A new function needs its value here and its name at the same position in
    // kNames.
    kMalloc, kCalloc, kRealloc, kFree, kPosixMemalign, kAlignedAlloc, kOperatorNew, kOperatorDelete,
    kMutexLock, kMutexTimedLock, kRwLockRead, kRwLockWrite, kCondWait, kCondTimedWait, kSemWait,
    kNanosleep, kUsleep, kSleep, kSchedYield, kOpen, kFopen, kRead, kWrite, kThreadCreate,
    kEnterCriticalSection, kCoTaskMemAlloc, kCoTaskMemFree, kCoCreateInstance, kRegOpenKey, kRegQueryValue,
    kRegCreateKey, kRegSetValue, kHookedCount
};

// Looked up by Hooked value when Stop builds its report. A name left out would shift the ones
// after it onto the wrong counters and leave a null pointer at the end, from which Stop would
// build a std::string.
const char* const kNames[kHookedCount] = {
    "malloc", "calloc", "realloc", "free", "posix_memalign", "aligned_alloc", "operator new", "operator delete",
    "pthread_mutex_lock", "pthread_mutex_timedlock", "pthread_rwlock_rdlock", "pthread_rwlock_wrlock",
    "pthread_cond_wait", "pthread_cond_timedwait", "sem_wait", "nanosleep", "usleep", "sleep", "sched_yield",
    "open", "fopen", "read", "write", "pthread_create", "EnterCriticalSection", "CoTaskMemAlloc",
    "CoTaskMemFree", "CoCreateInstance", "RegOpenKeyExW", "RegQueryValueExW", "RegCreateKeyExW",
    "RegSetValueExW",
};

std::atomic<std::uint64_t> g_counts[kHookedCount];
// Counts malloc_usable_size, not the size asked for, because a free is given only the pointer and
// must subtract what the allocation added. Constant initialisation matters: allocations made by
// other static constructors can arrive before main.
std::atomic<std::int64_t> g_liveBytes{0};
// Each thread has its own copy, false at first, so Start watches its calling thread alone. Stop
// must run on that same thread, since it can clear only its own thread's flag.
thread_local bool t_watched = false;

// Runs inside malloc and the lock functions themselves, so it must not allocate, lock or call
// anything wrapped. Relaxed order is enough because the counters guard no other data.
inline void Note(Hooked which) {
    if (t_watched) g_counts[which].fetch_add(1, std::memory_order_relaxed);
}

// Runs for every thread, watched or not. The usable size can exceed the request: glibc on 64-bit
// typically gives 24 bytes for a request of 20, and then 24 is added. A null block, from a failed
// allocation, adds nothing.
inline void AddLive(void* block) {
    if (block != nullptr) g_liveBytes.fetch_add(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
}
// Must run before the block is released, because malloc_usable_size may only be asked about a live
// block.
inline void RemoveLive(void* block) {
    if (block != nullptr) g_liveBytes.fetch_sub(static_cast<std::int64_t>(malloc_usable_size(block)), std::memory_order_relaxed);
}

}  // namespace

extern "C" {

// With --wrap=malloc the linker sends references to malloc to __wrap_malloc, and resolves
// __real_malloc to the original. The same pairing holds for each name below; C linkage keeps these
// spellings exact. A function declared here but left out of the wrap list has no __real_ symbol,
// and the link fails.
void* __real_malloc(size_t size);
void* __real_calloc(size_t count, size_t size);
void* __real_realloc(void* block, size_t size);
void __real_free(void* block);
int __real_posix_memalign(void** block, size_t alignment, size_t size);
void* __real_aligned_alloc(size_t alignment, size_t size);
int __real_pthread_mutex_lock(pthread_mutex_t* mutex);
int __real_pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* until);
int __real_pthread_rwlock_rdlock(pthread_rwlock_t* lock);
int __real_pthread_rwlock_wrlock(pthread_rwlock_t* lock);
int __real_pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex);
int __real_pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* until);
int __real_sem_wait(sem_t* semaphore);
int __real_nanosleep(const struct timespec* duration, struct timespec* left);
int __real_usleep(useconds_t microseconds);
unsigned int __real_sleep(unsigned int seconds);
int __real_sched_yield();
int __real_open(const char* path, int flags, ...);
FILE* __real_fopen(const char* path, const char* mode);
ssize_t __real_read(int file, void* data, size_t size);
ssize_t __real_write(int file, const void* data, size_t size);
int __real_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument);

// The call is counted before it is made, so a failed allocation still appears in the report while
// the live bytes stay as they were.
void* __wrap_malloc(size_t size) {
    Note(kMalloc);
    void* block = __real_malloc(size);
    AddLive(block);
    return block;
}
void* __wrap_calloc(size_t count, size_t size) {
    Note(kCalloc);
    void* block = __real_calloc(count, size);
    AddLive(block);
    return block;
}
void* __wrap_realloc(void* block, size_t size) {
    Note(kRealloc);
    // Read before the real call, which may release the old block. A null block counts as 0, since
    // realloc then acts as malloc.
    const std::int64_t before = block != nullptr ? static_cast<std::int64_t>(malloc_usable_size(block)) : 0;
    void* moved = __real_realloc(block, size);
    // On success the old size is replaced by the new one: growing from 24 to 40 usable bytes adds
    // 16. Null for a nonzero size means failure with the old block still allocated, so nothing
    // changes. Null for size 0 means the block was freed, so only the subtraction takes effect.
    if (moved != nullptr || size == 0) {
        g_liveBytes.fetch_sub(before, std::memory_order_relaxed);
        AddLive(moved);
    }
    return moved;
}
// A free of null is counted as a call too, although it releases nothing; Deallocate, by contrast,
// leaves a null delete uncounted.
void __wrap_free(void* block) {
    Note(kFree);
    RemoveLive(block);
    __real_free(block);
}
int __wrap_posix_memalign(void** block, size_t alignment, size_t size) {
    Note(kPosixMemalign);
    const int result = __real_posix_memalign(block, alignment, size);
    // Failure is reported through the result, not through a null pointer, so *block is read only
    // after a result of 0.
    if (result == 0) AddLive(*block);
    return result;
}
void* __wrap_aligned_alloc(size_t alignment, size_t size) {
    Note(kAlignedAlloc);
    void* block = __real_aligned_alloc(alignment, size);
    AddLive(block);
    return block;
}
// Counts every lock taken by the watched thread, contended or not: a lock that happened to be free
// in this run could block in another. This and the following wrappers only count, then hand
// arguments, result and errno through unchanged.
int __wrap_pthread_mutex_lock(pthread_mutex_t* mutex) {
    Note(kMutexLock);
    return __real_pthread_mutex_lock(mutex);
}
int __wrap_pthread_mutex_timedlock(pthread_mutex_t* mutex, const struct timespec* until) {
    Note(kMutexTimedLock);
    return __real_pthread_mutex_timedlock(mutex, until);
}
int __wrap_pthread_rwlock_rdlock(pthread_rwlock_t* lock) {
    Note(kRwLockRead);
    return __real_pthread_rwlock_rdlock(lock);
}
int __wrap_pthread_rwlock_wrlock(pthread_rwlock_t* lock) {
    Note(kRwLockWrite);
    return __real_pthread_rwlock_wrlock(lock);
}
int __wrap_pthread_cond_wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
    Note(kCondWait);
    return __real_pthread_cond_wait(cond, mutex);
}
int __wrap_pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex, const struct timespec* until) {
    Note(kCondTimedWait);
    return __real_pthread_cond_timedwait(cond, mutex, until);
}
int __wrap_sem_wait(sem_t* semaphore) {
    Note(kSemWait);
    return __real_sem_wait(semaphore);
}
int __wrap_nanosleep(const struct timespec* duration, struct timespec* left) {
    Note(kNanosleep);
    return __real_nanosleep(duration, left);
}
int __wrap_usleep(useconds_t microseconds) {
    Note(kUsleep);
    return __real_usleep(microseconds);
}
unsigned int __wrap_sleep(unsigned int seconds) {
    Note(kSleep);
    return __real_sleep(seconds);
}
int __wrap_sched_yield() {
    Note(kSchedYield);
    return __real_sched_yield();
}
// open's third argument exists only when a file may be created; passing it on always is how
// the C library's own wrappers do it on this ABI.
int __wrap_open(const char* path, int flags, unsigned int mode) {
    // Without a creating flag the caller passes no mode, and the value received here is
    // meaningless; the real open does not look at it in that case.
    Note(kOpen);
    return __real_open(path, flags, mode);
}
FILE* __wrap_fopen(const char* path, const char* mode) {
    Note(kFopen);
    return __real_fopen(path, mode);
}
// One call counts as one, whatever its size and even if it fails or reads fewer bytes than asked.
ssize_t __wrap_read(int file, void* data, size_t size) {
    Note(kRead);
    return __real_read(file, data, size);
}
ssize_t __wrap_write(int file, const void* data, size_t size) {
    Note(kWrite);
    return __real_write(file, data, size);
}
// Only the creation is counted. The new thread starts with its own t_watched false, so what it
// calls does not reach the report.
int __wrap_pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument) {
    Note(kThreadCreate);
    return __real_pthread_create(thread, attributes, start, argument);
}

// The platform stand-ins of the native build are C++ functions; their wrappers carry the
// mangled names the linker sees.
void __real__Z20EnterCriticalSectionP16CRITICAL_SECTION(CRITICAL_SECTION* section);
// The mangled name encodes the parameter types: 14 is the length of CoTaskMemAlloc and the final m
// is unsigned long. Changing a parameter type in the platform header changes the symbol, and the
// __real_ and __wrap_ names here and the entry in the wrap list must follow.
void* __real__Z14CoTaskMemAllocm(SIZE_T size);
void __real__Z13CoTaskMemFreePv(void* block);
HRESULT __real__Z16CoCreateInstanceRK4GUIDP8IUnknownjS1_PPv(REFCLSID clsid, IUnknown* outer, DWORD context,
                                                             REFIID riid, void** ppv);
// Reading the suffix: P11RegistryKey is the HKEY, PKDs a pointer to const char16_t, jj two
// unsigned ints, and PS0_ a pointer to the HKEY type already named.
LSTATUS __real__Z13RegOpenKeyExWP11RegistryKeyPKDsjjPS0_(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired,
                                                         PHKEY result);
LSTATUS __real__Z16RegQueryValueExWP11RegistryKeyPKDsPjS3_PhS3_(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type,
                                                                BYTE* data, DWORD* size);
LSTATUS __real__Z15RegCreateKeyExWP11RegistryKeyPKDsjPDsjjP19SECURITY_ATTRIBUTESPS0_Pj(
    HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
    SECURITY_ATTRIBUTES* security, PHKEY result, DWORD* disposition);
LSTATUS __real__Z14RegSetValueExWP11RegistryKeyPKDsjjPKhj(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                                                          const BYTE* data, DWORD size);

void __wrap__Z20EnterCriticalSectionP16CRITICAL_SECTION(CRITICAL_SECTION* section) {
    Note(kEnterCriticalSection);
    __real__Z20EnterCriticalSectionP16CRITICAL_SECTION(section);
}
// Counts the call but leaves g_liveBytes alone: memory that the real function takes through a
// wrapped allocator is measured there, and adding it here would count it twice.
void* __wrap__Z14CoTaskMemAllocm(SIZE_T size) {
    Note(kCoTaskMemAlloc);
    return __real__Z14CoTaskMemAllocm(size);
}
void __wrap__Z13CoTaskMemFreePv(void* block) {
    Note(kCoTaskMemFree);
    __real__Z13CoTaskMemFreePv(block);
}
HRESULT __wrap__Z16CoCreateInstanceRK4GUIDP8IUnknownjS1_PPv(REFCLSID clsid, IUnknown* outer, DWORD context,
                                                             REFIID riid, void** ppv) {
    Note(kCoCreateInstance);
    return __real__Z16CoCreateInstanceRK4GUIDP8IUnknownjS1_PPv(clsid, outer, context, riid, ppv);
}
LSTATUS __wrap__Z13RegOpenKeyExWP11RegistryKeyPKDsjjPS0_(HKEY key, LPCWSTR subKey, DWORD options, REGSAM desired,
                                                         PHKEY result) {
    Note(kRegOpenKey);
    return __real__Z13RegOpenKeyExWP11RegistryKeyPKDsjjPS0_(key, subKey, options, desired, result);
}
LSTATUS __wrap__Z16RegQueryValueExWP11RegistryKeyPKDsPjS3_PhS3_(HKEY key, LPCWSTR name, DWORD* reserved, DWORD* type,
                                                                BYTE* data, DWORD* size) {
    Note(kRegQueryValue);
    return __real__Z16RegQueryValueExWP11RegistryKeyPKDsPjS3_PhS3_(key, name, reserved, type, data, size);
}
LSTATUS __wrap__Z15RegCreateKeyExWP11RegistryKeyPKDsjPDsjjP19SECURITY_ATTRIBUTESPS0_Pj(
    HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM desired,
    SECURITY_ATTRIBUTES* security, PHKEY result, DWORD* disposition) {
    Note(kRegCreateKey);
    return __real__Z15RegCreateKeyExWP11RegistryKeyPKDsjPDsjjP19SECURITY_ATTRIBUTESPS0_Pj(
        key, subKey, reserved, keyClass, options, desired, security, result, disposition);
}
LSTATUS __wrap__Z14RegSetValueExWP11RegistryKeyPKDsjjPKhj(HKEY key, LPCWSTR name, DWORD reserved, DWORD type,
                                                          const BYTE* data, DWORD size) {
    Note(kRegSetValue);
    return __real__Z14RegSetValueExWP11RegistryKeyPKDsjjPKhj(key, name, reserved, type, data, size);
}

}  // extern "C"

// The C++ allocator, counted and measured like malloc and free.
namespace {
// Straight to the real malloc and free, so that a call is reported once, as operator new or
// delete, and measured once.
void* AllocateOrNull(std::size_t size) noexcept {
    Note(kOperatorNew);
    // operator new must return a non-null pointer even for size 0, while malloc(0) may return
    // null. Asking for 1 byte leaves null to mean failure alone, which AllocateOrThrow relies on.
    void* block = __real_malloc(size != 0 ? size : 1);
    AddLive(block);
    return block;
}
void* AllocateOrThrow(std::size_t size) {
    void* block = AllocateOrNull(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}
void Deallocate(void* block) noexcept {
    // Deleting null is a legal no-op, so it returns before Note and is not reported.
    if (block == nullptr) return;
    Note(kOperatorDelete);
    RemoveLive(block);
    __real_free(block);
}
}  // namespace

// All the forms below lead to the same real malloc and free, so a block from any of these new
// forms can be released by any of these deletes with the byte count kept right.
void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* block) noexcept { Deallocate(block); }
void operator delete[](void* block) noexcept { Deallocate(block); }
// The size the compiler passes is ignored; RemoveLive asks the allocator, so the figure matches
// what was added.
void operator delete(void* block, std::size_t) noexcept { Deallocate(block); }
void operator delete[](void* block, std::size_t) noexcept { Deallocate(block); }
// The language calls the nothrow deletes when a constructor throws after a nothrow new.
void operator delete(void* block, const std::nothrow_t&) noexcept { Deallocate(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { Deallocate(block); }

namespace lfxhost::check {

RealTimeMonitor::RealTimeMonitor(const Target& target) : target_(target) {}

// Covers an early exit between Start and Stop, which would otherwise leave the thread watched. The
// calls seen are discarded. It must run on the thread that called Start.
RealTimeMonitor::~RealTimeMonitor() {
    if (running_) Stop();
}

bool RealTimeMonitor::Start(std::string*) {
    // Cleared before watching begins, so calls from an earlier run do not leak in. The counters
    // are shared by the whole program: starting a second monitor wipes the counts of one still
    // running.
    for (auto& count : g_counts) count.store(0);
    t_watched = true;
    running_ = true;
    // The hooks are linked in, so there is nothing to install that could fail, and the error
    // string is never written.
    return true;
}

std::vector<ObservedCall> RealTimeMonitor::Stop() {
    // Must come first: building the vector and its strings allocates on this same thread, and
    // those calls would otherwise show up in the report.
    t_watched = false;
    running_ = false;
    std::vector<ObservedCall> calls;
    for (int i = 0; i < kHookedCount; ++i) {
        const std::uint64_t count = g_counts[i].load();
        // Functions never called are left out, so an empty result means a clean run, which is what
        // RealTimeCheck tests. Two mallocs and one sleep give malloc with 2, then sleep with 1, in
        // enum order.
        if (count != 0) calls.push_back({kNames[i], count});
    }
    return calls;
}

// Independent of any monitor: the total covers all threads since the program started, as far as
// their allocations and frees went through the wrappers and operators above.
bool MemoryInUse(std::int64_t* bytes) {
    *bytes = g_liveBytes.load();
    return true;
}

}  // namespace lfxhost::check

#endif  // _WIN32
