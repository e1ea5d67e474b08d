/*
 * Plays one signal through the APO by way of files: RunApo writes it as a wave file, hands the
 * engine a request naming that file and one for the response, then reads the response back into
 * the result. Both files live in a scratch folder that its destructor removes, so the folder must
 * be created before the paths are formed and must last until the read is done. A step that fails
 * ends the run with its reason in `error`.
 */
#include "tools/measure/apo_run.h"

#include <filesystem>
#include <random>
#include <system_error>

#include "tools/audio_format.h"
#include "tools/process/summary.h"
#include "wave/wave_reader.h"
#include "wave/wave_writer.h"

namespace lfxhost::measure {
namespace {

constexpr int kFolderAttempts = 16;

// A folder of its own under the system's temporary folder, removed with its files at the end.
class ScratchFolder {
public:
    bool Create(std::string* error) {
        std::error_code code;
        const std::filesystem::path base = std::filesystem::temp_directory_path(code);
        if (code) return Fail("no temporary folder: " + code.message(), error);
        std::random_device random;
        for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
            const std::filesystem::path candidate = base / ("lfxhost-measure-" + std::to_string(random()));
            // create_directory returns false for a name that is already taken, so a folder this
            // object did not make is never adopted, nor removed later; another random name is
            // tried instead.
            if (std::filesystem::create_directory(candidate, code)) {
                folder_ = candidate;
                return true;
            }
        }
        return Fail("cannot create a folder in " + base.string() + ": " + code.message(), error);
    }
    ~ScratchFolder() {
        std::error_code code;
        // folder_ is set only once Create has succeeded, so after a failed Create there is nothing
        // to remove. A removal error lands in `code` and is ignored.
        if (!folder_.empty()) std::filesystem::remove_all(folder_, code);
    }
    std::string Path(const char* name) const { return (folder_ / name).string(); }

private:
    static bool Fail(std::string text, std::string* error) {
        *error = std::move(text);
        return false;
    }
    std::filesystem::path folder_;
};

bool WriteInput(const std::string& path, const RunSetup& setup, const std::vector<float>& signal, std::string* error) {
    wave::WaveFormat format;
    format.type = wave::SampleType::Float;
    format.channels = PositionCount(setup.inputMask);
    format.sampleRate = setup.sampleRate;
    format.bitsPerSample = 32;
    format.validBits = 32;
    format.channelMask = setup.inputMask;
    std::vector<float> frames(signal.size() * format.channels);
    for (std::size_t j = 0; j < signal.size(); ++j) {
        // Each sample is repeated across its frame: in stereo, signal[3] fills frames[6] and
        // frames[7].
        for (unsigned c = 0; c < format.channels; ++c) frames[j * format.channels + c] = signal[j];
    }
    wave::WaveWriter writer;
    return writer.Open(path, format, error) && writer.Write(frames.data(), signal.size(), error) && writer.Commit(error);
}

bool ReadOutput(const std::string& path, RunResult* result, std::string* error) {
    wave::WaveReader reader;
    if (!reader.Open(path, error)) return false;
    result->outputChannels = reader.format().channels;
    result->output.assign(reader.frameCount() * result->outputChannels, 0.0f);
    // A read may return fewer frames than asked for, so the loop goes on from `got`, scaled to
    // samples: after 480 stereo frames the next read lands at sample 960. A read of 0 before the
    // end is a failure, as the loop would otherwise never finish.
    for (std::size_t got = 0; got < reader.frameCount();) {
        const std::size_t read = reader.Read(result->output.data() + got * result->outputChannels,
                                             reader.frameCount() - got, error);
        if (read == 0) return false;
        got += read;
    }
    return true;
}

}  // namespace

bool RunApo(const RunSetup& setup, const std::vector<float>& signal, const std::vector<TimedChange>& changes,
            RunResult* result, std::string* error) {
    ScratchFolder scratch;
    if (!scratch.Create(error)) return false;
    EngineRequest request;
    request.getClassObject = setup.getClassObject;
    request.clsid = setup.clsid;
    request.inputPath = scratch.Path("stimulus.wav");
    request.outputPath = scratch.Path("response.wav");
    request.settings = setup.settings;
    request.changes = changes;
    request.outputMask = setup.outputMask;
    request.periodMs = setup.periodMs;
    // The stimulus goes to the APO exactly as made: a conversion (a resampler above all) would be
    // measured as the APO's own response and latency.
    request.refusedInput = RefusedInput::kRefuseForMeasurement;
    request.progress = false;
    // The response is measured from the stream's start, latency and all.
    request.mode = RunMode::kEngineStream;
    if (!WriteInput(request.inputPath, setup, signal, error)) {
        *error = "writing the test signal: " + *error;
        return false;
    }
    Summary summary;
    if (!RunEngine(request, &summary, error)) return false;
    if (!ReadOutput(request.outputPath, result, error)) {
        *error = "reading the APO's output back: " + *error;
        return false;
    }
    // The result counts only when true is returned: a failed read may already have set its channel
    // count and part of its output.
    result->latencyHns = summary.latencyHns;
    result->latencyFrames = summary.latencyFrames;
    result->changesDelivered = summary.changesDelivered;
    return true;
}

}  // namespace lfxhost::measure
