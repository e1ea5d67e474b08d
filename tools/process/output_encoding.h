// The sample formats of the output file, as --encoding names them: f32, s16, s24 and s32.
#pragma once

#include <cstdint>
#include <string_view>

#include "wave/wave_writer.h"

namespace lfxhost {

struct OutputEncoding {
    const char* name = "f32";
    wave::SampleType type = wave::SampleType::Float;
    std::uint16_t bits = 32;
};

// The encodings in the order --help lists them, and their count.
const OutputEncoding* OutputEncodings();
int OutputEncodingCount();

// The encoding of that name; null for another.
const OutputEncoding* FindEncoding(std::string_view name);

}  // namespace lfxhost
