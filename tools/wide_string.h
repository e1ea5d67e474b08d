// UTF-16 text as the APO contract and the property store carry it, and its UTF-8 form, which is
// what the tool prints and writes.
#pragma once

#include <string>

#include "platform/platform.h"

namespace lfxhost {

using WideString = std::basic_string<WCHAR>;

// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf8(const WideString& text);

}  // namespace lfxhost
