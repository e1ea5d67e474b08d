// Names for what the reader meets but does not decode: other audio containers, recognised by
// their first bytes, and the codecs behind wave format tags. A refusal then says what the input
// is and how to convert it, instead of only that it is not what was expected.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace wave {

// "a FLAC file, not a wave file; convert it with ffmpeg -i IN.flac -c:a pcm_f32le OUT.wav" when
// the bytes start another audio container; empty otherwise.
std::string ForeignContainerText(const std::uint8_t* bytes, std::size_t count);

// " (MP3 audio, which this reader does not decode; convert it with ...)" for a compressed
// format tag with a known name; empty for another tag.
std::string CodecText(std::uint16_t tag);

// The format an output file's extension (".flac", any case) names when it is another audio format
// than the wave files the writer makes, such as "FLAC"; null for ".wav", ".rf64", no extension
// or an extension that names no audio format.
const char* ForeignOutputFormat(const std::string& extension);

}  // namespace wave
