// CBaseApo's methods of the real-time interface. They run on the engine's processing thread, so
// they take no lock, allocate nothing and make no system call.
#include "apo/base_apo.h"

// The base neither buffers nor resamples: one output frame per input frame.
UINT32 STDMETHODCALLTYPE CBaseApo::CalcInputFrames(UINT32 outputFrameCount) { return outputFrameCount; }

UINT32 STDMETHODCALLTYPE CBaseApo::CalcOutputFrames(UINT32 inputFrameCount) { return inputFrameCount; }
