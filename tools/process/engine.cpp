#include "tools/process/engine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>
#include <utility>

#include "platform/cpu_features.h"
#include "tools/audio_format.h"
#include "tools/host/apo_driver.h"
#include "tools/host/class_object_failure.h"
#include "tools/host/format_negotiation.h"
#include "tools/host/session.h"
#include "tools/hresult_text.h"
#include "tools/process/input_stream.h"
#include "tools/process/interrupts.h"
#include "tools/leftover_warning.h"
#include "tools/process/progress_bar.h"
#include "tools/process/resampler.h"
#include "tools/process/start_up_probe.h"
#include "tools/statistics.h"
#include "wave/file_io.h"
#include "wave/foreign_formats.h"
#include "wave/wave_reader.h"
#include "wave/wave_writer.h"

namespace lfxhost {
namespace {

using Clock = std::chrono::steady_clock;

// 100-nanosecond units per second, the unit of HNSTIME.
constexpr double kHnsPerSecond = 1e7;
// The input rates taken, as for --output-rate.
constexpr std::uint32_t kMinInputRate = 1000;
constexpr std::uint32_t kMaxInputRate = 768000;

// A timed change at its frame of the input stream.
struct ScheduledChange {
    std::uint64_t frame;
    const Setting* setting;
    double seconds;  // as --change-at gave it
};

// What is wrong with a channel mask that names more or fewer speaker positions than the file has
// channels, or nothing: channel c goes with the mask's c-th position, so some channels then have
// no position, or some positions no channel.
std::string MaskMismatch(const UNCOMPRESSEDAUDIOFORMAT& file) {
    const DWORD mask = file.dwChannelMask;
    const unsigned positions = PositionCount(mask);
    const unsigned channels = file.dwSamplesPerFrame;
    if (mask == 0 || positions == channels) return {};
    char text[200];
    if (positions < channels) {
        std::snprintf(text, sizeof text,
                      "its channel mask 0x%lX names %u speaker positions for %u channels: channels %u to %u have "
                      "no position",
                      static_cast<unsigned long>(mask), positions, channels, positions + 1, channels);
    } else {
        std::snprintf(text, sizeof text,
                      "its channel mask 0x%lX names %u speaker positions for %u channels: the last %u positions "
                      "have no channel",
                      static_cast<unsigned long>(mask), positions, channels, positions - channels);
    }
    return text;
}

// A reader's or writer's reason with the file's name in front, unless the reason names it already.
std::string AboutFile(const std::string& path, const std::string& reason) {
    return reason.find(path) != std::string::npos ? reason : path + ": " + reason;
}

// Standard input by the name people know it by.
std::string InputName(const std::string& path) { return path == "-" ? "standard input" : path; }

// Why an output path whose extension names another audio format is refused, with the pipe that
// would write it; empty for standard output, an existing FIFO or device (written as a stream
// whatever its name) and a wave or extensionless name.
std::string ForeignOutput(const std::string& input, const std::string& output) {
    std::filesystem::path path;
    if (output == "-" || !wave::ToFilePath(output, &path)) return {};
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(path, code);
    if (!code && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) return {};
    const char* format = wave::ForeignOutputFormat(path.extension().string());
    if (format == nullptr) return {};
    return output + ": the name asks for " + format + ", and lfxhost writes wave files only; write a .wav, or " +
           "convert on the way: lfxhost [options] " + (input == "-" ? "-" : input) + " - | ffmpeg -i - " + output;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::filesystem::path pathA;
    std::filesystem::path pathB;
    if (!wave::ToFilePath(a, &pathA) || !wave::ToFilePath(b, &pathB)) return false;
    std::error_code code;
    return std::filesystem::equivalent(pathA, pathB, code);
}

class HostRun {
public:
    HostRun(const EngineRequest& request, Summary* summary, std::string* error)
        : request_(request), summary_(summary), error_(error) {}
    HostRun(const HostRun&) = delete;
    HostRun& operator=(const HostRun&) = delete;

    bool Run();

private:
    bool Fail(std::string text) {
        *error_ = std::move(text);
        return false;
    }
    bool Fail(const std::string& what, HRESULT hr) { return Fail(what + " failed: " + HresultText(hr)); }

    bool OpenInput();
    bool ProbeStart();
    bool OpenEndpoint();
    bool PrepareChanges();
    bool CreateApo();
    bool InitializeApo();
    bool Negotiate();
    bool Lock();
    bool ReadLatency();
    bool ScheduleChanges();
    bool OpenOutput();
    bool Process();
    bool DeliverChangesDue(std::uint64_t position);
    bool FillInput(std::uint64_t position, std::uint32_t frames);
    bool CallApoProcess(std::uint64_t position, std::uint32_t frames);
    bool KeepOutput(std::uint64_t position, std::uint32_t frames);
    bool WriteOutput(const float* frames, std::size_t count, bool end);
    bool Warn(const std::string& text);
    bool Finish();
    void FillSummary(double runSeconds);

    const EngineRequest& request_;
    Summary* summary_;
    std::string* error_;

    wave::WaveReader reader_;
    std::unique_ptr<InputStream> input_;
    UNCOMPRESSEDAUDIOFORMAT file_{};
    // The input's frames at the APO's rate; kUnknownFrameCount until a stream ends.
    std::uint64_t inputFrames_ = 0;
    bool inputEnded_ = false;
    std::uint32_t outputRate_ = 0;
    std::unique_ptr<Resampler> outputResampler_;
    std::vector<float> resampled_;
    std::uint32_t sampleRate_ = 0;
    std::uint32_t periodFrames_ = 0;

    // Declared before the APO so that they outlive it: the APO unregisters its notification
    // client and releases the stores and the enumerator when it is destroyed, and the media types
    // and buffers it is locked with stay valid until it is unlocked.
    Session endpoint_;
    std::vector<ScheduledChange> schedule_;
    std::size_t nextChange_ = 0;
    int changesDelivered_ = 0;
    NegotiatedFormats formats_;
    std::vector<float> inputBuffer_;
    std::vector<float> outputBuffer_;

    ApoDriver apo_;
    HNSTIME latencyHns_ = 0;
    std::uint64_t latencyFrames_ = 0;
    // Whole file: the silent frames fed before the file (found by a probe when not given), the
    // silent frames fed after it to flush the latency's tail, and the leading output frames
    // dropped (both of them), all at the APO's rate.
    std::uint64_t probedPreRoll_ = 0;
    bool probed_ = false;
    std::uint64_t preRollFrames_ = 0;
    std::uint64_t tailFrames_ = 0;
    std::uint64_t droppedFrames_ = 0;

    std::unique_ptr<SignalStatistics> levels_;
    CostStatistics costs_;
    std::uint64_t periods_ = 0;
    std::uint64_t framesWritten_ = 0;
    wave::WaveWriter writer_;
    wave::WaveFormat outputFormat_;
};

bool HostRun::Run() {
    for (const std::string& warning : request_.warnings) Warn(warning);
    const Clock::time_point start = Clock::now();
    const bool prepared = OpenInput() && ProbeStart() && OpenEndpoint() && PrepareChanges() && CreateApo() &&
                          InitializeApo() && Negotiate() && Lock() && ReadLatency() && ScheduleChanges() &&
                          OpenOutput();
    if (!prepared || !Process() || !Finish()) return false;
    FillSummary(std::chrono::duration<double>(Clock::now() - start).count());
    return true;
}

bool HostRun::OpenInput() {
    const std::string foreign = ForeignOutput(request_.inputPath, request_.outputPath);
    if (!foreign.empty()) return Fail(foreign);
    if (request_.inputPath != "-" && SameFile(request_.inputPath, request_.outputPath)) {
        return Fail("the output " + request_.outputPath + " is the input file; choose another output");
    }
#ifndef _WIN32
    // Standard output opened onto the input file would overwrite the input while it is read.
    if (request_.inputPath != "-" && request_.outputPath == "-" && SameFile(request_.inputPath, "/dev/stdout")) {
        return Fail("standard output is the input file " + request_.inputPath + "; choose another output");
    }
#endif
    std::string reason;
    // A stream's header may declare a chunk of exabytes before its data, skipped by reading.
    if (!reader_.Open(request_.inputPath, &reason, [] { return InterruptSignal() != 0; })) {
        return Fail(AboutFile(InputName(request_.inputPath), reason));
    }
    const std::uint32_t rate = reader_.format().sampleRate;
    if (rate < kMinInputRate || rate > kMaxInputRate) {
        // A header's rate of a few Hz would be resampled into gigabytes.
        return Fail(AboutFile(InputName(request_.inputPath),
                              "a sample rate of " + std::to_string(rate) + " Hz; lfxhost takes " +
                                  std::to_string(kMinInputRate) + " to " + std::to_string(kMaxInputRate) + " Hz"));
    }
    if (!reader_.warning().empty()) Warn(AboutFile(InputName(request_.inputPath), reader_.warning()));
    file_ = DescribeWaveSamples(reader_.format());
    const std::string mismatch = MaskMismatch(file_);
    if (!mismatch.empty()) Warn(AboutFile(InputName(request_.inputPath), mismatch));
    return true;
}

// Before the run's own object exists, so that the probe's object is gone when it starts.
bool HostRun::ProbeStart() {
    if (request_.mode != RunMode::kWholeFile || request_.preRollSeconds >= 0) return true;
    const StartUpProbe probe{request_.getClassObject, request_.clsid,       request_.settings, file_,
                             request_.outputMask,     request_.refusedInput, request_.periodMs};
    probed_ = true;
    return ProbeStartUp(probe, &probedPreRoll_, error_);
}

bool HostRun::Warn(const std::string& text) {
    summary_->warnings.push_back(text);
    if (request_.warn != nullptr) request_.warn(text);
    return true;
}

// A fresh endpoint for the run's object: the enumerator class and the stores with the settings.
bool HostRun::OpenEndpoint() {
    return endpoint_.Open({.deviceEnumerator = true, .propertyStores = true, .settings = request_.settings}, error_);
}

bool HostRun::PrepareChanges() {
    if (request_.changes.empty()) return true;
    return apo_.StartChanges(endpoint_.notifications(), endpoint_.systemEffectsStore(), error_);
}

bool HostRun::CreateApo() {
    ApoDriver::CreateFailure failure;
    if (apo_.Create(request_.getClassObject, request_.clsid, &failure)) return true;
    // A success that handed out no class object or no object is answered as E_POINTER.
    const HRESULT hr = failure.answer;
    switch (failure.step) {
        case ApoDriver::Step::kClassObject:
            return Fail(ClassObjectFailure(request_.clsid, FAILED(hr) ? hr : E_POINTER));
        case ApoDriver::Step::kCreateInstance:
            return Fail("creating the APO " + GuidText(request_.clsid), FAILED(hr) ? hr : E_POINTER);
        case ApoDriver::Step::kRealTimeInterface:
            return Fail("asking the APO for IAudioProcessingObjectRT", hr);
        case ApoDriver::Step::kConfigurationInterface:
            return Fail("asking the APO for IAudioProcessingObjectConfiguration", hr);
    }
    return false;
}

bool HostRun::InitializeApo() {
    const HRESULT hr = apo_.Initialize(request_.clsid, endpoint_.endpointStore(), endpoint_.systemEffectsStore());
    if (FAILED(hr)) return Fail("Initialize", hr);
    return true;
}

// The APO's rate sets the period and everything downstream; the input stream converts to it.
bool HostRun::Negotiate() {
    if (!apo_.Negotiate(file_, request_.outputMask, request_.refusedInput, &formats_, error_)) return false;
    sampleRate_ = static_cast<std::uint32_t>(formats_.input.fFramesPerSecond);
    periodFrames_ = static_cast<std::uint32_t>(static_cast<std::uint64_t>(sampleRate_) * request_.periodMs / 1000);
    if (periodFrames_ == 0) {
        return Fail("a period of " + std::to_string(request_.periodMs) + " ms holds no whole frame at " +
                    std::to_string(sampleRate_) + " Hz");
    }
    input_ = std::make_unique<InputStream>(&reader_, formats_.channelSources, sampleRate_);
    if (!input_->Start(error_)) return false;
    inputFrames_ = input_->frameCount();
    return true;
}

bool HostRun::Lock() {
    inputBuffer_.assign(static_cast<std::size_t>(periodFrames_) * formats_.input.dwSamplesPerFrame, 0.0f);
    outputBuffer_.assign(static_cast<std::size_t>(periodFrames_) * formats_.output.dwSamplesPerFrame, 0.0f);
    const HRESULT hr = apo_.Lock({formats_.inputType.get(), inputBuffer_.data(), periodFrames_},
                                 {formats_.outputType.get(), outputBuffer_.data(), periodFrames_});
    if (FAILED(hr)) return Fail("LockForProcess", hr);
    return true;
}

bool HostRun::ReadLatency() {
    const HRESULT hr = apo_.GetLatency(&latencyHns_);
    if (FAILED(hr)) return Fail("GetLatency", hr);
    if (latencyHns_ < 0) return Fail("GetLatency reported a negative latency of " + std::to_string(latencyHns_));
    latencyFrames_ = static_cast<std::uint64_t>(
        std::llround(static_cast<double>(latencyHns_) * sampleRate_ / kHnsPerSecond));
    if (request_.mode == RunMode::kWholeFile) {
        const std::uint64_t preRoll = probed_ ? probedPreRoll_
                                              : static_cast<std::uint64_t>(std::llround(request_.preRollSeconds * sampleRate_));
        // Whole periods, so that the periods start on the same frames of the file as without it.
        preRollFrames_ = (preRoll + periodFrames_ - 1) / periodFrames_ * periodFrames_;
        tailFrames_ = latencyFrames_;
        droppedFrames_ = preRollFrames_ + latencyFrames_;
    }
    return true;
}

// Each change is due at the first period that starts at or after its time, counted from the
// file's first frame; one at or beyond the end of the input could never be delivered.
bool HostRun::ScheduleChanges() {
    const bool known = inputFrames_ != wave::WaveReader::kUnknownFrameCount;
    for (const TimedChange& change : request_.changes) {
        const auto frame = static_cast<std::uint64_t>(std::llround(change.seconds * sampleRate_));
        if (known && frame >= inputFrames_) {
            char text[160];
            std::snprintf(text, sizeof text, "--change-at %g: the input ends at %.3f s", change.seconds,
                          static_cast<double>(inputFrames_) / sampleRate_);
            return Fail(text);
        }
        schedule_.push_back({preRollFrames_ + frame, &change.setting, change.seconds});
    }
    std::stable_sort(schedule_.begin(), schedule_.end(),
                     [](const ScheduledChange& a, const ScheduledChange& b) { return a.frame < b.frame; });
    return true;
}

bool HostRun::OpenOutput() {
    outputRate_ = request_.outputRate != 0 ? request_.outputRate : sampleRate_;
    wave::WaveFormat format;
    format.type = request_.encoding.type;
    format.channels = static_cast<std::uint16_t>(formats_.output.dwSamplesPerFrame);
    format.sampleRate = outputRate_;
    format.bitsPerSample = request_.encoding.bits;
    format.validBits = request_.encoding.bits;
    format.channelMask = request_.outputMask;
    std::string reason;
    if (outputRate_ != sampleRate_) {
        outputResampler_ = std::make_unique<Resampler>();
        if (!outputResampler_->Open(format.channels, sampleRate_, outputRate_, error_)) return false;
        resampled_.assign(static_cast<std::size_t>(periodFrames_) * 4 * format.channels, 0.0f);
    }
    wave::WriterOptions options;
    options.rf64 = request_.rf64;
    options.dither = request_.dither;
    // Only a length the reader checked against the file is promised in a stream's header.
    if (inputFrames_ != wave::WaveReader::kUnknownFrameCount) {
        const std::uint64_t frames = outputResampler_ ? outputResampler_->OutputFrames(inputFrames_) : inputFrames_;
        (reader_.frameCountChecked() ? options.expectedFrames : options.declaredFrames) = frames;
    } else if (request_.rf64 == wave::Rf64Mode::Never) {
        Warn("--rf64 never: the input's length is not known before its end, so an output past the 4 GiB RIFF "
             "limit can only be refused when it gets there");
    }
    if (!writer_.Open(request_.outputPath, format, options, &reason)) return Fail(AboutFile(request_.outputPath, reason));
    summary_->outputStreamed = writer_.streamed();
    const std::string leftovers = LeftoversWarning(request_.outputPath, writer_.leftovers());
    if (!leftovers.empty()) Warn(leftovers);
    levels_ = std::make_unique<SignalStatistics>(format.channels);
    outputFormat_ = format;
    return true;
}

bool HostRun::Process() {
    const bool known = inputFrames_ != wave::WaveReader::kUnknownFrameCount;
    ProgressBar progress(stderr, known ? preRollFrames_ + inputFrames_ + tailFrames_ : 0,
                         request_.progress && known && ProgressBar::Wanted(inputFrames_, sampleRate_));
    // The stream runs over the pre-roll, the input and the tail.
    for (std::uint64_t position = 0;;) {
        if (InterruptSignal() != 0) {
            progress.Finish();
            return Fail("interrupted");
        }
        if (!DeliverChangesDue(position) || !FillInput(position, periodFrames_)) {
            progress.Finish();
            return false;
        }
        const std::uint64_t streamFrames = preRollFrames_ + inputFrames_ + tailFrames_;
        if (inputEnded_ && position >= streamFrames) break;
        const auto frames = static_cast<std::uint32_t>(
            inputEnded_ ? std::min<std::uint64_t>(periodFrames_, streamFrames - position) : periodFrames_);
        if (!CallApoProcess(position, frames) || !KeepOutput(position, frames)) {
            progress.Finish();
            return false;
        }
        position += frames;
        ++periods_;
        progress.Update(position);
    }
    progress.Finish();
    if (!WriteOutput(nullptr, 0, true)) return false;
    // An input of unknown length can end before a change is due; that change was never made.
    for (std::size_t k = nextChange_; k < schedule_.size(); ++k) {
        char text[160];
        std::snprintf(text, sizeof text, "--change-at %g: the input ended at %.3f s; the change was not made",
                      schedule_[k].seconds, static_cast<double>(inputFrames_) / sampleRate_);
        Warn(text);
    }
    // A stream's shortfall shows only at its end.
    if (!reader_.frameCountChecked() && !reader_.warning().empty()) {
        Warn(AboutFile(InputName(request_.inputPath), reader_.warning()));
    }
    return true;
}

// Hands every change that is due to the notification thread and waits for each to be notified.
bool HostRun::DeliverChangesDue(std::uint64_t position) {
    for (; nextChange_ < schedule_.size() && schedule_[nextChange_].frame <= position; ++nextChange_) {
        const Setting& setting = *schedule_[nextChange_].setting;
        int notified = 0;
        const HRESULT hr = apo_.Change(setting, &notified);
        if (FAILED(hr)) return Fail(std::string("storing the change of ") + setting.key->name, hr);
        if (notified > 0) ++changesDelivered_;
    }
    return true;
}

// The period's input: the pre-roll's silence, frames of the file while it lasts, then the silence
// that flushes the tail. The end of the input is found here, where the stream first comes up short.
bool HostRun::FillInput(std::uint64_t position, std::uint32_t frames) {
    const std::size_t channels = formats_.input.dwSamplesPerFrame;
    const std::size_t lead =
        position >= preRollFrames_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(frames, preRollFrames_ - position));
    std::size_t fromFile = 0;
    if (!inputEnded_ && lead < frames) {
        std::string reason;
        fromFile = input_->Read(inputBuffer_.data() + lead * channels, frames - lead, &reason);
        if (!reason.empty()) {
            return Fail(InterruptSignal() != 0 ? "interrupted" : AboutFile(InputName(request_.inputPath), reason));
        }
        if (fromFile < frames - lead) {
            inputEnded_ = true;
            inputFrames_ = position + lead + fromFile - preRollFrames_;
        }
    }
    std::fill(inputBuffer_.begin(), inputBuffer_.begin() + static_cast<std::ptrdiff_t>(lead * channels), 0.0f);
    std::fill(inputBuffer_.begin() + static_cast<std::ptrdiff_t>((lead + fromFile) * channels),
              inputBuffer_.begin() + static_cast<std::ptrdiff_t>(frames * channels), 0.0f);
    return true;
}

bool HostRun::CallApoProcess(std::uint64_t position, std::uint32_t frames) {
    const Clock::time_point before = Clock::now();
    const APO_CONNECTION_PROPERTY output = apo_.Process(frames);
    costs_.Add(std::chrono::duration<double, std::micro>(Clock::now() - before).count());
    // The position is spelled out only when a period fails, not on every period.
    const auto where = [position] { return " at frame " + std::to_string(position); };
    if (output.u32BufferFlags == BUFFER_SILENT) {
        std::fill(outputBuffer_.begin(), outputBuffer_.end(), 0.0f);
    } else if (output.u32BufferFlags != BUFFER_VALID) {
        return Fail("APOProcess left the output buffer without valid data" + where());
    }
    if (output.u32ValidFrameCount != frames) {
        return Fail("APOProcess produced " + std::to_string(output.u32ValidFrameCount) + " frames for " +
                    std::to_string(frames) + where());
    }
    return true;
}

// Drops the leading frames of the pre-roll and the latency and writes the rest.
bool HostRun::KeepOutput(std::uint64_t position, std::uint32_t frames) {
    const std::size_t channels = formats_.output.dwSamplesPerFrame;
    const std::size_t skipped =
        position >= droppedFrames_ ? 0 : static_cast<std::size_t>(std::min<std::uint64_t>(frames, droppedFrames_ - position));
    const float* kept = outputBuffer_.data() + skipped * channels;
    const std::size_t keptFrames = frames - skipped;
    if (keptFrames == 0) return true;
    return WriteOutput(kept, keptFrames, false);
}

// Frames at the APO's rate to the file, through the output resampler when --output-rate asks
// for another rate; `end` drains the resampler's tail.
bool HostRun::WriteOutput(const float* frames, std::size_t count, bool end) {
    std::string reason;
    const auto write = [&](const float* data, std::size_t n) {
        if (n == 0) return true;
        if (request_.levels) levels_->Add(data, n);
        framesWritten_ += n;
        if (writer_.Write(data, n, &reason)) return true;
        return Fail(InterruptSignal() != 0 ? "interrupted" : AboutFile(request_.outputPath, reason));
    };
    if (!outputResampler_) return write(frames, count);
    const std::size_t channels = formats_.output.dwSamplesPerFrame;
    const std::size_t capacity = resampled_.size() / channels;
    for (std::size_t done = 0;;) {
        std::size_t taken = 0;
        const std::size_t made = outputResampler_->Process(end ? nullptr : frames + done * channels, count - done,
                                                           end, resampled_.data(), capacity, &taken);
        done += taken;
        if (!write(resampled_.data(), made)) return false;
        if (end ? made == 0 : (done == count && made < capacity)) return true;
    }
}

bool HostRun::Finish() {
    const HRESULT hr = apo_.Unlock();
    if (FAILED(hr)) return Fail("UnlockForProcess", hr);
    std::string reason;
    if (!writer_.Commit(&reason)) return Fail(AboutFile(request_.outputPath, reason));
    return true;
}

void HostRun::FillSummary(double runSeconds) {
    Summary& s = *summary_;
    s.inputPath = request_.inputPath;
    s.outputPath = request_.outputPath;
    s.inputFormat = DescribeFormat(file_);
    s.conversions = formats_.conversions;
    s.apoInputFormat = DescribeFormat(formats_.input);
    s.outputFormat = DescribeFormat(DescribeWaveSamples(outputFormat_));
    if (outputRate_ != sampleRate_) {
        s.outputConversions.push_back(std::to_string(sampleRate_) + " Hz to " + std::to_string(outputRate_) +
                                      " Hz (resampled with libsoxr, high quality)");
    }
    if (outputFormat_.type != wave::SampleType::Float) {
        const bool dithered = request_.dither && outputFormat_.bitsPerSample < 32;
        s.outputConversions.push_back(std::string("32-bit float to ") + wave::DescribeSamples(outputFormat_) +
                                      (dithered ? " with TPDF dither" : ""));
    }
    s.integerOutput = outputFormat_.type != wave::SampleType::Float;
    s.outputMask = request_.outputMask;
    s.frames = framesWritten_;
    s.sampleRate = sampleRate_;
    s.outputRate = outputRate_;
    s.periodFrames = periodFrames_;
    s.periods = periods_;
    s.latencyHns = latencyHns_;
    s.latencyFrames = latencyFrames_;
    s.latencyCompensated = request_.mode == RunMode::kWholeFile;
    s.wholeFile = request_.mode == RunMode::kWholeFile;
    s.preRollFrames = preRollFrames_;
    s.preRollProbed = probed_;
    s.processingSeconds = runSeconds;
    s.inputFrames = input_->fileFramesRead();
    s.inputRate = reader_.format().sampleRate;
    s.costMedianUs = costs_.Median();
    s.costP99Us = costs_.Percentile(99.0);
    s.costMaxUs = costs_.Max();
    s.instructionSet = ActiveInstructionSetName();
    s.channels.clear();
    for (unsigned c = 0; c < levels_->channels(); ++c) {
        s.channels.push_back({ToDbfs(levels_->Peak(c)), ToDbfs(levels_->Rms(c)), levels_->NonFinite(c)});
    }
    s.clippedSamples = levels_->clippedSamples();
    s.nonFiniteSamples = levels_->nonFiniteSamples();
    s.inputNonFiniteSamples = input_->nonFiniteSamples();
    s.changesRequested = static_cast<int>(nextChange_);
    s.changesDelivered = changesDelivered_;
}

}  // namespace

bool RunEngine(const EngineRequest& request, Summary* summary, std::string* error) {
    error->clear();
    if (request.getClassObject == nullptr) {
        *error = "no module to create the APO from";
        return false;
    }
    // The tool's own containers and strings throw only when memory runs out; that ends the run
    // like any other failure, with every object released on the way out.
    try {
        HostRun run(request, summary, error);
        return run.Run();
    } catch (const std::bad_alloc&) {
        *error = "out of memory";
        return false;
    }
}

}  // namespace lfxhost
