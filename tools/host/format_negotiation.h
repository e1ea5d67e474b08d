// Format negotiation as the audio engine does it before a lock: the input format first, alone,
// then the output format against the input. Like the engine, which never hands an effect a format
// it refused, the tool converts when the APO refuses the file's format: to its suggestion, or else
// to the nearest format it accepts, always as 32-bit float, mono as stereo, 5.1 side as 5.1, 7.1
// wide as 7.1, at the nearest accepted rate; or it refuses instead (`RefusedInput`). A refusal
// becomes a message that names the refused format and what the APO accepts, found by asking it
// about the common float formats.
#pragma once

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/com_ptr.h"

namespace lfxhost {

// What the tool does with an input format the APO does not take as it is: converts it, as the
// engine would; or refuses, because the user asked for that with --strict, or because a
// measurement's test signals must reach the APO exactly as they were made.
enum class RefusedInput { kConvert, kRefuseForStrict, kRefuseForMeasurement };

struct NegotiatedFormats {
    // What the APO takes and produces, and the tool's media types for them.
    UNCOMPRESSEDAUDIOFORMAT input{};
    UNCOMPRESSEDAUDIOFORMAT output{};
    ComPtr<IAudioMediaType> inputType;
    ComPtr<IAudioMediaType> outputType;
    // The conversions between the file and the APO's input, in words, in the order they happen.
    std::vector<std::string> conversions;
    // For each channel of the APO's input, the file channel it carries.
    std::vector<int> channelSources;
};

// `file` describes the input file's samples; the output is 32-bit float at the input's rate with
// `outputMask`. On failure returns false with the reason in `error`.
bool NegotiateFormats(IAudioProcessingObject* apo, const UNCOMPRESSEDAUDIOFORMAT& file, DWORD outputMask,
                      RefusedInput refusedInput, NegotiatedFormats* result, std::string* error);

}  // namespace lfxhost
