// Reads a GUID as the tool's command line and the INF verb take it: "{XXXXXXXX-XXXX-XXXX-XXXX-
// XXXXXXXXXXXX}" with hexadecimal digits in either case. The tool parses it itself rather than
// through CLSIDFromString, so that both builds accept exactly the same texts.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace lfxhost {

// Parses `text`; false, leaving `guid` as it was, when the text has another shape.
bool ParseGuid(std::string_view text, GUID* guid);

}  // namespace lfxhost
