#include "lfx/fade_controller.h"

#include <algorithm>
#include <cstdint>

namespace {

// A ramp position moved from a ramp of fromFrames to one of toFrames at the same gain, rounded
// down so that the gain never grows.
std::int32_t Rescaled(std::int32_t position, std::int32_t fromFrames, std::int32_t toFrames) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(position) * toFrames / fromFrames);
}

}  // namespace

void FadeController::RequestRestart() { restartPending = 1; }

FadeState FadeController::GetState() const { return state; }

void FadeController::ApplyFade(PlanarBlock* block) {
    if (restartPending != 0) StartFadeOut(block->sampleRate);
    if (!IsActive()) return;

    std::uint32_t done = 0;
    while (done < block->frameCount) {
        if (state == FadingOut) {
            done += RunFadingOut(block, done);
        } else if (state == Holding) {
            done += RunHolding(block, done);
        } else {
            const std::uint32_t n = RunFadingIn(block, done);
            if (n == 0) break;  // the fade-in is complete: the rest of the block passes unchanged
            done += n;
        }
    }
}

// The fade-down starts from the gain the output has now. When the stream's rate has changed since
// the last ramp, the position is rescaled to the new ramp length so that the gain stays what it
// was: the bare position would stand for another gain, above 1 when the new ramp is shorter.
void FadeController::StartFadeOut(std::uint32_t sampleRate) {
    state = FadingOut;
    restartPending = 0;
    const auto frames = static_cast<std::int32_t>(static_cast<double>(sampleRate) * kFadeSeconds);
    if (rampFrames > 0 && frames != rampFrames)
        rampPosition = Rescaled(rampPosition, rampFrames, frames);
    rampFrames = frames;
    // With no ramp the controller stays inactive and the step is never used.
    rampStep = frames > 0 ? 1.0f / static_cast<float>(frames) : 0.0f;
}

std::uint32_t FadeController::RunFadingOut(PlanarBlock* block, std::uint32_t done) {
    const std::int32_t remaining = static_cast<std::int32_t>(block->frameCount - done);
    const std::int32_t n = std::min(remaining, rampPosition);
    std::uint32_t processed = 0;
    if (n > 0) {
        ApplyToPresentChannels(block, done, -1, static_cast<std::uint32_t>(n));
        rampPosition -= n;
        processed = static_cast<std::uint32_t>(n);
    }
    if (rampPosition <= 0) {
        rampPosition = 0;
        state = Holding;
        holdFrames = 0;
    }
    return processed;
}

std::uint32_t FadeController::RunHolding(PlanarBlock* block, std::uint32_t done) {
    const std::uint32_t n = std::min(block->frameCount - done, kHoldFrames - holdFrames);
    if (n == 0) {
        state = FadingIn;
        return 0;
    }
    ApplyToPresentChannels(block, done, 0, n);
    holdFrames += n;
    return n;
}

std::uint32_t FadeController::RunFadingIn(PlanarBlock* block, std::uint32_t done) {
    const std::int32_t remaining = static_cast<std::int32_t>(block->frameCount - done);
    const std::int32_t n = std::min(remaining, rampFrames - rampPosition);
    if (n <= 0) return 0;
    ApplyToPresentChannels(block, done, +1, static_cast<std::uint32_t>(n));
    rampPosition += n;
    return static_cast<std::uint32_t>(n);
}

void FadeController::ApplyToPresentChannels(PlanarBlock* block, std::uint32_t offset, int direction,
                                            std::uint32_t count) const {
    for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
        if ((block->presentMask & (1u << p)) == 0) continue;
        float* channel = block->channels[p];
        if (channel == nullptr) continue;
        ApplyGain(channel + offset, direction, count);
    }
}

// Gains are computed per sample from the position, step by step in float, so every build gives
// the same values. Direction 0 is the silent hold: it writes zeros whatever the samples hold.
void FadeController::ApplyGain(float* x, int direction, std::uint32_t count) const {
    if (direction == 0) {
        std::fill(x, x + count, 0.0f);
        return;
    }
    const float base = static_cast<float>(rampPosition) * rampStep;
    const float d = static_cast<float>(direction);
    for (std::uint32_t i = 0; i < count; ++i)
        x[i] = ((static_cast<float>(i) * rampStep) * d + base) * x[i];
}
