// A delay of a whole number of frames for one channel, in a ring of fixed capacity inside the
// owning object, so nothing is allocated when the delay changes.
#pragma once

#include <algorithm>
#include <cstdint>

namespace refcomp {

template <std::uint32_t Capacity>
class FrameDelay {
    static_assert((Capacity & (Capacity - 1)) == 0, "the ring index wraps with a mask");

public:
    // The longest delay the ring holds.
    static constexpr std::uint32_t kMaxDelay = Capacity - 1;

    FrameDelay() { Reset(); }

    // Sets the delay, limited to kMaxDelay, and starts again from silence. Configuration time.
    void SetDelay(std::uint32_t frames) {
        delay_ = std::min(frames, kMaxDelay);
        Reset();
    }
    std::uint32_t Delay() const { return delay_; }

    // Fills the ring with silence.
    void Reset() {
        std::fill(ring_, ring_ + Capacity, 0.0f);
        write_ = 0;
        clear_ = true;
    }
    // Like Reset, but costs one flag test when nothing entered the ring since the last clear;
    // components call it on every block in which their channel is absent.
    void Clear() {
        if (!clear_) Reset();
    }

    // Takes one frame in and gives the frame that entered `Delay()` frames earlier.
    float Run(float input) {
        ring_[write_] = input;
        const float output = ring_[(write_ - delay_) & (Capacity - 1)];
        write_ = (write_ + 1) & (Capacity - 1);
        clear_ = false;
        return output;
    }

    // Run over a block: delayed[i] is what Run(input[i]) returns, called for i = 0 to frames - 1,
    // and the ring is left as those calls leave it. In stretches that neither wrap the ring nor
    // read a slot that a later write of the same stretch would overwrite first, each one copy in
    // and one copy out. `input` and `delayed` must not overlap.
    void RunBlock(const float* input, float* delayed, std::uint32_t frames) {
        constexpr std::uint32_t kMask = Capacity - 1;
        std::uint32_t done = 0;
        while (done < frames) {
            const std::uint32_t read = (write_ - delay_) & kMask;
            // Within one stretch every read comes after the writes that precede it in Run's order:
            // writes go first, and a stretch of at most Capacity - delay frames never writes the
            // slot it reads later on.
            std::uint32_t n = std::min(frames - done, Capacity - delay_);
            n = std::min(n, Capacity - write_);
            n = std::min(n, Capacity - read);
            std::copy(input + done, input + done + n, ring_ + write_);
            std::copy(ring_ + read, ring_ + read + n, delayed + done);
            write_ = (write_ + n) & kMask;
            done += n;
        }
        if (frames != 0) clear_ = false;
    }

private:
    float ring_[Capacity];
    std::uint32_t write_ = 0;
    std::uint32_t delay_ = 0;
    bool clear_ = true;
};

}  // namespace refcomp
