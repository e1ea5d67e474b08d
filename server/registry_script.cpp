#include "server/registry_script.h"

#include <cstdint>
#include <new>
#include <utility>

namespace {

const HRESULT kMalformed = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);
// Deep enough for any real registration, shallow enough that the recursive parser and runner
// cannot exhaust the stack on a hostile script.
constexpr int kMaxDepth = 64;
// Registry key names are at most 255 characters.
constexpr DWORD kMaxKeyName = 256;
constexpr REGSAM kKeyAccess = KEY_READ | KEY_WRITE;

// Typed data as it is written: the registry type and the bytes of RegSetValueExW.
struct ValueData {
    DWORD type = REG_SZ;
    std::vector<BYTE> bytes;
};

struct ScriptNode {
    bool isValue = false;  // a named value of the enclosing key, rather than a key
    // ForceRemove: rebuilt from scratch at registration. Delete: removed at registration and not
    // written. NoRemove: kept at unregistration. Delete and ForceRemove exclude each other; either
    // may be followed by NoRemove.
    bool forceRemove = false;
    bool deleteKey = false;
    bool noRemove = false;
    WString name;
    bool hasData = false;  // a key's default value; always set for a named value
    ValueData data;
    std::vector<ScriptNode> children;
};

struct ScriptRoot {
    HKEY key;
    std::vector<ScriptNode> children;
};

WCHAR Fold(WCHAR c) {
    return (c >= WIDE('A') && c <= WIDE('Z')) ? static_cast<WCHAR>(c - WIDE('A') + WIDE('a')) : c;
}

bool SameText(const WString& a, const WString& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool SameText(const WString& a, const char* ascii) {
    std::size_t i = 0;
    for (; ascii[i] != 0; ++i)
        if (i >= a.size() || Fold(a[i]) != Fold(static_cast<WCHAR>(ascii[i]))) return false;
    return i == a.size();
}

// ---- Variable replacement ----

void AppendQuoted(WString* out, const WString& value) {
    for (WCHAR c : value) {
        out->push_back(c);
        if (c == WIDE('\'')) out->push_back(c);
    }
}

HRESULT ExpandVariables(const WString& script, const std::vector<ScriptVariable>& variables,
                        WString* out) {
    out->clear();
    out->reserve(script.size());
    for (std::size_t i = 0; i < script.size(); ++i) {
        if (script[i] != WIDE('%')) {
            out->push_back(script[i]);
            continue;
        }
        const std::size_t end = script.find(WIDE('%'), i + 1);
        if (end == WString::npos) return kMalformed;
        const WString name = script.substr(i + 1, end - i - 1);
        i = end;
        if (name.empty()) {
            out->push_back(WIDE('%'));
            continue;
        }
        const ScriptVariable* found = nullptr;
        for (const ScriptVariable& variable : variables)
            if (SameText(variable.name, name)) found = &variable;
        if (found == nullptr) return kMalformed;
        AppendQuoted(out, found->value);
    }
    return S_OK;
}

// ---- Typed data ----
// The registrar's four value types. Data that does not convert is refused as malformed, so a
// script never writes a value other than the one it spells.

void AppendUnits(std::vector<BYTE>* bytes, const WString& text) {
    for (WCHAR c : text) {
        bytes->push_back(static_cast<BYTE>(static_cast<unsigned>(c) & 0xFF));
        bytes->push_back(static_cast<BYTE>(static_cast<unsigned>(c) >> 8));
    }
    bytes->push_back(0);
    bytes->push_back(0);
}

int HexDigit(WCHAR c) {
    if (c >= WIDE('0') && c <= WIDE('9')) return c - WIDE('0');
    if (c >= WIDE('a') && c <= WIDE('f')) return c - WIDE('a') + 10;
    if (c >= WIDE('A') && c <= WIDE('F')) return c - WIDE('A') + 10;
    return -1;
}

// s: REG_SZ, the text with its terminator.
HRESULT ConvertString(const WString& text, ValueData* data) {
    data->type = REG_SZ;
    AppendUnits(&data->bytes, text);
    return S_OK;
}

// d: REG_DWORD from a decimal number or, written "&H1F", a hexadecimal one; at most 32 bits.
HRESULT ConvertDword(const WString& text, ValueData* data) {
    const bool hex = text.size() > 2 && text[0] == WIDE('&') && Fold(text[1]) == WIDE('h');
    const std::size_t first = hex ? 2 : 0;
    const unsigned base = hex ? 16 : 10;
    if (text.size() == first) return kMalformed;
    std::uint64_t value = 0;
    for (std::size_t i = first; i < text.size(); ++i) {
        const int digit = HexDigit(text[i]);
        if (digit < 0 || static_cast<unsigned>(digit) >= base) return kMalformed;
        value = value * base + static_cast<unsigned>(digit);
        if (value > 0xFFFFFFFFu) return kMalformed;
    }
    data->type = REG_DWORD;
    for (int shift = 0; shift < 32; shift += 8)
        data->bytes.push_back(static_cast<BYTE>((value >> shift) & 0xFF));
    return S_OK;
}

// b: REG_BINARY from pairs of hexadecimal digits, first byte first; no digits give no bytes.
HRESULT ConvertBinary(const WString& text, ValueData* data) {
    if (text.size() % 2 != 0) return kMalformed;
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = HexDigit(text[i]);
        const int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) return kMalformed;
        data->bytes.push_back(static_cast<BYTE>(high * 16 + low));
    }
    data->type = REG_BINARY;
    return S_OK;
}

// m: REG_MULTI_SZ from strings separated by the two characters \0. Each string is stored with its
// terminator and the list ends with one more. An empty string would end the list in the registry,
// so the list ends at the first one (as the registrar writes it); "" gives the empty list.
HRESULT ConvertMultiString(const WString& text, ValueData* data) {
    data->type = REG_MULTI_SZ;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && !(text[end] == WIDE('\\') && end + 1 < text.size() &&
                                      text[end + 1] == WIDE('0')))
            ++end;
        if (end == start) break;
        AppendUnits(&data->bytes, text.substr(start, end - start));
        start = end + 2;
    }
    data->bytes.push_back(0);
    data->bytes.push_back(0);
    return S_OK;
}

struct ValueType {
    const char* code;  // matched without regard to case
    HRESULT (*convert)(const WString& text, ValueData* data);
};

const ValueType kValueTypes[] = {
    {"s", ConvertString},
    {"d", ConvertDword},
    {"b", ConvertBinary},
    {"m", ConvertMultiString},
};

// ---- Tokens ----

struct Token {
    enum Kind { End, Word, Quoted } kind = End;
    WString text;
};

bool IsSpace(WCHAR c) {
    return c == WIDE(' ') || c == WIDE('\t') || c == WIDE('\r') || c == WIDE('\n') || c == 0;
}

bool IsWord(const Token& token, const char* text) {
    return token.kind == Token::Word && SameText(token.text, text);
}

class Tokenizer {
public:
    explicit Tokenizer(const WString& text) : text_(text) {}

    HRESULT Next(Token* token) {
        if (hasPeeked_) {
            hasPeeked_ = false;
            *token = std::move(peeked_);
            return S_OK;
        }
        return Read(token);
    }

    HRESULT Peek(const Token** token) {
        if (!hasPeeked_) {
            const HRESULT hr = Read(&peeked_);
            if (FAILED(hr)) return hr;
            hasPeeked_ = true;
        }
        *token = &peeked_;
        return S_OK;
    }

private:
    HRESULT Read(Token* token) {
        token->text.clear();
        while (pos_ < text_.size() && IsSpace(text_[pos_])) ++pos_;
        if (pos_ == text_.size()) {
            token->kind = Token::End;
            return S_OK;
        }
        return text_[pos_] == WIDE('\'') ? ReadQuoted(token) : ReadWord(token);
    }

    HRESULT ReadQuoted(Token* token) {
        token->kind = Token::Quoted;
        for (++pos_; pos_ < text_.size(); ++pos_) {
            if (text_[pos_] != WIDE('\'')) {
                token->text.push_back(text_[pos_]);
            } else if (pos_ + 1 < text_.size() && text_[pos_ + 1] == WIDE('\'')) {
                token->text.push_back(WIDE('\''));
                ++pos_;
            } else {
                ++pos_;
                return S_OK;
            }
        }
        return kMalformed;
    }

    // A bare word runs to the next white space; a quote inside one is an error, since it could
    // only be a string glued to a name.
    HRESULT ReadWord(Token* token) {
        token->kind = Token::Word;
        for (; pos_ < text_.size() && !IsSpace(text_[pos_]); ++pos_) {
            if (text_[pos_] == WIDE('\'')) return kMalformed;
            token->text.push_back(text_[pos_]);
        }
        return S_OK;
    }

    const WString& text_;
    std::size_t pos_ = 0;
    Token peeked_;
    bool hasPeeked_ = false;
};

// ---- Parsing ----

class Parser {
public:
    explicit Parser(const WString& text) : tokens_(text) {}

    HRESULT ParseScript(std::vector<ScriptRoot>* roots) {
        for (;;) {
            Token token;
            HRESULT hr = tokens_.Next(&token);
            if (FAILED(hr) || token.kind == Token::End) return hr;
            ScriptRoot root{RootKey(token), {}};
            if (root.key == nullptr) return kMalformed;
            hr = Expect("{");
            if (SUCCEEDED(hr)) hr = ParseEntries(&root.children, 1);
            if (FAILED(hr)) return hr;
            roots->push_back(std::move(root));
        }
    }

private:
    static HKEY RootKey(const Token& token) {
        if (IsWord(token, "HKCR") || IsWord(token, "HKEY_CLASSES_ROOT")) return HKEY_CLASSES_ROOT;
        if (IsWord(token, "HKCU") || IsWord(token, "HKEY_CURRENT_USER")) return HKEY_CURRENT_USER;
        if (IsWord(token, "HKLM") || IsWord(token, "HKEY_LOCAL_MACHINE")) return HKEY_LOCAL_MACHINE;
        if (IsWord(token, "HKU") || IsWord(token, "HKEY_USERS")) return HKEY_USERS;
        if (IsWord(token, "HKCC") || IsWord(token, "HKEY_CURRENT_CONFIG"))
            return HKEY_CURRENT_CONFIG;
        return nullptr;
    }

    static bool IsStructural(const Token& token) {
        return IsWord(token, "{") || IsWord(token, "}") || IsWord(token, "=");
    }

    HRESULT Expect(const char* word) {
        Token token;
        const HRESULT hr = tokens_.Next(&token);
        if (FAILED(hr)) return hr;
        return IsWord(token, word) ? S_OK : kMalformed;
    }

    // The next token if it is `word`; S_FALSE (and nothing consumed) otherwise.
    HRESULT Accept(const char* word) {
        const Token* next = nullptr;
        const HRESULT hr = tokens_.Peek(&next);
        if (FAILED(hr)) return hr;
        if (!IsWord(*next, word)) return S_FALSE;
        Token consumed;
        return tokens_.Next(&consumed);
    }

    // An empty key name would address the enclosing key itself, and a backslash would make one
    // script key stand for several registry keys: both are refused. An empty value name ('')
    // names the key's default value, as in the registry calls. A quoted name holding a NUL is
    // refused: the registry calls would cut it short to another name (or to the empty one).
    static HRESULT TakeName(Token&& token, bool isKey, WString* name) {
        if (token.kind == Token::End || (token.kind == Token::Word && IsStructural(token)))
            return kMalformed;
        if (isKey && token.text.empty()) return kMalformed;
        if (token.text.find(WCHAR{0}) != WString::npos) return kMalformed;
        if (isKey && token.text.find(WIDE('\\')) != WString::npos) return kMalformed;
        *name = std::move(token.text);
        return S_OK;
    }

    // "TYPE DATA" after an equals sign. DATA is a quoted string or a bare word, so
    // "s {GUID}" and "d 1" need no quotes; a bare brace or equals sign is never data.
    HRESULT ParseData(ValueData* data) {
        Token type;
        HRESULT hr = tokens_.Next(&type);
        if (FAILED(hr)) return hr;
        Token text;
        if (SUCCEEDED(hr)) hr = tokens_.Next(&text);
        if (FAILED(hr)) return hr;
        if (type.kind != Token::Word || text.kind == Token::End ||
            (text.kind == Token::Word && IsStructural(text)))
            return kMalformed;
        for (const ValueType& entry : kValueTypes)
            if (SameText(type.text, entry.code)) return entry.convert(text.text, data);
        return kMalformed;
    }

    HRESULT ParseNamedValue(ScriptNode* node) {
        node->isValue = true;
        node->hasData = true;
        Token name;
        HRESULT hr = tokens_.Next(&name);
        if (SUCCEEDED(hr)) hr = TakeName(std::move(name), false, &node->name);
        if (SUCCEEDED(hr)) hr = Expect("=");
        if (SUCCEEDED(hr)) hr = ParseData(&node->data);
        return hr;
    }

    // The keywords before an entry, in the registrar's order: ForceRemove or Delete, then
    // NoRemove. Leaves the first token after them in `token`.
    HRESULT ParseFlags(Token* token, ScriptNode* node) {
        HRESULT hr = S_OK;
        if (IsWord(*token, "ForceRemove") || IsWord(*token, "Delete")) {
            node->forceRemove = IsWord(*token, "ForceRemove");
            node->deleteKey = !node->forceRemove;
            hr = tokens_.Next(token);
        }
        if (SUCCEEDED(hr) && IsWord(*token, "NoRemove")) {
            node->noRemove = true;
            hr = tokens_.Next(token);
        }
        // A keyword left over is one out of order; a key of that name must be quoted.
        if (SUCCEEDED(hr) && (IsWord(*token, "ForceRemove") || IsWord(*token, "Delete") ||
                              IsWord(*token, "NoRemove")))
            return kMalformed;
        return hr;
    }

    HRESULT ParseKey(Token&& name, ScriptNode* node, int depth) {
        HRESULT hr = TakeName(std::move(name), true, &node->name);
        if (SUCCEEDED(hr)) hr = Accept("=");
        if (hr == S_OK) {
            node->hasData = true;
            hr = ParseData(&node->data);
        }
        if (SUCCEEDED(hr)) hr = Accept("{");
        if (hr == S_OK) {
            if (depth >= kMaxDepth) return kMalformed;
            hr = ParseEntries(&node->children, depth + 1);
        }
        return FAILED(hr) ? hr : S_OK;
    }

    // One entry: a named value ("val"; only NoRemove may stand before it) or a key.
    HRESULT ParseEntry(Token&& first, ScriptNode* node, int depth) {
        Token token = std::move(first);
        const HRESULT hr = ParseFlags(&token, node);
        if (FAILED(hr)) return hr;
        if (!IsWord(token, "val")) return ParseKey(std::move(token), node, depth);
        if (node->forceRemove || node->deleteKey) return kMalformed;
        return ParseNamedValue(node);
    }

    // The entries of one block, up to and including its closing brace.
    HRESULT ParseEntries(std::vector<ScriptNode>* entries, int depth) {
        for (;;) {
            Token token;
            HRESULT hr = tokens_.Next(&token);
            if (FAILED(hr)) return hr;
            if (token.kind == Token::End) return kMalformed;
            if (IsWord(token, "}")) return S_OK;
            ScriptNode node;
            hr = ParseEntry(std::move(token), &node, depth);
            if (FAILED(hr)) return hr;
            entries->push_back(std::move(node));
        }
    }

    Tokenizer tokens_;
};

// ---- Running ----
// Nothing below allocates: a failed run leaves no handle open.

HRESULT FromStatus(LSTATUS status) {
    return status == ERROR_SUCCESS ? S_OK : HRESULT_FROM_WIN32(status);
}

HRESULT SetValue(HKEY key, const WCHAR* name, const ValueData& data) {
    return FromStatus(RegSetValueExW(key, name, 0, data.type, data.bytes.data(),
                                     static_cast<DWORD>(data.bytes.size())));
}

// Keys the registrar never removes at registration, whatever ForceRemove or Delete says: a script
// that names one of them can only mean the shared key, never its whole content.
bool IsProtectedKey(const WString& name) {
    static const char* const kNames[] = {"AppID",    "CLSID",    "Component Categories",
                                         "FileType", "Interface", "Hardware",
                                         "Mime",     "SAM",      "SECURITY",
                                         "SYSTEM",   "Software", "TypeLib"};
    for (const char* protectedName : kNames)
        if (SameText(name, protectedName)) return true;
    return false;
}

// Deletes the key `name` below `parent` with its whole subtree; a missing key is no error.
HRESULT DeleteTree(HKEY parent, const WCHAR* name) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(parent, name, 0, kKeyAccess, &key);
    if (status == ERROR_FILE_NOT_FOUND) return S_OK;
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    HRESULT hr = S_OK;
    for (;;) {
        WCHAR child[kMaxKeyName];
        DWORD length = kMaxKeyName;
        status = RegEnumKeyExW(key, 0, child, &length, nullptr, nullptr, nullptr, nullptr);
        if (status == ERROR_NO_MORE_ITEMS) break;
        hr = FromStatus(status);
        if (SUCCEEDED(hr)) hr = DeleteTree(key, child);
        if (FAILED(hr)) break;
    }
    RegCloseKey(key);
    if (FAILED(hr)) return hr;
    status = RegDeleteKeyW(parent, name);
    return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
}

HRESULT RegisterEntries(HKEY parent, const std::vector<ScriptNode>& entries);

HRESULT RegisterKey(HKEY parent, const ScriptNode& node) {
    if ((node.forceRemove || node.deleteKey) && !IsProtectedKey(node.name)) {
        const HRESULT hr = DeleteTree(parent, node.name.c_str());
        if (FAILED(hr) || node.deleteKey) return hr;
    }
    if (node.deleteKey) return S_OK;
    HKEY key = nullptr;
    const LSTATUS status =
        RegCreateKeyExW(parent, node.name.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, kKeyAccess,
                        nullptr, &key, nullptr);
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    HRESULT hr = node.hasData ? SetValue(key, nullptr, node.data) : S_OK;
    if (SUCCEEDED(hr)) hr = RegisterEntries(key, node.children);
    RegCloseKey(key);
    return hr;
}

HRESULT RegisterEntries(HKEY parent, const std::vector<ScriptNode>& entries) {
    for (const ScriptNode& node : entries) {
        const HRESULT hr = node.isValue ? SetValue(parent, node.name.c_str(), node.data)
                                        : RegisterKey(parent, node);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT UnregisterEntries(HKEY parent, const std::vector<ScriptNode>& entries);

HRESULT DeleteNamedValue(HKEY key, const ScriptNode& node) {
    if (node.noRemove) return S_OK;
    const LSTATUS status = RegDeleteValueW(key, node.name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
}

// A Delete key is an ordinary key here: it is removed like any other, unless NoRemove.
HRESULT UnregisterKey(HKEY parent, const ScriptNode& node) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(parent, node.name.c_str(), 0, kKeyAccess, &key);
    if (status == ERROR_FILE_NOT_FOUND) return S_OK;
    if (status != ERROR_SUCCESS) return HRESULT_FROM_WIN32(status);
    HRESULT hr = UnregisterEntries(key, node.children);
    DWORD subkeys = 0;
    if (SUCCEEDED(hr) && !node.noRemove) {
        hr = FromStatus(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, nullptr, nullptr));
    }
    RegCloseKey(key);
    // Subkeys left now are ones the script does not name, or NoRemove ones: they keep the key.
    if (FAILED(hr) || node.noRemove || subkeys != 0) return hr;
    status = RegDeleteKeyW(parent, node.name.c_str());
    return status == ERROR_FILE_NOT_FOUND ? S_OK : FromStatus(status);
}

HRESULT UnregisterEntries(HKEY parent, const std::vector<ScriptNode>& entries) {
    for (const ScriptNode& node : entries) {
        const HRESULT hr =
            node.isValue ? DeleteNamedValue(parent, node) : UnregisterKey(parent, node);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT RegisterRoots(const std::vector<ScriptRoot>& roots) {
    for (const ScriptRoot& root : roots) {
        const HRESULT hr = RegisterEntries(root.key, root.children);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

HRESULT UnregisterRoots(const std::vector<ScriptRoot>& roots) {
    for (const ScriptRoot& root : roots) {
        const HRESULT hr = UnregisterEntries(root.key, root.children);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

}  // namespace

HRESULT RunRegistryScript(const WString& script, const std::vector<ScriptVariable>& variables,
                          bool doRegister) {
    try {
        WString text;
        HRESULT hr = ExpandVariables(script, variables, &text);
        std::vector<ScriptRoot> roots;
        if (SUCCEEDED(hr)) hr = Parser(text).ParseScript(&roots);
        if (FAILED(hr)) return hr;
        if (!doRegister) return UnregisterRoots(roots);
        hr = RegisterRoots(roots);
        // Take out again what the failed run wrote; the registration failure is the result.
        if (FAILED(hr)) UnregisterRoots(roots);
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
