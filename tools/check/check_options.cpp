#include "tools/check/check_options.h"

#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "tools/check/check.h"
#include "tools/module_options.h"

namespace lfxhost::check {
namespace {

constexpr double kMaxSeconds = 86400.0;

bool KnownCheck(std::string_view name) {
    for (int i = 0; i < CheckCount(); ++i) {
        if (name == Checks()[i].name) return true;
    }
    return false;
}

std::string CheckNames() {
    std::string names;
    for (int i = 0; i < CheckCount(); ++i) names += (i == 0 ? "" : ", ") + std::string(Checks()[i].name);
    return names;
}

}  // namespace

bool ParseCheckOptions(int argc, const char* const* argv, CheckOptions* options, std::string* error) {
    *options = CheckOptions();
    options->clsid = kDefaultApoClsid;
    error->clear();
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            options->help = true;
            return true;
        }
        // --name=value is --name value.
        std::optional<std::string_view> attached;
        const std::size_t equals = arg.find('=');
        if (arg.rfind("--", 0) == 0 && equals != std::string_view::npos) {
            attached = arg.substr(equals + 1);
            arg = arg.substr(0, equals);
        }
        const bool takesValue = arg == "--apo" || arg == "--clsid" || arg == "--seconds" || arg == "--only";
        if (attached && (arg == "--json" || arg == "--no-components")) {
            *error = "option '" + std::string(arg) + "' takes no value";
            return false;
        }
        if (arg == "--json") {
            options->json = true;
        } else if (arg == "--no-components") {
            options->registerComponents = false;
        } else if (takesValue) {
            if (!attached && i + 1 >= argc) {
                *error = "option '" + std::string(arg) + "' needs a value";
                return false;
            }
            const std::string_view value = attached ? *attached : std::string_view(argv[++i]);
            if (arg == "--apo" || arg == "--clsid") {
                ApoOptions apo;
                if (!ReadApoValueOption(arg, value, &apo, error)) return false;
                if (arg == "--apo") options->apoPath = apo.apoPath;
                if (arg == "--clsid") options->clsid = apo.clsid;
            } else if (arg == "--seconds") {
                double seconds = 0;
                const auto result = std::from_chars(value.data(), value.data() + value.size(), seconds);
                if (value.empty() || result.ec != std::errc() || result.ptr != value.data() + value.size() ||
                    !std::isfinite(seconds) || seconds < 0 || seconds > kMaxSeconds) {
                    *error = "--seconds: '" + std::string(value) + "' is not a number of seconds from 0 to 86400";
                    return false;
                }
                options->seconds = seconds;
            } else {
                if (!KnownCheck(value)) {
                    *error = "--only: unknown check '" + std::string(value) + "' (expected " + CheckNames() + ")";
                    return false;
                }
                options->only.emplace_back(value);
            }
        } else {
            *error = "unknown argument '" + std::string(arg) + "' (see lfxhost check --help)";
            return false;
        }
    }
    return true;
}

std::string CheckUsageText() {
    return "usage: lfxhost check [--apo DLL] [--clsid {CLSID}] [--json] [--seconds N] [--only NAME]...\n"
           "\n"
           "Checks that an LFX APO module keeps the engine's contract, without installing it: one line per\n"
           "check, PASS, WARN or FAIL with the reason (SKIP when a check does not apply to the module or to\n"
           "this build), then a summary line.\n"
           "\n"
           "options:\n"
           "  --apo DLL          the module to check (Windows build; default ZAVOLFXAPO.dll beside the\n"
           "                     program; natively the module linked into the program is checked)\n"
           "  --clsid {CLSID}    the APO's class id (default {CEDCD345-8C2C-4928-B8C9-AE867372A7CF})\n"
           "  --json             print the results as JSON\n"
           "  --seconds N        how long the soak check runs (default 2)\n"
           "  --only NAME        run only this check (repeatable): " + CheckNames() + "\n"
           "  --no-components    do not register the reference effect components\n"
           "\n"
           "exit status: 0 when no check failed, 1 when one failed, 2 for a usage error\n";
}

}  // namespace lfxhost::check
