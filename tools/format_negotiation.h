// Format negotiation as the audio engine does it before a lock: the input format first, alone,
// then the output format against the input. An S_FALSE suggestion is followed when the tool can
// provide it: the wave reader gives float samples, so the tool can change the input's sample
// format, but not its rate or channels. A refusal becomes a message that names the refused format
// and what the APO accepts, found by asking it about the common float formats.
#pragma once

#include <string>

#include "platform/platform.h"
#include "tools/com_ptr.h"

namespace lfxhost {

struct NegotiatedFormats {
    // What the APO takes and produces, and the tool's media types for them.
    UNCOMPRESSEDAUDIOFORMAT input{};
    UNCOMPRESSEDAUDIOFORMAT output{};
    ComPtr<IAudioMediaType> inputType;
    ComPtr<IAudioMediaType> outputType;
    // True when the APO asked for another sample format than the file's.
    bool inputConverted = false;
};

// `file` describes the input file's samples; the output is 32-bit float at the input's rate with
// `outputMask`. On failure returns false with the reason in `error`.
bool NegotiateFormats(IAudioProcessingObject* apo, const UNCOMPRESSEDAUDIOFORMAT& file, DWORD outputMask,
                      NegotiatedFormats* result, std::string* error);

}  // namespace lfxhost
