/*
 * Carries the measure verb from its arguments to an exit status. The options are parsed and copied
 * into a request, warnings go to standard error, a session opens the module, and the finished
 * measurement is printed as text, JSON or an SVG picture. Mistakes in the options or settings are
 * reported before the module is opened. The request's class object comes from the session, which
 * therefore has to stay open through Measure.
 */
#include "tools/measure/measure_command.h"

#include <cstdio>
#include <string>

#include "platform/platform.h"
#include "tools/exit_status.h"
#include "tools/host/session.h"
#include "tools/measure/measure_options.h"
#include "tools/measure/measurement.h"
#include "tools/measure/report.h"
#include "tools/measure/start_up.h"
#include "tools/measure/svg_plot.h"
#include "tools/module_options.h"
#include "tools/process/setting_warnings.h"
#include "tools/text_output.h"

namespace lfxhost::measure {
namespace {

constexpr const char* kWho = "lfxhost measure";

// Fills in all the request takes from the options; getClassObject is left for later, as it needs
// the open module. Both layout pointers are dereferenced, so they must be set even when the line
// names no layout.
bool Prepare(const MeasureOptions& options, MeasureRequest* request, std::string* error) {
    if (!CollectSettings(options.apo, &request->setup.settings, error)) return false;
    request->setup.clsid = options.apo.clsid;
    request->setup.inputMask = options.inputLayout->mask;
    request->setup.outputMask = options.outputLayout->mask;
    request->setup.sampleRate = options.sampleRate;
    request->setup.periodMs = options.periodMs;
    request->changes = options.changes;
    request->levelDbfs = options.levelDbfs;
    request->sweepSeconds = options.sweepSeconds;
    request->settleSeconds = options.settleSeconds;
    return true;
}

}  // namespace

int RunMeasureCommand(int argc, const char* const* argv) {
    MeasureOptions options;
    std::string error;
    if (!ParseMeasureOptions(argc, argv, &options, &error)) return ReportError(kWho, error, kUsageError);
    if (options.help) {
        std::fputs(MeasureUsageText().c_str(), stdout);
        return kSuccess;
    }
    MeasureRequest request;
    if (!Prepare(options, &request, &error)) return ReportError(kWho, error, kUsageError);
    // Warnings do not stop the run, and standard error keeps them out of JSON or a picture sent to
    // standard output.
    for (const std::string& warning : SettingRangeWarnings(options.apo, request.setup.settings, options.changes)) {
        std::fprintf(stderr, "%s: warning: %s\n", kWho, warning.c_str());
    }
    for (const std::string& warning : StartUpWarnings(options)) {
        std::fprintf(stderr, "%s: warning: %s\n", kWho, warning.c_str());
    }
    // The apartment, the components and the module last the whole measurement; each of its runs
    // has an endpoint of its own.
    Session session;
    if (!session.Open({.apartment = true,
                       .referenceComponents = options.apo.registerComponents,
                       .module = true,
                       .apoPath = options.apo.apoPath},
                      &error)) {
        return ReportError(kWho, error, kRunFailed);
    }
    request.setup.getClassObject = session.module().getClassObject();
    Measurement measurement;
    if (!Measure(request, &measurement, &error)) return ReportError(kWho, error, kRunFailed);
    // "-" sends the picture to standard output as a stream, in place of the report.
    if (options.plotPath == "-") {
        std::fputs(RenderPlotSvg(measurement).c_str(), stdout);
        // Flushing here brings out a write error that buffering would hide until later, while the
        // message can still name the picture.
        return std::fflush(stdout) == 0 ? kSuccess : ReportError(kWho, "writing the picture to standard output failed", kRunFailed);
    }
    if (!options.plotPath.empty()) {
        std::string leftovers;
        const bool written = WriteTextOutput(options.plotPath, RenderPlotSvg(measurement), &leftovers, &error);
        // Printed before `written` is checked, so the warning also appears when writing the
        // picture fails. In that case no report follows.
        if (!leftovers.empty()) std::fprintf(stderr, "%s: warning: %s\n", kWho, leftovers.c_str());
        if (!written) return ReportError(kWho, error, kRunFailed);
    }
    const std::string text = options.json ? FormatMeasurementJson(measurement) : FormatMeasurementText(measurement);
    std::fputs(text.c_str(), stdout);
    return kSuccess;
}

}  // namespace lfxhost::measure
