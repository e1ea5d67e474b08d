/*
 * Keeps the tables of named speaker layouts and turns engine format descriptions into text. A wave
 * file's format becomes an UNCOMPRESSEDAUDIOFORMAT in DescribeWaveSamples; DescribeFormat then
 * joins three parts, samples, channels and rate, into one line. Names come from looking up the
 * channel mask in the common layouts, with the hexadecimal mask as the fallback. The functions
 * keep no state beyond the constant tables.
 */
#include "tools/audio_format.h"

#include <cmath>
#include <cstdio>
#include <iterator>

namespace lfxhost {
namespace {

// OutputLayoutNames spells these names out by hand, in this order, so a change here needs the same
// change there.
const SpeakerLayout kOutputLayouts[] = {
    {"stereo", KSAUDIO_SPEAKER_STEREO},
    {"quad", KSAUDIO_SPEAKER_QUAD},
    {"5.1", KSAUDIO_SPEAKER_5POINT1},
    {"7.1", KSAUDIO_SPEAKER_7POINT1_SURROUND},
};

// Front left, right and center with the side pair and low frequency: 5.1 on side speakers.
constexpr DWORD kFivePointOneSide = 0x60F;

const SpeakerLayout kCommonLayouts[] = {
    {"mono", KSAUDIO_SPEAKER_MONO},
    {"stereo", KSAUDIO_SPEAKER_STEREO},
    {"quad", KSAUDIO_SPEAKER_QUAD},
    {"surround", KSAUDIO_SPEAKER_SURROUND},
    {"5.1", KSAUDIO_SPEAKER_5POINT1},
    {"5.1 side", kFivePointOneSide},
    {"7.1", KSAUDIO_SPEAKER_7POINT1_SURROUND},
};

// The subtype GUID of a wave format tag: {tag-0000-0010-8000-00AA00389B71}.
GUID WaveSubtype(std::uint32_t tag) {
    // The tag fills the first field and the rest is fixed: tag 0x0006 gives
    // {00000006-0000-0010-8000-00AA00389B71}.
    return GUID{tag, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};
}

// The subtypes of the companded 8-bit codes, by their wave format tags.
const GUID kSubtypeALaw = WaveSubtype(0x0006);
const GUID kSubtypeMuLaw = WaveSubtype(0x0007);

// Companded formats return early with a bare name, without bit counts. PCM and float show the
// valid bits and mention the container only when it is wider or otherwise different: 24 valid bits
// in 4 bytes become "24-bit PCM in 32-bit containers". An unknown subtype is shown as its GUID.
std::string SampleText(const UNCOMPRESSEDAUDIOFORMAT& format) {
    const unsigned container = format.dwBytesPerSampleContainer * 8;
    const unsigned valid = format.dwValidBitsPerSample;
    std::string kind;
    if (IsEqualGUID(format.guidFormatType, kSubtypeALaw)) return "A-law";
    if (IsEqualGUID(format.guidFormatType, kSubtypeMuLaw)) return "mu-law";
    if (IsEqualGUID(format.guidFormatType, KSDATAFORMAT_SUBTYPE_PCM)) {
        kind = "PCM";
    } else if (IsEqualGUID(format.guidFormatType, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT)) {
        kind = "float";
    } else {
        return "format " + GuidText(format.guidFormatType);
    }
    std::string text = std::to_string(valid) + "-bit " + kind;
    if (valid != container) text += " in " + std::to_string(container) + "-bit containers";
    return text;
}

// A mask of 0 names no positions, so only the count is shown. Two channels with the stereo mask
// give "2 channels (stereo)"; a mask outside the common layouts is printed in hexadecimal.
std::string ChannelText(const UNCOMPRESSEDAUDIOFORMAT& format) {
    const DWORD channels = format.dwSamplesPerFrame;
    std::string text = std::to_string(channels) + (channels == 1 ? " channel" : " channels");
    if (format.dwChannelMask == 0) return text;
    if (const char* name = LayoutName(format.dwChannelMask)) return text + " (" + name + ")";
    char mask[32];
    std::snprintf(mask, sizeof mask, " (mask 0x%X)", static_cast<unsigned>(format.dwChannelMask));
    return text + mask;
}

// Whole rates use %.0f because %g keeps six significant digits and would turn 1234567 into
// 1.23457e+06. Fractional rates, infinities and NaN go through %g. The buffer holds even the
// largest float, 39 digits, with its unit.
std::string RateText(FLOAT32 rate) {
    char text[48];
    if (std::isfinite(rate) && rate == std::floor(rate)) {
        std::snprintf(text, sizeof text, "%.0f Hz", static_cast<double>(rate));
    } else {
        std::snprintf(text, sizeof text, "%g Hz", static_cast<double>(rate));
    }
    return text;
}

}  // namespace

const SpeakerLayout* FindOutputLayout(std::string_view name) {
    for (const SpeakerLayout& layout : kOutputLayouts) {
        if (name == layout.name) return &layout;
    }
    return nullptr;
}

std::string OutputLayoutNames() { return "stereo, quad, 5.1 or 7.1"; }

const SpeakerLayout* OutputLayouts() { return kOutputLayouts; }
int OutputLayoutCount() { return static_cast<int>(std::size(kOutputLayouts)); }

const SpeakerLayout* CommonLayouts() { return kCommonLayouts; }
int CommonLayoutCount() { return static_cast<int>(std::size(kCommonLayouts)); }

const char* LayoutName(DWORD mask) {
    for (const SpeakerLayout& layout : kCommonLayouts) {
        if (layout.mask == mask) return layout.name;
    }
    return nullptr;
}

WORD PositionCount(DWORD mask) {
    WORD count = 0;
    // Each step clears the lowest set bit, so the loop runs once per speaker: 0x60F takes six
    // steps.
    for (; mask != 0; mask &= mask - 1) ++count;
    return count;
}

UNCOMPRESSEDAUDIOFORMAT DescribeWaveSamples(const wave::WaveFormat& format) {
    UNCOMPRESSEDAUDIOFORMAT result{};
    const GUID subtypes[] = {KSDATAFORMAT_SUBTYPE_PCM, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, kSubtypeALaw, kSubtypeMuLaw};
    // The sample type's numeric value is the index, so the table must follow the order of the
    // enumerators, and a new type needs an entry here.
    result.guidFormatType = subtypes[static_cast<int>(format.type)];
    result.dwSamplesPerFrame = format.channels;
    // The container size is in bytes and the valid bits stay in bits: 24-bit samples give 3 and,
    // when all bits are used, 24.
    result.dwBytesPerSampleContainer = format.bitsPerSample / 8u;
    result.dwValidBitsPerSample = format.validBits;
    result.fFramesPerSecond = static_cast<FLOAT32>(format.sampleRate);
    result.dwChannelMask = format.channelMask;
    return result;
}

bool IsFloat32(const UNCOMPRESSEDAUDIOFORMAT& format) {
    return IsEqualGUID(format.guidFormatType, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) &&
           format.dwBytesPerSampleContainer == 4 && format.dwValidBitsPerSample == 32;
}

// The mask counts too: two channels with mask 0 differ from two channels with the stereo mask. A
// NaN rate makes a format unequal even to itself.
bool SameFormat(const UNCOMPRESSEDAUDIOFORMAT& a, const UNCOMPRESSEDAUDIOFORMAT& b) {
    return IsEqualGUID(a.guidFormatType, b.guidFormatType) &&
           a.dwSamplesPerFrame == b.dwSamplesPerFrame &&
           a.dwBytesPerSampleContainer == b.dwBytesPerSampleContainer &&
           a.dwValidBitsPerSample == b.dwValidBitsPerSample &&
           a.fFramesPerSecond == b.fFramesPerSecond && a.dwChannelMask == b.dwChannelMask;
}

std::string DescribeSamplesOf(const UNCOMPRESSEDAUDIOFORMAT& format) { return SampleText(format); }

std::string DescribeFormat(const UNCOMPRESSEDAUDIOFORMAT& format) {
    return SampleText(format) + ", " + ChannelText(format) + ", " + RateText(format.fFramesPerSecond);
}

std::string GuidText(const GUID& guid) {
    char text[40];
    // The text is always 38 characters, which fits the buffer with its terminator.
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(guid.Data1), guid.Data2, guid.Data3, guid.Data4[0],
                  guid.Data4[1], guid.Data4[2], guid.Data4[3], guid.Data4[4], guid.Data4[5],
                  guid.Data4[6], guid.Data4[7]);
    return text;
}

}  // namespace lfxhost
