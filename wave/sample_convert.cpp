#include "wave/sample_convert.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "wave/byte_order.h"
#include "wave/pcm24_kernels.h"

namespace wave {

namespace {

constexpr float kScale8 = 128.0f;
constexpr float kScale16 = 32768.0f;
constexpr float kScale32 = 2147483648.0f;

// G.711 A-law: the code is stored with every other bit inverted; three bits of segment and four
// of mantissa give a 13-bit magnitude, placed here as a 16-bit step.
std::int32_t ExpandALaw(std::uint8_t code) {
    code ^= 0x55;
    std::int32_t magnitude = (code & 0x0F) << 4;
    const int segment = (code & 0x70) >> 4;
    if (segment == 0) {
        magnitude += 8;
    } else {
        magnitude = (magnitude + 0x108) << (segment - 1);
    }
    return (code & 0x80) != 0 ? magnitude : -magnitude;
}

// G.711 mu-law: the code is stored inverted; the biased magnitude 0x84 is removed after the shift.
std::int32_t ExpandMuLaw(std::uint8_t code) {
    code = static_cast<std::uint8_t>(~code);
    const std::int32_t biased = (((code & 0x0F) << 3) + 0x84) << ((code & 0x70) >> 4);
    return (code & 0x80) != 0 ? 0x84 - biased : biased - 0x84;
}

void DecodePcm8(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = static_cast<float>(static_cast<int>(bytes[i]) - 128) / kScale8;
    }
}

void DecodePcm16(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        const auto value = static_cast<std::int16_t>(LoadLe16(bytes + 2 * i));
        out[i] = static_cast<float>(value) / kScale16;
    }
}

// 24 valid bits in a 32-bit container decode the same way: the low byte is zero.
void DecodePcm32(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        const auto value = static_cast<std::int32_t>(LoadLe32(bytes + 4 * i));
        out[i] = static_cast<float>(value) / kScale32;
    }
}

void DecodeFloat32(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = std::bit_cast<float>(LoadLe32(bytes + 4 * i));
    }
}

void DecodeFloat64(const std::uint8_t* bytes, std::size_t samples, float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        const std::uint64_t bits = LoadLe32(bytes + 8 * i) | (std::uint64_t{LoadLe32(bytes + 8 * i + 4)} << 32);
        out[i] = static_cast<float>(std::bit_cast<double>(bits));
    }
}

void DecodeCompanded(const std::uint8_t* bytes, std::size_t samples, std::int32_t (*expand)(std::uint8_t),
                     float* out) {
    for (std::size_t i = 0; i < samples; ++i) {
        out[i] = static_cast<float>(expand(bytes[i])) / kScale16;
    }
}

// The PCM step nearest to `sample` clamped to [-1, 1] plus `dither` steps, at a resolution of
// `validBits`, placed at the top of a container of `bits` as the format asks. +1 maps to the
// largest positive step, since 2^(validBits-1) itself does not fit. NaN becomes silence.
std::int32_t QuantizePcm(float sample, int bits, int validBits, float dither) {
    if (std::isnan(sample)) {
        return 0;
    }
    const double clamped = sample < -1.0f ? -1.0 : (sample > 1.0f ? 1.0 : sample);
    const double scale = std::ldexp(1.0, validBits - 1);
    const long long largest = static_cast<long long>(scale) - 1;
    const long long step = std::clamp(std::llround(clamped * scale + dither), -largest - 1, largest);
    // Multiplying instead of shifting keeps negative steps well defined.
    return static_cast<std::int32_t>(step * (1LL << (bits - validBits)));
}

void EncodePcm(const float* in, std::size_t samples, int bits, int validBits, TpdfDither* dither,
               std::uint8_t* bytes) {
    const int bytesPerSample = bits / 8;
    for (std::size_t i = 0; i < samples; ++i) {
        const float noise = dither != nullptr ? dither->Next() : 0.0f;
        const auto value = static_cast<std::uint32_t>(QuantizePcm(in[i], bits, validBits, noise));
        std::uint8_t* p = bytes + bytesPerSample * i;
        for (int b = 0; b < bytesPerSample; ++b) {
            p[b] = static_cast<std::uint8_t>(value >> (8 * b));
        }
    }
}

void EncodeFloat32(const float* in, std::size_t samples, std::uint8_t* bytes) {
    for (std::size_t i = 0; i < samples; ++i) {
        StoreLe32(bytes + 4 * i, std::bit_cast<std::uint32_t>(in[i]));
    }
}

}  // namespace

// xorshift32: plenty for noise one step high, and cheap.
float TpdfDither::Uniform() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<float>(state_ >> 8) * 0x1p-24f;
}

float TpdfDither::Next() {
    const float a = Uniform();
    return a - Uniform();
}

bool IsDecodable(const WaveFormat& format) {
    switch (format.type) {
        case SampleType::Pcm:
            return format.bitsPerSample == 8 || format.bitsPerSample == 16 || format.bitsPerSample == 24 ||
                   format.bitsPerSample == 32;
        case SampleType::Float:
            return format.bitsPerSample == 32 || format.bitsPerSample == 64;
        case SampleType::ALaw:
        case SampleType::MuLaw:
            return format.bitsPerSample == 8;
    }
    return false;
}

void DecodeSamples(const std::uint8_t* bytes, const WaveFormat& format, std::size_t samples,
                   float* out) {
    switch (format.type) {
        case SampleType::Float:
            return format.bitsPerSample == 64 ? DecodeFloat64(bytes, samples, out) : DecodeFloat32(bytes, samples, out);
        case SampleType::ALaw:
            return DecodeCompanded(bytes, samples, ExpandALaw, out);
        case SampleType::MuLaw:
            return DecodeCompanded(bytes, samples, ExpandMuLaw, out);
        case SampleType::Pcm:
            break;
    }
    switch (format.bitsPerSample) {
        case 8:
            return DecodePcm8(bytes, samples, out);
        case 16:
            return DecodePcm16(bytes, samples, out);
        case 24:
            return ActivePcm24Kernel()(bytes, samples, out);
        default:
            return DecodePcm32(bytes, samples, out);
    }
}

void EncodeSamples(const float* in, const WaveFormat& format, std::size_t samples,
                   std::uint8_t* bytes, TpdfDither* dither) {
    if (format.type == SampleType::Float) {
        EncodeFloat32(in, samples, bytes);
        return;
    }
    const int validBits = format.validBits != 0 ? format.validBits : format.bitsPerSample;
    EncodePcm(in, samples, format.bitsPerSample, validBits, dither, bytes);
}

}  // namespace wave
