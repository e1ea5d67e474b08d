/*
 * Turns a WaveFormat into text for people and works out how many bytes a frame takes.
 * DescribeFormat starts from DescribeSamples' text and appends the rest, naming the mask only when
 * it is not 0.
 */
#include "wave/wave_format.h"

#include <cstdio>

namespace wave {

namespace {

std::string HexMask(std::uint32_t mask) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%X", static_cast<unsigned>(mask));
    return text;
}

}  // namespace

std::string DescribeSamples(const WaveFormat& format) {
    if (format.type == SampleType::ALaw) {
        return "A-law";
    }
    if (format.type == SampleType::MuLaw) {
        return "mu-law";
    }
    // Valid bits of 0 count as not stated: 0 or 32 in a 32-bit container gives "32-bit PCM", 24
    // gives the longer text.
    const bool narrowed = format.validBits != 0 && format.validBits != format.bitsPerSample;
    std::string text = std::to_string(narrowed ? format.validBits : format.bitsPerSample) + "-bit ";
    text += format.type == SampleType::Float ? "float" : "PCM";
    if (narrowed) {
        text += " in " + std::to_string(format.bitsPerSample) + "-bit containers";
    }
    return text;
}

std::string DescribeFormat(const WaveFormat& format) {
    std::string text = DescribeSamples(format);
    text +=
        ", " + std::to_string(format.channels) + (format.channels == 1 ? " channel" : " channels");
    text += ", " + std::to_string(format.sampleRate) + " Hz";
    if (format.channelMask != 0) {
        text += ", channel mask " + HexMask(format.channelMask);
    }
    return text;
}

std::uint32_t BlockAlign(const WaveFormat& format) {
    // Two channels of 24 bits take 2 * 3 = 6 bytes; the division drops bits beyond whole bytes.
    return static_cast<std::uint32_t>(format.channels) * (format.bitsPerSample / 8u);
}

}  // namespace wave
