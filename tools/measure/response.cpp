/*
 * Divides the power spectrum of each output channel by the sweep's, bin by bin, and averages the
 * quotients in narrow bands around the reported frequencies. The sweep is transformed once and
 * serves all channels, and one transform size is used throughout so that equal bin numbers mean
 * equal frequencies.
 */
#include "tools/measure/response.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "tools/measure/real_fft.h"

namespace lfxhost::measure {
namespace {

// The input is a power ratio, hence 10 and not 20: 0.25 gives -6.02 dB. Zero has no logarithm and
// becomes the floor.
double ToDb(double power) { return power > 0.0 ? std::max(kSilentDb, 10.0 * std::log10(power)) : kSilentDb; }

// The mean power gain of the bins within half a point's spacing around `hz`, or of the nearest
// bin when the band holds none.
double BandGainDb(const std::vector<double>& powerGain, double binHz, double hz) {
    const double half = std::pow(2.0, 0.5 / kPointsPerOctave);
    const std::size_t last = powerGain.size() - 1;
    // With bins 1 Hz apart, 1000 Hz averages bins 986 to 1014, while 20.5 Hz gives lo 21 and hi
    // 20, an empty band, and falls back to bin 21.
    const auto lo = static_cast<std::size_t>(std::ceil(hz / half / binHz));
    const auto hi = std::min(last, static_cast<std::size_t>(std::floor(hz * half / binHz)));
    if (lo > hi) return ToDb(powerGain[std::min(last, static_cast<std::size_t>(std::lround(hz / binHz)))]);
    double sum = 0.0;
    for (std::size_t k = lo; k <= hi; ++k) sum += powerGain[k];
    return ToDb(sum / static_cast<double>(hi - lo + 1));
}

std::vector<float> ChannelOf(const std::vector<float>& interleaved, unsigned channels, unsigned channel) {
    std::vector<float> samples(interleaved.size() / channels);
    for (std::size_t j = 0; j < samples.size(); ++j) samples[j] = interleaved[j * channels + channel];
    return samples;
}

}  // namespace

std::vector<double> ResponseFrequencies(std::uint32_t sampleRate) {
    const double nyquist = sampleRate / 2.0;
    std::vector<double> frequencies;
    for (int i = 0;; ++i) {
        // Computed from `i` each time, so rounding errors do not build up; i = 24 gives 40 Hz.
        const double hz = kLowestHz * std::pow(2.0, static_cast<double>(i) / kPointsPerOctave);
        if (hz >= nyquist) break;
        frequencies.push_back(hz);
    }
    frequencies.push_back(nyquist);
    return frequencies;
}

Response MeasureResponse(const std::vector<float>& sweep, const std::vector<float>& output, unsigned channels,
                         std::uint32_t sampleRate) {
    Response response;
    response.frequencies = ResponseFrequencies(sampleRate);
    const std::size_t frames = output.size() / channels;
    // Sized for the longer signal, so neither is cut.
    const RealFft fft(FftSizeFor(std::max(frames, sweep.size())));
    const double binHz = static_cast<double>(sampleRate) / fft.size();
    const std::vector<std::complex<float>> input = fft.Forward(sweep);
    for (unsigned c = 0; c < channels; ++c) {
        const std::vector<std::complex<float>> spectrum = fft.Forward(ChannelOf(output, channels, c));
        std::vector<double> powerGain(spectrum.size(), 0.0);
        for (std::size_t k = 0; k < spectrum.size(); ++k) {
            const double in = std::norm(std::complex<double>(input[k]));
            // Bins the sweep left empty keep a gain of 0, which avoids dividing by zero.
            if (in > 0.0) powerGain[k] = std::norm(std::complex<double>(spectrum[k])) / in;
        }
        std::vector<double> db;
        for (double hz : response.frequencies) db.push_back(BandGainDb(powerGain, binHz, hz));
        response.channelsDb.push_back(std::move(db));
        response.spotDb.push_back(BandGainDb(powerGain, binHz, kSpotHz));
    }
    return response;
}

}  // namespace lfxhost::measure
