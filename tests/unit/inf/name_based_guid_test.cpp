// SHA-1 and name-based GUIDs against digests and GUIDs computed by an independent implementation,
// with messages that end just before, at and after a block's length field.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/audio_format.h"
#include "tools/inf/name_based_guid.h"

namespace {

std::string Hex(const std::array<std::uint8_t, 20>& digest) {
    std::string text;
    char pair[3];
    for (std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// Checks the digests of messages of 0, 3, 55, 56, 64 and 1000 bytes.
TEST(NameBasedGuidTest, Sha1MatchesKnownDigests) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d"},
        {std::string(1000, 'a'), "291e9a6c66994949b57ba5e650361e98fc36b1ba"},
    };
    for (const auto& c : cases) EXPECT_EQ(Hex(lfxhost::inf::Sha1(c.message)), c.digest) << c.message.size();
}

// Checks a version 5 GUID of a name in the DNS namespace, and that another name gives another.
TEST(NameBasedGuidTest, VersionFiveGuidMatchesTheKnownOne) {
    constexpr GUID kDnsNamespace = {0x6BA7B810, 0x9DAD, 0x11D1, {0x80, 0xB4, 0x00, 0xC0, 0x4F, 0xD4, 0x30, 0xC8}};
    EXPECT_EQ(lfxhost::GuidText(lfxhost::inf::NameBasedGuid(kDnsNamespace, "www.example.com")),
              "{2ED6657D-E927-568B-95E1-2665A8AEA6A2}");
    EXPECT_NE(lfxhost::GuidText(lfxhost::inf::NameBasedGuid(kDnsNamespace, "www.example.org")),
              "{2ED6657D-E927-568B-95E1-2665A8AEA6A2}");
}

}  // namespace
