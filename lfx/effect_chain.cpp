// RunEffectChain: one block through the six components, the bypass delay lines, the remixers and
// the fade. Real-time thread only: no lock, no allocation, no system call; results are ignored.
#include "lfx/lfx_apo.h"
#include "lfx/setting_table.h"
#include "platform/fpu.h"

namespace {

constexpr std::uint32_t kLowFrequencyBit = 8;
constexpr std::uint32_t kFrontBits = 7;           // front left, front right, front center
constexpr std::uint32_t kAboveBackRightBits = ~kLayout5Point1;  // any position above back right

template <typename Control>
Control* ControlOf(const EffectComponent& component) {
    return static_cast<Control*>(component.control);
}

// The component-4 parameter travels as a signed integer in tenths.
float Param2AsFloat(std::uint32_t raw) {
    return static_cast<float>(static_cast<std::int32_t>(raw)) * 0.1f;
}

}  // namespace

// Sends the direct values to the components and latches the pending settings. Runs only at the
// start of blocks that begin in the silent hold, so no change ever cuts into audible output.
// The order of the setters is part of the components' contract and a test pins it: the speaker
// downmix before the headphone downmix, which takes parameter 3, 5, 4 and then 2, and the dialog
// stage last. Components may rely on it, so it is kept exactly.
void CLfxApo::ConfigureWhileHolding() {
    const std::uint32_t param2 = settings.stereoOutParam2.load(std::memory_order_relaxed);
    const std::uint32_t param3 = settings.stereoOutParam3.load(std::memory_order_relaxed);
    const std::uint32_t param4 = settings.stereoOutParam4.load(std::memory_order_relaxed);
    const std::uint32_t param5 = settings.stereoOutParam5.load(std::memory_order_relaxed);
    if (auto* control5 = ControlOf<ComponentControl5>(Component(ChainStage::SpeakerDownmix))) {
        control5->SetParam5(param5);
        control5->SetParam4(param4);
    }
    if (auto* control4 = ControlOf<ComponentControl4>(Component(ChainStage::HeadphoneDownmix))) {
        control4->SetParam3(param3);
        control4->SetParam5(param5);
        control4->SetParam4(param4);
        control4->SetParam2(Param2AsFloat(param2));
    }
    if (auto* control3 = ControlOf<ComponentControl3>(Component(ChainStage::Dialog)))
        control3->SetParam1(settings.component3Param1.load(std::memory_order_relaxed));
    for (const SettingRow& row : kSettingTable)
        if (row.Latches()) (settings.*row.target.latched).Latch();
}

void CLfxApo::RunEffectChain() {
    ScopedFlushToZero flushToZero;

    if (fadeRequested.load(std::memory_order_relaxed) != 0) {
        fade.RequestRestart();
        fadeRequested.exchange(0);
    }
    if (fade.GetState() == Holding) ConfigureWhileHolding();

    const std::uint32_t outputMask = outputFormat.dwChannelMask;
    const bool sysFxDisabled = settings.sysFxDisabled.Active() != 0;
    const std::uint32_t stereoOutSelect = settings.stereoOutSelect.Active();
    std::uint32_t component1Active = 1;
    std::uint32_t stereoOutActive = 1;

    // Bypassed stages' lines wait here until something else touches the block, so lines that
    // follow one another run as one ring.
    DelayLineSequence lines(&delayRing);

    ComponentProcessor* const processor1 = Component(ChainStage::Upmixer).processor;
    ComponentProcessor* const processor4 = Component(ChainStage::HeadphoneDownmix).processor;
    ComponentProcessor* const processor5 = Component(ChainStage::SpeakerDownmix).processor;

    // Component 1 upmixes stereo only, and only where its layout's enable allows it.
    if (processor1 != nullptr) {
        const bool enabled = outputMask == kLayoutStereo ? settings.stereoOutEnable.Active() != 0
                                                         : settings.multiOutEnable.Active() != 0;
        component1Active = (!sysFxDisabled && block.presentMask == kLayoutStereo && enabled) ? 1 : 0;
        if (component1Active != 0) {
            processor1->Process(&block, &block);
            DelayLineOf(ChainStage::Upmixer).Clear();
        } else {
            lines.Add(&DelayLineOf(ChainStage::Upmixer), &block);
        }
    }

    // A stereo block reaches components 4 and 5 only after component 1 ran on it, or without it.
    if (processor4 != nullptr || processor5 != nullptr) {
        const bool active = !sysFxDisabled && settings.stereoOutEnable.Active() != 0 &&
                            outputMask == kLayoutStereo &&
                            (block.presentMask != kLayoutStereo || component1Active != 0);
        stereoOutActive = active ? 1 : 0;
    }

    if (ComponentProcessor* processor2 = Component(ChainStage::Loudness).processor) {
        if (!sysFxDisabled && stereoOutActive != 0) {
            if (auto* control2 = ControlOf<ComponentControl2>(Component(ChainStage::Loudness)))
                control2->SetChainState(component1Active, stereoOutSelect);
            lines.Run(&block);
            processor2->Process(&block, &block);
        }
    }

    if (ComponentProcessor* processor3 = Component(ChainStage::Dialog).processor) {
        if (!sysFxDisabled && settings.component3Enable.Active() != 0 && (block.presentMask & kFrontBits) != 0) {
            lines.Run(&block);
            processor3->Process(&block, &block);
            DelayLineOf(ChainStage::Dialog).Clear();
        } else {
            lines.Add(&DelayLineOf(ChainStage::Dialog), &block);
        }
    }

    if (processor4 != nullptr || processor5 != nullptr) {
        if (stereoOutActive != 0) {
            lines.Run(&block);
            if ((block.presentMask & kAboveBackRightBits) != 0) surroundRemixer.Remix(&block, kLayout5Point1);
            if (stereoOutSelect == 0 && processor4 != nullptr) {
                if (auto* control4 = ControlOf<ComponentControl4>(Component(ChainStage::HeadphoneDownmix)))
                    control4->SetComponent1Active(component1Active);
                processor4->Process(&block, &block);
            } else if (stereoOutSelect == 1 && processor5 != nullptr) {
                if (auto* control5 = ControlOf<ComponentControl5>(Component(ChainStage::SpeakerDownmix)))
                    control5->SetComponent1Active(component1Active);
                processor5->Process(&block, &block);
            }
            DelayLineOf(ChainStage::HeadphoneDownmix).Clear();
        } else {
            lines.Add(&DelayLineOf(ChainStage::HeadphoneDownmix), &block);
        }
    }

    // Component 6 stands aside only while every effect is off (sysFxDisabled). Then its line
    // delays the block before the output fold instead of after it, with the same samples coming
    // out: the fold mixes each frame by itself with one matrix all the while (no component
    // changes the layout while the effects are off), and the line is empty when the effects go
    // off and cleared when they come back. Before the fold the line joins the lines before it in
    // one ring instead of running alone.
    ComponentProcessor* const processor6 =
        settings.component6Suppressed ? nullptr : Component(ChainStage::Limiter).processor;
    if (processor6 != nullptr && sysFxDisabled) lines.Add(&DelayLineOf(ChainStage::Limiter), &block);

    // Fold whatever the output layout lacks; low frequency alone never forces a remix.
    const std::uint32_t present = block.presentMask;
    if ((present | kLowFrequencyBit) != ((present & outputMask) | kLowFrequencyBit)) {
        lines.Run(&block);
        outputRemixer.Remix(&block, outputMask);
    }

    if (processor6 != nullptr && !sysFxDisabled) {
        lines.Run(&block);
        processor6->Process(&block, &block);
        DelayLineOf(ChainStage::Limiter).Clear();
    }

    lines.Run(&block);
    fade.ApplyFade(&block);
}
