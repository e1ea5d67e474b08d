/*
 * Turns a stored fmt chunk body into a WaveFormat and a WaveFormat back into a chunk body, with
 * one table of tags and one set of field offsets serving both directions. Parsing bounds the
 * readable size first, then identifies the tag, reads the extension if there is one, validates the
 * fields, and last checks the two derived fields, block align and byte rate, against them. The
 * caller's format is filled only when every step has passed. Storing starts from the tag chosen
 * for the format, which decides both the body size and the fields written, so a caller sizes its
 * buffer with FmtChunkSize before calling StoreFmtChunk.
 */
#include "wave/fmt_chunk.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "wave/byte_order.h"
#include "wave/foreign_formats.h"
#include "wave/sample_convert.h"

namespace wave {

namespace {

// The stored form of the KSDATAFORMAT_SUBTYPE_* GUIDs of the wave format tags,
// {tag-0000-0010-8000-00AA00389B71}: the first three fields little-endian, the last eight bytes
// as they are.
constexpr std::uint8_t kSubtypeTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                           0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

// The sample type of each format tag the reader decodes.
struct TagType {
    std::uint16_t tag;
    SampleType type;
};
// Searched by tag when parsing and by type when storing. The extensible tag has no row:
// ParseFmtChunk tests for it separately, and a subformat that holds it is refused like an unknown
// one.
constexpr TagType kTagTypes[] = {
    {kFormatTagPcm, SampleType::Pcm},
    {kFormatTagIeeeFloat, SampleType::Float},
    {kFormatTagALaw, SampleType::ALaw},
    {kFormatTagMuLaw, SampleType::MuLaw},
};

const TagType* FindTag(std::uint16_t tag) {
    for (const TagType& entry : kTagTypes) {
        if (entry.tag == tag) {
            return &entry;
        }
    }
    return nullptr;
}

std::uint16_t TagOf(SampleType type) {
    for (const TagType& entry : kTagTypes) {
        if (entry.type == type) {
            return entry.tag;
        }
    }
    return kFormatTagPcm;
}

// Byte offsets of the fields inside the fmt chunk body.
constexpr std::size_t kTagOffset = 0;
constexpr std::size_t kChannelsOffset = 2;
constexpr std::size_t kRateOffset = 4;
constexpr std::size_t kByteRateOffset = 8;
constexpr std::size_t kBlockAlignOffset = 12;
constexpr std::size_t kBitsOffset = 14;
constexpr std::size_t kExtensionSizeOffset = 16;
constexpr std::size_t kValidBitsOffset = 18;
constexpr std::size_t kChannelMaskOffset = 20;
constexpr std::size_t kSubFormatOffset = 24;

// Returns false so that a check can set its error text and leave in one return statement.
bool Fail(std::string text, std::string* error) {
    *error = std::move(text);
    return false;
}

// The text is six characters and a terminator, so it fits the eight bytes.
std::string Hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof(text), "0x%04X", static_cast<unsigned>(value));
    return text;
}

// A stored GUID in registry form, "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
std::string GuidText(const std::uint8_t* g) {
    // The registry form is 38 characters: 32 digits, four hyphens and two braces. With the
    // terminator that makes 39 bytes.
    char text[40];
    std::snprintf(text, sizeof(text), "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(LoadLe32(g)), static_cast<unsigned>(LoadLe16(g + 4)),
                  static_cast<unsigned>(LoadLe16(g + 6)), g[8], g[9], g[10], g[11], g[12], g[13],
                  g[14], g[15]);
    return text;
}

// Reads the fields past the plain header and replaces the provisional type that ParseFmtChunk set.
// The length check must come first: the subformat starts at byte 24 and is 16 bytes long, so it
// ends exactly at byte 40, and nothing here reads beyond that.
bool ParseExtensible(const std::uint8_t* bytes, std::uint64_t size, WaveFormat* format,
                     std::string* error) {
    if (size < kFmtExtensibleBytes) {
        return Fail("extensible fmt chunk too short: " + std::to_string(size) + " bytes", error);
    }
    // The chunk can be long enough while its own extension size says otherwise. The 22 bytes
    // required are the 40 of the whole body less the 18 before the extension; a larger value is
    // accepted.
    const std::uint16_t extensionSize = LoadLe16(bytes + kExtensionSizeOffset);
    if (extensionSize < kExtensibleExtensionBytes) {
        return Fail("extensible extension size " + std::to_string(extensionSize) +
                        " is less than " + std::to_string(kExtensibleExtensionBytes),
                    error);
    }
    // The subformat's first two bytes hold the format tag and the other 14 must equal the common
    // tail. A known tag with a different tail is some other GUID, so both parts have to match.
    const std::uint8_t* subFormat = bytes + kSubFormatOffset;
    const TagType* known = FindTag(LoadLe16(subFormat));
    if (known == nullptr || std::memcmp(subFormat + 2, kSubtypeTail, sizeof(kSubtypeTail)) != 0) {
        // The first two bytes mean a format tag only under the standard tail, so the codec name is
        // looked up only then; otherwise the GUID stands alone in the message.
        const bool standardTail = std::memcmp(subFormat + 2, kSubtypeTail, sizeof(kSubtypeTail)) == 0;
        return Fail("unsupported extensible subformat " + GuidText(subFormat) +
                        (standardTail ? CodecText(LoadLe16(subFormat)) : std::string()),
                    error);
    }
    format->type = known->type;
    format->validBits = LoadLe16(bytes + kValidBitsOffset);
    format->channelMask = LoadLe32(bytes + kChannelMaskOffset);
    return true;
}

}  // namespace

// The first failing check supplies the error. Valid bits of 0 pass, since they count as unset here
// and ParseFmtChunk fills them in afterwards.
bool ValidateFormat(const WaveFormat& format, std::string* error) {
    if (format.channels == 0) {
        return Fail("channel count 0", error);
    }
    if (format.sampleRate == 0) {
        return Fail("sample rate 0", error);
    }
    const std::uint16_t bits = format.bitsPerSample;
    if (!IsDecodable(format)) {
        // Indexed by the numeric value of SampleType, so the entries must keep the order of that
        // enumeration, and a new type needs an entry here as well as in kTagTypes.
        static const char* const kTypeNames[] = {"", " for float", " for A-law", " for mu-law"};
        return Fail(std::string("unsupported bits per sample") + kTypeNames[static_cast<int>(format.type)] + ": " +
                        std::to_string(bits),
                    error);
    }
    // For example, 24 valid bits in a 16-bit container are refused, while 24 in a 32-bit one pass.
    if (format.validBits > bits) {
        return Fail("valid bits " + std::to_string(format.validBits) + " exceed container bits " +
                        std::to_string(bits),
                    error);
    }
    return true;
}

bool ParseFmtChunk(const std::uint8_t* bytes, std::size_t available, std::uint32_t declaredSize,
                   WaveFormat* format, std::string* error) {
    *format = WaveFormat{};
    // Only the bytes both declared and handed over count; a caller holding fewer than it
    // declares gets the too-short error instead of an out-of-bounds read.
    const std::uint64_t size = std::min<std::uint64_t>(declaredSize, available);
    // Sixteen bytes reach through the bits field at offset 14, so the header loads below stay in
    // bounds.
    if (size < kFmtPcmBytes) {
        return Fail("fmt chunk too short: " + std::to_string(size) + " bytes", error);
    }
    const std::uint16_t tag = LoadLe16(bytes + kTagOffset);
    const TagType* known = FindTag(tag);
    if (known == nullptr && tag != kFormatTagExtensible) {
        return Fail("unsupported format tag " + Hex4(tag) + CodecText(tag), error);
    }
    // Filled in a local, so a failure at any later check leaves the caller with the default format
    // and no half-read fields.
    WaveFormat parsed;
    // PCM is only a placeholder for the extensible tag; ParseExtensible sets the real type or
    // fails.
    parsed.type = known != nullptr ? known->type : SampleType::Pcm;
    parsed.channels = LoadLe16(bytes + kChannelsOffset);
    parsed.sampleRate = LoadLe32(bytes + kRateOffset);
    parsed.bitsPerSample = LoadLe16(bytes + kBitsOffset);
    if (tag == kFormatTagExtensible) {
        if (!ParseExtensible(bytes, size, &parsed, error)) {
            return false;
        }
    }
    // Runs after the extension is read, because the type and the valid bits may come from there,
    // and before BlockAlign is asked about the fields.
    if (!ValidateFormat(parsed, error)) {
        return false;
    }
    // Writers that leave the valid bits at 0 mean the whole container.
    if (parsed.validBits == 0) {
        parsed.validBits = parsed.bitsPerSample;
    }
    const std::uint16_t blockAlign = LoadLe16(bytes + kBlockAlignOffset);
    if (blockAlign != BlockAlign(parsed)) {
        return Fail("block align " + std::to_string(blockAlign) + " does not match " +
                        std::to_string(parsed.channels) + " channels of " +
                        std::to_string(parsed.bitsPerSample) + " bits",
                    error);
    }
    const std::uint32_t byteRate = LoadLe32(bytes + kByteRateOffset);
    // The product is taken in 64 bits so that it cannot wrap. A rate of 2^30 with a block align of
    // 4 gives 2^32, which no 32-bit field equals; a wrapped product would be 0 and match a stored
    // 0.
    if (byteRate != static_cast<std::uint64_t>(parsed.sampleRate) * blockAlign) {
        return Fail("byte rate " + std::to_string(byteRate) + " does not match " +
                        std::to_string(parsed.sampleRate) + " frames of " +
                        std::to_string(blockAlign) + " bytes",
                    error);
    }
    *format = parsed;
    return true;
}

// Valid bits of 0 count as a full container. Stereo with no mask stays plain, while 24 valid bits
// in a 32-bit container need the extensible layout even in mono.
bool NeedsExtensible(const WaveFormat& format) {
    return format.channels > 2 || format.channelMask != 0 ||
           (format.validBits != 0 && format.validBits != format.bitsPerSample);
}

// FmtChunkSize and StoreFmtChunk both take the tag from here, which keeps the size and the layout
// in step.
std::uint16_t FormatTagFor(const WaveFormat& format) {
    if (NeedsExtensible(format)) {
        return kFormatTagExtensible;
    }
    return TagOf(format.type);
}

std::size_t FmtChunkSize(const WaveFormat& format) {
    switch (FormatTagFor(format)) {
        case kFormatTagExtensible:
            return kFmtExtensibleBytes;
        case kFormatTagIeeeFloat:
            // Formats other than PCM carry the extension size, here 0.
            return kFmtExBytes;
        default:
            return kFmtPcmBytes;
    }
}

// Expects a valid format and does no checks of its own. The extensible branch ends at byte 40, the
// float branch at 18 and the plain header at 16.
void StoreFmtChunk(const WaveFormat& format, std::uint8_t* out) {
    const std::uint16_t tag = FormatTagFor(format);
    const std::uint32_t blockAlign = BlockAlign(format);
    StoreLe16(out + kTagOffset, tag);
    StoreLe16(out + kChannelsOffset, format.channels);
    StoreLe32(out + kRateOffset, format.sampleRate);
    StoreLe32(out + kByteRateOffset, format.sampleRate * blockAlign);
    StoreLe16(out + kBlockAlignOffset, static_cast<std::uint16_t>(blockAlign));
    StoreLe16(out + kBitsOffset, format.bitsPerSample);
    if (tag == kFormatTagIeeeFloat) {
        StoreLe16(out + kExtensionSizeOffset, 0);
    } else if (tag == kFormatTagExtensible) {
        StoreLe16(out + kExtensionSizeOffset, kExtensibleExtensionBytes);
        // Unset valid bits are stored as the container size, so the field is explicit in the
        // output.
        StoreLe16(out + kValidBitsOffset,
                  format.validBits != 0 ? format.validBits : format.bitsPerSample);
        StoreLe32(out + kChannelMaskOffset, format.channelMask);
        // The main tag says only that the format is extensible, so the sample type is recorded
        // here, as the first two bytes of the GUID.
        StoreLe16(out + kSubFormatOffset, TagOf(format.type));
        std::memcpy(out + kSubFormatOffset + 2, kSubtypeTail, sizeof(kSubtypeTail));
    }
}

}  // namespace wave
