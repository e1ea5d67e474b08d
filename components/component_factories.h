// The creation functions of the six reference components, one per component file. Each creates
// a new object and hands out the interface riid, or fails with *ppv null.
#pragma once

#include "platform/platform.h"

namespace refcomp {

HRESULT CreateUpmixer(REFIID riid, void** ppv);             // component 1
HRESULT CreateLoudnessStage(REFIID riid, void** ppv);       // component 2
HRESULT CreateDialogEqualizer(REFIID riid, void** ppv);     // component 3
HRESULT CreateHeadphoneDownmixer(REFIID riid, void** ppv);  // component 4
HRESULT CreateSpeakerDownmixer(REFIID riid, void** ppv);    // component 5
HRESULT CreatePeakLimiter(REFIID riid, void** ppv);         // component 6

}  // namespace refcomp
