/*
 * Works out how many frames the start-up lasts and words a warning for each command-line time that
 * falls within it. Times are compared as whole frames at the stream's rate, the settle time first
 * and then the changes in the order given. Nothing is rejected or adjusted here.
 */
#include "tools/measure/start_up.h"

#include <cmath>
#include <cstdio>

namespace lfxhost::measure {
namespace {

// The warning text spells out this figure and the 100 ms, so it has to change with these
// constants.
constexpr std::uint64_t kHoldFrames = 3072;
constexpr std::uint32_t kFadeDivisor = 10;  // 100 ms

bool InsideStartUp(double seconds, std::uint32_t sampleRate) {
    // Rounded to the nearest frame, as the measurement places its signals. At 48000 Hz the
    // start-up is 3072 + 4800 = 7872 frames, so 0.163 s (7824) is inside and 0.164 s (7872) is
    // not.
    return static_cast<std::uint64_t>(std::llround(seconds * sampleRate)) < StartUpFrames(sampleRate);
}

// The rule, as every warning states it.
std::string StartUpText(std::uint32_t sampleRate) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "inside the APO's start-up, the first %.3f s at %u Hz (ZAVOLFX: 3072 frames of silence, then a "
                  "100 ms fade-up)",
                  static_cast<double>(StartUpFrames(sampleRate)) / sampleRate, static_cast<unsigned>(sampleRate));
    return text;
}

}  // namespace

std::uint64_t StartUpFrames(std::uint32_t sampleRate) { return kHoldFrames + sampleRate / kFadeDivisor; }

std::vector<std::string> StartUpWarnings(const MeasureOptions& options) {
    std::vector<std::string> warnings;
    const std::uint32_t rate = options.sampleRate;
    char given[64];
    if (InsideStartUp(options.settleSeconds, rate)) {
        std::snprintf(given, sizeof given, "%g", options.settleSeconds);
        warnings.push_back(std::string("--settle-seconds ") + given + ": the impulse and the sweep start " +
                           StartUpText(rate) + "; the latency and the response are measured through it");
    }
    for (const TimedChange& change : options.changes) {
        if (!InsideStartUp(change.seconds, rate)) continue;
        std::snprintf(given, sizeof given, "%g", change.seconds);
        warnings.push_back(std::string("--change-at ") + given + ": the change falls " + StartUpText(rate) +
                           "; its fade is measured together with the start-up's");
    }
    return warnings;
}

}  // namespace lfxhost::measure
