// lfxhost: runs an LFX APO over a wave file the way the audio engine does, and writes its output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/apo_module.h"
#include "tools/check/check_command.h"
#include "tools/com_session.h"
#include "tools/engine.h"
#include "tools/exit_status.h"
#include "tools/inf/inf_verb.h"
#include "tools/interrupts.h"
#include "tools/measure/measure_command.h"
#include "tools/module_options.h"
#include "tools/process/process_options.h"
#include "tools/summary.h"
#include "tools/wide_string.h"
#include "wave/test_signal.h"

namespace {

using lfxhost::kRunFailed;
using lfxhost::kSuccess;
using lfxhost::kUsageError;
using lfxhost::ReportError;

constexpr const char* kWho = "lfxhost";
constexpr std::uint32_t kGeneratedRate = 48000;

void Warn(const std::string& text) { std::fprintf(stderr, "lfxhost: warning: %s\n", text.c_str()); }

// By now the run has unwound: a temporary output file is gone and an existing one untouched.
int Interrupted(const lfxhost::Summary& summary) {
    lfxhost::InterruptCleanupDone();
    ReportError(kWho, summary.outputStreamed ? "interrupted: the output stream ends early" : "interrupted: nothing written", 0);
    return lfxhost::InterruptExitStatus();
}

// An interrupt ends the write between blocks, which leaves nothing behind and an existing file as
// it was.
int Generate(const lfxhost::Options& options) {
    const DWORD mask = options.generateLayout->mask;
    std::string error;
    const bool written =
        wave::WriteTestSignal(options.generatePath, lfxhost::PositionCount(mask), mask, kGeneratedRate,
                              options.generateSeconds, &error, [] { return lfxhost::InterruptSignal() != 0; });
    if (lfxhost::InterruptSignal() != 0) return Interrupted(lfxhost::Summary());
    if (!written) return ReportError(kWho, "--generate: " + error, kRunFailed);
    return kSuccess;
}

int Process(const lfxhost::Options& options) {
    lfxhost::EngineRequest request;
    std::string error;
    if (!lfxhost::CollectSettings(options.apo, &request.settings, &error)) return ReportError(kWho, error, kUsageError);
    // The process joins the multithreaded apartment for the whole run, as the audio engine's
    // threads do.
    const lfxhost::ComApartment apartment;
    if (FAILED(apartment.result())) return ReportError(kWho, "CoInitializeEx failed", kRunFailed);
    lfxhost::ApoModule module;
    if (!module.Load(options.apo.apoPath, &error)) return ReportError(kWho, error, kRunFailed);
    lfxhost::ReferenceComponents components;
    if (options.apo.registerComponents && FAILED(components.Register())) {
        return ReportError(kWho, "registering the reference components failed", kRunFailed);
    }
    request.getClassObject = module.getClassObject();
    request.clsid = options.apo.clsid;
    request.inputPath = options.input;
    request.outputPath = options.output;
    request.changes = options.changes;
    request.outputMask = options.outputLayout->mask;
    request.periodMs = options.periodMs;
    request.compensateLatency = options.compensateLatency;
    request.refusedInput =
        options.strict ? lfxhost::RefusedInput::kRefuseForStrict : lfxhost::RefusedInput::kConvert;
    request.outputRate = options.outputRate;
    request.encoding = options.encoding;
    request.dither = options.dither;
    request.rf64 = options.rf64;
    request.progress = !options.quiet;
    request.warn = Warn;
    lfxhost::Summary summary;
    const bool done = lfxhost::RunEngine(request, &summary, &error);
    if (lfxhost::InterruptSignal() != 0) return Interrupted(summary);
    if (!done) return ReportError(kWho, error, kRunFailed);
    if (options.quiet) return kSuccess;
    // Standard output carries the audio when the output is "-"; the summary goes beside it.
    std::FILE* stream = options.output == "-" ? stderr : stdout;
    const std::string text = options.json ? lfxhost::FormatSummaryJson(summary) : lfxhost::FormatSummaryText(summary);
    std::fputs(text.c_str(), stream);
    return kSuccess;
}

int Run(int argc, char** argv) {
    // Verbs other than processing a file, each given the command line from its own name on.
    struct Verb {
        const char* name;
        int (*run)(int argc, const char* const* argv);
    };
    static const Verb kVerbs[] = {
        {"check", [](int count, const char* const* args) { return lfxhost::check::RunCheckCommand(count + 1, args - 1); }},
        {"inf", lfxhost::inf::RunInfVerb},
        {"measure", lfxhost::measure::RunMeasureCommand},
    };
    for (const Verb& verb : kVerbs)
        if (argc >= 2 && std::string(argv[1]) == verb.name) return verb.run(argc - 1, argv + 1);
    lfxhost::Options options;
    std::string error;
    if (!lfxhost::ParseOptions(argc, argv, &options, &error)) return ReportError(kWho, error, kUsageError);
    switch (options.command) {
        case lfxhost::Command::Help:
            std::fputs(lfxhost::UsageText().c_str(), stdout);
            return kSuccess;
        case lfxhost::Command::Version:
            std::fputs(lfxhost::VersionText().c_str(), stdout);
            return kSuccess;
        case lfxhost::Command::Generate:
            lfxhost::InstallInterruptHandlers();
            return Generate(options);
        case lfxhost::Command::Process:
            break;
    }
    lfxhost::InstallInterruptHandlers();
    return Process(options);
}

int Main(int argc, char** argv) {
    const int status = Run(argc, argv);
    // A report or help text that could not be written (a full disk, say) fails the run. A reader
    // that closed its pipe early (head) is no failure, as for other tools; the Windows runtime
    // reports that as EINVAL.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
        const int error = errno;
#ifdef _WIN32
        const bool readerGone = error == EPIPE || error == EINVAL;
#else
        const bool readerGone = error == EPIPE;
#endif
        const std::string reason = error != 0 ? std::strerror(error) : "write error";
        if (status == kSuccess && !readerGone) {
            return ReportError(kWho, "cannot write to standard output: " + reason, kRunFailed);
        }
    }
    return status;
}

}  // namespace

#ifdef _WIN32
// The program takes the wide command line (linked with -municode, so wmain is the entry): the
// narrow one is in the ANSI code page, which cannot hold every file name.
int wmain(int argc, wchar_t** wideArguments) {
    std::vector<std::string> arguments;
    // As UTF-8, the encoding every name is read in (wave::ToFilePath).
    for (int i = 0; i < argc; ++i) arguments.push_back(lfxhost::Utf8(lfxhost::WideString(wideArguments[i])));
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    return Main(argc, argv.data());
}
#else
int main(int argc, char** argv) { return Main(argc, argv); }
#endif
