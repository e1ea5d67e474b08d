// The minimum of the last `window` values of a stream, in constant time per value on average: a
// queue of candidates in increasing order, each dropped once a later, smaller value arrives or
// once it leaves the window. The queue lives in fixed arrays inside the owning object.
#pragma once

#include <cstdint>

namespace refcomp {

template <std::uint32_t Capacity>
class SlidingMinimum {
    static_assert((Capacity & (Capacity - 1)) == 0, "the queue index wraps with a mask");

public:
    // Starts an empty window of `window` values (1 to Capacity).
    void Reset(std::uint32_t window) {
        window_ = window < 1 ? 1 : (window > Capacity ? Capacity : window);
        head_ = 0;
        size_ = 0;
        now_ = 0;
    }

    // Adds a value and returns the minimum of the last `window` values, this one included.
    float Push(float value) {
        while (size_ > 0 && values_[Index(size_ - 1)] >= value) --size_;
        values_[Index(size_)] = value;
        times_[Index(size_)] = now_;
        ++size_;
        // The frame counter wraps after 2^32 values; unsigned differences stay right across it.
        while (now_ - times_[head_] >= window_) {
            head_ = (head_ + 1) & (Capacity - 1);
            --size_;
        }
        ++now_;
        return values_[head_];
    }

private:
    std::uint32_t Index(std::uint32_t offset) const { return (head_ + offset) & (Capacity - 1); }

    float values_[Capacity];
    std::uint32_t times_[Capacity];
    std::uint32_t window_ = 1;
    std::uint32_t head_ = 0;
    std::uint32_t size_ = 0;
    std::uint32_t now_ = 0;
};

}  // namespace refcomp
