// The effect host's format rules on top of the framework's check: 32-bit float only, 44100 or
// 48000 frames per second on the input, and the channel layouts and layout pairs the effect chain
// can carry. The host's IsInputFormatSupported and IsOutputFormatSupported are these calls.
#pragma once

#include "apo/base_apo.h"
#include "platform/platform.h"

// Input query: `opposite` is the output format or null, `requested` the input format. S_OK with
// the requested type in *supported, S_FALSE with the framework's suggestion, or an error with
// *supported null.
HRESULT LfxIsInputFormatSupported(CBaseApo* apo, IAudioMediaType* opposite, IAudioMediaType* requested,
                                  IAudioMediaType** supported);

// Output query: `opposite` is the input format or null, `requested` the output format. Answers as
// the input query, without the input's frame-rate rule.
HRESULT LfxIsOutputFormatSupported(CBaseApo* apo, IAudioMediaType* opposite, IAudioMediaType* requested,
                                   IAudioMediaType** supported);
