// The one way tests look inside a CLfxApo: references to the state the chain, the readers and the
// lock keep, for tests that check what a call left behind. Production code never includes it.
#pragma once

#include "lfx/lfx_apo.h"

class LfxApoTestSeam {
public:
    explicit LfxApoTestSeam(CLfxApo* host)
        : host_(host),
          systemEffectsProperties(host->systemEffectsProperties),
          deviceEnumerator(host->deviceEnumerator),
          block(host->block),
          slotBuffers(host->slotBuffers),
          inputMap(host->inputMap),
          components(host->components),
          delayLines(host->delayLines),
          fade(host->fade),
          fadeRequested(host->fadeRequested),
          inputFormat(host->inputFormat),
          settings(host->settings) {}

    // Runs the latch the chain runs in the hold, from the test's thread.
    void ConfigureWhileHolding() { host_->ConfigureWhileHolding(); }

private:
    CLfxApo* host_;

public:
    IPropertyStore*& systemEffectsProperties;
    IMMDeviceEnumerator*& deviceEnumerator;
    PlanarBlock& block;
    float (&slotBuffers)[kSlotCount][kMaxBlockFrames];
    ChannelMap& inputMap;
    EffectComponent (&components)[kComponentCount];
    DelayLine (&delayLines)[kDelayLineCount];
    FadeController& fade;
    std::atomic<std::uint32_t>& fadeRequested;
    UNCOMPRESSEDAUDIOFORMAT& inputFormat;
    EffectSettings& settings;
};
