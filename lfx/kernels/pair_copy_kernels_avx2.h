// AVX2 pair copies, 32 bytes of output at a time: the output of a group of four frames is
// pairCount eight-float pieces. Each half of a piece comes from a four-float window of the group,
// so each piece is one load of both windows (a single 32-byte load when they are adjacent), one
// in-half shuffle only where the lanes are out of place and a mask where nothing reaches. Against
// the 16-byte pieces this halves the stores, which bound these copies. Pure moves and zeros, so
// the bits are the plain loop's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "lfx/kernels/pair_copy_kernels.h"
#include "platform/simd_avx2.h"

// Where eight-float piece q comes from: the window start of each half, the window lane of each
// lane, and whether any lane is live, any is zero, the lanes are in place already and the two
// windows are adjacent.
struct WidePieceLoad {
    std::int32_t start[2];
    std::int32_t lane[8];
    bool found;
    bool anyLive;
    bool anyZero;
    bool inPlace;
    bool whole;
};

// The float of a group of four frames that lane k (0 to 7) of piece q copies, or kNoInput.
constexpr std::int32_t WidePieceSource(const PairFoldPattern& pattern, std::uint32_t q, std::uint32_t k) {
    return PieceSource(pattern, 2 * q + k / 4, k % 4);
}

// The piece's load with windows starting at low and high; found is false when a live lane lies
// outside its half's window.
constexpr WidePieceLoad WidePieceLoadAt(const PairFoldPattern& pattern, std::uint32_t q, std::int32_t low,
                                        std::int32_t high) {
    WidePieceLoad load = {{low, high}, {0, 1, 2, 3, 0, 1, 2, 3}, true, false, false, true, high == low + 4};
    for (std::uint32_t k = 0; k < 8; ++k) {
        const std::int32_t source = WidePieceSource(pattern, q, k);
        if (source < 0) {
            load.anyZero = true;
            continue;
        }
        load.anyLive = true;
        load.lane[k] = source - load.start[k / 4];
        if (load.lane[k] < 0 || load.lane[k] > 3) load.found = false;
        load.inPlace = load.inPlace && load.lane[k] == static_cast<std::int32_t>(k % 4);
    }
    return load;
}

// The cheapest load of piece q over every pair of windows within the group: adjacent windows (one
// load instead of two) first, then lanes in place (no shuffle); a load measured dearer than a
// shuffle. found is false when no pair of windows serves the piece.
constexpr WidePieceLoad WidePieceLoadOf(const PairFoldPattern& pattern, std::uint32_t q) {
    const auto highest = static_cast<std::int32_t>(4 * pattern.inChannels) - 4;
    WidePieceLoad best = {};
    std::int32_t bestScore = -1;
    for (std::int32_t low = 0; low <= highest; ++low) {
        for (std::int32_t high = 0; high <= highest; ++high) {
            const WidePieceLoad load = WidePieceLoadAt(pattern, q, low, high);
            const std::int32_t score = (load.whole ? 2 : 0) + (load.inPlace ? 1 : 0);
            if (load.found && score > bestScore) {
                best = load;
                bestScore = score;
            }
        }
    }
    return best;
}

// Whether a pattern copies and every piece has a load.
constexpr bool CopiesByWidePieces(const PairFoldPattern& pattern) {
    if (!pattern.copies) return false;
    for (std::uint32_t q = 0; q < pattern.pairCount; ++q)
        if (!WidePieceLoadOf(pattern, q).found) return false;
    return true;
}

template <PairFoldPattern kPattern, std::uint32_t q>
ZAVO_TARGET_AVX2 inline void CopyWidePiece(const float* group, float* out) {
    constexpr WidePieceLoad kLoad = WidePieceLoadOf(kPattern, q);
    if constexpr (!kLoad.anyLive) {
        StoreFloat8(out + 8 * q, ZeroFloat8());
    } else {
        Float8 value = kLoad.whole ? LoadFloat8(group + kLoad.start[0])
                                   : LoadHalves(group + kLoad.start[0], group + kLoad.start[1]);
        if constexpr (!kLoad.inPlace) {
            // Each half in its own lane order: one variable in-half shuffle.
            const __m256i order = _mm256_setr_epi32(kLoad.lane[0], kLoad.lane[1], kLoad.lane[2], kLoad.lane[3],
                                                    kLoad.lane[4], kLoad.lane[5], kLoad.lane[6], kLoad.lane[7]);
            value = _mm256_permutevar_ps(value, order);
        }
        if constexpr (kLoad.anyZero) {
            constexpr auto live = [](std::uint32_t k) { return WidePieceSource(kPattern, q, k) < 0 ? 0 : -1; };
            value = _mm256_and_ps(value, _mm256_castsi256_ps(_mm256_setr_epi32(live(0), live(1), live(2), live(3),
                                                                               live(4), live(5), live(6), live(7))));
        }
        StoreFloat8(out + 8 * q, value);
    }
}

template <PairFoldPattern kPattern, std::uint32_t... q>
ZAVO_TARGET_AVX2 inline void CopyWidePieces(const float* group, float* out,
                                            std::integer_sequence<std::uint32_t, q...>) {
    (CopyWidePiece<kPattern, q>(group, out), ...);
}

template <PairFoldPattern kPattern>
ZAVO_TARGET_AVX2 void CopyPairsByWidePieces(const DirectPlan& plan, const float* source, float* destination,
                                            std::size_t frames) {
    static_assert(CopiesByWidePieces(kPattern));
    constexpr std::size_t kInChannels = kPattern.inChannels;
    constexpr std::size_t kOutChannels = 2 * kPattern.pairCount;
    std::size_t j = 0;
    for (; j + 4 <= frames; j += 4)
        CopyWidePieces<kPattern>(source + kInChannels * j, destination + kOutChannels * j,
                                 std::make_integer_sequence<std::uint32_t, kPattern.pairCount>{});
    EndFloat8Code();
    for (; j < frames; ++j) FoldFrame<kPattern>(plan, source + kInChannels * j, destination + kOutChannels * j);
}
