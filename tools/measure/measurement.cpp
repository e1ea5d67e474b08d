#include "tools/measure/measurement.h"

#include <algorithm>
#include <numeric>
#include <cmath>
#include <new>

#include "tools/measure/level_envelope.h"
#include "tools/measure/stimulus.h"

namespace lfxhost::measure {
namespace {

// The sweep starts below the lowest reported frequency, so that 20 Hz is well inside it.
constexpr double kSweepStartHz = 10.0;
// The tone of the envelope run is near 1 kHz, with a whole number of samples per period.
constexpr double kToneHz = 1000.0;
// The envelope drawn around a change: from this long before it to this long after the fade.
constexpr double kEnvelopeBeforeSeconds = 0.05;
constexpr double kEnvelopeAfterSeconds = 0.1;

std::size_t FramesOf(double seconds, std::uint32_t rate) { return static_cast<std::size_t>(std::llround(seconds * rate)); }

class MeasureRun {
public:
    MeasureRun(const MeasureRequest& request, Measurement* measurement, std::string* error)
        : request_(request), m_(*measurement), error_(error),
          rate_(request.setup.sampleRate),
          amplitude_(AmplitudeOf(request.levelDbfs)),
          settleFrames_(FramesOf(request.settleSeconds, rate_)),
          tailFrames_(FramesOf(kTailSeconds, rate_)) {}

    bool Run() {
        m_ = Measurement();
        m_.clsid = request_.setup.clsid;
        m_.inputMask = request_.setup.inputMask;
        m_.outputMask = request_.setup.outputMask;
        m_.sampleRate = rate_;
        m_.periodMs = request_.setup.periodMs;
        m_.levelDbfs = request_.levelDbfs;
        return MeasureImpulse() && MeasureSweep() && MeasureChanges();
    }

private:
    bool Failed(const char* what) {
        *error_ = std::string(what) + ": " + *error_;
        return false;
    }

    bool MeasureImpulse() {
        RunResult run;
        const std::vector<float> signal = Impulse(settleFrames_ + tailFrames_, settleFrames_, amplitude_);
        if (!RunApo(request_.setup, signal, {}, &run, error_)) return Failed("impulse run");
        m_.outputChannels = run.outputChannels;
        m_.reportedLatencyHns = run.latencyHns;
        m_.reportedLatencyFrames = run.latencyFrames;
        m_.arrival = FindImpulseArrival(run.output, run.outputChannels, settleFrames_);
        return true;
    }

    bool MeasureSweep() {
        const std::vector<float> sweep =
            LogSweep(rate_, FramesOf(request_.sweepSeconds, rate_), kSweepStartHz, rate_ / 2.0, amplitude_);
        RunResult run;
        const std::vector<float> signal = Placed(sweep, settleFrames_, settleFrames_ + sweep.size() + tailFrames_);
        if (!RunApo(request_.setup, signal, {}, &run, error_)) return Failed("sweep run");
        const std::vector<float> fromSweep(run.output.begin() + static_cast<std::ptrdiff_t>(settleFrames_ * run.outputChannels),
                                           run.output.end());
        m_.response = MeasureResponse(sweep, fromSweep, run.outputChannels, rate_);
        return true;
    }

    // Each change on a tone run of its own, with the changes before it (earlier, or as early and
    // given first) as initial settings in their order: the changes add up as in one run, and no
    // change's fade is cut short by the next change or taken for the next change's. The
    // measurements keep the order the changes were given in.
    bool MeasureChanges() {
        const auto period = static_cast<std::uint32_t>(std::max(2L, std::lround(rate_ / kToneHz)));
        const std::vector<TimedChange>& changes = request_.changes;
        std::vector<std::size_t> order(changes.size());
        std::iota(order.begin(), order.end(), std::size_t{0});
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return changes[a].seconds < changes[b].seconds; });
        m_.changes.resize(changes.size());
        RunSetup setup = request_.setup;
        for (const std::size_t i : order) {
            RunResult run;
            const std::vector<float> tone = Tone(FramesOf(changes[i].seconds + kTailSeconds, rate_), period, amplitude_);
            if (!RunApo(setup, tone, {changes[i]}, &run, error_)) return Failed("tone run");
            const std::vector<double> level = LevelEnvelope(run.output, run.outputChannels, period);
            ChangeMeasurement& change = m_.changes[i];
            change.change = changes[i];
            change.changeFrame = FramesOf(changes[i].seconds, rate_);
            change.phases = FindFadePhases(run.output, run.outputChannels, period, change.changeFrame, level.size());
            DrawEnvelope(level, period, level.size(), &change);
            // The runs of later changes start with this one made.
            setup.settings.push_back(changes[i].setting);
        }
        return true;
    }

    void DrawEnvelope(const std::vector<double>& level, std::uint32_t window, std::uint64_t end,
                      ChangeMeasurement* change) const {
        const std::uint64_t lead = FramesOf(kEnvelopeBeforeSeconds, rate_);
        const std::uint64_t from = change->changeFrame > lead ? change->changeFrame - lead : 0;
        std::uint64_t to = end;
        if (change->phases.found) to = std::min(end, change->phases.upEnd + FramesOf(kEnvelopeAfterSeconds, rate_));
        // The level of the window just before the change, or full scale when that was silent.
        const double before = change->changeFrame >= window ? level[change->changeFrame - window] : 0.0;
        const double reference = before > 0.0 ? before : 1.0;
        // About a thousand points, whatever the length.
        const std::uint64_t step = std::max<std::uint64_t>(1, (to - from) / 1000);
        for (std::uint64_t j = from; j < to; j += step) {
            const double db = level[j] > 0.0 ? 20.0 * std::log10(level[j] / reference) : kEnvelopeFloorDb;
            change->envelopeSeconds.push_back((static_cast<double>(j) - static_cast<double>(change->changeFrame)) / rate_);
            change->envelopeDb.push_back(std::max(kEnvelopeFloorDb, db));
        }
    }

    const MeasureRequest& request_;
    Measurement& m_;
    std::string* error_;
    std::uint32_t rate_;
    double amplitude_;
    std::size_t settleFrames_;
    std::size_t tailFrames_;
};

}  // namespace

bool Measure(const MeasureRequest& request, Measurement* measurement, std::string* error) {
    error->clear();
    try {
        return MeasureRun(request, measurement, error).Run();
    } catch (const std::bad_alloc&) {
        *error = "out of memory";
        return false;
    }
}

}  // namespace lfxhost::measure
