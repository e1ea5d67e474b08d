// The Windows build's RealTimeMonitor: for as long as it runs, every entry of the module's import
// address table that names one of the functions below points to a counting hook that calls the
// original. Imports are matched by function name whatever DLL they come from (kernel32, its API
// sets, ntdll, advapi32, ole32, msvcrt or ucrtbase), so a module cannot slip past by importing
// the same function through another name of the DLL.
#ifdef _WIN32

#include <atomic>
#include <cstdio>
#include <cstring>

#include "tools/check/realtime_monitor.h"

// After the platform's headers, which it builds on.
#include <psapi.h>

namespace lfxhost::check {
namespace {

// True only on the thread that called Start, until Stop clears it there. The patched table serves
// the whole process, so other threads also run through the hooks, but their calls go on to the
// original without being counted.
thread_local bool t_watched = false;

// X(name, return type, parameter list, argument list) for every hooked function.
#define LFX_HOOKED_FUNCTIONS(X)                                                                                    \
    X(HeapAlloc, LPVOID, (HANDLE a, DWORD b, SIZE_T c), (a, b, c))                                                 \
    X(HeapReAlloc, LPVOID, (HANDLE a, DWORD b, LPVOID c, SIZE_T d), (a, b, c, d))                                  \
    X(HeapFree, BOOL, (HANDLE a, DWORD b, LPVOID c), (a, b, c))                                                    \
    X(LocalAlloc, HLOCAL, (UINT a, SIZE_T b), (a, b))                                                              \
    X(LocalFree, HLOCAL, (HLOCAL a), (a))                                                                          \
    X(GlobalAlloc, HGLOBAL, (UINT a, SIZE_T b), (a, b))                                                            \
    X(GlobalFree, HGLOBAL, (HGLOBAL a), (a))                                                                       \
    X(VirtualAlloc, LPVOID, (LPVOID a, SIZE_T b, DWORD c, DWORD d), (a, b, c, d))                                  \
    X(VirtualFree, BOOL, (LPVOID a, SIZE_T b, DWORD c), (a, b, c))                                                 \
    X(RtlAllocateHeap, PVOID, (PVOID a, ULONG b, SIZE_T c), (a, b, c))                                             \
    X(RtlFreeHeap, BOOLEAN, (PVOID a, ULONG b, PVOID c), (a, b, c))                                                \
    X(CoTaskMemAlloc, LPVOID, (SIZE_T a), (a))                                                                     \
    X(CoTaskMemRealloc, LPVOID, (LPVOID a, SIZE_T b), (a, b))                                                      \
    X(malloc, void*, (size_t a), (a))                                                                              \
    X(calloc, void*, (size_t a, size_t b), (a, b))                                                                 \
    X(realloc, void*, (void* a, size_t b), (a, b))                                                                 \
    X(_aligned_malloc, void*, (size_t a, size_t b), (a, b))                                                        \
    X(TryEnterCriticalSection, BOOL, (LPCRITICAL_SECTION a), (a))                                                  \
    X(WaitForSingleObject, DWORD, (HANDLE a, DWORD b), (a, b))                                                     \
    X(WaitForSingleObjectEx, DWORD, (HANDLE a, DWORD b, BOOL c), (a, b, c))                                        \
    X(WaitForMultipleObjects, DWORD, (DWORD a, const HANDLE* b, BOOL c, DWORD d), (a, b, c, d))                    \
    X(WaitForMultipleObjectsEx, DWORD, (DWORD a, const HANDLE* b, BOOL c, DWORD d, BOOL e), (a, b, c, d, e))       \
    X(SleepConditionVariableCS, BOOL, (PCONDITION_VARIABLE a, PCRITICAL_SECTION b, DWORD c), (a, b, c))            \
    X(SleepConditionVariableSRW, BOOL, (PCONDITION_VARIABLE a, PSRWLOCK b, DWORD c, ULONG d), (a, b, c, d))        \
    X(SleepEx, DWORD, (DWORD a, BOOL b), (a, b))                                                                   \
    X(SwitchToThread, BOOL, (), ())                                                                                \
    X(CreateThread, HANDLE, (LPSECURITY_ATTRIBUTES a, SIZE_T b, LPTHREAD_START_ROUTINE c, LPVOID d, DWORD e, LPDWORD f), \
      (a, b, c, d, e, f))                                                                                          \
    X(NtWaitForSingleObject, LONG, (HANDLE a, BOOLEAN b, PLARGE_INTEGER c), (a, b, c))                             \
    X(NtDelayExecution, LONG, (BOOLEAN a, PLARGE_INTEGER b), (a, b))                                               \
    X(CreateFileW, HANDLE, (LPCWSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g),     \
      (a, b, c, d, e, f, g))                                                                                       \
    X(CreateFileA, HANDLE, (LPCSTR a, DWORD b, DWORD c, LPSECURITY_ATTRIBUTES d, DWORD e, DWORD f, HANDLE g),      \
      (a, b, c, d, e, f, g))                                                                                       \
    X(ReadFile, BOOL, (HANDLE a, LPVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e), (a, b, c, d, e))                   \
    X(WriteFile, BOOL, (HANDLE a, LPCVOID b, DWORD c, LPDWORD d, LPOVERLAPPED e), (a, b, c, d, e))                 \
    X(FlushFileBuffers, BOOL, (HANDLE a), (a))                                                                     \
    X(fopen, FILE*, (const char* a, const char* b), (a, b))                                                        \
    X(fwrite, size_t, (const void* a, size_t b, size_t c, FILE* d), (a, b, c, d))                                  \
    X(fflush, int, (FILE * a), (a))                                                                                \
    X(RegOpenKeyExW, LSTATUS, (HKEY a, LPCWSTR b, DWORD c, REGSAM d, PHKEY e), (a, b, c, d, e))                    \
    X(RegOpenKeyExA, LSTATUS, (HKEY a, LPCSTR b, DWORD c, REGSAM d, PHKEY e), (a, b, c, d, e))                     \
    X(RegQueryValueExW, LSTATUS, (HKEY a, LPCWSTR b, LPDWORD c, LPDWORD d, LPBYTE e, LPDWORD f), (a, b, c, d, e, f)) \
    X(RegGetValueW, LSTATUS, (HKEY a, LPCWSTR b, LPCWSTR c, DWORD d, LPDWORD e, PVOID f, LPDWORD g),               \
      (a, b, c, d, e, f, g))                                                                                       \
    X(RegCreateKeyExW, LSTATUS,                                                                                    \
      (HKEY a, LPCWSTR b, DWORD c, LPWSTR d, DWORD e, REGSAM f, LPSECURITY_ATTRIBUTES g, PHKEY h, LPDWORD i),      \
      (a, b, c, d, e, f, g, h, i))                                                                                 \
    X(RegSetValueExW, LSTATUS, (HKEY a, LPCWSTR b, DWORD c, DWORD d, const BYTE* e, DWORD f), (a, b, c, d, e, f))  \
    X(RegCloseKey, LSTATUS, (HKEY a), (a))                                                                         \
    X(CoCreateInstance, HRESULT, (REFCLSID a, LPUNKNOWN b, DWORD c, REFIID d, LPVOID * e), (a, b, c, d, e))

// X(name, parameter list, argument list) for the hooked functions without a result.
#define LFX_HOOKED_PROCEDURES(X)                                                       \
    X(free, (void* a), (a))                                                            \
    X(_aligned_free, (void* a), (a))                                                   \
    X(CoTaskMemFree, (LPVOID a), (a))                                                  \
    X(EnterCriticalSection, (LPCRITICAL_SECTION a), (a))                               \
    X(AcquireSRWLockExclusive, (PSRWLOCK a), (a))                                      \
    X(AcquireSRWLockShared, (PSRWLOCK a), (a))                                         \
    X(Sleep, (DWORD a), (a))                                                           \
    X(OutputDebugStringA, (LPCSTR a), (a))                                             \
    X(OutputDebugStringW, (LPCWSTR a), (a))

// LFX_INDEX keeps the name of an entry and drops the rest, so it fits both lists although their
// entries differ in length. The functions come first, then the procedures. kHooks expands the
// lists in the same order, so one index selects the same function in g_counts, g_originals and
// kHooks; a change of order must be made in both places.
enum HookIndex {
#define LFX_INDEX(name, ...) k_##name,
    LFX_HOOKED_FUNCTIONS(LFX_INDEX) LFX_HOOKED_PROCEDURES(LFX_INDEX)
#undef LFX_INDEX
    kHookCount
};

// Zeroed by Start and read by Stop. The hooks are plain functions without a monitor to refer to,
// so their state has to be global, which allows one running monitor at a time.
std::atomic<std::uint64_t> g_counts[kHookCount];
// What each hook calls. An entry must be filled before a slot points to its hook. Stop leaves the
// entries in place, so a hook still running on another thread while the table is restored can
// reach its function.
void* g_originals[kHookCount];

// Counts what the module itself calls through its table. A malloc imported from a runtime DLL
// counts once as malloc; the HeapAlloc which that DLL may call inside goes through the DLL's own
// table and is not seen.
inline void Note(HookIndex which) {
    // Relaxed order is enough: the counts order no other data, and Stop reads them on the thread
    // that made them.
    if (t_watched) g_counts[which].fetch_add(1, std::memory_order_relaxed);
}

// Defines Hook_name with the signature of the original, so the caller's arguments pass through
// unchanged. WINAPI also fits C runtime functions such as malloc, because 64-bit Windows has one
// calling convention for both. Nothing runs after the original returns, so the last error it set
// reaches the module as it was.
#define LFX_FUNCTION_HOOK(name, result, parameters, arguments)                            \
    result WINAPI Hook_##name parameters {                                                \
        Note(k_##name);                                                                   \
        using Original = result(WINAPI*) parameters;                                      \
        return reinterpret_cast<Original>(g_originals[k_##name]) arguments;               \
    }
// The same for functions without a result. These entries have no type argument, which is why they
// need a list and a macro of their own.
#define LFX_PROCEDURE_HOOK(name, parameters, arguments)                                   \
    void WINAPI Hook_##name parameters {                                                  \
        Note(k_##name);                                                                   \
        using Original = void(WINAPI*) parameters;                                        \
        reinterpret_cast<Original>(g_originals[k_##name]) arguments;                      \
    }
// One hook is defined here for each entry of the two lists. A newly watched function needs only
// its line in the right list: the index, the hook and the kHooks entry follow from it. The
// signature there must match the real function, since the casts hide a mismatch from the compiler.
LFX_HOOKED_FUNCTIONS(LFX_FUNCTION_HOOK)
LFX_HOOKED_PROCEDURES(LFX_PROCEDURE_HOOK)
#undef LFX_FUNCTION_HOOK
#undef LFX_PROCEDURE_HOOK

struct Hook {
    // Spelled exactly as in the import table, because FindHook compares it byte by byte.
    const char* name;
    void* address;
};

// Built from the same lists as HookIndex, so kHooks[k_Sleep] holds "Sleep" and the address of
// Hook_Sleep.
const Hook kHooks[kHookCount] = {
#define LFX_ENTRY(name, ...) {#name, reinterpret_cast<void*>(&Hook_##name)},
    LFX_HOOKED_FUNCTIONS(LFX_ENTRY) LFX_HOOKED_PROCEDURES(LFX_ENTRY)
#undef LFX_ENTRY
};

// Returns the HookIndex of an exact, case-sensitive match, or -1 for a function that is not
// watched: "HeapAlloc" gives 0, "HeapReAlloc" gives 1, "HeapSize" gives -1. The linear search
// costs time only while patching; the hooks use their index directly.
int FindHook(const char* name) {
    for (int i = 0; i < kHookCount; ++i) {
        if (std::strcmp(kHooks[i].name, name) == 0) return i;
    }
    return -1;
}

// One patched entry of the import address table and what it held.
struct PatchedSlot {
    // The address of the entry inside the module's table, so the module must stay loaded until
    // RestoreImports has run.
    void** slot;
    // Kept for each slot, apart from g_originals, which has one value for each name. Two slots of
    // the same name can hold different addresses, and each gets its own back.
    void* original;
};

// The first g_patchedCount entries are valid. The storage is fixed, and PatchImports reports an
// error rather than go beyond its 512 entries.
PatchedSlot g_patched[512];
int g_patchedCount = 0;

// Writes one pointer into the import table, whose page is normally read-only once the module is
// loaded. On false nothing was written and the slot holds its old value.
bool WriteSlot(void** slot, void* value) {
    DWORD protection = 0;
    if (!VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &protection)) return false;
    *slot = value;
    // VirtualProtect fails without a place for the previous protection, so this variable is needed
    // although its value is not used.
    DWORD ignored = 0;
    VirtualProtect(slot, sizeof *slot, protection, &ignored);
    return true;
}

// Walks the import descriptors, one for each DLL, and points each watched entry to its hook. On
// false the slots changed so far stay changed, so the caller must call RestoreImports, as Start
// does.
bool PatchImports(HMODULE module, std::string* error) {
    auto* base = reinterpret_cast<BYTE*>(module);
    // A module handle is the address at which the image is mapped. The DOS header lies there,
    // e_lfanew leads from it to the NT headers, and the other positions in the image are offsets
    // from the same base. The header and thunk types are the 64-bit ones, so the module must be a
    // 64-bit image.
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    // A module without an import directory has nothing to patch; that counts as success, and Stop
    // will then report no calls.
    if (directory.VirtualAddress == 0) return true;
    for (auto* entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress); entry->Name != 0;
         ++entry) {
        const DWORD namesRva = entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk : entry->FirstThunk;
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + namesRva);
        // The table of addresses the module calls through. It runs parallel to the names, so both
        // pointers must advance together, also past entries that are skipped.
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + entry->FirstThunk);
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            // An import by ordinal carries no name to look up, so it stays unpatched and its calls
            // are not counted.
            if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
            const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            const int hook = FindHook(reinterpret_cast<const char*>(byName->Name));
            if (hook < 0) continue;
            // Checked before the slot is touched, so no slot is changed without a record to
            // restore it from.
            if (g_patchedCount == static_cast<int>(sizeof g_patched / sizeof g_patched[0])) {
                *error = "the module imports too many watched functions";
                return false;
            }
            void** slot = reinterpret_cast<void**>(&slots->u1.Function);
            // This must come before WriteSlot: another thread may call through the slot as soon as
            // it changes, and the hook would then jump to a null pointer. The first slot found for
            // a name decides what its hook calls.
            if (g_originals[hook] == nullptr) g_originals[hook] = *slot;
            // The old value has to be saved before it is overwritten, but the entry counts only
            // once WriteSlot succeeds. After a failure RestoreImports therefore leaves this slot
            // alone.
            g_patched[g_patchedCount] = {slot, *slot};
            if (!WriteSlot(slot, kHooks[hook].address)) {
                *error = "cannot write the module's import address table";
                return false;
            }
            ++g_patchedCount;
        }
    }
    return true;
}

// Goes backwards, so that a slot recorded twice would end with its oldest value. The count drops
// to zero, so a second call does nothing.
void RestoreImports() {
    for (int i = g_patchedCount - 1; i >= 0; --i) WriteSlot(g_patched[i].slot, g_patched[i].original);
    g_patchedCount = 0;
}

}  // namespace

RealTimeMonitor::RealTimeMonitor(const Target& target) : target_(target) {}

// Without this the module's table would keep pointing to the hooks after the monitor is gone. The
// counts are dropped here; a caller who wants them calls Stop first.
RealTimeMonitor::~RealTimeMonitor() {
    if (running_) Stop();
}

// Stop must follow on the same thread, because t_watched belongs to the thread. A monitor must not
// start over a running one: it would find hook addresses in the slots and keep them as the
// originals, and the hooks would call themselves.
bool RealTimeMonitor::Start(std::string* error) {
    if (target_.moduleHandle == nullptr) {
        *error = "the module is not loaded from a DLL, so its imports cannot be watched";
        return false;
    }
    for (auto& count : g_counts) count.store(0);
    // The originals come from this module's own table: another module may import a function of
    // the same name from another DLL (malloc from msvcrt or from ucrtbase).
    for (void*& original : g_originals) original = nullptr;
    if (!PatchImports(static_cast<HMODULE>(target_.moduleHandle), error)) {
        // PatchImports may have changed some slots before it failed. As running_ is still false,
        // the destructor would not put them back.
        RestoreImports();
        return false;
    }
    // Set last, when the table is fully patched, so nothing is counted while it is being changed.
    t_watched = true;
    running_ = true;
    return true;
}

// Returns the watched functions that were called at least once, in the order of the lists. With
// three HeapAlloc calls and one Sleep the result is two entries, HeapAlloc with 3 and then Sleep
// with 1. An empty result means that this thread made no watched call through the table.
std::vector<ObservedCall> RealTimeMonitor::Stop() {
    // Counting ends before the table is restored and before the result vector allocates its own
    // memory.
    t_watched = false;
    running_ = false;
    RestoreImports();
    std::vector<ObservedCall> calls;
    for (int i = 0; i < kHookCount; ++i) {
        const std::uint64_t count = g_counts[i].load();
        if (count != 0) calls.push_back({kHooks[i].name, count});
    }
    return calls;
}

// Measures the whole process, not the module alone. On false *bytes is left as it was, so the
// caller must look at the result first.
bool MemoryInUse(std::int64_t* bytes) {
    PROCESS_MEMORY_COUNTERS_EX counters{};
    counters.cb = sizeof counters;
    // The extended structure begins with the fields of the plain one, hence the cast. The size
    // passed tells the call that there is room for PrivateUsage too.
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof counters)) {
        return false;
    }
    // Wine reports no private bytes (it takes them from the swap use of the process); there the
    // working set, which a leak of written memory grows as well, stands in.
    const SIZE_T used = counters.PrivateUsage != 0 ? counters.PrivateUsage : counters.WorkingSetSize;
    *bytes = static_cast<std::int64_t>(used);
    return true;
}

}  // namespace lfxhost::check

#endif  // _WIN32
