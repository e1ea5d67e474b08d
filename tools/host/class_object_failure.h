// What the tool says when a module gives no class object for the class id it was asked for. Every
// verb that reaches the APO through DllGetClassObject says it the same way.
#pragma once

#include <string>

#include "platform/platform.h"

namespace lfxhost {

// "DllGetClassObject for {CLSID} failed: <hr>". CLASS_E_CLASSNOTAVAILABLE means the module serves
// other classes, most often because --clsid was left at its default for another APO, so the text
// then says how to name the right one.
std::string ClassObjectFailure(const CLSID& clsid, HRESULT hr);

}  // namespace lfxhost
