// Test scripts and paths are written as 8-bit literals; this widens them character by character.
#pragma once

#include <string>

#include "server/wide_string.h"

inline WString Wide(const std::string& text) {
    WString wide;
    for (char c : text) wide.push_back(static_cast<WCHAR>(static_cast<unsigned char>(c)));
    return wide;
}
