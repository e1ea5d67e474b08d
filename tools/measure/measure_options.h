// The command line of `lfxhost measure`: the processing verb's options that make sense without
// files (the module, its settings, the layouts, the period and timed changes), plus the stream
// the tool makes up and what it writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/audio_format.h"
#include "tools/module_options.h"
#include "tools/timed_change.h"

namespace lfxhost::measure {

struct MeasureOptions {
    bool help = false;
    ApoOptions apo;
    std::vector<TimedChange> changes;
    const SpeakerLayout* inputLayout = FindOutputLayout("stereo");
    const SpeakerLayout* outputLayout = FindOutputLayout("stereo");
    std::uint32_t sampleRate = 48000;
    std::uint32_t periodMs = 10;
    double levelDbfs = -20.0;
    double sweepSeconds = 2.0;
    double settleSeconds = 0.5;
    std::string plotPath;
    bool json = false;
};

// Parses the arguments after "measure": argv[1] to argv[argc - 1]. On failure returns false with
// the reason in `error`, in one line without the program's name.
bool ParseMeasureOptions(int argc, const char* const* argv, MeasureOptions* options, std::string* error);

// The text `lfxhost measure --help` prints.
std::string MeasureUsageText();

}  // namespace lfxhost::measure
