#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/allocation_counter.h"
#include "tests/support/skipped_in_this_build.h"
#include "tests/unit/wave/wave_bytes.h"
#include "wave/byte_source.h"
#include "wave/file_io.h"
#include "wave/wave_reader.h"
#include "wave/wave_writer.h"

namespace {

using namespace wave_test;
using test_support::AllocationCounter;
using test_support::AllocationTally;
using wave::SampleType;
using wave::WaveFormat;

// 24-bit stereo: 6-byte frames do not divide the reader's block, so blocks end mid-pattern.
const WaveFormat kFormat = {SampleType::Pcm, 2, 48000, 24, 24, 0};

// A ramp that differs in every sample, so a frame read twice or skipped shows.
void WriteRamp(const std::string& path, std::size_t frames) {
    std::vector<float> block(2 * 4096);
    wave::WaveWriter writer;
    std::string error;
    ASSERT_TRUE(writer.Open(path, kFormat, &error)) << error;
    for (std::size_t first = 0; first < frames; first += 4096) {
        const std::size_t count = std::min<std::size_t>(4096, frames - first);
        for (std::size_t i = 0; i < 2 * count; ++i) {
            const long step = static_cast<long>((2 * first + i) % 16777216) - 8388608;
            block[i] = static_cast<float>(step) / 8388608.0f;
        }
        ASSERT_TRUE(writer.Write(block.data(), count, &error)) << error;
    }
    ASSERT_TRUE(writer.Commit(&error)) << error;
}

// Opens a file and reads it to the end in blocks of `blockFrames`; returns what Open and the
// reads allocated.
AllocationTally OpenAndRead(const std::string& path, std::size_t blockFrames, AllocationTally* reads) {
    wave::WaveReader reader;
    std::string error;
    error.reserve(256);
    std::vector<float> block(2 * blockFrames);
    AllocationCounter opening;
    const bool opened = reader.Open(path, &error);
    const AllocationTally open = opening.Stop();
    EXPECT_TRUE(opened) << error;
    std::uint64_t frames = 0;
    AllocationCounter reading;
    for (std::size_t n; (n = reader.Read(block.data(), blockFrames, &error)) > 0;) {
        frames += n;
    }
    *reads = reading.Stop();
    EXPECT_EQ(reader.frameCount(), frames);
    EXPECT_EQ("", error);
    return open;
}

// Checks that the reader's memory does not depend on the file's length: opening a 10-second
// file allocates exactly what opening a half-second one does, its two buffers and little more,
// and reading allocates nothing.
TEST(WaveStreaming, MemoryIndependentOfLength) {
    ScratchFolder folder;
    const std::string shortPath = folder.File("short.wav");
    const std::string longPath = folder.File("long0.wav");
    WriteRamp(shortPath, 24000);
    WriteRamp(longPath, 480000);

    AllocationTally shortReads{};
    AllocationTally longReads{};
    const AllocationTally shortOpen = OpenAndRead(shortPath, 1000, &shortReads);
    const AllocationTally longOpen = OpenAndRead(longPath, 1000, &longReads);
    EXPECT_EQ(shortOpen.allocations, longOpen.allocations);
    EXPECT_EQ(shortOpen.bytes, longOpen.bytes);
    EXPECT_LT(longOpen.bytes, wave::FileSource::kBlockBytes + wave::kFileBufferBytes + 64u * 1024u);
    EXPECT_EQ(0u, shortReads.allocations);
    EXPECT_EQ(0u, longReads.allocations);
}

// Checks that reading a file in small and uneven blocks gives the same samples as reading the
// whole file from memory at once, across the reader's internal block boundaries.
TEST(WaveStreaming, SmallBlocksReadTheSameSamples) {
    ScratchFolder folder;
    const std::string path = folder.File("ramp.wav");
    constexpr std::size_t kFrames = 30011;
    WriteRamp(path, kFrames);

    const Bytes file = ReadFileBytes(path);
    wave::WaveReader whole;
    std::string error;
    ASSERT_TRUE(whole.OpenMemory(file.data(), file.size(), &error)) << error;
    std::vector<float> expected(2 * kFrames);
    ASSERT_EQ(kFrames, whole.Read(expected.data(), kFrames, &error));

    for (std::size_t blockFrames : {std::size_t{1}, std::size_t{7}, std::size_t{10923}}) {
        SCOPED_TRACE(blockFrames);
        wave::WaveReader reader;
        ASSERT_TRUE(reader.Open(path, &error)) << error;
        std::vector<float> read;
        std::vector<float> block(2 * blockFrames);
        for (std::size_t n; (n = reader.Read(block.data(), blockFrames, &error)) > 0;) {
            ASSERT_LE(n, blockFrames);
            read.insert(read.end(), block.begin(), block.begin() + 2 * n);
        }
        EXPECT_EQ("", error);
        EXPECT_EQ(expected, read);
    }
}

#ifdef _WIN32
SKIPPED_IN_THIS_BUILD(TEST, WaveStreaming, StopEndsTheSkipOfAStream, "/dev/zero is a Linux device")
#else
int stopAsks = 0;
bool StopAtTheThirdAsk() { return ++stopAsks >= 3; }

// Checks that a stream skipping far ahead asks its stop check between blocks, and that a true
// answer fails the fetch as a read error does. /dev/zero is a stream that never ends and never
// blocks a read; skipping 16 GiB of it takes seconds.
TEST(WaveStreaming, StopEndsTheSkipOfAStream) {
    std::string error;
    const std::unique_ptr<wave::FileSource> source = wave::FileSource::Open("/dev/zero", &error, StopAtTheThirdAsk);
    ASSERT_TRUE(source) << error;
    std::size_t got = 1;
    EXPECT_EQ(nullptr, source->FetchSome(std::uint64_t{16} << 30, 4, &got));
    EXPECT_EQ(0u, got);
    EXPECT_TRUE(source->failed());
    EXPECT_EQ(3, stopAsks);
}
#endif

}  // namespace
