/*
 * Reads the start of a file into memory and returns its NT headers only if both signatures match
 * and the headers lie wholly inside that block.
 */
#ifdef _WIN32

#include "tools/host/image_headers.h"

#include <cstring>
#include <fstream>
#include <vector>

namespace lfxhost {

std::optional<IMAGE_NT_HEADERS64> ReadImageHeaders(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    // Zero filling makes a missing or short file fail the signature checks, as unread bytes stay
    // zero.
    std::vector<char> head(4096, 0);
    stream.read(head.data(), static_cast<std::streamsize>(head.size()));
    IMAGE_DOS_HEADER dos{};
    std::memcpy(&dos, head.data(), sizeof dos);
    // The sign test must precede the cast, which would turn a negative offset into a huge one.
    if (dos.e_magic != IMAGE_DOS_SIGNATURE || dos.e_lfanew < 0 ||
        static_cast<std::size_t>(dos.e_lfanew) + sizeof(IMAGE_NT_HEADERS64) > head.size()) {
        return std::nullopt;
    }
    IMAGE_NT_HEADERS64 headers{};
    std::memcpy(&headers, head.data() + dos.e_lfanew, sizeof headers);
    if (headers.Signature != IMAGE_NT_SIGNATURE) return std::nullopt;
    return headers;
}

}  // namespace lfxhost

#endif
