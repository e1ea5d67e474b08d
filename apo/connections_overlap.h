// The buffer-overlap test of the lock validation, for classes that do not process in place.
#pragma once

#include "platform/platform.h"

// True when the byte range of any input buffer overlaps that of any output buffer. A descriptor
// whose pBuffer is 0 takes no part; a missing descriptor or one without a readable format ends
// the test with false. Each range is pBuffer plus u32MaxFrameCount x dwBytesPerSampleContainer x
// dwSamplesPerFrame bytes.
bool ConnectionsOverlap(UINT32 u32NumInputConnections,
                        APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                        UINT32 u32NumOutputConnections,
                        APO_CONNECTION_DESCRIPTOR** ppOutputConnections);
