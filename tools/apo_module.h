// The APO module the tool hosts. In the Windows build it is a DLL, loaded by path like the audio
// engine loads it (by default ZAVOLFXAPO.dll beside the program), and reached through its
// exported DllGetClassObject; natively the module is linked into the program and the same export
// is called directly.
#pragma once

#include <string>

#include "platform/platform.h"
#include "tools/engine.h"

namespace lfxhost {

class ApoModule {
public:
    ApoModule() = default;
    // Unloads the DLL when the module says it can be unloaded.
    ~ApoModule();
    ApoModule(const ApoModule&) = delete;
    ApoModule& operator=(const ApoModule&) = delete;

    // `path` empty: the default module. On failure returns false with the reason in `error`.
    bool Load(const std::string& path, std::string* error);

    GetClassObjectFunction getClassObject() const { return getClassObject_; }

private:
#ifdef _WIN32
    HMODULE module_ = nullptr;
#endif
    GetClassObjectFunction getClassObject_ = nullptr;
};

}  // namespace lfxhost
