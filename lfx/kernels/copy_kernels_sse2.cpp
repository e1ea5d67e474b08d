// SSE2 copies: four frames per step, moving bits exactly as the plain loops do. The steps are
// spelled out rather than looped over channels so that the compiler keeps every vector and
// buffer pointer in a register. Where a kernel makes two passes over the frames, or rewrites a
// channel in its second pass with the same samples, every buffer's last store is from the
// highest channel that maps to it, as with the plain loop.
#include <algorithm>

#include "lfx/kernels/copy_kernels.h"
#include "platform/simd.h"

namespace {

// FC (or any single channel) interleaved -> planar: the samples lie one after another already.
void DeinterleaveMono(float* const* planar, const float* source, std::size_t frames) {
    std::copy(source, source + frames, planar[0]);
}

void InterleaveMono(float* destination, const float* const* planar, std::size_t frames) {
    std::copy(planar[0], planar[0] + frames, destination);
}

// FL+FR interleaved -> FL, FR planar: two loads and two shuffles per four frames.
void DeinterleaveStereo(float* const* planar, const float* source, std::size_t frames) {
    float* const left = planar[0];
    float* const right = planar[1];
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const Float4 a = LoadFloat4(source + 2 * j);
        const Float4 b = LoadFloat4(source + 2 * j + 4);
        const Float4 c = LoadFloat4(source + 2 * j + 8);
        const Float4 d = LoadFloat4(source + 2 * j + 12);
        StoreFloat4(left + j, EvenLanes(a, b));
        StoreFloat4(right + j, OddLanes(a, b));
        StoreFloat4(left + j + 4, EvenLanes(c, d));
        StoreFloat4(right + j + 4, OddLanes(c, d));
    }
    for (; j + 4 <= frames; j += 4) {
        const Float4 a = LoadFloat4(source + 2 * j);
        const Float4 b = LoadFloat4(source + 2 * j + 4);
        StoreFloat4(left + j, EvenLanes(a, b));
        StoreFloat4(right + j, OddLanes(a, b));
    }
    DeinterleaveFrames<2>(planar, source, j, frames);
}

// FL, FR planar -> FL+FR interleaved.
void InterleaveStereo(float* destination, const float* const* planar, std::size_t frames) {
    const float* const left = planar[0];
    const float* const right = planar[1];
    std::size_t j = 0;
    for (; j + 8 <= frames; j += 8) {
        const Float4 l0 = LoadFloat4(left + j), l1 = LoadFloat4(left + j + 4);
        const Float4 r0 = LoadFloat4(right + j), r1 = LoadFloat4(right + j + 4);
        StoreFloat4(destination + 2 * j, InterleaveLow(l0, r0));
        StoreFloat4(destination + 2 * j + 4, InterleaveHigh(l0, r0));
        StoreFloat4(destination + 2 * j + 8, InterleaveLow(l1, r1));
        StoreFloat4(destination + 2 * j + 12, InterleaveHigh(l1, r1));
    }
    for (; j + 4 <= frames; j += 4) {
        const Float4 l = LoadFloat4(left + j);
        const Float4 r = LoadFloat4(right + j);
        StoreFloat4(destination + 2 * j, InterleaveLow(l, r));
        StoreFloat4(destination + 2 * j + 4, InterleaveHigh(l, r));
    }
    InterleaveFrames<2>(destination, planar, j, frames);
}

// Three interleaved channels -> three planar buffers. Four floats from each frame's first sample
// take the next frame's first sample along, so the loop stops while a frame follows the four it
// moves; the transpose's fourth row is that spare sample and is dropped.
void DeinterleaveThree(float* const* planar, const float* source, std::size_t frames) {
    float* const p0 = planar[0];
    float* const p1 = planar[1];
    float* const p2 = planar[2];
    std::size_t j = 0;
    for (; j + 5 <= frames; j += 4) {
        const float* s = source + 3 * j;
        Float4 rows[4] = {LoadFloat4(s), LoadFloat4(s + 3), LoadFloat4(s + 6), LoadFloat4(s + 9)};
        Transpose4(rows);
        StoreFloat4(p0 + j, rows[0]);
        StoreFloat4(p1 + j, rows[1]);
        StoreFloat4(p2 + j, rows[2]);
    }
    DeinterleaveFrames<3>(planar, source, j, frames);
}

// Three planar buffers -> three interleaved channels. Each frame's store of four floats spills a
// zero into the next frame's first sample, which the next store (or the tail) overwrites.
void InterleaveThree(float* destination, const float* const* planar, std::size_t frames) {
    const float* const p0 = planar[0];
    const float* const p1 = planar[1];
    const float* const p2 = planar[2];
    std::size_t j = 0;
    for (; j + 5 <= frames; j += 4) {
        Float4 rows[4] = {LoadFloat4(p0 + j), LoadFloat4(p1 + j), LoadFloat4(p2 + j), ZeroFloat4()};
        Transpose4(rows);
        float* d = destination + 3 * j;
        StoreFloat4(d, rows[0]);
        StoreFloat4(d + 3, rows[1]);
        StoreFloat4(d + 6, rows[2]);
        StoreFloat4(d + 9, rows[3]);
    }
    InterleaveFrames<3>(destination, planar, j, frames);
}

// Four of kChannels interleaved channels -> four planar buffers: source points at the first of
// the four in frame 0. One 4 x 4 transpose per four frames.
template <std::size_t kChannels>
void DeinterleaveFourOf(float* const* planar, const float* source, std::size_t frames) {
    float* const p0 = planar[0];
    float* const p1 = planar[1];
    float* const p2 = planar[2];
    float* const p3 = planar[3];
    for (std::size_t j = 0; j + 4 <= frames; j += 4) {
        const float* s = source + kChannels * j;
        Float4 rows[4] = {LoadFloat4(s), LoadFloat4(s + kChannels), LoadFloat4(s + 2 * kChannels),
                          LoadFloat4(s + 3 * kChannels)};
        Transpose4(rows);
        StoreFloat4(p0 + j, rows[0]);
        StoreFloat4(p1 + j, rows[1]);
        StoreFloat4(p2 + j, rows[2]);
        StoreFloat4(p3 + j, rows[3]);
    }
}

// Four planar buffers -> four of kChannels interleaved channels: destination points at the first
// of the four in frame 0. One 4 x 4 transpose per four frames.
template <std::size_t kChannels>
void InterleaveFourOf(float* destination, const float* const* planar, std::size_t frames) {
    const float* const p0 = planar[0];
    const float* const p1 = planar[1];
    const float* const p2 = planar[2];
    const float* const p3 = planar[3];
    for (std::size_t j = 0; j + 4 <= frames; j += 4) {
        Float4 rows[4] = {LoadFloat4(p0 + j), LoadFloat4(p1 + j), LoadFloat4(p2 + j), LoadFloat4(p3 + j)};
        Transpose4(rows);
        float* d = destination + kChannels * j;
        StoreFloat4(d, rows[0]);
        StoreFloat4(d + kChannels, rows[1]);
        StoreFloat4(d + 2 * kChannels, rows[2]);
        StoreFloat4(d + 3 * kChannels, rows[3]);
    }
}

// Four interleaved channels (quad, or the front three and back center) -> four planar buffers.
void DeinterleaveFour(float* const* planar, const float* source, std::size_t frames) {
    DeinterleaveFourOf<4>(planar, source, frames);
    DeinterleaveFrames<4>(planar, source, frames & ~std::size_t{3}, frames);
}

void InterleaveFour(float* destination, const float* const* planar, std::size_t frames) {
    InterleaveFourOf<4>(destination, planar, frames);
    InterleaveFrames<4>(destination, planar, frames & ~std::size_t{3}, frames);
}

// kChannels of 5 to 8 interleaved channels -> planar buffers, in two passes of four channels:
// channels 0 to 3, then the last four (channels 4 - kChannels + 4 to kChannels - 1), which
// rewrites the channels both passes cover with the same samples. The slot buffers lie 4096 bytes
// apart, so the same frame of every slot falls into one cache set; eight streams into one set
// evict each other, four do not, and two passes measured faster than one step over eight.
template <std::size_t kChannels>
void DeinterleaveTwoPasses(float* const* planar, const float* source, std::size_t frames) {
    constexpr std::size_t kSecond = kChannels - 4;
    DeinterleaveFourOf<kChannels>(planar, source, frames);
    DeinterleaveFourOf<kChannels>(planar + kSecond, source + kSecond, frames);
    DeinterleaveFrames<kChannels>(planar, source, frames & ~std::size_t{3}, frames);
}

template <std::size_t kChannels>
void InterleaveTwoPasses(float* destination, const float* const* planar, std::size_t frames) {
    constexpr std::size_t kSecond = kChannels - 4;
    InterleaveFourOf<kChannels>(destination, planar, frames);
    InterleaveFourOf<kChannels>(destination + kSecond, planar + kSecond, frames);
    InterleaveFrames<kChannels>(destination, planar, frames & ~std::size_t{3}, frames);
}

// Six interleaved channels (5.1) -> six planar buffers in one pass. Four frames are six vectors;
// the first four channels of each frame are gathered into rows and transposed, the last two are
// picked out of the pairs that follow them.
void DeinterleaveSix(float* const* planar, const float* source, std::size_t frames) {
    float* const p0 = planar[0];
    float* const p1 = planar[1];
    float* const p2 = planar[2];
    float* const p3 = planar[3];
    float* const p4 = planar[4];
    float* const p5 = planar[5];
    std::size_t j = 0;
    for (; j + 4 <= frames; j += 4) {
        const float* s = source + 6 * j;
        const Float4 v0 = LoadFloat4(s), v1 = LoadFloat4(s + 4), v2 = LoadFloat4(s + 8);
        const Float4 v3 = LoadFloat4(s + 12), v4 = LoadFloat4(s + 16), v5 = LoadFloat4(s + 20);
        Float4 front[4] = {v0, HighPairThenLowPair(v1, v2), v3, HighPairThenLowPair(v4, v5)};
        Transpose4(front);
        const Float4 rear01 = LowPairThenHighPair(v1, v2);  // frames 0 and 1, channels 4 and 5
        const Float4 rear23 = LowPairThenHighPair(v4, v5);  // frames 2 and 3, channels 4 and 5
        StoreFloat4(p0 + j, front[0]);
        StoreFloat4(p1 + j, front[1]);
        StoreFloat4(p2 + j, front[2]);
        StoreFloat4(p3 + j, front[3]);
        StoreFloat4(p4 + j, EvenLanes(rear01, rear23));
        StoreFloat4(p5 + j, OddLanes(rear01, rear23));
    }
    DeinterleaveFrames<6>(planar, source, j, frames);
}

// Six planar buffers -> six interleaved channels (5.1): the first four channels of four frames
// transposed into their frames, then the last two stored as pairs behind them.
void InterleaveSix(float* destination, const float* const* planar, std::size_t frames) {
    const float* const p4 = planar[4];
    const float* const p5 = planar[5];
    InterleaveFourOf<6>(destination, planar, frames);
    for (std::size_t j = 0; j + 4 <= frames; j += 4) {
        const Float4 c4 = LoadFloat4(p4 + j), c5 = LoadFloat4(p5 + j);
        const Float4 rear01 = InterleaveLow(c4, c5);   // frames 0 and 1, channels 4 and 5
        const Float4 rear23 = InterleaveHigh(c4, c5);  // frames 2 and 3, channels 4 and 5
        float* d = destination + 6 * j;
        StoreLowPair(d + 4, rear01);
        StoreHighPair(d + 10, rear01);
        StoreLowPair(d + 16, rear23);
        StoreHighPair(d + 22, rear23);
    }
    InterleaveFrames<6>(destination, planar, frames & ~std::size_t{3}, frames);
}

}  // namespace

const CopyKernels kSse2CopyKernels = {
    {DeinterleaveMono, DeinterleaveStereo, DeinterleaveThree, DeinterleaveFour, DeinterleaveTwoPasses<5>,
     DeinterleaveSix, DeinterleaveTwoPasses<7>, DeinterleaveTwoPasses<8>},
    {InterleaveMono, InterleaveStereo, InterleaveThree, InterleaveFour, InterleaveTwoPasses<5>, InterleaveSix,
     InterleaveTwoPasses<7>, InterleaveTwoPasses<8>},
};
