/*
 * Recognises audio formats from first bytes, a format tag or a file extension, and supplies
 * wording for messages about them. Each lookup walks a small constant table and yields an empty
 * string or null when nothing matches, so callers can append or test the result directly. The two
 * texts about input share the same conversion advice.
 */
#include "wave/foreign_formats.h"

#include <cstring>

namespace wave {
namespace {

constexpr const char* kConvert = "convert it with ffmpeg -i IN";
constexpr const char* kToFloat = " -c:a pcm_f32le OUT.wav";

struct Container {
    const char* magic;  // at `offset`
    std::size_t offset;
    const char* name;
    const char* extension;
};

// Checked in order; every magic is four bytes.
constexpr Container kContainers[] = {
    {"fLaC", 0, "a FLAC file", ".flac"},   {"OggS", 0, "an Ogg file", ".ogg"},
    {"caff", 0, "a CAF file", ".caf"},     {"ftyp", 4, "an MP4 (M4A) file", ".m4a"},
    {"AIFF", 8, "an AIFF file", ".aiff"},  {"AIFC", 8, "an AIFF-C file", ".aifc"},
};

// With no ID3 tag, the bytes FF FB pass: FB has its top three bits set and layer bits of 2. FF F1
// fails, because its layer bits are 0.
bool StartsMp3(const std::uint8_t* bytes, std::size_t count) {
    if (count >= 3 && std::memcmp(bytes, "ID3", 3) == 0) return true;
    // An MPEG audio frame sync: eleven set bits, and a layer that is not the reserved 0.
    return count >= 2 && bytes[0] == 0xFF && (bytes[1] & 0xE0) == 0xE0 && (bytes[1] & 0x06) != 0;
}

struct Codec {
    std::uint16_t tag;
    const char* name;
};

constexpr Codec kCodecs[] = {
    {0x0002, "Microsoft ADPCM"}, {0x0011, "IMA ADPCM"},         {0x0031, "GSM 6.10"},
    {0x0050, "MPEG audio"},      {0x0055, "MP3"},               {0x0092, "AC-3 over S/PDIF"},
    {0x00FF, "AAC"},             {0x0161, "Windows Media Audio"}, {0x0162, "Windows Media Audio Pro"},
    {0x0163, "Windows Media Audio Lossless"}, {0x1610, "AAC (ADTS)"}, {0x2000, "AC-3"},
    {0x2001, "DTS"},             {0xF1AC, "FLAC"},
};

struct OutputExtension {
    const char* extension;  // in lower case
    const char* format;
};

// Keys must be lower case and include the dot, since only the caller's extension is folded before
// the comparison.
constexpr OutputExtension kForeignOutputs[] = {
    {".flac", "FLAC"}, {".mp3", "MP3"},  {".ogg", "Ogg"},  {".opus", "Opus"},    {".m4a", "M4A (AAC)"},
    {".aac", "AAC"},   {".aif", "AIFF"}, {".aiff", "AIFF"}, {".caf", "CAF"},     {".wv", "WavPack"},
    {".w64", "Wave64 (which lfxhost reads but does not write)"},
};

}  // namespace

const char* ForeignOutputFormat(const std::string& extension) {
    std::string lower = extension;
    for (char& c : lower) {
        // Folds ASCII letters only, so the result does not depend on the locale and other bytes
        // stay as they are.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    for (const OutputExtension& e : kForeignOutputs) {
        if (lower == e.extension) return e.format;
    }
    return nullptr;
}

std::string ForeignContainerText(const std::uint8_t* bytes, std::size_t count) {
    for (const Container& c : kContainers) {
        // The length is tested before the bytes are touched: a magic at offset 8 needs 12 bytes,
        // and a shorter input just does not match.
        if (count >= c.offset + 4 && std::memcmp(bytes + c.offset, c.magic, 4) == 0) {
            // The magics at offset 8 name a form type, which counts only inside a FORM container.
            if (c.offset == 8 && std::memcmp(bytes, "FORM", 4) != 0) continue;
            return std::string(c.name) + ", not a wave file; " + kConvert + c.extension + kToFloat;
        }
    }
    // A frame sync is a much weaker sign than a four-byte magic, so it is tried only after all the
    // containers have failed.
    if (StartsMp3(bytes, count)) return std::string("an MP3 file, not a wave file; ") + kConvert + ".mp3" + kToFloat;
    return {};
}

// The text brings its own leading space and parentheses, so a caller can add it straight after a
// tag or GUID, and an unknown tag adds nothing.
std::string CodecText(std::uint16_t tag) {
    for (const Codec& codec : kCodecs) {
        if (codec.tag == tag) {
            return std::string(" (") + codec.name + " audio, which this reader does not decode; " + kConvert +
                   ".wav" + kToFloat + ")";
        }
    }
    return {};
}

}  // namespace wave
