// The forward FFT of real signals, from KissFFT's real-input transform (kiss_fftr).
#pragma once

#include <complex>
#include <cstddef>
#include <vector>

namespace lfxhost::measure {

class RealFft {
public:
    // A transform of `size` samples, an even number; throws std::bad_alloc when KissFFT cannot
    // allocate its tables.
    explicit RealFft(std::size_t size);
    ~RealFft();
    RealFft(const RealFft&) = delete;
    RealFft& operator=(const RealFft&) = delete;

    std::size_t size() const { return size_; }

    // The bins 0 to size / 2 of `signal`, which is cut or padded with zeros to `size` samples.
    std::vector<std::complex<float>> Forward(const std::vector<float>& signal) const;

private:
    std::size_t size_;
    void* config_;
};

// The smallest power of two that holds `samples`.
std::size_t FftSizeFor(std::size_t samples);

}  // namespace lfxhost::measure
