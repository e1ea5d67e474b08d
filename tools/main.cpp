// lfxhost's entry: sends check, doctor, inf and measure to their folders and the default verb, processing a
// wave file the way the audio engine does, to tools/process/.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/check/check_command.h"
#include "tools/doctor/doctor_verb.h"
#include "tools/exit_status.h"
#include "tools/inf/inf_verb.h"
#include "tools/measure/measure_command.h"
#include "tools/module_options.h"
#include "tools/process/interrupts.h"
#include "tools/process/process_options.h"
#include "tools/process/process_verb.h"
#include "tools/wide_string.h"

namespace {

using lfxhost::kRunFailed;
using lfxhost::kSuccess;
using lfxhost::kUsageError;
using lfxhost::ReportError;
using lfxhost::process::Generate;
using lfxhost::process::Process;

constexpr const char* kWho = "lfxhost";

int Run(int argc, char** argv) {
    // Verbs other than processing a file, each given the command line from its own name on.
    struct Verb {
        const char* name;
        int (*run)(int argc, const char* const* argv);
    };
    static const Verb kVerbs[] = {
        {"check", [](int count, const char* const* args) { return lfxhost::check::RunCheckCommand(count + 1, args - 1); }},
        {"doctor", lfxhost::doctor::RunDoctorVerb},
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
