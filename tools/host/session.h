// The environment an APO is hosted in, set up in one order for every verb: the multithreaded
// apartment, as the audio engine's threads have it; the reference effect components in the class
// table, so the APO's CoCreateInstance of the component class ids finds them; the offline device
// enumerator, whose notification clients the tool delivers setting changes to; the module; and
// the endpoint's property stores with the settings. Every part is optional. A verb opens the parts
// that last its whole run (apartment, components, module); each run of an object opens the
// endpoint's parts (enumerator, stores), so that every run starts from a fresh endpoint. A verb
// that reads the real endpoints must leave the offline enumerator out. Each part is undone in
// reverse order, and only if it was set up.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "components/reference_components.h"
#include "platform/platform.h"
#include "tools/com_ptr.h"
#include "tools/host/device_enumerator.h"
#include "tools/host/memory_property_store.h"
#include "tools/host/module_loader.h"
#include "tools/setting.h"

namespace lfxhost {

// Joins the multithreaded apartment for its lifetime; leaves it only if joining succeeded.
class ComApartment {
public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_MULTITHREADED)) {}
    ~ComApartment() {
        if (SUCCEEDED(result_)) CoUninitialize();
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT result() const { return result_; }

private:
    HRESULT result_;
};

// The reference components' class objects, registered by Register and revoked on destruction.
class ReferenceComponents {
public:
    ReferenceComponents() = default;
    ReferenceComponents(const ReferenceComponents&) = delete;
    ReferenceComponents& operator=(const ReferenceComponents&) = delete;
    ~ReferenceComponents() {
        if (registered_) RevokeReferenceComponents(cookies_);
    }
    HRESULT Register() {
        const HRESULT hr = RegisterReferenceComponents(cookies_);
        registered_ = SUCCEEDED(hr);
        return hr;
    }

private:
    DWORD cookies_[6] = {};
    bool registered_ = false;
};

// The parts a session sets up, in the order of the members.
struct SessionOptions {
    bool apartment = false;
    // Left out with --no-components.
    bool referenceComponents = false;
    bool deviceEnumerator = false;
    // The module --apo names; `apoPath` empty for the default module.
    bool module = false;
    std::string apoPath = {};
    // The system-effects store holds `settings`, stored in order (later ones win); the endpoint
    // store starts empty.
    bool propertyStores = false;
    std::vector<Setting> settings = {};
};

// The part a session could not set up.
enum class SessionPart { kNone, kApartment, kReferenceComponents, kDeviceEnumerator, kModule, kPropertyStores };

class Session {
public:
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Sets up the parts `options` asks for, once. On failure returns false with the reason in
    // `error` and leaves the parts after the failed one out.
    bool Open(const SessionOptions& options, std::string* error);
    SessionPart failedPart() const { return failedPart_; }

    // The module part: nothing loaded without it.
    const ModuleLoader& module() const { return module_; }
    // The enumerator part's notification clients; null without it.
    const std::shared_ptr<EndpointNotifications>& notifications() const { return notifications_; }
    // The property stores part; null without it.
    MemoryPropertyStore* systemEffectsStore() const { return systemEffectsStore_.get(); }
    MemoryPropertyStore* endpointStore() const { return endpointStore_.get(); }

private:
    bool Fail(SessionPart part, std::string text, std::string* error);
    bool OpenPropertyStores(const std::vector<Setting>& settings, std::string* error);

    std::optional<ComApartment> apartment_;
    ReferenceComponents components_;
    std::shared_ptr<EndpointNotifications> notifications_;
    std::unique_ptr<DeviceEnumeratorRegistration> enumeratorClass_;
    ModuleLoader module_;
    ComPtr<MemoryPropertyStore> systemEffectsStore_;
    ComPtr<MemoryPropertyStore> endpointStore_;
    SessionPart failedPart_ = SessionPart::kNone;
};

}  // namespace lfxhost
