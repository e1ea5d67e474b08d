// libFuzzer target for the format path: arbitrary wave formats and format descriptions go through
// IsValidWaveFormat, both media-type factories, IsEqual, the ZAVOLFX object's format queries and
// LockForProcess/UnlockForProcess (with one period processed while locked). Every answer must be
// one the interfaces promise, references must balance (LeakSanitizer sees any media type left
// over) and nothing may read beyond what a format declares.
//
// Input: byte 0 options, byte 1 frames, then two wave formats each preceded by its length in
// bytes, then an UNCOMPRESSEDAUDIOFORMAT (zero-filled when short).
//   options bits 0-1: the rate override of the two wave formats' media types: 0.0, the format's
//                     own rate, the description's rate, or NaN;
//   bit 2: the lock's input is the description's media type; bit 3: its output is;
//   bit 4: input and output share one buffer; bit 5: the lock names two inputs; bit 6: no output.
//   frames: the lock's maximum frame count is 1 + frames % 64.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "apo/media_type.h"
#include "platform/platform.h"
#include "server/lfx_apo_object.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

// Reads the input front to back; past its end every byte reads as 0.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::vector<std::uint8_t> Bytes(std::size_t count) {
        const std::size_t n = count < size_ - pos_ ? count : size_ - pos_;
        std::vector<std::uint8_t> bytes(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
        return bytes;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

WAVEFORMATEX HeaderOf(const std::vector<std::uint8_t>& bytes) {
    WAVEFORMATEX header;
    std::memcpy(&header, bytes.data(), sizeof header);
    return header;
}

// What SetWaveFormat needs before it may look at a format: the header, the cbSize bytes it claims,
// and the extensible part for an extensible tag.
bool HoldsWhatItDeclares(const std::vector<std::uint8_t>& bytes) {
    if (bytes.size() < sizeof(WAVEFORMATEX)) return false;
    const WAVEFORMATEX header = HeaderOf(bytes);
    const std::size_t claimed = sizeof(WAVEFORMATEX) + header.cbSize;
    if (claimed > bytes.size()) return false;
    return header.wFormatTag != WAVE_FORMAT_EXTENSIBLE || claimed >= sizeof(WAVEFORMATEXTENSIBLE);
}

void CheckMediaType(IAudioMediaType* type) {
    Require(type->GetAudioFormat() != nullptr);
    BOOL compressed = 2;
    Require(type->IsCompressedFormat(&compressed) == S_OK && (compressed == TRUE || compressed == FALSE));
    UNCOMPRESSEDAUDIOFORMAT format;
    Require(type->GetUncompressedAudioFormat(&format) == S_OK);
    DWORD flags = 0;
    Require(type->IsEqual(type, &flags) == S_OK && flags == 0xE);
}

// A media type from the bytes of a wave format, the bytes in a block of exactly their size.
IAudioMediaType* FromWaveFormat(const std::vector<std::uint8_t>& bytes, int rateChoice, FLOAT32 descriptionRate) {
    const std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[bytes.size()]);
    if (!bytes.empty()) std::memcpy(block.get(), bytes.data(), bytes.size());
    const auto* format = reinterpret_cast<const WAVEFORMATEX*>(block.get());
    const bool valid = HoldsWhatItDeclares(bytes) && IsValidWaveFormat(format);
    FLOAT32 rate = 0.0f;
    if (rateChoice == 1 && bytes.size() >= sizeof(WAVEFORMATEX)) rate = static_cast<FLOAT32>(HeaderOf(bytes).nSamplesPerSec);
    if (rateChoice == 2) rate = descriptionRate;
    if (rateChoice == 3) rate = std::numeric_limits<FLOAT32>::quiet_NaN();
    IAudioMediaType* type = reinterpret_cast<IAudioMediaType*>(1);
    const HRESULT hr = CreateMediaTypeFromWaveFormat(bytes.empty() ? nullptr : format,
                                                     static_cast<UINT32>(bytes.size()), rate, &type);
    Require(SUCCEEDED(hr) == valid);
    Require(SUCCEEDED(hr) ? type != nullptr : (type == nullptr && hr == E_INVALIDARG));
    if (type != nullptr) CheckMediaType(type);
    return type;
}

// The description the base suggests for a request: float, 4-byte containers, 32 valid bits, the
// channel count clamped, the rate clamped or taken from the opposite side.
bool InBaseRange(const UNCOMPRESSEDAUDIOFORMAT& f) {
    return IsEqualGUID(f.guidFormatType, KSDATAFORMAT_SUBTYPE_IEEE_FLOAT) && f.dwBytesPerSampleContainer == 4 &&
           f.dwValidBitsPerSample == 32 && f.dwSamplesPerFrame >= 1 && f.dwSamplesPerFrame <= 4096 &&
           f.fFramesPerSecond >= 10.0f && f.fFramesPerSecond <= 384000.0f;
}

IAudioMediaType* FromDescription(const UNCOMPRESSEDAUDIOFORMAT& description) {
    IAudioMediaType* type = reinterpret_cast<IAudioMediaType*>(1);
    const HRESULT hr = CreateMediaTypeFromUncompressedFormat(&description, &type);
    Require(SUCCEEDED(hr) ? type != nullptr : type == nullptr);
    if (InBaseRange(description)) Require(SUCCEEDED(hr));
    if (type == nullptr) return nullptr;
    CheckMediaType(type);
    // It answers the description it was made from, as far as the wave format carries it.
    UNCOMPRESSEDAUDIOFORMAT back;
    Require(type->GetUncompressedAudioFormat(&back) == S_OK);
    Require(IsEqualGUID(back.guidFormatType, description.guidFormatType));
    Require(back.dwSamplesPerFrame == (description.dwSamplesPerFrame & 0xFFFF));
    if (description.fFramesPerSecond != 0.0f)
        Require(std::memcmp(&back.fFramesPerSecond, &description.fFramesPerSecond, sizeof(FLOAT32)) == 0);
    // Two media types of one description are equal.
    IAudioMediaType* twin = nullptr;
    Require(CreateMediaTypeFromUncompressedFormat(&description, &twin) == S_OK);
    DWORD flags = 0;
    Require(type->IsEqual(twin, &flags) == S_OK && flags == 0xE);
    twin->Release();
    return type;
}

void CheckEquality(IAudioMediaType* a, IAudioMediaType* b) {
    DWORD flags = 0xFF;
    const HRESULT hr = a->IsEqual(b, &flags);
    Require(hr == S_OK || hr == S_FALSE);
    Require((flags & ~0xEu) == 0);
    Require((hr == S_OK) == (flags == 0xE));
    Require(a->IsEqual(nullptr, &flags) == E_INVALIDARG && a->IsEqual(b, nullptr) == E_INVALIDARG);
}

// Whether the suggestion the base would make for `requested` carries a NaN rate (taken from a
// NaN opposite), which no media type can be made from.
bool SuggestionHasNaNRate(IAudioMediaType* opposite, IAudioMediaType* requested) {
    UNCOMPRESSEDAUDIOFORMAT format;
    (opposite != nullptr ? opposite : requested)->GetUncompressedAudioFormat(&format);
    return std::isnan(format.fFramesPerSecond);
}

bool HasNaNRate(IAudioMediaType* type) {
    UNCOMPRESSEDAUDIOFORMAT format;
    type->GetUncompressedAudioFormat(&format);
    return std::isnan(format.fFramesPerSecond);
}

using Query = HRESULT (STDMETHODCALLTYPE IAudioProcessingObject::*)(IAudioMediaType*, IAudioMediaType*,
                                                                     IAudioMediaType**);

// One format query: S_OK hands back the request, S_FALSE a suggestion the same query then takes
// or refuses outright, anything else nothing.
void CheckQuery(IAudioProcessingObject* apo, Query query, IAudioMediaType* opposite, IAudioMediaType* requested) {
    IAudioMediaType* out = reinterpret_cast<IAudioMediaType*>(1);
    const HRESULT hr = (apo->*query)(opposite, requested, &out);
    if (hr == E_INVALIDARG && SuggestionHasNaNRate(opposite, requested)) {
        Require(out == nullptr);
        return;
    }
    Require(hr == S_OK || hr == S_FALSE || hr == APOERR_FORMAT_NOT_SUPPORTED);
    if (hr == S_OK) Require(out == requested);
    if (hr == S_FALSE) Require(out != nullptr && out != requested);
    if (hr == APOERR_FORMAT_NOT_SUPPORTED) Require(out == nullptr);
    if (hr == S_FALSE) CheckMediaType(out);
    // A NaN rate never equals the opposite's, so a suggestion carrying one is suggested again.
    if (hr == S_FALSE && !HasNaNRate(out) && (opposite == nullptr || !HasNaNRate(opposite))) {
        IAudioMediaType* again = reinterpret_cast<IAudioMediaType*>(1);
        const HRESULT second = (apo->*query)(opposite, out, &again);
        Require(second == S_OK || second == APOERR_FORMAT_NOT_SUPPORTED);
        if (again != nullptr) again->Release();
    }
    if (out != nullptr) out->Release();
}

DWORD ChannelsOf(IAudioMediaType* type) {
    UNCOMPRESSEDAUDIOFORMAT format;
    type->GetUncompressedAudioFormat(&format);
    return format.dwSamplesPerFrame;
}

// Locks for the two media types, processes one period while locked and unlocks.
void CheckLock(IAudioProcessingObject* apo, IAudioMediaType* in, IAudioMediaType* out, std::uint8_t options,
               UINT32 maxFrames) {
    IAudioProcessingObjectConfiguration* config = nullptr;
    IAudioProcessingObjectRT* rt = nullptr;
    Require(apo->QueryInterface(IID_IAudioProcessingObjectConfiguration, reinterpret_cast<void**>(&config)) == S_OK);
    Require(apo->QueryInterface(IID_IAudioProcessingObjectRT, reinterpret_cast<void**>(&rt)) == S_OK);
    const std::size_t inSamples = std::size_t{maxFrames} * (in != nullptr ? ChannelsOf(in) : 1);
    const std::size_t outSamples = std::size_t{maxFrames} * (out != nullptr ? ChannelsOf(out) : 1);
    const bool shared = (options & 0x10) != 0;
    std::vector<float> inBuffer(shared ? std::max(inSamples, outSamples) : inSamples, 0.25f);
    std::vector<float> outBuffer(shared ? 0 : outSamples, 0.0f);
    float* outData = shared ? inBuffer.data() : outBuffer.data();
    APO_CONNECTION_DESCRIPTOR inDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                              reinterpret_cast<UINT_PTR>(inBuffer.data()), maxFrames, in,
                                              APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_DESCRIPTOR outDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                               reinterpret_cast<UINT_PTR>(outData), maxFrames, out,
                                               APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_DESCRIPTOR* ins[] = {&inDescriptor, &inDescriptor};
    APO_CONNECTION_DESCRIPTOR* outs[] = {&outDescriptor};
    const UINT32 inCount = (options & 0x20) != 0 ? 2 : 1;
    const UINT32 outCount = (options & 0x40) != 0 ? 0 : 1;
    const bool complete = in != nullptr && out != nullptr;
    const HRESULT hr = complete ? config->LockForProcess(inCount, ins, outCount, outs) : E_POINTER;
    Require(hr != S_FALSE);
    if (hr == S_OK) {
        Require(in != nullptr && out != nullptr && inCount == 1 && outCount == 1 && !shared);
        HNSTIME latency = -1;
        Require(apo->GetLatency(&latency) == S_OK && latency == 0);
        APO_CONNECTION_PROPERTY inConnection = {reinterpret_cast<UINT_PTR>(inBuffer.data()), maxFrames, BUFFER_VALID,
                                                APO_CONNECTION_PROPERTY_SIGNATURE};
        APO_CONNECTION_PROPERTY outConnection = {reinterpret_cast<UINT_PTR>(outData), 0, BUFFER_INVALID,
                                                 APO_CONNECTION_PROPERTY_SIGNATURE};
        APO_CONNECTION_PROPERTY* inConnections[] = {&inConnection};
        APO_CONNECTION_PROPERTY* outConnections[] = {&outConnection};
        rt->APOProcess(1, inConnections, 1, outConnections);
        Require(outConnection.u32ValidFrameCount == maxFrames && outConnection.u32BufferFlags == BUFFER_VALID);
        Require(config->UnlockForProcess() == S_OK);
    }
    Require(config->UnlockForProcess() == APOERR_ALREADY_UNLOCKED);
    rt->Release();
    config->Release();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input input(data, size);
    const std::uint8_t options = input.Byte();
    const UINT32 maxFrames = 1 + input.Byte() % 64;
    const std::vector<std::uint8_t> first = input.Bytes(input.Byte());
    const std::vector<std::uint8_t> second = input.Bytes(input.Byte());
    UNCOMPRESSEDAUDIOFORMAT description = {};
    const std::vector<std::uint8_t> rest = input.Bytes(sizeof description);
    if (!rest.empty()) std::memcpy(&description, rest.data(), rest.size());

    const int rateChoice = options & 3;
    IAudioMediaType* a = FromWaveFormat(first, rateChoice, description.fFramesPerSecond);
    IAudioMediaType* b = FromWaveFormat(second, rateChoice, description.fFramesPerSecond);
    IAudioMediaType* c = FromDescription(description);
    IAudioMediaType* types[] = {a, b, c};
    for (IAudioMediaType* x : types)
        for (IAudioMediaType* y : types)
            if (x != nullptr && y != nullptr) CheckEquality(x, y);

    IAudioProcessingObject* apo = nullptr;
    Require(CreateLfxApoInstance(nullptr, IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo)) == S_OK);
    const Query queries[] = {&IAudioProcessingObject::IsInputFormatSupported,
                             &IAudioProcessingObject::IsOutputFormatSupported};
    for (Query query : queries) {
        for (IAudioMediaType* requested : types) {
            if (requested == nullptr) continue;
            CheckQuery(apo, query, nullptr, requested);
            for (IAudioMediaType* opposite : types)
                if (opposite != nullptr) CheckQuery(apo, query, opposite, requested);
        }
    }
    IAudioMediaType* out = nullptr;
    Require((apo->*queries[0])(nullptr, nullptr, &out) == E_POINTER && out == nullptr);
    if (c != nullptr) Require((apo->*queries[1])(nullptr, c, nullptr) == E_POINTER);

    CheckLock(apo, (options & 4) != 0 ? c : a, (options & 8) != 0 ? c : b, options, maxFrames);
    apo->Release();
    for (IAudioMediaType* x : types)
        if (x != nullptr) x->Release();
    return 0;
}
