/*
 * Wraps one KissFFT configuration, allocated in the constructor, reused by every Forward call and
 * freed in the destructor.
 */
#include "tools/measure/real_fft.h"

#include <algorithm>
#include <new>

#include "kiss_fftr.h"

namespace lfxhost::measure {

RealFft::RealFft(std::size_t size) : size_(size), config_(kiss_fftr_alloc(static_cast<int>(size), 0, nullptr, nullptr)) {
    if (config_ == nullptr) throw std::bad_alloc();
}

RealFft::~RealFft() { kiss_fftr_free(config_); }

std::vector<std::complex<float>> RealFft::Forward(const std::vector<float>& signal) const {
    std::vector<kiss_fft_scalar> input(size_, 0.0f);
    std::copy_n(signal.begin(), std::min(signal.size(), size_), input.begin());
    // A real signal's upper bins mirror the lower ones, so 8 samples need just bins 0 to 4.
    std::vector<kiss_fft_cpx> bins(size_ / 2 + 1);
    kiss_fftr(static_cast<kiss_fftr_cfg>(config_), input.data(), bins.data());
    std::vector<std::complex<float>> result(bins.size());
    for (std::size_t k = 0; k < bins.size(); ++k) result[k] = {bins[k].r, bins[k].i};
    return result;
}

std::size_t FftSizeFor(std::size_t samples) {
    // Starts at 2 because the transform needs an even size: 1 sample gives 2, 5 give 8.
    std::size_t size = 2;
    while (size < samples) size *= 2;
    return size;
}

}  // namespace lfxhost::measure
