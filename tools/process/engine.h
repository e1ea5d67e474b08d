// One run of an LFX APO over a wave file, driven the way the audio engine drives it: create the
// object through the module's class object, Initialize it with the endpoint's property stores,
// negotiate the formats, LockForProcess with real connection descriptors, call APOProcess once
// per engine period, report GetLatency, UnlockForProcess and release it. A file output is written
// atomically: it appears at its path only when the whole run succeeded; a stream is written as
// the run goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/host/format_negotiation.h"
#include "tools/host/module_loader.h"
#include "tools/process/output_encoding.h"
#include "tools/process/summary.h"
#include "tools/setting.h"
#include "tools/timed_change.h"
#include "wave/wave_writer.h"

namespace lfxhost {

enum class RunMode { kWholeFile, kEngineStream };

struct EngineRequest {
    GetClassObjectFunction getClassObject = nullptr;
    CLSID clsid{};
    std::string inputPath;
    std::string outputPath;
    // The system-effects store's content at Initialize, stored in order (later ones win).
    std::vector<Setting> settings;
    std::vector<TimedChange> changes;
    DWORD outputMask = KSAUDIO_SPEAKER_STEREO;
    std::uint32_t periodMs = 10;
    // The whole file: the APO's stream start run on silence before the file, the latency dropped
    // from the output's start and its tail flushed, so that the output has the input's length and
    // lines up with it. The engine stream: the APO's output from its start, as the engine plays it.
    RunMode mode = RunMode::kWholeFile;
    // Seconds of silence before the file in whole-file mode; negative: found by a probe instance.
    double preRollSeconds = -1;
    // Whether an input the APO does not take as it is gets converted or refused.
    RefusedInput refusedInput = RefusedInput::kConvert;
    // The output file's rate; 0 keeps the APO's.
    std::uint32_t outputRate = 0;
    OutputEncoding encoding;
    bool dither = true;
    wave::Rf64Mode rf64 = wave::Rf64Mode::Auto;
    // Draws the progress bar when standard error is a terminal.
    bool progress = true;
    // Measures the output's peak and RMS levels for the summary; without, they read as silence.
    bool levels = true;
    // Warnings found before the run (settings outside what ZAVOLFX reads), given with its own.
    std::vector<std::string> warnings;
    // Called with each warning as it arises (they are also kept in the summary).
    void (*warn)(const std::string& text) = nullptr;
};

// Runs the APO over the input. On failure returns false with the reason in `error`, in one line,
// and leaves nothing at the output path.
bool RunEngine(const EngineRequest& request, Summary* summary, std::string* error);

}  // namespace lfxhost
