#include "wave/sample_convert.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "wave/byte_order.h"

namespace wave {

namespace {

// The largest float below 1. A 32-bit PCM sample near full scale rounds up to 2^31 when it
// becomes a float; it is held here so every decoded PCM sample stays in [-1, 1).
constexpr float kBelowOne = 0x1.fffffep-1f;

constexpr float kScale16 = 32768.0f;
constexpr float kScale24 = 8388608.0f;
constexpr float kScale32 = 2147483648.0f;

std::int32_t LoadPcm24(const std::uint8_t* p) {
    std::int32_t value = p[0] | (p[1] << 8) | (p[2] << 16);
    if ((value & 0x800000) != 0) {
        value -= 0x1000000;
    }
    return value;
}

void DecodePcm16(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        const auto value = static_cast<std::int16_t>(LoadLe16(bytes + 2 * i));
        out[i] = static_cast<float>(value) / kScale16;
    }
}

void DecodePcm24(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = static_cast<float>(LoadPcm24(bytes + 3 * i)) / kScale24;
    }
}

void DecodePcm32(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        const auto value = static_cast<std::int32_t>(LoadLe32(bytes + 4 * i));
        const float sample = static_cast<float>(value) / kScale32;
        out[i] = sample < kBelowOne ? sample : kBelowOne;
    }
}

void DecodeFloat32(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = std::bit_cast<float>(LoadLe32(bytes + 4 * i));
    }
}

// The PCM step nearest to `sample` clamped to [-1, 1], at a resolution of `validBits`, placed at
// the top of a container of `bits` as the format asks. +1 maps to the largest positive step,
// since 2^(validBits-1) itself does not fit. NaN becomes silence.
std::int32_t QuantizePcm(float sample, int bits, int validBits) {
    if (std::isnan(sample)) {
        return 0;
    }
    const double clamped = sample < -1.0f ? -1.0 : (sample > 1.0f ? 1.0 : sample);
    const double scale = std::ldexp(1.0, validBits - 1);
    const long long largest = static_cast<long long>(scale) - 1;
    const long long step = std::min(std::llround(clamped * scale), largest);
    // Multiplying instead of shifting keeps negative steps well defined.
    return static_cast<std::int32_t>(step * (1LL << (bits - validBits)));
}

void EncodePcm16(const float* in, std::size_t samples, int validBits, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < samples; ++i) {
        StoreLe16(bytes + 2 * i, static_cast<std::uint16_t>(QuantizePcm(in[i], 16, validBits)));
    }
}

void EncodePcm24(const float* in, std::size_t samples, int validBits, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < samples; ++i) {
        const auto value = static_cast<std::uint32_t>(QuantizePcm(in[i], 24, validBits));
        std::uint8_t* p = bytes + 3 * i;
        p[0] = static_cast<std::uint8_t>(value);
        p[1] = static_cast<std::uint8_t>(value >> 8);
        p[2] = static_cast<std::uint8_t>(value >> 16);
    }
}

void EncodePcm32(const float* in, std::size_t samples, int validBits, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < samples; ++i) {
        StoreLe32(bytes + 4 * i, static_cast<std::uint32_t>(QuantizePcm(in[i], 32, validBits)));
    }
}

void EncodeFloat32(const float* in, std::size_t samples, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < samples; ++i) {
        StoreLe32(bytes + 4 * i, std::bit_cast<std::uint32_t>(in[i]));
    }
}

}  // namespace

void DecodeSamples(const std::uint8_t* bytes, const WaveFormat& format, std::size_t samples,
                   float* out) {
    if (format.type == SampleType::Float) {
        DecodeFloat32(bytes, samples, out);
    } else if (format.bitsPerSample == 16) {
        DecodePcm16(bytes, samples, out);
    } else if (format.bitsPerSample == 24) {
        DecodePcm24(bytes, samples, out);
    } else {
        DecodePcm32(bytes, samples, out);
    }
}

void EncodeSamples(const float* in, const WaveFormat& format, std::size_t samples,
                   std::uint8_t* bytes) {
    const int validBits = format.validBits != 0 ? format.validBits : format.bitsPerSample;
    if (format.type == SampleType::Float) {
        EncodeFloat32(in, samples, bytes);
    } else if (format.bitsPerSample == 16) {
        EncodePcm16(in, samples, validBits, bytes);
    } else if (format.bitsPerSample == 24) {
        EncodePcm24(in, samples, validBits, bytes);
    } else {
        EncodePcm32(in, samples, validBits, bytes);
    }
}

}  // namespace wave
