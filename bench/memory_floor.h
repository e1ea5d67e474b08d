// Sample buffers at fixed page offsets and the memory floor the benchmarks compare the host with:
// every byte the host moves, moved once. Shared by process_bench and apo_rows.
#pragma once

#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/cpu_features.h"

namespace bench {

// Sample buffers at a fixed offset into a page. Where a buffer lands decides some copy speeds:
// glibc's memcpy on some processors runs an order of magnitude slower when the destination lies
// just above the source modulo 4096 bytes, and heap placement changes from run to run. Sources
// start a page, destinations start half a page in, so every case measures the copy itself.
class Samples {
public:
    static constexpr std::size_t kSourceOffset = 0;
    static constexpr std::size_t kDestinationOffset = 2048;
    static constexpr std::size_t kPage = 4096;

    Samples(std::size_t count, std::size_t pageOffset, float value = 0.0f) : count_(count) {
        const std::size_t bytes = pageOffset + count * sizeof(float) + kPage;
        memory_ = static_cast<char*>(std::malloc(bytes));
        if (memory_ == nullptr) std::abort();
        const auto address = reinterpret_cast<std::uintptr_t>(memory_);
        data_ = reinterpret_cast<float*>(memory_ + (kPage - address % kPage) % kPage + pageOffset);
        for (std::size_t i = 0; i < count; ++i) data_[i] = value;
    }
    ~Samples() { std::free(memory_); }
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;

    float* data() { return data_; }
    std::size_t size() const { return count_; }

private:
    char* memory_ = nullptr;
    float* data_ = nullptr;
    std::size_t count_ = 0;
};

// Reads every float of `samples` once and returns their bits ORed together, so nothing is left
// for the compiler to drop: the reads of the memory floor that no write accompanies. Four
// accumulators keep the loads independent; 256-bit loads where the machine has AVX2, as glibc's
// memcpy uses them there too.
ZAVO_TARGET_AVX2 inline std::uint32_t ReadAllAvx2(const float* samples, std::size_t count) {
    __m256i a = _mm256_setzero_si256(), b = a, c = a, d = a;
    std::size_t i = 0;
    for (; i + 32 <= count; i += 32) {
        a = _mm256_or_si256(a, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i)));
        b = _mm256_or_si256(b, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i + 8)));
        c = _mm256_or_si256(c, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i + 16)));
        d = _mm256_or_si256(d, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i + 24)));
    }
    const __m256i all = _mm256_or_si256(_mm256_or_si256(a, b), _mm256_or_si256(c, d));
    const __m128i half = _mm_or_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1));
    _mm256_zeroupper();
    std::uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), half);
    std::uint32_t bits = lanes[0] | lanes[1] | lanes[2] | lanes[3];
    for (; i < count; ++i) {
        std::uint32_t sample;
        std::memcpy(&sample, samples + i, sizeof sample);
        bits |= sample;
    }
    return bits;
}

inline std::uint32_t ReadAllSse2(const float* samples, std::size_t count) {
    __m128i a = _mm_setzero_si128(), b = a, c = a, d = a;
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        a = _mm_or_si128(a, _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i)));
        b = _mm_or_si128(b, _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 4)));
        c = _mm_or_si128(c, _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 8)));
        d = _mm_or_si128(d, _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i + 12)));
    }
    std::uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)));
    std::uint32_t bits = lanes[0] | lanes[1] | lanes[2] | lanes[3];
    for (; i < count; ++i) {
        std::uint32_t sample;
        std::memcpy(&sample, samples + i, sizeof sample);
        bits |= sample;
    }
    return bits;
}

// The memory floor of a layout pair: every byte the host moves, moved once, and no more. The
// host reads the input once and writes the output once, so the floor copies the bytes both sides
// have (the output's for a fold, the input's for an expansion), then reads the rest of the input
// or writes the rest of the output. For stereo to stereo that is one memcpy of the period; for 7.1
// to stereo a copy of 8 bytes a frame and a read of 24 more, 40 bytes a frame moved, as the host
// moves. Returns the bits read, for the caller to keep.
class MemoryFloor {
public:
    MemoryFloor(Samples* input, Samples* output)
        : input_(input), output_(output), copied_(std::min(input->size(), output->size())),
          readAll_(SupportedInstructionSet() == InstructionSet::kAvx2 ? ReadAllAvx2 : ReadAllSse2) {}

    std::uint32_t Move() {
        std::memcpy(output_->data(), input_->data(), copied_ * sizeof(float));
        if (input_->size() > copied_) return readAll_(input_->data() + copied_, input_->size() - copied_);
        if (output_->size() > copied_)
            std::memset(output_->data() + copied_, 0, (output_->size() - copied_) * sizeof(float));
        return 0;
    }

private:
    Samples* input_;
    Samples* output_;
    std::size_t copied_;
    std::uint32_t (*readAll_)(const float*, std::size_t);
};

}  // namespace bench
