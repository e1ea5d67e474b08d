// The in-memory registry of the Linux build. Key names compare without regard to ASCII case, as
// on Windows; values keep the order in which they were first written.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include "../platform.h"

// Nodes form a tree owned from parent to child through shared_ptr. Open handles share ownership of
// their node, so a node taken out of the tree lives on until its last handle closes; the deleted
// flag is what tells such a handle that its key is gone.
struct RegistryNode {
    std::u16string name;
    std::vector<portable::registry::Value> values;
    std::vector<std::shared_ptr<RegistryNode>> subkeys;
    std::u16string path;  // below the root, parts joined by '\\'
    bool deleted = false;
};

// What an HKEY points to. Root entries live inside State and must not be freed; the rest come from
// NewHandle and end in RegCloseKey, which tells the two apart by isRoot.
struct RegistryKey {
    std::shared_ptr<RegistryNode> node;
    REGSAM access;
    bool isRoot;
};

namespace {

using portable::registry::Call;

struct Fault {
    Call call;
    int remaining;
    LSTATUS error;
};

// Guards the state and the key tree. The helpers below take no lock themselves and rely on their
// caller to hold it, also for as long as it uses a pointer they return.
std::recursive_mutex& Lock() {
    static std::recursive_mutex lock;
    return lock;
}

struct State {
    RegistryKey roots[5];  // HKCR, HKCU, HKLM, HKU, HKCC
    std::vector<std::u16string> denied;
    std::vector<Fault> faults;
    int openHandles = 0;
    State() { Clear(); }
    // Fresh nodes replace the old trees while the roots array stays where it is, so root HKEYs
    // remain usable. openHandles is left alone because handles from before still exist and lower
    // the count when they are closed.
    void Clear() {
        for (auto& root : roots) root = RegistryKey{std::make_shared<RegistryNode>(), KEY_ALL_ACCESS, true};
        denied.clear();
        faults.clear();
    }
};

State& TheState() {
    static State state;
    return state;
}

char16_t Lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; }

bool SameName(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

// A null name and an empty one both become the empty string, the name under which a key's default
// value is kept.
std::u16string Text(LPCWSTR s) { return s == nullptr ? std::u16string() : std::u16string(s); }

std::vector<std::u16string> SplitPath(const std::u16string& path) {
    std::vector<std::u16string> parts;
    std::u16string part;
    for (char16_t c : path) {
        if (c == u'\\') {
            if (!part.empty()) parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty()) parts.push_back(part);
    return parts;
}

std::u16string JoinPath(const std::u16string& parent, const std::u16string& name) {
    return parent.empty() ? name : parent + u"\\" + name;
}

// True when `call` is to fail now; consumes the fault.
bool Faulted(Call call, LSTATUS* error) {
    // The kind is tested before the decrement, so calls of other kinds leave the counter alone. A
    // lone fault with remaining 3 drops to 2 and 1 on the first two calls, which pass, and reaches
    // 0 on the third, which fails.
    for (auto it = TheState().faults.begin(); it != TheState().faults.end(); ++it) {
        if (it->call == call && --it->remaining == 0) {
            *error = it->error;
            // Erasing invalidates the iterator, so the error is copied out first and the loop is
            // left at once.
            TheState().faults.erase(it);
            return true;
        }
    }
    return false;
}

// Compares whole path parts, not characters: denying A\B covers A\B and A\B\C, but neither A nor
// A\BC. A denied path without parts is a prefix of everything, the root's own empty path included.
bool IsDenied(const std::u16string& path) {
    const auto parts = SplitPath(path);
    for (const auto& denied : TheState().denied) {
        const auto deniedParts = SplitPath(denied);
        if (deniedParts.size() > parts.size()) continue;
        bool prefix = true;
        for (std::size_t i = 0; i < deniedParts.size() && prefix; ++i)
            prefix = SameName(deniedParts[i], parts[i]);
        if (prefix) return true;
    }
    return false;
}

// The mask is 0x10006. KEY_READ (0x20019) shares no bit with it and counts as reading; KEY_WRITE
// (0x20006) shares 0x6 and counts as writing.
bool WantsWrite(REGSAM access) { return (access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY | DELETE_ACCESS)) != 0; }

std::shared_ptr<RegistryNode> FindChild(const RegistryNode& node, const std::u16string& name) {
    for (const auto& child : node.subkeys)
        if (SameName(child->name, name)) return child;
    return nullptr;
}

// The caller owns the handle and must pass it to RegCloseKey, which frees it and takes back the
// count.
HKEY NewHandle(std::shared_ptr<RegistryNode> node, REGSAM access) {
    ++TheState().openHandles;
    return new RegistryKey{std::move(node), access, false};
}

bool Valid(HKEY key) { return key != nullptr && key->node != nullptr && !key->node->deleted; }

// The pointer leads into the values vector, so adding or erasing a value can invalidate it.
portable::registry::Value* FindValue(RegistryNode& node, const std::u16string& name) {
    for (auto& v : node.values)
        if (SameName(v.name, name)) return &v;
    return nullptr;
}

// Searches below HKEY_CLASSES_ROOT only. An empty path gives the root node itself, a missing part
// gives null.
std::shared_ptr<RegistryNode> NodeAt(const std::u16string& path) {
    auto node = TheState().roots[0].node;
    for (const auto& part : SplitPath(path)) {
        node = FindChild(*node, part);
        if (node == nullptr) return nullptr;
    }
    return node;
}

void MarkDeleted(RegistryNode& node) {
    node.deleted = true;
    for (auto& child : node.subkeys) MarkDeleted(*child);
}

}  // namespace

// The index must be 0 to 4. The address belongs to the static state, so it stays the same across
// Reset and needs no close.
HKEY PortableRootKey(int which) { return &TheState().roots[which]; }

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM desired,
                        SECURITY_ATTRIBUTES*, PHKEY result, DWORD* disposition) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    LSTATUS error = ERROR_SUCCESS;
    if (Faulted(Call::Create, &error)) return error;
    if (!Valid(key)) return ERROR_KEY_DELETED;
    auto node = key->node;
    bool created = false;
    // Walks down one part at a time and creates what is missing. For A\B\C with only A present, B
    // and C are made; a single new part is enough to report REG_CREATED_NEW_KEY. An empty path has
    // no parts and yields another handle to the same key.
    for (const auto& part : SplitPath(Text(subKey))) {
        auto child = FindChild(*node, part);
        if (child == nullptr) {
            const std::u16string path = JoinPath(node->path, part);
            if (IsDenied(path) || IsDenied(node->path)) return ERROR_ACCESS_DENIED;
            child = std::make_shared<RegistryNode>();
            // The spelling given at creation is kept; a later call that differs only in case finds
            // this node and does not rename it.
            child->name = part;
            child->path = path;
            node->subkeys.push_back(child);
            created = true;
        }
        node = child;
    }
    // An existing key in a denied area can still be opened as long as the requested access has no
    // write bit.
    if (WantsWrite(desired) && IsDenied(node->path)) return ERROR_ACCESS_DENIED;
    if (disposition != nullptr) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *result = NewHandle(node, desired);
    return ERROR_SUCCESS;
}

LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM desired, PHKEY result) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (result == nullptr) return ERROR_INVALID_PARAMETER;
    *result = nullptr;
    LSTATUS error = ERROR_SUCCESS;
    if (Faulted(Call::Open, &error)) return error;
    if (!Valid(key)) return ERROR_KEY_DELETED;
    auto node = key->node;
    // Unlike in RegCreateKeyExW, a missing part ends the walk and the tree stays as it was.
    for (const auto& part : SplitPath(Text(subKey))) {
        node = FindChild(*node, part);
        if (node == nullptr) return ERROR_FILE_NOT_FOUND;
    }
    if (WantsWrite(desired) && IsDenied(node->path)) return ERROR_ACCESS_DENIED;
    *result = NewHandle(node, desired);
    return ERROR_SUCCESS;
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE* data, DWORD size) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LSTATUS error = ERROR_SUCCESS;
    if (Faulted(Call::SetValue, &error)) return error;
    if (!Valid(key)) return ERROR_KEY_DELETED;
    // Denial is tested at each write and not just on opening, so a path denied later also stops
    // handles that are already open.
    if ((key->access & KEY_SET_VALUE) == 0 || IsDenied(key->node->path)) return ERROR_ACCESS_DENIED;
    if (data == nullptr && size != 0) return ERROR_INVALID_PARAMETER;
    // The bytes are copied, so the caller's buffer need not outlive the call. A null pointer with
    // size 0 stores an empty value.
    std::vector<BYTE> bytes(data, data + size);
    const std::u16string name = Text(valueName);
    // Overwriting in place keeps the value's position and its first spelling, while type and size
    // may both change.
    if (auto* existing = FindValue(*key->node, name)) {
        existing->type = type;
        existing->data = std::move(bytes);
    } else {
        key->node->values.push_back({name, type, std::move(bytes)});
    }
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR valueName, DWORD*, DWORD* type, BYTE* data, DWORD* size) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!Valid(key)) return ERROR_KEY_DELETED;
    const auto* value = FindValue(*key->node, Text(valueName));
    if (value == nullptr) return ERROR_FILE_NOT_FOUND;
    if (type != nullptr) *type = value->type;
    // With data null this is a size query: the size is reported and nothing is copied. For a
    // 4-byte value and a *size of 2, *size becomes 4 and the buffer stays untouched.
    const DWORD needed = static_cast<DWORD>(value->data.size());
    if (data != nullptr) {
        if (size == nullptr) return ERROR_INVALID_PARAMETER;
        if (*size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        // An empty vector may return null from data(), which memcpy must not be given even for 0
        // bytes.
        if (needed != 0) std::memcpy(data, value->data.data(), needed);
    }
    if (size != nullptr) *size = needed;
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR valueName) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LSTATUS error = ERROR_SUCCESS;
    if (Faulted(Call::DeleteValue, &error)) return error;
    if (!Valid(key)) return ERROR_KEY_DELETED;
    if (IsDenied(key->node->path)) return ERROR_ACCESS_DENIED;
    auto& values = key->node->values;
    const std::u16string name = Text(valueName);
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const portable::registry::Value& v) { return SameName(v.name, name); });
    if (it == values.end()) return ERROR_FILE_NOT_FOUND;
    values.erase(it);
    return ERROR_SUCCESS;
}

LSTATUS RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LSTATUS error = ERROR_SUCCESS;
    if (Faulted(Call::DeleteKey, &error)) return error;
    if (!Valid(key)) return ERROR_KEY_DELETED;
    const auto parts = SplitPath(Text(subKey));
    // A key cannot be deleted through its own handle; the path has to name something below it.
    if (parts.empty()) return ERROR_INVALID_PARAMETER;
    auto parent = key->node;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        parent = FindChild(*parent, parts[i]);
        if (parent == nullptr) return ERROR_FILE_NOT_FOUND;
    }
    auto target = FindChild(*parent, parts.back());
    if (target == nullptr) return ERROR_FILE_NOT_FOUND;
    if (IsDenied(target->path) || !target->subkeys.empty()) return ERROR_ACCESS_DENIED;
    // The mark makes handles still open on the node answer ERROR_KEY_DELETED from now on. Subkeys
    // were ruled out above, so this one node is all that is marked.
    MarkDeleted(*target);
    auto& siblings = parent->subkeys;
    siblings.erase(std::find(siblings.begin(), siblings.end(), target));
    return ERROR_SUCCESS;
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, DWORD* nameLength, DWORD*, LPWSTR, DWORD*, void*) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!Valid(key)) return ERROR_KEY_DELETED;
    if (name == nullptr || nameLength == nullptr) return ERROR_INVALID_PARAMETER;
    // Indexes follow creation order and close up after a deletion: once number 0 is deleted,
    // number 1 becomes 0, so a loop that deletes while counting upwards skips keys.
    const auto& subkeys = key->node->subkeys;
    if (index >= subkeys.size()) return ERROR_NO_MORE_ITEMS;
    const std::u16string& child = subkeys[index]->name;
    // On entry the length counts the terminator, on success it does not: a 7-character name needs
    // at least 8 and gives back 7. If the buffer is too small, the length is left unchanged.
    if (*nameLength < child.size() + 1) return ERROR_MORE_DATA;
    std::copy(child.begin(), child.end(), name);
    name[child.size()] = 0;
    *nameLength = static_cast<DWORD>(child.size());
    return ERROR_SUCCESS;
}

LSTATUS RegQueryInfoKeyW(HKEY key, LPWSTR, DWORD*, DWORD*, DWORD* subKeys, DWORD* maxSubKeyLength,
                         DWORD*, DWORD* values, DWORD* maxValueNameLength, DWORD* maxValueLength,
                         DWORD*, void*) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    if (!Valid(key)) return ERROR_KEY_DELETED;
    const RegistryNode& node = *key->node;
    if (subKeys != nullptr) *subKeys = static_cast<DWORD>(node.subkeys.size());
    if (values != nullptr) *values = static_cast<DWORD>(node.values.size());
    // Name lengths are in characters without the terminator, so a buffer for RegEnumKeyExW needs
    // one more; value lengths are in bytes. An empty key reports 0 for all three.
    DWORD longestKey = 0, longestName = 0, longestValue = 0;
    for (const auto& child : node.subkeys) longestKey = std::max<DWORD>(longestKey, static_cast<DWORD>(child->name.size()));
    for (const auto& v : node.values) {
        longestName = std::max<DWORD>(longestName, static_cast<DWORD>(v.name.size()));
        longestValue = std::max<DWORD>(longestValue, static_cast<DWORD>(v.data.size()));
    }
    if (maxSubKeyLength != nullptr) *maxSubKeyLength = longestKey;
    if (maxValueNameLength != nullptr) *maxValueNameLength = longestName;
    if (maxValueLength != nullptr) *maxValueLength = longestValue;
    return ERROR_SUCCESS;
}

LSTATUS RegCloseKey(HKEY key) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    LSTATUS error = ERROR_SUCCESS;
    // A planned failure returns before anything is freed, so the handle stays open and counted and
    // can be closed again.
    if (Faulted(Call::Close, &error)) return error;
    if (key == nullptr) return ERROR_INVALID_PARAMETER;
    // Root entries are part of the static state; deleting one would free memory that did not come
    // from new.
    if (key->isRoot) return ERROR_SUCCESS;
    // Valid is not asked here, so a handle whose key has been deleted can still be closed and
    // counted off.
    --TheState().openHandles;
    delete key;
    return ERROR_SUCCESS;
}

namespace portable::registry {

void Reset() {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    TheState().Clear();
}

void DenyWriteAccess(const std::u16string& path) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    TheState().denied.push_back(path);
}

void FailCall(Call call, int nth, LSTATUS error) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    TheState().faults.push_back({call, nth, error});
}

int OpenHandleCount() {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return TheState().openHandles;
}

bool KeyExists(const std::u16string& path) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    return NodeAt(path) != nullptr;
}

std::vector<std::u16string> SubkeyNames(const std::u16string& path) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    std::vector<std::u16string> names;
    if (auto node = NodeAt(path))
        for (const auto& child : node->subkeys) names.push_back(child->name);
    return names;
}

// Returns copies that stay usable after the lock is released. A missing key and a key without
// values both give an empty list.
std::vector<Value> Values(const std::u16string& path) {
    std::lock_guard<std::recursive_mutex> guard(Lock());
    auto node = NodeAt(path);
    return node ? node->values : std::vector<Value>{};
}

}  // namespace portable::registry
