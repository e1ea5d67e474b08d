// The module's entry point for load and unload notifications. The module-wide objects are built
// by the runtime before it is called; it only refuses the load when building them failed.
#ifdef _WIN32
#include "platform/platform.h"
#include "server/server_module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
    return ModuleEntryResult(serverModule, reason);
}
#endif
