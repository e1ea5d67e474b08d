// Stream configuration: format queries, LockForProcess and GetLatency. Control threads only; the
// engine never locks or unlocks while APOProcess runs, which makes the plain writes here safe.
#include "lfx/channel_map.h"
#include "lfx/format_rules.h"
#include "lfx/lfx_apo.h"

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
    directPath.Forget();
    ConfigureComponents();
    return hr;
}

HRESULT CLfxApo::UnlockForProcess() { return CBaseApo::UnlockForProcess(); }

// Hands each present stage's component the layouts it will see and sets the stage's delay line to
// its latency, so a bypass later delays the block exactly as much as the component would.
void CLfxApo::ConfigureComponents() {
    for (const ChainStageRow& stage : kChainStages) {
        ComponentProcessor* processor = Component(stage.stage).processor;
        if (processor == nullptr) continue;
        const UNCOMPRESSEDAUDIOFORMAT input = ApplyLayoutRule(stage.inputLayout, inputFormat);
        const UNCOMPRESSEDAUDIOFORMAT output = ApplyLayoutRule(stage.outputLayout, outputFormat);
        processor->SetFormats(&input, &output);
        if (stage.delayLine == kNoDelayLine) continue;
        UINT32 frames = 0;
        if (FAILED(processor->GetLatencyFrames(&frames))) frames = 0;
        delayLines[stage.delayLine].SetDelay(frames);
    }
}

// Asks the stages in chain order, each delay line's latency once: the sum is the delay the chain
// has whichever stages run, since a bypassed stage is replaced by its delay line.
HRESULT CLfxApo::GetLatency(HNSTIME* time) {
    if (time == nullptr) return E_POINTER;
    if (!locked) return APOERR_ALREADY_UNLOCKED;
    std::uint32_t sum = 0;
    HRESULT r = S_OK;
    bool lineAsked[kDelayLineCount] = {};
    for (const ChainStageRow& stage : kChainStages) {
        ComponentProcessor* processor = Component(stage.stage).processor;
        if (stage.latency == LatencyRule::NotCounted || processor == nullptr) continue;
        if (stage.latency == LatencyRule::CountedWhenLineFree && lineAsked[stage.delayLine]) continue;
        lineAsked[stage.delayLine] = true;
        UINT32 frames = 0;
        r = processor->GetLatencyFrames(&frames);
        // An earlier failed query only leaves its stage out of the sum.
        if (SUCCEEDED(r)) sum += frames;
    }
    // A failure of the last query made (the limiter's included) is returned without writing.
    if (FAILED(r)) return r;
    const float seconds = static_cast<float>(sum) / inputFormat.fFramesPerSecond;
    *time = static_cast<HNSTIME>(seconds * 10000000.0f);
    return r;
}
