// The layouts and periods the benchmarks time APOProcess on, shared by process_bench and
// apo_rows so that both print the same rows.
#pragma once

#include <cstdint>

#include "platform/platform.h"

namespace bench {

struct Layout {
    const char* name;
    std::uint32_t mask;
    std::uint32_t channels;
};

inline constexpr Layout kStereo = {"stereo", 0x3, 2};
inline constexpr Layout kQuad = {"quad", 0x33, 4};
inline constexpr Layout kSurround = {"surround", 0x107, 4};
inline constexpr Layout k30 = {"3.0", 0x7, 3};
inline constexpr Layout k50 = {"5.0", 0x37, 5};
inline constexpr Layout k51 = {"5.1", 0x3F, 6};
inline constexpr Layout k70 = {"7.0", 0x637, 7};
inline constexpr Layout k71 = {"7.1", 0x63F, 8};
// Every input the host folds to stereo, 2 to 8 channels; quad and surround are both 4.
inline constexpr Layout kInputLayouts[] = {kStereo, k30, kQuad, kSurround, k50, k51, k70, k71};
inline constexpr std::uint32_t kPeriods[] = {32, 64, 128, 256, 480, 512, 1024, 2048, 4096};

struct LayoutPair {
    Layout in;
    Layout out;
};
// The accepted pairs into the wider layouts: from stereo and every input with the front three.
inline constexpr LayoutPair kWiderPairs[] = {
    {kStereo, kQuad}, {k30, kQuad}, {kSurround, kQuad}, {k50, kQuad}, {k51, kQuad}, {k70, kQuad}, {k71, kQuad},
    {kStereo, k51},   {k30, k51},   {kSurround, k51},   {k50, k51},   {k51, k51},   {k70, k51},   {k71, k51},
    {kStereo, k71},   {k30, k71},   {kSurround, k71},   {k50, k71},   {k51, k71},   {k70, k71},   {k71, k71},
};
// A short period (3 ms at 44100 or 48000 is about 144 frames), the usual one and a long one.
inline constexpr std::uint32_t kWiderPeriods[] = {128, 480, 1024};

inline UNCOMPRESSEDAUDIOFORMAT FloatFormat(const Layout& layout) {
    UNCOMPRESSEDAUDIOFORMAT f = {};
    f.guidFormatType = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    f.dwSamplesPerFrame = layout.channels;
    f.dwBytesPerSampleContainer = 4;
    f.dwValidBitsPerSample = 32;
    f.fFramesPerSecond = 48000.0f;
    f.dwChannelMask = layout.mask;
    return f;
}

}  // namespace bench
