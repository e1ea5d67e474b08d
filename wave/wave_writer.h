// Writes wave files: 32-bit float, or 16, 24 or 32-bit PCM from floats clamped to [-1, 1] and
// rounded, optionally with TPDF dither. WAVE_FORMAT_EXTENSIBLE is used whenever there are more
// than two channels, a channel mask or fewer valid bits than the container. Where the output goes
// is OutputFile's business: a file appears at its path only when Commit succeeds, a stream is
// written as it goes.
//
// Sizes: a JUNK chunk reserves room for ds64 after the RIFF header, so a file that outgrows the
// 32-bit RIFF sizes becomes RF64 when its header is rewritten at Commit. A stream cannot rewrite
// its header: it gets exact sizes when the frame count is given in advance, and the placeholder
// 0xFFFFFFFF ("read to the end") when it is not.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "wave/output_file.h"
#include "wave/sample_convert.h"
#include "wave/wave_format.h"

namespace wave {

enum class Rf64Mode {
    Auto,    // RF64 only when the sizes do not fit RIFF
    Always,  // RF64 whenever the header can say so
    Never,   // plain RIFF, no reservation; larger outputs are refused
};

inline constexpr std::uint64_t kUnknownFrames = ~std::uint64_t{0};

struct WriterOptions {
    Rf64Mode rf64 = Rf64Mode::Auto;
    // TPDF dither of one step for 16 and 24-bit PCM.
    bool dither = false;
    // Frames the caller will write, when it knows: a stream then gets exact sizes, and an
    // output too large for `rf64` is refused at Open, before any work.
    std::uint64_t expectedFrames = kUnknownFrames;
    // Frames the input declares but nobody checked (a stream's header): they promise nothing in
    // the output's header, but with Rf64Mode::Never an output that long is refused at Open too.
    std::uint64_t declaredFrames = kUnknownFrames;
};

class WaveWriter {
public:
    WaveWriter();
    // A writer whose RIFF size may not exceed `maxRiffSize` before it needs RF64 (at most the
    // 4 GiB the format allows, which is the default). Lets the limit be reached with small files.
    explicit WaveWriter(std::uint64_t maxRiffSize);
    ~WaveWriter() = default;
    WaveWriter(const WaveWriter&) = delete;
    WaveWriter& operator=(const WaveWriter&) = delete;

    // Starts a file of `format` at `path` ("-" for standard output). A file open before is
    // abandoned. Returns false with the reason in `error` on failure.
    bool Open(const std::string& path, const WaveFormat& format, std::string* error);
    bool Open(const std::string& path, const WaveFormat& format, const WriterOptions& options,
              std::string* error);

    // True when the output is a stream: what is written is gone, and interrupting it leaves a
    // shorter stream rather than nothing.
    bool streamed() const { return output_.isOpen() && !output_.seekable(); }
    // Other runs' temporary files found beside the file at Open.
    const std::vector<LeftoverFile>& leftovers() const { return output_.leftovers(); }

    // Appends `frames` interleaved frames. A write past what the options allow (the 4 GiB RIFF
    // limit without RF64, the announced frame count of a stream) is refused whole. Any failure
    // here abandons the file at once; it can then no longer be committed.
    bool Write(const float* interleaved, std::size_t frames, std::string* error);

    // Writes the final sizes where the output allows it, and closes (a file is then renamed
    // onto its path).
    bool Commit(std::string* error);

    // Drops the file: a temporary file is removed, a stream is closed as it stands.
    void Abandon();

private:
    // Reports an error that leaves the writer as it was.
    bool Refuse(std::string text, std::string* error);
    // Reports an error that ruins the file: it is removed and can no longer be committed.
    bool Fail(std::string text, std::string* error);
    bool WriteFrames(const float* interleaved, std::size_t frames, std::string* error);
    bool FitsRiff(std::uint64_t dataBytes) const;

    std::uint64_t maxRiffSize_;
    OutputFile output_;
    WriterOptions options_;
    TpdfDither ditherNoise_;
    TpdfDither* dither_ = nullptr;
    bool failed_ = false;
    bool headerKnown_ = false;
    WaveFormat format_;
    std::uint32_t blockAlign_ = 0;
    std::size_t headerBytes_ = 0;
    std::uint64_t dataBytes_ = 0;
    std::vector<std::uint8_t> block_;
};

}  // namespace wave
