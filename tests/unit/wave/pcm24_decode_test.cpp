// 24-bit PCM decoding on every instruction set this machine runs, forced in turn: each gives the
// exact value of every one of the 2^24 codes, and every input length ends right, reading no byte
// past the input (the sanitizer build places each input at the end of its allocation).
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "platform/cpu_features.h"
#include "tests/support/scoped_instruction_set.h"
#include "wave/sample_convert.h"

namespace {

constexpr InstructionSet kSets[] = {InstructionSet::kPlain, InstructionSet::kSse2, InstructionSet::kAvx2};

const wave::WaveFormat kPcm24 = {wave::SampleType::Pcm, 1, 48000, 24, 24, 0};

// Little-endian bytes of the codes first, first + 1, ..., count of them, wrapping at 2^24.
std::vector<std::uint8_t> Codes(std::uint32_t first, std::size_t count) {
    std::vector<std::uint8_t> bytes(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t code = (first + static_cast<std::uint32_t>(i)) & 0xFFFFFFu;
        bytes[3 * i] = static_cast<std::uint8_t>(code);
        bytes[3 * i + 1] = static_cast<std::uint8_t>(code >> 8);
        bytes[3 * i + 2] = static_cast<std::uint8_t>(code >> 16);
    }
    return bytes;
}

// The code's value as a two's complement 24-bit integer over 2^23, in double and then rounded
// once: exact, since 24 bits fit a float.
float Expected(std::uint32_t code) {
    const std::int32_t value = (code & 0x800000u) != 0 ? static_cast<std::int32_t>(code) - 0x1000000 : static_cast<std::int32_t>(code);
    return static_cast<float>(static_cast<double>(value) / 8388608.0);
}

TEST(Pcm24Decode, EveryCodeOnEverySet) {
    constexpr std::size_t kBlock = 65536;
    for (const InstructionSet set : kSets) {
        test_support::ScopedInstructionSet scope(set);
        if (!scope.forced()) continue;
        SCOPED_TRACE(InstructionSetName(set));
        std::vector<float> out(kBlock);
        for (std::uint32_t first = 0; first < (1u << 24); first += kBlock) {
            const std::vector<std::uint8_t> bytes = Codes(first, kBlock);
            wave::DecodeSamples(bytes.data(), kPcm24, kBlock, out.data());
            for (std::size_t i = 0; i < kBlock; ++i) {
                const auto code = static_cast<std::uint32_t>(first + i);
                ASSERT_EQ(std::bit_cast<std::uint32_t>(Expected(code)), std::bit_cast<std::uint32_t>(out[i]))
                    << "code 0x" << std::hex << code;
            }
        }
    }
}

TEST(Pcm24Decode, EveryLengthEndsRight) {
    for (const InstructionSet set : kSets) {
        test_support::ScopedInstructionSet scope(set);
        if (!scope.forced()) continue;
        SCOPED_TRACE(InstructionSetName(set));
        for (std::size_t count = 0; count <= 41; ++count) {
            // Codes near both ends of the range, so a misplaced byte shows in the sign.
            const std::vector<std::uint8_t> bytes = Codes(0xFFFFF0u, count);
            std::vector<float> out(count + 1, -2.0f);
            wave::DecodeSamples(bytes.data(), kPcm24, count, out.data());
            for (std::size_t i = 0; i < count; ++i) {
                ASSERT_EQ(Expected((0xFFFFF0u + i) & 0xFFFFFFu), out[i]) << count << " samples, sample " << i;
            }
            EXPECT_EQ(-2.0f, out[count]) << count << " samples: wrote past the end";
        }
    }
}

}  // namespace
