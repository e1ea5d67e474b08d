// Construction and teardown of the effect host.
#include "lfx/lfx_apo.h"

#include "lfx/lfx_apo_registration.h"
#include "lfx/block_io.h"

CLfxApo::CLfxApo() : CBaseApo(&LfxApoRegistration) {
    InitializePlanarBlock(&block, slotBuffers);
    for (auto& entry : inputMap.slot) entry = -1;
    for (auto& entry : outputMap.slot) entry = -1;
}

namespace {

template <typename T>
void ReleaseHeld(T*& held) {
    if (held == nullptr) return;
    T* releasing = held;
    held = nullptr;
    releasing->Release();
}

}  // namespace

// Teardown order matters to the platform and the components: the notification client goes first,
// so no notification can reach a half-destroyed object; then components 6 down to 1, control
// before processor; then the enumerator and the stores. Safe to call twice.
void CLfxApo::Teardown() {
    if (deviceEnumerator != nullptr)
        deviceEnumerator->UnregisterEndpointNotificationCallback(static_cast<IMMNotificationClient*>(this));
    for (int n = kComponentCount; n >= 1; --n) {
        ReleaseHeld(Component(n).control);
        ReleaseHeld(Component(n).processor);
    }
    ReleaseHeld(deviceEnumerator);
    ReleaseHeld(endpointProperties);
    ReleaseHeld(systemEffectsProperties);
}

// objectLock goes with the COM root, after the CBaseApo destructor has deleted stateLock.
CLfxApo::~CLfxApo() { Teardown(); }
