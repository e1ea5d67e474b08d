/*
 * Answers path and resource queries from one in-memory record that the `portable` setters fill.
 * One mutex guards the path and the resources together, while the last error is kept per thread
 * and needs no lock. Results are copied out, so a later change to the record does not affect a
 * caller.
 */
#include <map>
#include <mutex>
#include <utility>

#include "../platform.h"

namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

struct ModuleFile {
    std::mutex lock;
    std::u16string path;
    // Keyed by type name and id; setting an existing pair replaces its bytes.
    std::map<std::pair<std::u16string, int>, std::string> resources;
};

ModuleFile& TheModule() {
    static ModuleFile module;
    return module;
}

}  // namespace

DWORD GetLastError() { return lastError; }
void SetLastError(DWORD error) { lastError = error; }

DWORD GetModuleFileNameW(HMODULE, LPWSTR name, DWORD size) {
    std::u16string path;
    {
        std::lock_guard<std::mutex> guard(TheModule().lock);
        path = TheModule().path;
    }
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    if (name == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // An equal size is already too small, as the terminator needs a place. For "abc", size 3
    // yields "ab" and returns 3, while size 4 yields "abc" and also returns 3; callers detect the
    // cut by comparing the result with `size`.
    if (path.size() >= size) {
        path.copy(name, size - 1);
        name[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    path.copy(name, path.size());
    name[path.size()] = 0;
    // Clears an older error, so the last error alone also tells a full copy from a cut one.
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(path.size());
}

namespace portable {

void SetModuleFileName(const std::u16string& path) {
    std::lock_guard<std::mutex> guard(TheModule().lock);
    TheModule().path = path;
}

void SetModuleResource(const std::u16string& type, int id, const std::string& bytes) {
    std::lock_guard<std::mutex> guard(TheModule().lock);
    TheModule().resources[{type, id}] = bytes;
}

void ClearModuleResources() {
    std::lock_guard<std::mutex> guard(TheModule().lock);
    TheModule().resources.clear();
}

bool LoadModuleResource(LPCWSTR type, int id, std::string* bytes) {
    std::lock_guard<std::mutex> guard(TheModule().lock);
    // A null type is looked up as the empty name, since a string cannot be built from null.
    const std::u16string typeName = type == nullptr ? std::u16string() : std::u16string(type);
    bool typeFound = false;
    for (const auto& [key, data] : TheModule().resources) {
        if (key.first != typeName) continue;
        // Remembered to pick the error: with only ("A", 1) stored, ("A", 2) reports a missing name
        // and ("B", 1) a missing type.
        typeFound = true;
        if (key.second == id) {
            *bytes = data;
            return true;
        }
    }
    if (TheModule().resources.empty()) {
        SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    } else {
        SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
    }
    return false;
}

}  // namespace portable
