// UTF-16 strings of the platform's character type on both builds.
#pragma once

#include <string>

#include "platform/platform.h"

using WString = std::basic_string<WCHAR>;
