// The frame rate a component designs its filters and delays for, taken from the formats that
// SetFormats hands over.
#pragma once

#include "platform/platform.h"

namespace refcomp {

// The rates the components are designed for. The host only locks streams at 44100 or 48000
// frames per second, but the components stay correct from telephone rates to 384000.
constexpr double kMinStreamRate = 8000.0;
constexpr double kMaxStreamRate = 384000.0;
// The rate a component assumes until its first successful SetFormats, so that a Process before
// any format is set is still well defined.
constexpr double kDefaultStreamRate = 48000.0;

// Reads the stream rate from the input format. Null formats give E_POINTER; a rate that is not a
// number or lies outside kMinStreamRate to kMaxStreamRate gives E_INVALIDARG. *rate is written
// only on success.
HRESULT StreamRate(const UNCOMPRESSEDAUDIOFORMAT* input, const UNCOMPRESSEDAUDIOFORMAT* output,
                   double* rate);

}  // namespace refcomp
