/*
 * Quotes an argument by holding back each run of backslashes until the next character shows
 * whether it must be doubled.
 */
#include "tools/host/command_line.h"

namespace lfxhost {

std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Two backslashes before a quote become five, the fifth escaping the quote; before another
        // character they stay two.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L"\"";
}

}  // namespace lfxhost
