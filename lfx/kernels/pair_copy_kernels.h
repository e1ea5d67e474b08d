// Pair copies into eight channels, frame by frame: each half of an output frame (two output
// pairs) is one four-float load of its own frame, one shuffle where the lanes are not in place and
// a mask where nothing reaches. Copies have no arithmetic to share across frames, and this takes
// fewer moves than gathering pairs of frames and transposing them. Plain SSE2 for both vector
// sets: the loads and stores are 16 bytes either way. Pure moves and zeros, so the bits are the
// plain loop's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lfx/kernels/fold_kernels.h"
#include "platform/simd.h"

// The input channel of lane k of half h of an output frame, or kNoInput.
constexpr std::int32_t HalfFrameChannel(const PairFoldPattern& pattern, std::uint32_t half, std::uint32_t k) {
    const OutputPair& pair = pattern.pairs[2 * half + k / 2];
    return IsZeroLane(pair, k % 2) ? kNoInput : pair.taps[0].lane[k % 2];
}

// Where half h of frame f (0 or 1) of a group of two frames comes from: the load's start from the
// frame's first float, the load lane of each output lane, and whether any lane is live, any is
// zero, and the live lanes are in place already. The start keeps the load within the group.
struct HalfFrameLoad {
    std::int32_t start;
    std::int32_t lane[4];
    bool anyLive;
    bool anyZero;
    bool inPlace;
};

constexpr HalfFrameLoad HalfFrameLoadOf(const PairFoldPattern& pattern, std::uint32_t half, std::int32_t f) {
    const auto channels = static_cast<std::int32_t>(pattern.inChannels);
    HalfFrameLoad load = {0, {0, 1, 2, 3}, false, false, true};
    std::int32_t low = channels;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::int32_t channel = HalfFrameChannel(pattern, half, k);
        if (channel < 0) {
            load.anyZero = true;
        } else {
            load.anyLive = true;
            low = channel < low ? channel : low;
        }
    }
    if (!load.anyLive) return load;
    const std::int32_t highest = (2 - f) * channels - 4;
    load.start = low < highest ? low : highest;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::int32_t channel = HalfFrameChannel(pattern, half, k);
        if (channel < 0) continue;
        load.lane[k] = channel - load.start;
        load.inPlace = load.inPlace && load.lane[k] == static_cast<std::int32_t>(k);
    }
    return load;
}

constexpr bool HalfFrameLoadFits(const PairFoldPattern& pattern, std::uint32_t half, std::int32_t f) {
    const auto channels = static_cast<std::int32_t>(pattern.inChannels);
    const HalfFrameLoad load = HalfFrameLoadOf(pattern, half, f);
    if (!load.anyLive) return true;  // no load: zeros
    if (f * channels + load.start < 0 || f * channels + load.start + 4 > 2 * channels) return false;
    for (std::int32_t lane : load.lane)
        if (lane < 0 || lane > 3) return false;
    return true;
}

template <PairFoldPattern kPattern, std::uint32_t kHalf, std::int32_t kFrame>
inline Float4 CopyHalfFrame(const float* frame) {
    constexpr HalfFrameLoad kLoad = HalfFrameLoadOf(kPattern, kHalf, kFrame);
    static_assert(HalfFrameLoadFits(kPattern, kHalf, kFrame));
    if constexpr (!kLoad.anyLive) {
        return ZeroFloat4();
    } else {
        Float4 value = LoadFloat4(frame + kLoad.start);
        if constexpr (!kLoad.inPlace) {
            // The shuffle is a macro in unoptimised builds: its control goes in as a named constant.
            constexpr int kControl = _MM_SHUFFLE(kLoad.lane[3], kLoad.lane[2], kLoad.lane[1], kLoad.lane[0]);
            value = _mm_shuffle_ps(value, value, kControl);
        }
        if constexpr (kLoad.anyZero) {
            const auto live = [](std::uint32_t k) { return HalfFrameChannel(kPattern, kHalf, k) < 0 ? 0 : -1; };
            value = _mm_and_ps(value, _mm_castsi128_ps(_mm_setr_epi32(live(0), live(1), live(2), live(3))));
        }
        return value;
    }
}

template <PairFoldPattern kPattern>
void CopyPairsByHalfFrames(const DirectPlan& plan, const float* source, float* destination, std::size_t frames) {
    static_assert(kPattern.copies && kPattern.pairCount == 4);
    constexpr std::size_t kInChannels = kPattern.inChannels;
    std::size_t j = 0;
    for (; j + 2 <= frames; j += 2) {
        const float* in = source + kInChannels * j;
        float* out = destination + 8 * j;
        StoreFloat4(out, CopyHalfFrame<kPattern, 0, 0>(in));
        StoreFloat4(out + 4, CopyHalfFrame<kPattern, 1, 0>(in));
        StoreFloat4(out + 8, CopyHalfFrame<kPattern, 0, 1>(in + kInChannels));
        StoreFloat4(out + 12, CopyHalfFrame<kPattern, 1, 1>(in + kInChannels));
    }
    for (; j < frames; ++j) FoldFrame<kPattern>(plan, source + kInChannels * j, destination + 8 * j);
}

// Copies into eight channels go frame by frame; everything else by pairs of frames.
constexpr bool CopiesByHalfFrames(const PairFoldPattern& pattern) {
    return pattern.copies && pattern.pairCount == 4;
}
