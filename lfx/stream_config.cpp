// Stream configuration: format queries, LockForProcess and GetLatency. Control threads only; the
// engine never locks or unlocks while APOProcess runs, which makes the plain writes here safe.
#include "lfx/channel_map.h"
#include "lfx/format_rules.h"
#include "lfx/lfx_apo.h"

namespace {

// A copy of `format` with another channel layout; every other field stays the stream's.
UNCOMPRESSEDAUDIOFORMAT WithLayout(const UNCOMPRESSEDAUDIOFORMAT& format, DWORD mask, DWORD channels) {
    UNCOMPRESSEDAUDIOFORMAT copy = format;
    copy.dwChannelMask = mask;
    copy.dwSamplesPerFrame = channels;
    return copy;
}

// Component 1 upmixes a stereo block to a layout without low frequency: four channels for a quad
// output, seven for 7.1, five for every other output.
UNCOMPRESSEDAUDIOFORMAT Component1Output(const UNCOMPRESSEDAUDIOFORMAT& output) {
    if (output.dwChannelMask == 51) return WithLayout(output, 51, 4);
    if (output.dwChannelMask == 1599) return WithLayout(output, 1591, 7);
    return WithLayout(output, 55, 5);
}

// Delay line that stands in for component n, or -1 (component 2 has none).
int DelayLineOf(int n) {
    switch (n) {
        case 1: return 0;
        case 3: return 1;
        case 4:
        case 5: return 2;
        case 6: return 3;
        default: return -1;
    }
}

}  // namespace

HRESULT CLfxApo::IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                        IAudioMediaType** supported) {
    return LfxIsInputFormatSupported(this, opposite, requested, supported);
}

HRESULT CLfxApo::IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                         IAudioMediaType** supported) {
    return LfxIsOutputFormatSupported(this, opposite, requested, supported);
}

HRESULT CLfxApo::LockForProcess(UINT32 u32NumInputConnections, APO_CONNECTION_DESCRIPTOR** ppInputConnections,
                                UINT32 u32NumOutputConnections, APO_CONNECTION_DESCRIPTOR** ppOutputConnections) {
    const HRESULT hr = CBaseApo::LockForProcess(u32NumInputConnections, ppInputConnections,
                                                u32NumOutputConnections, ppOutputConnections);
    if (FAILED(hr)) return hr;
    // The base validation has fetched both formats successfully already.
    ppInputConnections[0]->pFormat->GetUncompressedAudioFormat(&inputFormat);
    ppOutputConnections[0]->pFormat->GetUncompressedAudioFormat(&outputFormat);
    ApplyDefaultChannelMask(&inputFormat);
    ApplyDefaultChannelMask(&outputFormat);
    BuildChannelMap(inputFormat, &inputMap);
    BuildChannelMap(outputFormat, &outputMap);
    ConfigureComponents();
    return hr;
}

HRESULT CLfxApo::UnlockForProcess() { return CBaseApo::UnlockForProcess(); }

// Hands each present component the layouts it will see and sets its delay line to its latency, so
// a bypass later delays the block exactly as much as the component would.
void CLfxApo::ConfigureComponents() {
    const UNCOMPRESSEDAUDIOFORMAT surroundIn = WithLayout(inputFormat, 63, 6);
    const UNCOMPRESSEDAUDIOFORMAT surroundOut = WithLayout(outputFormat, 63, 6);
    const UNCOMPRESSEDAUDIOFORMAT stereoOut = WithLayout(outputFormat, 3, 2);
    const UNCOMPRESSEDAUDIOFORMAT component1Out = Component1Output(outputFormat);
    const UNCOMPRESSEDAUDIOFORMAT* formats[kComponentCount][2] = {
        {&inputFormat, &component1Out}, {&inputFormat, &outputFormat}, {&surroundIn, &surroundOut},
        {&surroundIn, &stereoOut},      {&surroundIn, &stereoOut},     {&inputFormat, &outputFormat},
    };
    for (int n = 1; n <= kComponentCount; ++n) {
        ComponentProcessor* processor = Component(n).processor;
        if (processor == nullptr) continue;
        processor->SetFormats(formats[n - 1][0], formats[n - 1][1]);
        const int line = DelayLineOf(n);
        if (line < 0) continue;
        UINT32 frames = 0;
        if (FAILED(processor->GetLatencyFrames(&frames))) frames = 0;
        delayLines[line].SetDelay(frames);
    }
}

HRESULT CLfxApo::GetLatency(HNSTIME* time) {
    if (time == nullptr) return E_POINTER;
    if (!locked) return APOERR_ALREADY_UNLOCKED;
    std::uint32_t sum = 0;
    HRESULT r = S_OK;
    auto query = [&](int n) {
        UINT32 frames = 0;
        r = Component(n).processor->GetLatencyFrames(&frames);
        if (SUCCEEDED(r)) sum += frames;
    };
    if (Component(1).processor != nullptr) query(1);
    if (Component(3).processor != nullptr) query(3);
    if (Component(4).processor != nullptr)
        query(4);
    else if (Component(5).processor != nullptr)
        query(5);
    if (Component(6).processor != nullptr) query(6);
    // A failure of the last query made (component 6's included) is returned without writing.
    if (FAILED(r)) return r;
    const float seconds = static_cast<float>(sum) / inputFormat.fFramesPerSecond;
    *time = static_cast<HNSTIME>(seconds * 10000000.0f);
    return r;
}
