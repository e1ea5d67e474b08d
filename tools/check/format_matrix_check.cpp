// Check 5, format matrix: PCM 16, 24 and 32 bits and 32-bit float, 1 to 8 channels with their
// standard masks and with mask 0, rates from 8000 to 384000 Hz, asked on the input alone and on
// the output against an accepted input. Every answer must be S_OK with the requested format
// unchanged, S_FALSE with a suggestion that the module accepts when asked again, or
// APOERR_FORMAT_NOT_SUPPORTED with a null out pointer.
#include <vector>

#include "tools/audio_format.h"
#include "tools/check/check_support.h"
#include "tools/host/media_type.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

// Walks a fixed matrix of stream formats through the module's two format queries and stops at the
// first answer that breaks the rules. FormatMatrixCheck builds each format from the tables below
// and hands it to Judge, which asks through Ask, sorts the answer and returns a problem text or
// nothing. One Tally gathers the counts over the whole run, and its unhelpful suggestions decide
// between Warn and Pass at the end. The accepted pairs are looked up first, because the output
// queries need an input format that the module takes.
struct SampleFormat {
    const GUID* subtype;
    DWORD container;
    DWORD validBits;
};

// The container is in bytes and the valid bits fill it in each row, for example 3 bytes for 24
// bits. A 24-bit sample in a 4-byte container is not asked.
const SampleFormat kSampleFormats[] = {
    {&KSDATAFORMAT_SUBTYPE_PCM, 2, 16},
    {&KSDATAFORMAT_SUBTYPE_PCM, 3, 24},
    {&KSDATAFORMAT_SUBTYPE_PCM, 4, 32},
    {&KSDATAFORMAT_SUBTYPE_IEEE_FLOAT, 4, 32},
};

// The standard mask for 1 to 8 channels: mono, stereo, 3.0, quad, 5.0, 5.1, 6.1, 7.1 surround.
const DWORD kStandardMasks[] = {0x4, 0x3, 0x7, 0x33, 0x37, 0x3F, 0x13F, 0x63F};

const FLOAT32 kRates[] = {8000.0f,  11025.0f, 16000.0f,  22050.0f,  32000.0f,  44100.0f, 48000.0f,
                          88200.0f, 96000.0f, 176400.0f, 192000.0f, 352800.0f, 384000.0f};

enum class Side { Input, Output };

// When the matrix runs to its end, asked equals accepted plus suggested plus refused, because an
// answer outside these three ends the check. Asking a suggestion again is not counted in asked.
struct Tally {
    int asked = 0;
    int accepted = 0;
    int suggested = 0;
    int refused = 0;
    // S_FALSE answers whose suggestion the module refuses in turn: legal codes, but an engine that
    // follows the suggestion cannot open the stream. The first one is named.
    int unhelpfulCount = 0;
    std::string unhelpful;
};

HRESULT Ask(IAudioProcessingObject* apo, Side side, IAudioMediaType* opposite, IAudioMediaType* requested,
            IAudioMediaType** out) {
    return side == Side::Input ? apo->IsInputFormatSupported(opposite, requested, out)
                               : apo->IsOutputFormatSupported(opposite, requested, out);
}

// The answer's problem, or empty when it keeps the rules.
std::string Judge(IAudioProcessingObject* apo, Side side, IAudioMediaType* opposite,
                  const UNCOMPRESSEDAUDIOFORMAT& format, Tally* tally) {
    const std::string asked = std::string(side == Side::Input ? "input " : "output ") + DescribeFormat(format) +
                              (format.dwChannelMask == 0 ? " with mask 0" : "");
    ComPtr<IAudioMediaType> requested;
    if (FAILED(CreateMediaType(format, requested.Receive()))) return "out of memory for a media type";
    // The out pointer starts as 1, neither null nor a real object, so a refusal that leaves it
    // unwritten shows up below as a pointer that is set.
    IAudioMediaType* out = reinterpret_cast<IAudioMediaType*>(static_cast<UINT_PTR>(0x1));
    const HRESULT hr = Ask(apo, side, opposite, requested.get(), &out);
    ComPtr<IAudioMediaType> supported;
    // Ownership is taken only for the two codes that hand back an object. After any other code the
    // pointer may still be the 1 from above, which must not be released.
    if (hr == S_OK || hr == S_FALSE) supported.Attach(out);
    ++tally->asked;
    if (hr == APOERR_FORMAT_NOT_SUPPORTED) {
        ++tally->refused;
        return out == nullptr ? std::string() : asked + ": refused but the out pointer is set";
    }
    if (hr != S_OK && hr != S_FALSE) return asked + ": answered " + HresultText(hr);
    if (!supported) return asked + ": answered " + HresultText(hr) + " with a null out pointer";
    UNCOMPRESSEDAUDIOFORMAT answer{};
    if (FAILED(supported->GetUncompressedAudioFormat(&answer))) return asked + ": the answer's media type has no format";
    if (hr == S_OK) {
        ++tally->accepted;
        UNCOMPRESSEDAUDIOFORMAT mine{};
        requested->GetUncompressedAudioFormat(&mine);
        return SameFormat(answer, mine) ? std::string() : asked + ": S_OK with the format changed to " + DescribeFormat(answer);
    }
    ++tally->suggested;
    ComPtr<IAudioMediaType> again;
    // The suggestion goes back with the same opposite format, since support for one side can
    // depend on the other.
    const HRESULT second = Ask(apo, side, opposite, supported.get(), again.Receive());
    if (second != S_OK && second != S_FALSE && second != APOERR_FORMAT_NOT_SUPPORTED) {
        return asked + ": its suggestion " + DescribeFormat(answer) + " asked again answers " + HresultText(second);
    }
    // Only S_OK clears a suggestion. A second S_FALSE counts as unhelpful too, but it stays a
    // legal answer, so Judge still returns no problem.
    if (second != S_OK && tally->unhelpful.empty()) {
        tally->unhelpful = asked + " suggests " + DescribeFormat(answer) + ", which it answers " +
                           HresultText(second) + " when asked again";
    }
    if (second != S_OK) ++tally->unhelpfulCount;
    return {};
}

}  // namespace

Result FormatMatrixCheck(const Target& target) {
    TestEndpoint endpoint;
    ApoDriver apo;
    std::string error;
    if (!CreateInitializedApo(target, endpoint, &apo, &error)) return Fail(error);
    const std::vector<FormatPair> pairs = AcceptedPairs(apo.object());
    ComPtr<IAudioMediaType> input;
    if (!pairs.empty()) CreateMediaType(pairs[0].input, input.Receive());

    Tally tally;
    for (const SampleFormat& sample : kSampleFormats) {
        for (DWORD channels = 1; channels <= 8; ++channels) {
            for (const DWORD mask : {kStandardMasks[channels - 1], DWORD{0}}) {
                for (const FLOAT32 rate : kRates) {
                    UNCOMPRESSEDAUDIOFORMAT format{};
                    format.guidFormatType = *sample.subtype;
                    format.dwSamplesPerFrame = channels;
                    format.dwBytesPerSampleContainer = sample.container;
                    format.dwValidBitsPerSample = sample.validBits;
                    format.fFramesPerSecond = rate;
                    format.dwChannelMask = mask;
                    std::string problem = Judge(apo.object(), Side::Input, nullptr, format, &tally);
                    if (problem.empty() && input) problem = Judge(apo.object(), Side::Output, input.get(), format, &tally);
                    if (!problem.empty()) return Fail(problem);
                }
            }
        }
    }
    if (pairs.empty()) return Fail("the module accepts no float stream at 44100 or 48000 Hz in any common layout");
    const std::string counts = std::to_string(tally.asked) + " queries: " + std::to_string(tally.accepted) + " S_OK, " +
                               std::to_string(tally.suggested) + " S_FALSE, " + std::to_string(tally.refused) +
                               " APOERR_FORMAT_NOT_SUPPORTED";
    if (tally.unhelpfulCount > 0) {
        return Warn(counts + "; " + std::to_string(tally.unhelpfulCount) +
                    " suggestions are refused when asked again, for example: " + tally.unhelpful);
    }
    return Pass(std::to_string(tally.asked) + " queries: " + std::to_string(tally.accepted) + " S_OK, " +
                std::to_string(tally.suggested) + " S_FALSE with an accepted suggestion, " +
                std::to_string(tally.refused) + " APOERR_FORMAT_NOT_SUPPORTED; " + std::to_string(pairs.size()) +
                " float layout pairs accepted");
}

}  // namespace lfxhost::check
