// The fade controller: fades the chain's output down to silence, holds it silent while the host
// changes its configuration, and fades it back up, so no change is ever heard as a click.
#pragma once

#include <cstdint>

#include "lfx/planar_block.h"

enum FadeState : std::int32_t {
    FadingOut = -1,  // the gain falls from rampPosition / rampFrames towards 0
    Holding = 0,     // silence for kHoldFrames frames
    FadingIn = 1,    // the gain rises to 1; then the output passes unchanged
};

// Length of one ramp: 100 ms.
constexpr double kFadeSeconds = 0.1;
// Frames of silence between the ramps: three pieces of 1024 frames, 64 ms at 48 000 frames per
// second, long enough for the configuration to be applied in a block that begins silent.
constexpr std::uint32_t kHoldFrames = 3072;

class FadeController {
public:
    // Makes the next ApplyFade start a fade-down from the current gain.
    void RequestRestart();

    FadeState GetState() const;

    // Starts a pending fade-down, then applies the current phases to the block's present
    // channels. Real-time path.
    void ApplyFade(PlanarBlock* block);

    // Whether ApplyFade has anything to do: false before the first restart and once a fade-in is
    // complete. Inline, since the direct path asks before every piece.
    bool IsActive() const { return rampFrames != 0 && !(state == FadingIn && rampPosition >= rampFrames); }

    // Whether the next block passes the controller untouched and the chain would not configure
    // on it: no restart pending, nothing to fade, not holding.
    bool IsSettled() const { return restartPending == 0 && !IsActive() && state != Holding; }

    // Scales count samples of one channel: direction -1 fades down and +1 fades up from the gain
    // rampPosition / rampFrames, one rampStep per sample; direction 0 writes silence.
    void ApplyGain(float* x, int direction, std::uint32_t count) const;

    std::uint32_t restartPending = 1;
    std::int32_t rampFrames = 0;
    std::int32_t rampPosition = 0;
    std::uint32_t holdFrames = 0;
    FadeState state = Holding;
    float rampStep = 0.0f;

private:
    void StartFadeOut(std::uint32_t sampleRate);
    void ApplyToPresentChannels(PlanarBlock* block, std::uint32_t offset, int direction,
                                std::uint32_t count) const;
    // Each runs the phase on the block from frame done and returns the frames it processed; a
    // phase that has ended moves state on and returns 0.
    std::uint32_t RunFadingOut(PlanarBlock* block, std::uint32_t done);
    std::uint32_t RunHolding(PlanarBlock* block, std::uint32_t done);
    std::uint32_t RunFadingIn(PlanarBlock* block, std::uint32_t done);
};
