/*
 * Tests a mix format by use: a silent wave file in that format goes through the module in a child
 * process, whose exit status is the verdict. ProbeFormat first turns away formats that
 * WriteSilence could not lay out, then works in the folder ChildFolder gives and removes it on
 * both paths that follow. When the child fails, the first line of its errors becomes the answer.
 */
#ifdef _WIN32

#include "tools/doctor/format_probe.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>
#include <vector>

#include "platform/platform.h"
#include "tools/doctor/child_run.h"
#include "tools/host/command_line.h"

namespace lfxhost::doctor {
namespace {

constexpr std::uint32_t kFrames = 4800;

// Writes the low byte first, as RIFF wants, whatever the host's byte order; bits above the low 16
// are dropped.
void Put16(std::vector<char>* bytes, std::uint32_t value) {
    bytes->push_back(static_cast<char>(value & 0xFF));
    bytes->push_back(static_cast<char>((value >> 8) & 0xFF));
}
void Put32(std::vector<char>* bytes, std::uint32_t value) {
    Put16(bytes, value & 0xFFFF);
    Put16(bytes, value >> 16);
}

// A WAVE_FORMAT_EXTENSIBLE file of silence in the endpoint's format.
bool WriteSilence(const std::filesystem::path& path, const MixFormat& format) {
    // Stereo 32-bit gives a block of 8 bytes and 38400 bytes of data. kFrames is even, so the data
    // size is too, and no RIFF pad byte is needed.
    const std::uint32_t block = format.channels * (format.bits / 8);
    const std::uint32_t dataSize = block * kFrames;
    std::vector<char> bytes = {'R', 'I', 'F', 'F'};
    // The RIFF size leaves out its own 8-byte header and counts the WAVE tag, the fmt chunk with
    // its header, the data header and the data: 38460 for stereo 32-bit.
    Put32(&bytes, 4 + 8 + 40 + 8 + dataSize);
    for (const char c : {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '}) bytes.push_back(c);
    Put32(&bytes, 40);
    Put16(&bytes, WAVE_FORMAT_EXTENSIBLE);
    Put16(&bytes, format.channels);
    Put32(&bytes, format.rate);
    Put32(&bytes, format.rate * block);
    Put16(&bytes, block);
    Put16(&bytes, format.bits);
    // The extension's 22 bytes are the valid bits (2), the mask (4) and the subformat GUID (16);
    // with the 18 before them they make the chunk's 40.
    Put16(&bytes, 22);
    Put16(&bytes, format.bits);
    Put32(&bytes, format.mask);
    const GUID subformat = format.isFloat ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    const char* raw = reinterpret_cast<const char*>(&subformat);
    bytes.insert(bytes.end(), raw, raw + sizeof subformat);
    for (const char c : {'d', 'a', 't', 'a'}) bytes.push_back(c);
    Put32(&bytes, dataSize);
    bytes.resize(bytes.size() + dataSize, 0);
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

// The output layout lfxhost names for the endpoint's mask; stereo for the others.
const char* OutputLayout(std::uint32_t mask) {
    // A mask must match exactly; 0x60F, for instance, gets stereo.
    switch (mask) {
        case 0x33: return "quad";
        case 0x3F: return "5.1";
        case 0x63F: return "7.1";
        default: return "stereo";
    }
}

}  // namespace

FormatProbe ProbeFormat(const std::filesystem::path& module, const std::string& clsid, const MixFormat& format) {
    FormatProbe probe;
    // Widths must be whole bytes: 12 bits would become 1 byte in WriteSilence's division, and the
    // block size would not fit the samples.
    if (format.channels == 0 || format.rate == 0 || (format.bits != 8 && format.bits != 16 && format.bits != 24 && format.bits != 32 && format.bits != 64)) {
        probe.answer = "a format lfxhost cannot write as a wave file";
        return probe;
    }
    std::error_code ignored;
    const std::filesystem::path folder = ChildFolder();
    const std::filesystem::path input = folder / "endpoint-format.wav";
    const std::filesystem::path output = folder / "out.wav";
    if (!WriteSilence(input, format)) {
        probe.answer = "the probe file cannot be written in " + folder.string();
        std::filesystem::remove_all(folder, ignored);
        return probe;
    }
    const std::wstring command = QuotedArgument(ThisProgram().wstring()) + L" --apo " + QuotedArgument(module.wstring()) +
                                 L" --clsid " +
                                 std::wstring(clsid.begin(), clsid.end()) + L" --strict -q --out-layout " +
                                 [&] {
                                     // Held in a named string because both iterators must come
                                     // from the same object.
                                     const std::string layout = OutputLayout(format.mask);
                                     return std::wstring(layout.begin(), layout.end());
                                 }() +
                                 L" " + QuotedArgument(input.wstring()) + L" " + QuotedArgument(output.wstring());
    std::string errors;
    const int status = RunChild(command, folder / "errors.txt", &errors);
    // Without a line break find_first_of gives npos, and the whole text stays.
    errors = errors.substr(0, errors.find_first_of("\r\n"));
    probe.accepted = status == 0;
    if (!probe.accepted) probe.answer = errors.empty() ? "lfxhost ended with status " + std::to_string(status) : errors;
    // The overload with an error code keeps a folder that cannot be removed from throwing away the
    // answer.
    std::filesystem::remove_all(folder, ignored);
    return probe;
}

}  // namespace lfxhost::doctor

#endif
