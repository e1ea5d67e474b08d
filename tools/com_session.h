// The COM set-up every verb of the tool makes before it touches an APO: the multithreaded
// apartment, as the audio engine's threads have it, and the reference effect components in the
// class table, so the APO's CoCreateInstance of the component class ids finds them. Each guard
// undoes only what it did, in reverse order of declaration.
#pragma once

#include "components/reference_components.h"
#include "platform/platform.h"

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

}  // namespace lfxhost
