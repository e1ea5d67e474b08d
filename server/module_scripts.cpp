#include "server/module_scripts.h"

#include <climits>
#include <new>
#include <string>
#include <vector>

#include "server/module_file.h"
#include "lfx/module_identity.h"
#include "server/registry_script.h"

namespace {

const WCHAR kScriptResourceType[] = WIDE("REGISTRY");

// An id in registry form: braced, upper-case hexadecimal digits.
WString RegistryForm(REFGUID id) {
    // 32 digits, 4 hyphens, 2 braces and the terminator make 39.
    WCHAR text[39];
    StringFromGUID2(id, text, 39);
    return text;
}

// The scripts name the module's ids only through variables, so the ids have one definition.
HRESULT MakeVariables(const WString& modulePath, std::vector<ScriptVariable>* variables) {
    try {
        // The path goes in unescaped: RunRegistryScript doubles its apostrophes on insertion, so
        // doubling them here would corrupt it.
        variables->push_back({WIDE("MODULE"), modulePath});
        variables->push_back({WIDE("APPID"), RegistryForm(APPID_ZAVOLFXAPO)});
        variables->push_back({WIDE("CLSID"), RegistryForm(CLSID_ZAVOLFX)});
        variables->push_back({WIDE("LIBID"), RegistryForm(LIBID_ZAVOLFXAPOLib)});
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT ConvertScriptText(const std::string& bytes, WString* text) {
    text->clear();
    // MultiByteToWideChar fails on a zero length, so an empty script is answered here as success.
    if (bytes.empty()) return S_OK;
    if (bytes.size() > static_cast<std::size_t>(INT_MAX)) return E_OUTOFMEMORY;
    const int length = static_cast<int>(bytes.size());
    // This call only measures. With an explicit byte count no terminator is required or added, so
    // the size is exactly the text's.
    const int needed = MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0) return LastErrorResult();
    try {
        text->resize(static_cast<std::size_t>(needed));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    if (MultiByteToWideChar(CP_THREAD_ACP, 0, bytes.data(), length, text->data(), needed) != needed)
        return LastErrorResult();
    return S_OK;
}

}  // namespace

HRESULT RunModuleRegistryScript(WORD id, bool doRegister) {
    WString modulePath;
    HRESULT hr = GetModulePath(&modulePath);
    std::vector<ScriptVariable> variables;
    if (SUCCEEDED(hr)) hr = MakeVariables(modulePath, &variables);
    std::string bytes;
    if (SUCCEEDED(hr)) hr = ReadModuleResource(modulePath, kScriptResourceType, id, &bytes);
    WString script;
    if (SUCCEEDED(hr)) hr = ConvertScriptText(bytes, &script);
    if (SUCCEEDED(hr)) hr = RunRegistryScript(script, variables, doRegister);
    return hr;
}

HRESULT RunClassRegistryScript(bool doRegister) {
    return RunModuleRegistryScript(kClassScriptId, doRegister);
}
