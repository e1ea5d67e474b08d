// The command line of the process verb: lfxhost [options] INPUT.wav OUTPUT.wav, the test signal's
// lfxhost --generate LAYOUT SECONDS PATH, --help and --version.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/audio_format.h"
#include "tools/module_options.h"
#include "tools/process/output_encoding.h"
#include "tools/timed_change.h"
#include "wave/wave_writer.h"

namespace lfxhost {

enum class Command { Process, Generate, Help, Version };

struct Options {
    Command command = Command::Process;
    std::string input;
    std::string output;
    ApoOptions apo;
    std::vector<TimedChange> changes;
    const SpeakerLayout* outputLayout = FindOutputLayout("stereo");
    std::uint32_t periodMs = 10;
    // --engine-stream: the APO's output from its stream start, as the engine plays it.
    bool engineStream = false;
    // --compensate-latency, the default; kept for the command lines that give it.
    bool compensateLatency = false;
    // --pre-roll SECONDS; negative: found by a probe.
    double preRollSeconds = -1;
    bool json = false;
    bool quiet = false;
    bool strict = false;
    std::uint32_t outputRate = 0;
    OutputEncoding encoding;
    bool dither = true;
    wave::Rf64Mode rf64 = wave::Rf64Mode::Auto;
    // --generate LAYOUT SECONDS PATH
    const SpeakerLayout* generateLayout = nullptr;
    double generateSeconds = 0;
    std::string generatePath;
};

// Parses argv[1] to argv[argc - 1]. On failure returns false with the reason in `error`, in
// one line without the program's name.
bool ParseOptions(int argc, const char* const* argv, Options* options, std::string* error);

// The text --help prints.
std::string UsageText();

// The line --version prints.
std::string VersionText();

}  // namespace lfxhost
