/*
 * Hashes bytes with SHA-1 and shapes the digest into a version 5 GUID. NameBasedGuid lays out the
 * namespace GUID as big-endian bytes, appends the name and passes the whole to Sha1. That pads the
 * message to whole 64-byte blocks and feeds them in order to Sha1Block, which carries the
 * five-word state from one block to the next. No state outlives a call, so equal input gives equal
 * output.
 */
#include "tools/inf/name_based_guid.h"

#include <string>

namespace lfxhost::inf {
namespace {

// `bits` must stay within 1 to 31, since 0 would shift by the full 32 bits, which is undefined.
// The callers pass 1, 5 and 30.
std::uint32_t RotateLeft(std::uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }

// One 64-byte block into the running state.
void Sha1Block(const std::uint8_t* block, std::uint32_t (&state)[5]) {
    std::uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        // Words are assembled by shifts, big-endian as SHA-1 needs, so the result doesn't depend
        // on the host's byte order.
        w[t] = static_cast<std::uint32_t>(block[4 * t]) << 24 | static_cast<std::uint32_t>(block[4 * t + 1]) << 16 |
               static_cast<std::uint32_t>(block[4 * t + 2]) << 8 | block[4 * t + 3];
    }
    for (int t = 16; t < 80; ++t) w[t] = RotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
    for (int t = 0; t < 80; ++t) {
        std::uint32_t f = 0, k = 0;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const std::uint32_t next = RotateLeft(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = RotateLeft(b, 30);
        b = a;
        a = next;
    }
    // Adding to the old state, not replacing it, chains this block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// The GUID's 16 bytes in network order: the three first fields big-endian, then Data4.
std::array<std::uint8_t, 16> BytesOf(const GUID& guid) {
    std::array<std::uint8_t, 16> bytes{};
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<std::uint8_t>(guid.Data1 >> (24 - 8 * i));
    for (int i = 0; i < 2; ++i) bytes[4 + i] = static_cast<std::uint8_t>(guid.Data2 >> (8 - 8 * i));
    for (int i = 0; i < 2; ++i) bytes[6 + i] = static_cast<std::uint8_t>(guid.Data3 >> (8 - 8 * i));
    for (int i = 0; i < 8; ++i) bytes[8 + i] = guid.Data4[i];
    return bytes;
}

}  // namespace

std::array<std::uint8_t, 20> Sha1(std::string_view bytes) {
    std::uint32_t state[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    // The message, a one bit, zeros up to 56 bytes into the last block, and the length in bits.
    std::string padded(bytes);
    // A 3-byte message gets 0x80, 52 zeros and the 8-byte length: one block. A 56-byte one has no
    // room left for the length and grows to 128 bytes.
    padded.push_back(static_cast<char>(0x80));
    while (padded.size() % 64 != 56) padded.push_back('\0');
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int i = 7; i >= 0; --i) padded.push_back(static_cast<char>(bits >> (8 * i)));
    for (std::size_t at = 0; at < padded.size(); at += 64) {
        Sha1Block(reinterpret_cast<const std::uint8_t*>(padded.data() + at), state);
    }
    std::array<std::uint8_t, 20> digest{};
    // Digest byte 5, for example, is state[1] >> 16.
    for (int i = 0; i < 20; ++i) digest[i] = static_cast<std::uint8_t>(state[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

GUID NameBasedGuid(const GUID& space, std::string_view name) {
    const std::array<std::uint8_t, 16> prefix = BytesOf(space);
    std::string message(prefix.begin(), prefix.end());
    message.append(name);
    const std::array<std::uint8_t, 20> digest = Sha1(message);
    GUID guid{};
    // Mirrors BytesOf; the digest's last four bytes are unused.
    guid.Data1 = static_cast<std::uint32_t>(digest[0]) << 24 | static_cast<std::uint32_t>(digest[1]) << 16 |
                 static_cast<std::uint32_t>(digest[2]) << 8 | digest[3];
    guid.Data2 = static_cast<std::uint16_t>(digest[4] << 8 | digest[5]);
    // The high nibble becomes version 5: 0xAB turns into 0x5B.
    guid.Data3 = static_cast<std::uint16_t>(((digest[6] & 0x0F) | 0x50) << 8 | digest[7]);
    for (int i = 0; i < 8; ++i) guid.Data4[i] = digest[8 + i];
    // The top two bits become binary 10, the variant: 0xFF turns into 0xBF.
    guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & 0x3F) | 0x80);
    return guid;
}

}  // namespace lfxhost::inf
