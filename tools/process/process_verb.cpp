// The default verb: `lfxhost [options] IN OUT` runs the APO over a wave file the way the audio
// engine does and prints the summary; `lfxhost --generate` writes a test signal to run it over.
#include "tools/process/process_verb.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "tools/audio_format.h"
#include "tools/exit_status.h"
#include "tools/host/session.h"
#include "tools/module_options.h"
#include "tools/process/engine.h"
#include "tools/process/interrupts.h"
#include "tools/process/setting_warnings.h"
#include "tools/process/summary.h"
#include "wave/test_signal.h"

namespace lfxhost::process {
namespace {

constexpr const char* kWho = "lfxhost";
constexpr std::uint32_t kGeneratedRate = 48000;

void Warn(const std::string& text) { std::fprintf(stderr, "lfxhost: warning: %s\n", text.c_str()); }

// By now the run has unwound: a temporary output file is gone and an existing one untouched.
int Interrupted(const Summary& summary) {
    InterruptCleanupDone();
    ReportError(kWho, summary.outputStreamed ? "interrupted: the output stream ends early" : "interrupted: nothing written", 0);
    return InterruptExitStatus();
}

}  // namespace

// An interrupt ends the write between blocks, which leaves nothing behind and an existing file as
// it was.
int Generate(const Options& options) {
    const DWORD mask = options.generateLayout->mask;
    std::string error;
    const bool written = wave::WriteTestSignal(options.generatePath, PositionCount(mask), mask, kGeneratedRate,
                                               options.generateSeconds, &error, [] { return InterruptSignal() != 0; });
    if (InterruptSignal() != 0) return Interrupted(Summary());
    if (!written) return ReportError(kWho, "--generate: " + error, kRunFailed);
    return kSuccess;
}

int Process(const Options& options) {
    EngineRequest request;
    std::string error;
    if (!CollectSettings(options.apo, &request.settings, &error)) return ReportError(kWho, error, kUsageError);
    request.warnings = SettingRangeWarnings(options.apo, request.settings, options.changes);
    // The apartment, the components and the module last the whole run.
    Session session;
    if (!session.Open({.apartment = true,
                       .referenceComponents = options.apo.registerComponents,
                       .module = true,
                       .apoPath = options.apo.apoPath},
                      &error)) {
        return ReportError(kWho, error, kRunFailed);
    }
    request.getClassObject = session.module().getClassObject();
    request.clsid = options.apo.clsid;
    request.inputPath = options.input;
    request.outputPath = options.output;
    request.changes = options.changes;
    request.outputMask = options.outputLayout->mask;
    request.periodMs = options.periodMs;
    request.mode = options.engineStream ? RunMode::kEngineStream : RunMode::kWholeFile;
    request.preRollSeconds = options.preRollSeconds;
    request.refusedInput = options.strict ? RefusedInput::kRefuseForStrict : RefusedInput::kConvert;
    request.outputRate = options.outputRate;
    request.encoding = options.encoding;
    request.dither = options.dither;
    request.rf64 = options.rf64;
    request.progress = !options.quiet;
    // -q prints no summary: its levels would cost time for nothing.
    request.levels = !options.quiet;
    request.warn = Warn;
    Summary summary;
    const bool done = RunEngine(request, &summary, &error);
    if (InterruptSignal() != 0) return Interrupted(summary);
    if (!done) return ReportError(kWho, error, kRunFailed);
    if (options.quiet) return kSuccess;
    // Standard output carries the audio when the output is "-"; the summary goes beside it.
    std::FILE* stream = options.output == "-" ? stderr : stdout;
    const std::string text = options.json ? FormatSummaryJson(summary) : FormatSummaryText(summary);
    std::fputs(text.c_str(), stream);
    return kSuccess;
}

}  // namespace lfxhost::process
