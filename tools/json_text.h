// The pieces of JSON the tool's reports are written from: every verb writes its JSON by hand, and
// these keep strings and numbers written the same way in all of them.
#pragma once

#include <string>
#include <vector>

namespace lfxhost {

// `text` as a JSON string: quotes and backslashes escaped, control characters as \uXXXX.
std::string JsonString(const std::string& text);

// A JSON number with `decimals` digits after the point, written without a minus sign when every
// digit is zero; null for infinities and NaN, which JSON cannot express (a silent channel has a
// level of minus infinity).
std::string JsonNumber(double value, int decimals);

// A JSON array of strings.
std::string JsonList(const std::vector<std::string>& items);

// "-0.00" reads as 0: a number text whose digits are all zero loses its minus sign. A padded
// column keeps its width (the sign becomes a space).
std::string WithoutMinusZero(std::string text);

}  // namespace lfxhost
