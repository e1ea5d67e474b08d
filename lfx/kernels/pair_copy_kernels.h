// Pair copies, 16 bytes of output at a time: the output of a group of two frames is pairCount
// four-float pieces, and when the input floats of each piece's live lanes lie within four
// consecutive floats of the group, each piece is one four-float load, a shuffle only where the
// lanes are out of place and a mask where nothing reaches. Copies have no arithmetic to share
// across frames, and this takes fewer moves than gathering pairs of frames and transposing them.
// Plain SSE2; the AVX2 kernels copy 32-byte pieces the same way (pair_copy_kernels_avx2.h). Pure moves and
// zeros, so the bits are the plain loop's.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lfx/kernels/fold_kernels.h"
#include "platform/simd.h"

// The float of a group of two frames that lane k of output piece q copies, or kNoInput.
constexpr std::int32_t PieceSource(const PairFoldPattern& pattern, std::uint32_t q, std::uint32_t k) {
    const std::uint32_t outChannels = 2 * pattern.pairCount;
    const std::uint32_t at = 4 * q + k;
    const std::uint32_t frame = at / outChannels, channel = at % outChannels;
    const OutputPair& pair = pattern.pairs[channel / 2];
    if (IsZeroLane(pair, channel % 2)) return kNoInput;
    return static_cast<std::int32_t>(frame * pattern.inChannels) + pair.taps[0].lane[channel % 2];
}

// Where piece q comes from: the load's start in the group, the load lane of each output lane, and
// whether any lane is live, any is zero, and the live lanes are in place already. The start keeps
// the load within the group.
struct PieceLoad {
    std::int32_t start;
    std::int32_t lane[4];
    bool anyLive;
    bool anyZero;
    bool inPlace;
};

constexpr PieceLoad PieceLoadOf(const PairFoldPattern& pattern, std::uint32_t q) {
    const auto groupFloats = static_cast<std::int32_t>(2 * pattern.inChannels);
    PieceLoad load = {0, {0, 1, 2, 3}, false, false, true};
    std::int32_t low = groupFloats;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::int32_t source = PieceSource(pattern, q, k);
        if (source < 0) {
            load.anyZero = true;
        } else {
            load.anyLive = true;
            low = source < low ? source : low;
        }
    }
    if (!load.anyLive) return load;
    load.start = low < groupFloats - 4 ? low : groupFloats - 4;
    for (std::uint32_t k = 0; k < 4; ++k) {
        const std::int32_t source = PieceSource(pattern, q, k);
        if (source < 0) continue;
        load.lane[k] = source - load.start;
        load.inPlace = load.inPlace && load.lane[k] == static_cast<std::int32_t>(k);
    }
    return load;
}

// Whether a pattern copies, and every piece's lanes come from one load within the group.
constexpr bool CopiesByPieces(const PairFoldPattern& pattern) {
    if (!pattern.copies) return false;
    for (std::uint32_t q = 0; q < pattern.pairCount; ++q) {
        const PieceLoad load = PieceLoadOf(pattern, q);
        if (!load.anyLive) continue;
        if (load.start < 0 || load.start + 4 > static_cast<std::int32_t>(2 * pattern.inChannels)) return false;
        for (std::int32_t lane : load.lane)
            if (lane < 0 || lane > 3) return false;
    }
    return true;
}

template <PairFoldPattern kPattern, std::uint32_t q>
inline void CopyPiece(const float* group, float* out) {
    constexpr PieceLoad kLoad = PieceLoadOf(kPattern, q);
    if constexpr (!kLoad.anyLive) {
        StoreFloat4(out + 4 * q, ZeroFloat4());
    } else {
        Float4 value = LoadFloat4(group + kLoad.start);
        if constexpr (!kLoad.inPlace) {
            // The shuffle is a macro in unoptimised builds: its control goes in as a named constant.
            constexpr int kControl = _MM_SHUFFLE(kLoad.lane[3], kLoad.lane[2], kLoad.lane[1], kLoad.lane[0]);
            value = _mm_shuffle_ps(value, value, kControl);
        }
        if constexpr (kLoad.anyZero) {
            constexpr auto live = [](std::uint32_t k) { return PieceSource(kPattern, q, k) < 0 ? 0 : -1; };
            value = _mm_and_ps(value, _mm_castsi128_ps(_mm_setr_epi32(live(0), live(1), live(2), live(3))));
        }
        StoreFloat4(out + 4 * q, value);
    }
}

template <PairFoldPattern kPattern, std::uint32_t... q>
inline void CopyPieces(const float* group, float* out, std::integer_sequence<std::uint32_t, q...>) {
    (CopyPiece<kPattern, q>(group, out), ...);
}

template <PairFoldPattern kPattern>
void CopyPairsByPieces(const DirectPlan& plan, const float* source, float* destination, std::size_t frames) {
    static_assert(CopiesByPieces(kPattern));
    constexpr std::size_t kInChannels = kPattern.inChannels;
    constexpr std::size_t kOutChannels = 2 * kPattern.pairCount;
    std::size_t j = 0;
    for (; j + 2 <= frames; j += 2)
        CopyPieces<kPattern>(source + kInChannels * j, destination + kOutChannels * j,
                             std::make_integer_sequence<std::uint32_t, kPattern.pairCount>{});
    for (; j < frames; ++j) FoldFrame<kPattern>(plan, source + kInChannels * j, destination + kOutChannels * j);
}
