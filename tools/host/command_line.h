// One argument of a Windows command line, written so that the C runtime splits it back exactly:
// in quotes, with the backslashes before a quote (and at the end) doubled and the quote escaped.
// Every child process the tool starts gets its paths and values through it.
#pragma once

#include <string>

namespace lfxhost {

std::wstring QuotedArgument(const std::wstring& argument);

}  // namespace lfxhost
