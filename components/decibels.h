// Level conversion used by the filter designs and parameters.
#pragma once

#include <cmath>

namespace refcomp {

// Linear amplitude gain of a level in decibels.
inline double DecibelsToGain(double decibels) { return std::pow(10.0, decibels / 20.0); }

}  // namespace refcomp
