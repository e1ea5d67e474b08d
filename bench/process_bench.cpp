// APOProcess over the host's own stages (no components), side by side with the physical floor
// (memcpy of the same interleaved bytes) and with libswresample doing the same rematrix with the
// same gains. Prints each case's time per period and the ratios.
#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "apo/media_type.h"
#include "lfx/lfx_apo.h"
#include "server/lfx_apo_object.h"

namespace {

struct Layout {
    const char* name;
    std::uint32_t mask;
    std::uint32_t channels;
};

const Layout kStereo = {"stereo", 0x3, 2};
const Layout k51 = {"5.1", 0x3F, 6};
const Layout k71 = {"7.1", 0x63F, 8};

// Sample buffers at a fixed offset into a page. Where a buffer lands decides some copy speeds:
// glibc's memcpy on some processors runs an order of magnitude slower when the destination lies
// just above the source modulo 4096 bytes, and heap placement changes from run to run. Sources
// start a page, destinations start half a page in, so every case measures the copy itself.
class Samples {
public:
    static constexpr std::size_t kSourceOffset = 0;
    static constexpr std::size_t kDestinationOffset = 2048;
    static constexpr std::size_t kPage = 4096;

    Samples(std::size_t count, std::size_t pageOffset, float value = 0.0f) : count_(count) {
        const std::size_t bytes = (pageOffset + count * sizeof(float) + kPage - 1) / kPage * kPage;
        memory_ = std::aligned_alloc(kPage, bytes);
        if (memory_ == nullptr) std::abort();
        data_ = reinterpret_cast<float*>(static_cast<char*>(memory_) + pageOffset);
        for (std::size_t i = 0; i < count; ++i) data_[i] = value;
    }
    ~Samples() { std::free(memory_); }
    Samples(const Samples&) = delete;
    Samples& operator=(const Samples&) = delete;

    float* data() { return data_; }
    std::size_t size() const { return count_; }

private:
    void* memory_ = nullptr;
    float* data_ = nullptr;
    std::size_t count_ = 0;
};

UNCOMPRESSEDAUDIOFORMAT FloatFormat(const Layout& layout) {
    UNCOMPRESSEDAUDIOFORMAT f = {};
    f.guidFormatType = KSDATAFORMAT_SUBTYPE_IEEE_FLOAT;
    f.dwSamplesPerFrame = layout.channels;
    f.dwBytesPerSampleContainer = 4;
    f.dwValidBitsPerSample = 32;
    f.fFramesPerSecond = 48000.0f;
    f.dwChannelMask = layout.mask;
    return f;
}

// A locked host with no components, past its start-up fade.
class LockedHost {
public:
    LockedHost(const Layout& in, const Layout& out, std::uint32_t frames)
        : input(std::size_t{frames} * in.channels, Samples::kSourceOffset, 0.1f),
          output(std::size_t{frames} * out.channels, Samples::kDestinationOffset) {
        CreateLfxApoInstance(nullptr, IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo));
        apo->QueryInterface(IID_IAudioProcessingObjectRT, reinterpret_cast<void**>(&rt));
        apo->QueryInterface(IID_IAudioProcessingObjectConfiguration, reinterpret_cast<void**>(&config));
        const UNCOMPRESSEDAUDIOFORMAT inFormat = FloatFormat(in), outFormat = FloatFormat(out);
        CreateMediaTypeFromUncompressedFormat(&inFormat, &inType);
        CreateMediaTypeFromUncompressedFormat(&outFormat, &outType);
        APO_CONNECTION_DESCRIPTOR inDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                                  reinterpret_cast<UINT_PTR>(input.data()), frames, inType,
                                                  APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        APO_CONNECTION_DESCRIPTOR outDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                                   reinterpret_cast<UINT_PTR>(output.data()), frames, outType,
                                                   APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        APO_CONNECTION_DESCRIPTOR* ins[] = {&inDescriptor};
        APO_CONNECTION_DESCRIPTOR* outs[] = {&outDescriptor};
        if (config->LockForProcess(1, ins, 1, outs) != S_OK) std::abort();
        inConnection = {reinterpret_cast<UINT_PTR>(input.data()), frames, BUFFER_VALID,
                        APO_CONNECTION_PROPERTY_SIGNATURE};
        outConnection = {reinterpret_cast<UINT_PTR>(output.data()), 0, BUFFER_INVALID,
                         APO_CONNECTION_PROPERTY_SIGNATURE};
        for (int i = 0; i < 20000 / static_cast<int>(frames) + 2; ++i) Process();
    }
    ~LockedHost() {
        config->UnlockForProcess();
        config->Release();
        rt->Release();
        apo->Release();
        inType->Release();
        outType->Release();
    }
    void Process() {
        APO_CONNECTION_PROPERTY* ins[] = {&inConnection};
        APO_CONNECTION_PROPERTY* outs[] = {&outConnection};
        rt->APOProcess(1, ins, 1, outs);
    }
    Samples input;
    Samples output;

private:
    IAudioProcessingObject* apo = nullptr;
    IAudioProcessingObjectRT* rt = nullptr;
    IAudioProcessingObjectConfiguration* config = nullptr;
    IAudioMediaType* inType = nullptr;
    IAudioMediaType* outType = nullptr;
    APO_CONNECTION_PROPERTY inConnection = {};
    APO_CONNECTION_PROPERTY outConnection = {};
};

std::map<std::string, double>& Results() {
    static std::map<std::string, double> results;
    return results;
}

std::string Key(const char* kind, const Layout& in, std::uint32_t frames) {
    return std::string(kind) + " " + in.name + " " + std::to_string(frames);
}

void Record(benchmark::State& state, const std::string& key) {
    // Nanoseconds per period, for the ratio table printed at the end.
    state.counters["ns_per_period"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(key);
}

void BM_ApoProcess(benchmark::State& state, Layout in, std::uint32_t frames) {
    LockedHost host(in, kStereo, frames);
    for (auto _ : state) {
        host.Process();
        benchmark::DoNotOptimize(host.output.data());
        benchmark::ClobberMemory();
    }
    Record(state, Key("apo", in, frames));
}

void BM_Memcpy(benchmark::State& state, Layout in, std::uint32_t frames) {
    Samples input(std::size_t{frames} * in.channels, Samples::kSourceOffset, 0.1f);
    Samples output(std::size_t{frames} * 2, Samples::kDestinationOffset);
    Samples sink(input.size(), Samples::kDestinationOffset);
    for (auto _ : state) {
        // The same bytes the host reads and writes: the input once, the output once.
        std::memcpy(output.data(), input.data(), output.size() * sizeof(float));
        benchmark::DoNotOptimize(input.data());
        if (in.channels > 2) {
            std::memcpy(sink.data(), input.data(), input.size() * sizeof(float));
            benchmark::DoNotOptimize(sink.data());
        }
        benchmark::ClobberMemory();
    }
    Record(state, Key("memcpy", in, frames));
}

// The host's normalised stereo fold: every present input's gain into front left/right.
std::vector<double> StereoFoldMatrix(const Layout& in) {
    const double g = 0.7071f;
    std::vector<double> matrix(2 * in.channels, 0.0);
    if (in.channels == 2) {
        matrix[0] = 1.0;
        matrix[in.channels + 1] = 1.0;
        return matrix;
    }
    const double scale = in.channels == 8 ? 1.0f / (((1.0f + 0.7071f) + 0.7071f) + 0.7071f)
                                          : 1.0f / ((1.0f + 0.7071f) + 0.7071f);
    // Input order: FL FR FC LFE BL BR [SL SR]
    const double left[] = {1, 0, g, 0, g, 0, g, 0};
    const double right[] = {0, 1, g, 0, 0, g, 0, g};
    for (std::uint32_t c = 0; c < in.channels; ++c) {
        matrix[c] = left[c] * scale;
        matrix[in.channels + c] = right[c] * scale;
    }
    return matrix;
}

void BM_Swresample(benchmark::State& state, Layout in, std::uint32_t frames) {
    AVChannelLayout inLayout = {};
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    if (in.channels == 8) inLayout = AV_CHANNEL_LAYOUT_7POINT1;
    else if (in.channels == 6) inLayout = AV_CHANNEL_LAYOUT_5POINT1_BACK;
    else inLayout = AV_CHANNEL_LAYOUT_STEREO;
    SwrContext* swr = nullptr;
    swr_alloc_set_opts2(&swr, &outLayout, AV_SAMPLE_FMT_FLT, 48000, &inLayout, AV_SAMPLE_FMT_FLT, 48000, 0, nullptr);
    const auto matrix = StereoFoldMatrix(in);
    swr_set_matrix(swr, matrix.data(), static_cast<int>(in.channels));
    if (swr_init(swr) < 0) {
        state.SkipWithError("swr_init failed");
        return;
    }
    Samples input(std::size_t{frames} * in.channels, Samples::kSourceOffset, 0.1f);
    Samples output(std::size_t{frames} * 2, Samples::kDestinationOffset);
    for (auto _ : state) {
        const std::uint8_t* src[] = {reinterpret_cast<const std::uint8_t*>(input.data())};
        std::uint8_t* dst[] = {reinterpret_cast<std::uint8_t*>(output.data())};
        swr_convert(swr, dst, static_cast<int>(frames), src, static_cast<int>(frames));
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    swr_free(&swr);
    Record(state, Key("swresample", in, frames));
}

void RegisterAll() {
    for (const Layout& in : {kStereo, k51, k71}) {
        for (std::uint32_t frames : {480u, 1024u}) {
            const std::string suffix = std::string(in.name) + "_to_stereo/" + std::to_string(frames);
            benchmark::RegisterBenchmark(("memcpy/" + suffix).c_str(), BM_Memcpy, in, frames);
            benchmark::RegisterBenchmark(("APOProcess/" + suffix).c_str(), BM_ApoProcess, in, frames);
            benchmark::RegisterBenchmark(("swresample/" + suffix).c_str(), BM_Swresample, in, frames);
        }
    }
}

// Collects ns per period from every run, then prints the ratios. With repetitions the median
// stands for the case; the other aggregates (mean, deviation) are not times of a period.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            auto it = run.counters.find("ns_per_period");
            if (it != run.counters.end()) Results()[run.report_label] = it->second.value * 1e9;
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

void PrintRatios() {
    std::printf("\n%-18s %12s %12s %12s %10s %10s\n", "case", "memcpy ns", "APO ns", "swr ns", "APO/copy",
                "APO/swr");
    for (const Layout& in : {kStereo, k51, k71}) {
        for (std::uint32_t frames : {480u, 1024u}) {
            const double copy = Results()[Key("memcpy", in, frames)];
            const double apo = Results()[Key("apo", in, frames)];
            const double swr = Results()[Key("swresample", in, frames)];
            const std::string name = std::string(in.name) + "->stereo/" + std::to_string(frames);
            std::printf("%-18s %12.0f %12.0f %12.0f %10.2f %10.2f\n", name.c_str(), copy, apo, swr,
                        copy > 0 ? apo / copy : 0.0, swr > 0 ? apo / swr : 0.0);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios();
    return 0;
}
