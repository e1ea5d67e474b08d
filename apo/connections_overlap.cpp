#include "apo/connections_overlap.h"

#include <cstdint>
#include <limits>

namespace {

constexpr std::uint64_t kMaxAddress = std::numeric_limits<std::uint64_t>::max();

// a x b, saturated at the largest 64-bit value. Lengths are computed in 64 bits because a 32-bit
// product wraps for large frame counts and would shrink a real range to almost nothing.
std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) {
    if (a != 0 && b > kMaxAddress / a) return kMaxAddress;
    return a * b;
}

struct ByteRange {
    std::uint64_t begin;
    std::uint64_t end;  // one past the last byte, saturated
};

// Reads the range of one descriptor; false when its format cannot be read.
bool RangeOf(const APO_CONNECTION_DESCRIPTOR& connection, ByteRange* range) {
    if (connection.pFormat == nullptr) return false;
    UNCOMPRESSEDAUDIOFORMAT format = {};
    if (FAILED(connection.pFormat->GetUncompressedAudioFormat(&format))) return false;
    std::uint64_t length = SaturatingProduct(connection.u32MaxFrameCount, format.dwBytesPerSampleContainer);
    length = SaturatingProduct(length, format.dwSamplesPerFrame);
    range->begin = connection.pBuffer;
    range->end = length > kMaxAddress - range->begin ? kMaxAddress : range->begin + length;
    return true;
}

bool RangesOverlap(const ByteRange& input, const ByteRange& output) {
    if (input.begin >= output.begin && input.begin < output.end) return true;
    if (input.end > output.begin && input.end <= output.end) return true;
    return input.begin < output.begin && input.end > output.end;
}

}  // namespace

bool ConnectionsOverlap(UINT32 u32NumInputConnections,
                        APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                        UINT32 u32NumOutputConnections,
                        APO_CONNECTION_DESCRIPTOR** ppOutputConnections) {
    for (UINT32 i = 0; i < u32NumInputConnections; ++i) {
        if (ppInputConnections[i] == nullptr) return false;
        const APO_CONNECTION_DESCRIPTOR& input = *ppInputConnections[i];
        if (input.pBuffer == 0) continue;
        ByteRange inputRange = {};
        if (!RangeOf(input, &inputRange)) return false;
        for (UINT32 o = 0; o < u32NumOutputConnections; ++o) {
            if (ppOutputConnections[o] == nullptr) return false;
            const APO_CONNECTION_DESCRIPTOR& output = *ppOutputConnections[o];
            if (output.pBuffer == 0) continue;
            ByteRange outputRange = {};
            if (!RangeOf(output, &outputRange)) return false;
            if (RangesOverlap(inputRange, outputRange)) return true;
        }
    }
    return false;
}
