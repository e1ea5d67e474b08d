#include "tools/host/session.h"

#include <utility>

#include "tools/hresult_text.h"

namespace lfxhost {

Session::~Session() = default;

bool Session::Fail(SessionPart part, std::string text, std::string* error) {
    failedPart_ = part;
    *error = std::move(text);
    return false;
}

bool Session::Open(const SessionOptions& options, std::string* error) {
    if (options.apartment) {
        apartment_.emplace();
        if (FAILED(apartment_->result())) return Fail(SessionPart::kApartment, "CoInitializeEx failed", error);
    }
    if (options.referenceComponents && FAILED(components_.Register())) {
        return Fail(SessionPart::kReferenceComponents, "registering the reference components failed", error);
    }
    // The enumerator class must be in the class table before the APO's Initialize, which creates it.
    if (options.deviceEnumerator) {
        notifications_ = std::make_shared<EndpointNotifications>();
        enumeratorClass_ = std::make_unique<DeviceEnumeratorRegistration>(notifications_);
        const HRESULT hr = enumeratorClass_->Register();
        if (FAILED(hr)) {
            return Fail(SessionPart::kDeviceEnumerator, "registering the device enumerator class failed: " + HresultText(hr),
                        error);
        }
    }
    if (options.module && !module_.Load(options.apoPath, error)) return Fail(SessionPart::kModule, *error, error);
    if (options.propertyStores) return OpenPropertyStores(options.settings, error);
    return true;
}

bool Session::OpenPropertyStores(const std::vector<Setting>& settings, std::string* error) {
    systemEffectsStore_.Attach(MemoryPropertyStore::Create());
    endpointStore_.Attach(MemoryPropertyStore::Create());
    if (!systemEffectsStore_ || !endpointStore_) {
        return Fail(SessionPart::kPropertyStores, "out of memory for the property stores", error);
    }
    for (const Setting& setting : settings) {
        const HRESULT hr = ApplySetting(setting, systemEffectsStore_.get());
        if (FAILED(hr)) {
            return Fail(SessionPart::kPropertyStores,
                        std::string("storing ") + setting.key->name + " failed: " + HresultText(hr), error);
        }
    }
    return true;
}

}  // namespace lfxhost
