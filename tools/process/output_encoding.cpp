#include "tools/process/output_encoding.h"

#include <iterator>

namespace lfxhost {
namespace {

const OutputEncoding kEncodings[] = {
    {"f32", wave::SampleType::Float, 32},
    {"s16", wave::SampleType::Pcm, 16},
    {"s24", wave::SampleType::Pcm, 24},
    {"s32", wave::SampleType::Pcm, 32},
};

}  // namespace

const OutputEncoding* OutputEncodings() { return kEncodings; }
int OutputEncodingCount() { return static_cast<int>(std::size(kEncodings)); }

const OutputEncoding* FindEncoding(std::string_view name) {
    for (const OutputEncoding& encoding : kEncodings) {
        if (name == encoding.name) return &encoding;
    }
    return nullptr;
}

}  // namespace lfxhost
