// HRESULTs as error messages show them: the code in hexadecimal with its name when it is one the
// audio engine, COM or the APO contract defines, for example "0x887D0003 (APOERR_FORMAT_NOT_SUPPORTED)".
#pragma once

#include <string>

#include "platform/platform.h"

namespace lfxhost {

std::string HresultText(HRESULT hr);

}  // namespace lfxhost
