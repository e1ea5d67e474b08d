// The sample format of a wave file, as the reader finds it and as the writer produces it.
#pragma once

#include <cstdint>
#include <string>

namespace wave {

// PCM is signed, except at 8 bits where the format stores it unsigned. A-law and mu-law are the
// 8-bit logarithmic codes of telephony.
enum class SampleType { Pcm, Float, ALaw, MuLaw };

struct WaveFormat {
    SampleType type = SampleType::Pcm;
    std::uint16_t channels = 0;
    std::uint32_t sampleRate = 0;
    // Container bits: the storage size of one sample.
    std::uint16_t bitsPerSample = 0;
    // Bits of the container that carry the signal, counted from the most significant end.
    std::uint16_t validBits = 0;
    // Speaker positions of the channels; 0 when the file has none.
    std::uint32_t channelMask = 0;
};

// One line for people, for example "16-bit PCM, 2 channels, 44100 Hz".
std::string DescribeFormat(const WaveFormat& format);

// The sample part of that line, for example "24-bit PCM in 32-bit containers" or "A-law".
std::string DescribeSamples(const WaveFormat& format);

// Bytes one frame (one sample of every channel) takes in the data chunk.
std::uint32_t BlockAlign(const WaveFormat& format);

}  // namespace wave
