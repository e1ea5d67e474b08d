// The picture of a measurement as one SVG document: the magnitude response of every output
// channel over a logarithmic frequency axis in dB, and below it, when setting changes were
// measured, the level envelope around each change with its fade phases marked. Each curve is a
// <polyline> with class "response" or "envelope" and a data-name attribute; a legend names them.
#pragma once

#include <string>

#include "tools/measure/measurement.h"

namespace lfxhost::measure {

std::string RenderPlotSvg(const Measurement& measurement);

}  // namespace lfxhost::measure
