// Direct-path kernels for layout pairs without a fold of their own: four frames at a time, the
// input channels transposed into vectors, every output channel computed as the plan says (a copy,
// or the remixer's sum in row order), and the outputs transposed back into frames. One kernel per
// pair of channel counts; the frames left over take the plain reference loop.
#pragma once

#include <cstddef>

#include "lfx/direct_plan.h"

// The kernels by channel counts: kSse2DirectKernels[in / 2 - 1][out / 2 - 1] for in and out each
// 2, 4, 6 or 8. Every output channel of the plan must have a step (none left untouched).
extern const DirectKernel kSse2DirectKernels[4][4];
