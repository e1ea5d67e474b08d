/*
 * Builds the message from the class id and the HRESULT; for any failure but
 * CLASS_E_CLASSNOTAVAILABLE it ends after the HRESULT.
 */
#include "tools/host/class_object_failure.h"

#include "tools/audio_format.h"
#include "tools/hresult_text.h"

namespace lfxhost {

std::string ClassObjectFailure(const CLSID& clsid, HRESULT hr) {
    std::string text = "DllGetClassObject for " + GuidText(clsid) + " failed: " + HresultText(hr);
    if (hr == CLASS_E_CLASSNOTAVAILABLE) text += "; the module has no such class: give its APO's class id with --clsid";
    return text;
}

}  // namespace lfxhost
