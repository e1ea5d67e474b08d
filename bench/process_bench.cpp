// The processing benchmark. It prints one table:
// - APOProcess over the host's own stages (no components) for input layouts of 2 to 8 channels
//   to stereo and periods of 32 to 4096 frames, beside the memory floor (the input read
//   once and the output written once, as a copy of what both sides share) and libswresample doing the same rematrix with the same gains;
// - the folds to stereo at 1024 frames beside their arithmetic floor (their multiplies and adds at
//   the widest set's vector width, at the rate measured for independent multiplies and adds);
// - APOProcess for every other accepted pair (into quad, 5.1 and 7.1) at short and long periods,
//   beside the memcpy floor, with every case's time per channel and frame of its wider side;
// - each reference component on the layout it meets in the chain, 480 frames, on the kernels of
//   the active instruction set beside the plain reference loops (and SSE2 where AVX2 is active);
// - the reference components of the default chain (7.1 to stereo, 480 frames) in the chain's
//   order, likewise;
// - what the chain adds around six components that do nothing, at 480 and 1024 frames: six
//   pass-through components of latency 0 all running, and six of latency 240 all bypassed
//   (sysFxDisabled) so that the four delay lines stand in for them; beside the same piece without
//   components, with the difference per frame and per delay line;
// - one delay line of 240 frames on a 7.1 block, on each instruction set's exchange.
// Every figure is the fastest of the repetitions (5 unless --benchmark_repetitions says otherwise).
#include <benchmark/benchmark.h>
#include <immintrin.h>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "apo/media_type.h"
#include "bench/bench_layouts.h"
#include "bench/memory_floor.h"
#include "components/reference_components.h"
#include "lfx/delay_line.h"
#include "lfx/effect_component.h"
#include "lfx/lfx_apo.h"
#include "lfx/property_keys.h"
#include "platform/cpu_features.h"
#include "platform/fpu.h"
#include "server/lfx_apo_object.h"
#include "tools/com_object.h"
#include "tools/host/device_enumerator.h"
#include "tools/host/memory_property_store.h"

namespace {

using bench::FloatFormat;
using bench::k30;
using bench::k50;
using bench::k51;
using bench::k70;
using bench::k71;
using bench::kInputLayouts;
using bench::kPeriods;
using bench::kQuad;
using bench::kStereo;
using bench::kSurround;
using bench::kWiderPairs;
using bench::kWiderPeriods;
using bench::Layout;
using bench::LayoutPair;
using bench::Samples;

// The chain's usual period: 10 ms at 48000 frames per second.
constexpr std::uint32_t kComponentFrames = 480;

// ---- Pass-through components

// A component that leaves the block alone and reports a fixed latency: what the chain itself
// costs around six components that do nothing. It counts its Process calls, so a case can check
// which components the chain ran.
class PassThroughComponent final
    : public lfxhost::ComObjectOf<lfxhost::Implements<ComponentProcessor, IID_ComponentProcessor>,
                                  lfxhost::Implements<ComponentControl1, IID_ComponentControl1>,
                                  lfxhost::Implements<ComponentControl2, IID_ComponentControl2>,
                                  lfxhost::Implements<ComponentControl3, IID_ComponentControl3>,
                                  lfxhost::Implements<ComponentControl4, IID_ComponentControl4>,
                                  lfxhost::Implements<ComponentControl5, IID_ComponentControl5>,
                                  lfxhost::Implements<ComponentControl6, IID_ComponentControl6>> {
public:
    PassThroughComponent(UINT32 latencyFrames, std::uint64_t* processCalls)
        : latencyFrames_(latencyFrames), processCalls_(processCalls) {}

    HRESULT STDMETHODCALLTYPE Init() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Process(PlanarBlock*, PlanarBlock*) override {
        ++*processCalls_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFormats(const UNCOMPRESSEDAUDIOFORMAT*, const UNCOMPRESSEDAUDIOFORMAT*) override {
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved(void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLatencyFrames(UINT32* frames) override {
        *frames = latencyFrames_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetChainState(UINT32, UINT32) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetParam1(UINT32) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetParam2(float) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetParam3(UINT32) override { return S_OK; }
    // Components 4 and 5 share these three.
    HRESULT STDMETHODCALLTYPE SetParam4(UINT32) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetComponent1Active(UINT32) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetParam5(UINT32) override { return S_OK; }

private:
    ~PassThroughComponent() override = default;
    UINT32 latencyFrames_;
    std::uint64_t* processCalls_;
};

class PassThroughFactory final : public lfxhost::ComObject<IClassFactory, IID_IClassFactory> {
public:
    PassThroughFactory(UINT32 latencyFrames, std::uint64_t* processCalls)
        : latencyFrames_(latencyFrames), processCalls_(processCalls) {}
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        *ppv = nullptr;
        if (outer != nullptr) return CLASS_E_NOAGGREGATION;
        auto* component = new PassThroughComponent(latencyFrames_, processCalls_);
        const HRESULT hr = component->QueryInterface(riid, ppv);
        component->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    ~PassThroughFactory() override = default;
    UINT32 latencyFrames_;
    std::uint64_t* processCalls_;
};

// The endpoint enumerator Initialize asks for, registered once for the whole run.
void RegisterEnumeratorOnce() {
    static lfxhost::DeviceEnumeratorRegistration registration(std::make_shared<lfxhost::EndpointNotifications>());
    if (FAILED(registration.Register())) std::abort();
}

// What a host has in its chain: nothing, or six pass-through components of one latency, all
// enabled or all bypassed (sysFxDisabled).
struct ChainSetup {
    bool components = false;
    UINT32 latencyFrames = 0;
    bool bypassed = false;
};

// Initializes the host with six pass-through components and the settings that let every one of
// them run (or, bypassed, sysFxDisabled). The class objects are in the table only while
// Initialize creates the components.
void InitializeWithComponents(IAudioProcessingObject* apo, const ChainSetup& setup, std::uint64_t* processCalls) {
    RegisterEnumeratorOnce();
    lfxhost::MemoryPropertyStore* store = lfxhost::MemoryPropertyStore::Create();
    lfxhost::MemoryPropertyStore* endpointStore = lfxhost::MemoryPropertyStore::Create();
    store->SetUInt32(PKEY_Lfx_MultiOutEnable, 1);
    store->SetUInt32(PKEY_Lfx_StereoOutEnable, 1);
    store->SetUInt32(PKEY_Lfx_Component3Enable, 1);
    store->SetUInt32(PKEY_Lfx_StereoOutSelect, 0);
    store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, setup.bypassed ? 1 : 0);
    DWORD cookies[kComponentCount] = {};
    for (int n = 1; n <= kComponentCount; ++n) {
        auto* factory = new PassThroughFactory(setup.latencyFrames, processCalls);
        if (FAILED(CoRegisterClassObject(ComponentClassId(n), factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                                         &cookies[n - 1])))
            std::abort();
        factory->Release();
    }
    APOInitSystemEffects init = {};
    init.APOInit.cbSize = sizeof(init);
    init.pAPOEndpointProperties = endpointStore;
    init.pAPOSystemEffectsProperties = store;
    if (apo->Initialize(sizeof(init), reinterpret_cast<BYTE*>(&init)) != S_OK) std::abort();
    for (const DWORD cookie : cookies) CoRevokeClassObject(cookie);
    store->Release();
    endpointStore->Release();
}

// A locked host, past its start-up fade: without components unless the setup says otherwise.
class LockedHost {
public:
    LockedHost(const Layout& in, const Layout& out, std::uint32_t frames, const ChainSetup& setup = {})
        : input(std::size_t{frames} * in.channels, Samples::kSourceOffset, 0.1f),
          output(std::size_t{frames} * out.channels, Samples::kDestinationOffset) {
        CreateLfxApoInstance(nullptr, IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo));
        apo->QueryInterface(IID_IAudioProcessingObjectRT, reinterpret_cast<void**>(&rt));
        apo->QueryInterface(IID_IAudioProcessingObjectConfiguration, reinterpret_cast<void**>(&config));
        if (setup.components) InitializeWithComponents(apo, setup, &processCalls);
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
    // The piece through the planar block, as APOProcess runs it whenever a component is present;
    // without components it is the same work minus the chain's components and delay lines.
    void ProcessPlanar() {
        static_cast<CLfxApo*>(apo)->RunPlanarPiece(input.data(), output.data(), inConnection.u32ValidFrameCount);
    }
    HNSTIME Latency() {
        HNSTIME latency = 0;
        apo->GetLatency(&latency);
        return latency;
    }
    Samples input;
    Samples output;
    // Process calls of the host's pass-through components.
    std::uint64_t processCalls = 0;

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

std::string Key(const char* kind, const Layout& in, const Layout& out, std::uint32_t frames) {
    return std::string(kind) + " " + in.name + "->" + out.name + " " + std::to_string(frames);
}

void Record(benchmark::State& state, const std::string& key) { state.SetLabel(key); }

void BM_ApoProcess(benchmark::State& state, Layout in, Layout out, std::uint32_t frames) {
    LockedHost host(in, out, frames);
    for (auto _ : state) {
        host.Process();
        benchmark::DoNotOptimize(host.output.data());
        benchmark::ClobberMemory();
    }
    Record(state, Key("apo", in, out, frames));
}

// The memory floor: every byte the host moves, moved once (bench/memory_floor.h).
void BM_Memcpy(benchmark::State& state, Layout in, Layout out, std::uint32_t frames) {
    Samples input(std::size_t{frames} * in.channels, Samples::kSourceOffset, 0.1f);
    Samples output(std::size_t{frames} * out.channels, Samples::kDestinationOffset);
    bench::MemoryFloor floor(&input, &output);
    for (auto _ : state) {
        benchmark::DoNotOptimize(floor.Move());
        benchmark::DoNotOptimize(input.data());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    Record(state, Key("memcpy", in, out, frames));
}

// The host's normalised stereo fold: front left and right at 1, every other channel but the
// low-frequency one at 0.7071 into its side (both sides for the centres), all scaled by the
// largest side's sum of gains, summed in float as the host sums them.
std::vector<double> StereoFoldMatrix(const Layout& in) {
    constexpr float g = 0.7071f;
    struct Gains {
        std::uint32_t position;
        float left;
        float right;
    };
    // In the order of the interleaved channels, which is position order.
    const Gains table[] = {{0, 1.0f, 0.0f}, {1, 0.0f, 1.0f}, {2, g, g},    {3, 0.0f, 0.0f}, {4, g, 0.0f},
                           {5, 0.0f, g},    {8, g, g},       {9, g, 0.0f}, {10, 0.0f, g}};
    float leftSum = 0.0f;
    float rightSum = 0.0f;
    for (const Gains& e : table) {
        if ((in.mask & (1u << e.position)) == 0) continue;
        leftSum = leftSum + e.left;
        rightSum = rightSum + e.right;
    }
    const float scale = in.channels == 2 ? 1.0f : 1.0f / std::max(leftSum, rightSum);
    std::vector<double> matrix(2 * in.channels, 0.0);
    std::uint32_t c = 0;
    for (const Gains& e : table) {
        if ((in.mask & (1u << e.position)) == 0) continue;
        matrix[c] = e.left * scale;
        matrix[in.channels + c] = e.right * scale;
        ++c;
    }
    return matrix;
}

// The multiplies a frame of the fold takes: one per gain that is not zero (each with one add).
std::uint32_t FoldTaps(const Layout& in) {
    std::uint32_t taps = 0;
    for (double gain : StereoFoldMatrix(in)) taps += gain != 0.0 ? 1 : 0;
    return taps;
}

void BM_Swresample(benchmark::State& state, Layout in, std::uint32_t frames) {
    AVChannelLayout inLayout = {};
    AVChannelLayout outLayout = AV_CHANNEL_LAYOUT_STEREO;
    // The channel masks of both are the wave format's.
    av_channel_layout_from_mask(&inLayout, in.mask);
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
    Record(state, Key("swresample", in, kStereo, frames));
}

// ---- The arithmetic floor of a fold

// Vector multiplies and adds per nanosecond at the width of the kernels' widest set: seven
// independent chains of multiplies and seven of adds, so neither unit waits for a result and the
// mix is the fold's own (one multiply and one add per tap). The fastest of five runs. One body
// for both widths (a macro: the AVX2 one must be compiled for AVX2 alone).
constexpr long kRateIterations = 2000000;
#define ZAVO_TIME_MULTIPLY_ADDS(Vector, multiply, add, one, factor, step)                                     \
    double best = 0.0;                                                                                        \
    for (int run = 0; run < 5; ++run) {                                                                       \
        Vector m0 = one, m1 = one, m2 = one, m3 = one, m4 = one, m5 = one, m6 = one;                          \
        Vector a0 = one, a1 = one, a2 = one, a3 = one, a4 = one, a5 = one, a6 = one;                          \
        const auto start = std::chrono::steady_clock::now();                                                  \
        for (long i = 0; i < kRateIterations; ++i) {                                                          \
            m0 = multiply(m0, factor), m1 = multiply(m1, factor), m2 = multiply(m2, factor);                  \
            m3 = multiply(m3, factor), m4 = multiply(m4, factor), m5 = multiply(m5, factor);                  \
            m6 = multiply(m6, factor);                                                                        \
            a0 = add(a0, step), a1 = add(a1, step), a2 = add(a2, step), a3 = add(a3, step);                   \
            a4 = add(a4, step), a5 = add(a5, step), a6 = add(a6, step);                                       \
            /* Keeps every chain in a register and every operation in the loop. */                            \
            asm volatile("" : "+x"(m0), "+x"(m1), "+x"(m2), "+x"(m3), "+x"(m4), "+x"(m5), "+x"(m6));          \
            asm volatile("" : "+x"(a0), "+x"(a1), "+x"(a2), "+x"(a3), "+x"(a4), "+x"(a5), "+x"(a6));          \
        }                                                                                                     \
        const double ns = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count(); \
        best = std::max(best, 14.0 * kRateIterations / ns);                                                   \
    }

ZAVO_TARGET_AVX2 double VectorMultiplyAddsPerNsAvx2() {
    const __m256 one = _mm256_set1_ps(1.0f), factor = _mm256_set1_ps(0.9999999f), step = _mm256_set1_ps(1e-9f);
    ZAVO_TIME_MULTIPLY_ADDS(__m256, _mm256_mul_ps, _mm256_add_ps, one, factor, step)
    _mm256_zeroupper();
    return best;
}

double VectorMultiplyAddsPerNsSse2() {
    const __m128 one = _mm_set1_ps(1.0f), factor = _mm_set1_ps(0.9999999f), step = _mm_set1_ps(1e-9f);
    ZAVO_TIME_MULTIPLY_ADDS(__m128, _mm_mul_ps, _mm_add_ps, one, factor, step)
    return best;
}
#undef ZAVO_TIME_MULTIPLY_ADDS

// The lanes of the widest set's vectors, and its multiplies and adds per nanosecond.
struct VectorRate {
    std::uint32_t lanes;
    double perNs;
};

VectorRate MeasureVectorRate() {
    if (SupportedInstructionSet() == InstructionSet::kAvx2) return {8, VectorMultiplyAddsPerNsAvx2()};
    return {4, VectorMultiplyAddsPerNsSse2()};
}

// ---- What components and delay lines add to the chain

// A chain case: six pass-through components (latency 0, all running), or six of latency 240 all
// bypassed so that the four delay lines stand in for them.
struct AddedCase {
    const char* name;
    Layout in;
    Layout out;
    ChainSetup setup;
    // The components the chain runs on one block, and the delay lines it runs with a delay.
    std::uint64_t processCalls;
    std::uint32_t delayLines;
    // Whether the output is the reference's delayed by the lines: not where the chain folds 7.1
    // to 5.1 for component 4 and then 5.1 to stereo, which rounds unlike one 7.1 fold.
    bool sameOutput;
};

// The latency of the bypassed components, and of the one delay line measured alone.
constexpr std::uint32_t kBypassLatency = 240;

const AddedCase kAddedCases[] = {
    // 7.1 to 7.1 runs components 3 and 6; to stereo 2, 3, 4 and 6 (1 only ever takes stereo).
    {"6 pass-through", k71, k71, {true, 0, false}, 2, 0, true},
    {"6 pass-through", k71, kStereo, {true, 0, false}, 4, 0, false},
    // Bypassed: the lines of 1, 3 and 4 on the input's layout, 6's on the output's.
    {"bypass 240", k71, k71, {true, kBypassLatency, true}, 0, 4, true},
    {"bypass 240", k71, kStereo, {true, kBypassLatency, true}, 0, 4, true},
};
const std::uint32_t kAddedFrames[] = {480, 1024};

std::string AddedLabel(const AddedCase& c, std::uint32_t frames) {
    return std::string("added ") + c.name + " " + c.in.name + "->" + c.out.name + " " + std::to_string(frames);
}

// A signal that differs in every frame and channel, so a delay shows in the output.
void FillRamp(Samples& input, std::uint32_t channels, std::uint32_t firstFrame) {
    for (std::size_t i = 0; i < input.size(); ++i) {
        const std::size_t frame = firstFrame + i / channels;
        input.data()[i] = static_cast<float>((frame * 8 + i % channels) % 4093) * (1.0f / 4096.0f) - 0.5f;
    }
}

// Checks that the case's host takes the path the row says: the components it names run, and (where
// the chain makes the same folds) its output is the reference's (the same stream without
// components) delayed by the summed latency of its delay lines, bit for bit.
bool TakesTheExpectedPath(const AddedCase& c, LockedHost& reference, LockedHost& host, std::uint32_t frames) {
    const std::uint32_t delay = c.delayLines * c.setup.latencyFrames;
    const std::uint32_t blocks = (2 * delay + frames - 1) / frames + 1;
    std::vector<float> referenceOut, hostOut;
    const std::uint64_t callsBefore = host.processCalls;
    for (std::uint32_t b = 0; b < blocks; ++b) {
        FillRamp(reference.input, c.in.channels, b * frames);
        FillRamp(host.input, c.in.channels, b * frames);
        reference.ProcessPlanar();
        host.ProcessPlanar();
        const auto keep = [](std::vector<float>& out, Samples& from) {
            out.insert(out.end(), from.data(), from.data() + from.size());
        };
        keep(referenceOut, reference.output);
        keep(hostOut, host.output);
    }
    if (host.processCalls - callsBefore != c.processCalls * blocks) return false;
    if (!c.sameOutput) return true;
    const std::size_t shift = std::size_t{delay} * c.out.channels;
    return std::memcmp(hostOut.data() + shift, referenceOut.data(), (hostOut.size() - shift) * sizeof(float)) == 0;
}

// Times the case's host and the same host without components one piece each in turn, on the
// planar path both take (with no component at all the direct path would take the piece), so the
// difference is what the components and delay lines add. Counters: nanoseconds per piece.
void BM_Added(benchmark::State& state, AddedCase c, std::uint32_t frames) {
    LockedHost reference(c.in, c.out, frames);
    LockedHost host(c.in, c.out, frames, c.setup);
    if (!TakesTheExpectedPath(c, reference, host, frames)) {
        state.SkipWithError("the chain does not take the expected path");
        return;
    }
    double referenceTotal = 0.0, hostTotal = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        reference.ProcessPlanar();
        const auto middle = std::chrono::steady_clock::now();
        host.ProcessPlanar();
        const auto end = std::chrono::steady_clock::now();
        benchmark::ClobberMemory();
        const double referenceNs = std::chrono::duration<double, std::nano>(middle - start).count();
        const double hostNs = std::chrono::duration<double, std::nano>(end - middle).count();
        referenceTotal += referenceNs;
        hostTotal += hostNs;
        state.SetIterationTime((referenceNs + hostNs) * 1e-9);
    }
    state.counters["reference"] = benchmark::Counter(referenceTotal, benchmark::Counter::kAvgIterations);
    state.counters["case"] = benchmark::Counter(hostTotal, benchmark::Counter::kAvgIterations);
    Record(state, AddedLabel(c, frames));
}

// ---- Reference components

// The work block as the host lays it out: nine slot buffers, pointers by speaker position, and a
// noise source that refills the slots before every timed run, so every run sees the same signal.
class ComponentBlock {
public:
    ComponentBlock() {
        std::mt19937 generator(1);
        std::uniform_real_distribution<float> noise(-0.25f, 0.25f);
        for (std::uint32_t s = 0; s < kSlotCount; ++s) {
            block.channels[SpeakerSlotPositions[s]] = slots_[s];
            for (float& v : source_[s]) v = noise(generator);
        }
    }
    void Refill(std::uint32_t mask, std::uint32_t frames) {
        for (std::uint32_t s = 0; s < kSlotCount; ++s) std::memcpy(slots_[s], source_[s], frames * sizeof(float));
        block.presentMask = mask;
        block.sampleRate = 48000;
        block.frameCount = frames;
    }
    PlanarBlock block = {};

private:
    float slots_[kSlotCount][kMaxBlockFrames];
    float source_[kSlotCount][kMaxBlockFrames];
};

// One reference component, set up with the formats the host gives it for a 7.1 stream to stereo
// (component 1 those of a stereo stream, which is the only one it processes).
class BenchComponent {
public:
    explicit BenchComponent(int n) : n_(n) {
        if (FAILED(CreateReferenceComponent(ComponentClassId(n), IID_ComponentProcessor,
                                            reinterpret_cast<void**>(&processor_))))
            std::abort();
        processor_->QueryInterface(ComponentControlId(n), reinterpret_cast<void**>(&control_));
        const std::uint32_t inputs[] = {0, 0x3, 0x63F, 0x3F, 0x3F, 0x3F, 0x63F};
        const std::uint32_t outputs[] = {0, 0x37, 0x3, 0x3F, 0x3, 0x3, 0x3};
        const UNCOMPRESSEDAUDIOFORMAT in = FloatFormat(LayoutOf(inputs[n]));
        const UNCOMPRESSEDAUDIOFORMAT out = FloatFormat(LayoutOf(outputs[n]));
        processor_->SetFormats(&in, &out);
    }
    ~BenchComponent() {
        if (control_ != nullptr) control_->Release();
        processor_->Release();
    }
    BenchComponent(const BenchComponent&) = delete;
    BenchComponent& operator=(const BenchComponent&) = delete;

    // One block as the chain hands it over, with the calls the chain makes right before
    // Process: component 1 was bypassed (7.1 input) and headphones follow.
    void Process(PlanarBlock* block) {
        if (n_ == 2) static_cast<ComponentControl2*>(control_)->SetChainState(0, 0);
        if (n_ == 4) static_cast<ComponentControl4*>(control_)->SetComponent1Active(0);
        if (n_ == 5) static_cast<ComponentControl5*>(control_)->SetComponent1Active(0);
        processor_->Process(block, block);
    }

private:
    static Layout LayoutOf(std::uint32_t mask) {
        return {"", mask, static_cast<std::uint32_t>(std::popcount(mask))};
    }
    int n_;
    ComponentProcessor* processor_ = nullptr;
    IUnknown* control_ = nullptr;
};

// The block layout each component meets in the default chain (7.1 to stereo); component 1 only
// ever processes stereo.
const std::uint32_t kComponentInputMask[] = {0, 0x3, 0x63F, 0x63F, 0x3F, 0x3F, 0x3};
const char* const kComponentLayoutName[] = {"", "stereo", "7.1", "7.1", "5.1", "5.1", "stereo"};

std::vector<InstructionSet> SupportedSets() {
    std::vector<InstructionSet> sets;
    for (std::uint32_t s = 0; s <= static_cast<std::uint32_t>(SupportedInstructionSet()); ++s)
        sets.push_back(static_cast<InstructionSet>(s));
    return sets;
}

std::string ComponentLabel(int n) { return "component " + std::to_string(n); }
const char kChainLabel[] = "chain";
// A component case's result under one set: its label and the set's counter.
std::string SetKey(const std::string& label, InstructionSet set) { return label + " " + InstructionSetName(set); }

// Times `run` on the kernels of every set this machine runs, one block each in turn, so a change
// in the machine's load hits every set alike and the ratios between them hold. Each run gets the
// block refilled and the chain's flush-to-zero mode; only the run itself is timed. The counter
// named after each set holds its nanoseconds per block.
template <class Run>
void TimeEverySet(benchmark::State& state, ComponentBlock& block, std::uint32_t mask, Run run,
                  std::uint32_t frames = kComponentFrames) {
    const std::vector<InstructionSet> sets = SupportedSets();
    std::vector<double> totals(sets.size(), 0.0);
    for (auto _ : state) {
        double seconds = 0.0;
        for (std::size_t s = 0; s < sets.size(); ++s) {
            ForceInstructionSet(sets[s]);
            block.Refill(mask, frames);
            const auto start = std::chrono::steady_clock::now();
            {
                ScopedFlushToZero flushToZero;
                run(&block.block);
            }
            const auto end = std::chrono::steady_clock::now();
            benchmark::ClobberMemory();
            const double elapsed = std::chrono::duration<double>(end - start).count();
            totals[s] += elapsed * 1e9;
            seconds += elapsed;
        }
        state.SetIterationTime(seconds);
    }
    ForceInstructionSet(SupportedInstructionSet());
    for (std::size_t s = 0; s < sets.size(); ++s)
        state.counters[InstructionSetName(sets[s])] = benchmark::Counter(totals[s], benchmark::Counter::kAvgIterations);
}

void BM_Component(benchmark::State& state, int n) {
    BenchComponent component(n);
    auto block = std::make_unique<ComponentBlock>();
    TimeEverySet(state, *block, kComponentInputMask[n], [&](PlanarBlock* b) { component.Process(b); });
    Record(state, ComponentLabel(n));
}

// What the reference components do with a 7.1 block in the chain: component 1 is bypassed (not
// stereo), 2 and 3 run on 7.1, the host's remix (not timed here) leaves 5.1 for component 4,
// whose stereo goes to component 6.
void BM_Chain(benchmark::State& state) {
    BenchComponent two(2), three(3), four(4), six(6);
    auto block = std::make_unique<ComponentBlock>();
    TimeEverySet(state, *block, k71.mask, [&](PlanarBlock* b) {
        two.Process(b);
        three.Process(b);
        b->presentMask = k51.mask;
        four.Process(b);
        six.Process(b);
    });
    Record(state, kChainLabel);
}

std::string DelayLineLabel(std::uint32_t frames) { return "delay line " + std::to_string(frames); }

// One bypass delay line of 240 frames on a 7.1 block, on the exchange of every set.
void BM_DelayLine(benchmark::State& state, std::uint32_t frames) {
    auto line = std::make_unique<DelayLine>();
    line->SetDelay(kBypassLatency);
    auto block = std::make_unique<ComponentBlock>();
    TimeEverySet(state, *block, k71.mask, [&](PlanarBlock* b) { line->DelayBlock(b); }, frames);
    Record(state, DelayLineLabel(frames));
}

// The fastest repetition stands for a case: the rest of the machine only ever adds time to a
// repetition, so the minimum moves far less between runs than the median, which a neighbour's load
// over half the repetitions shifts whole.
double Fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

constexpr const char* kFastest = "fastest";

template <class Function, class... Args>
benchmark::internal::Benchmark* Register(const std::string& name, Function function, Args&&... args) {
    return benchmark::RegisterBenchmark(name.c_str(), function, std::forward<Args>(args)...)
        ->ComputeStatistics(kFastest, Fastest);
}

void RegisterAll() {
    for (const Layout& in : kInputLayouts) {
        for (std::uint32_t frames : kPeriods) {
            const std::string suffix = std::string(in.name) + "_to_stereo/" + std::to_string(frames);
            Register("memcpy/" + suffix, BM_Memcpy, in, kStereo, frames);
            Register("APOProcess/" + suffix, BM_ApoProcess, in, kStereo, frames);
            Register("swresample/" + suffix, BM_Swresample, in, frames);
        }
    }
    for (const LayoutPair& pair : kWiderPairs) {
        for (std::uint32_t frames : kWiderPeriods) {
            const std::string suffix =
                std::string(pair.in.name) + "_to_" + pair.out.name + "/" + std::to_string(frames);
            Register("memcpy/" + suffix, BM_Memcpy, pair.in, pair.out, frames);
            Register("APOProcess/" + suffix, BM_ApoProcess, pair.in, pair.out, frames);
        }
    }
    for (int n = 1; n <= kComponentCount; ++n)
        Register("component" + std::to_string(n), BM_Component, n)->UseManualTime();
    Register("chain", BM_Chain)->UseManualTime();
    for (const AddedCase& c : kAddedCases) {
        for (std::uint32_t frames : kAddedFrames) {
            std::string name = std::string("added/") + c.name + "_" + c.in.name + "_to_" + c.out.name + "/" +
                               std::to_string(frames);
            std::replace(name.begin(), name.end(), ' ', '_');
            Register(name, BM_Added, c, frames)->UseManualTime();
        }
    }
    for (std::uint32_t frames : kAddedFrames)
        Register("delayline/" + std::to_string(frames), BM_DelayLine, frames)
            ->UseManualTime();
}

// Collects each case's nanoseconds per period and prints nothing itself: the table at the end is
// the output. With repetitions the fastest stands for the case; the other aggregates (mean,
// median, deviation) are left out.
class TableReporter : public benchmark::BenchmarkReporter {
public:
    bool ReportContext(const Context&) override { return true; }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool fastest = run.run_type == Run::RT_Aggregate && run.aggregate_name == kFastest;
            if (run.run_type == Run::RT_Aggregate && !fastest) continue;
            // A single run stands until the fastest of repetitions replaces it.
            if (!fastest && fastest_.count(run.report_label) != 0) continue;
            if (fastest) fastest_[run.report_label] = true;
            Results()[run.report_label] = run.GetAdjustedRealTime() * NanosecondsPer(run.time_unit);
            // Counters: one per instruction set, or the "reference" and "case" of an added row.
            for (const auto& [name, counter] : run.counters) Results()[run.report_label + " " + name] = counter.value;
        }
        std::fputc('.', stderr);
    }
    void Finalize() override { std::fputc('\n', stderr); }

private:
    static double NanosecondsPer(benchmark::TimeUnit unit) {
        switch (unit) {
            case benchmark::kSecond: return 1e9;
            case benchmark::kMillisecond: return 1e6;
            case benchmark::kMicrosecond: return 1e3;
            case benchmark::kNanosecond: break;
        }
        return 1.0;
    }
    std::map<std::string, bool> fastest_;
};

// One line of the table: a case, its time (per period, per frame and, for a layout pair, per
// channel and frame of its wider side: channels 0 prints "-"), and up to two references with the
// case's time as a fraction of theirs (below 1: the case is faster). Missing figures print as "-".
void PrintRow(const std::string& name, std::uint32_t frames, std::uint32_t channels, const std::string& key,
              const char* reference1, const std::string& key1, const char* reference2, const std::string& key2) {
    const auto find = [](const std::string& k) {
        auto it = Results().find(k);
        return it == Results().end() ? 0.0 : it->second;
    };
    const double ns = find(key);
    if (ns <= 0.0) return;
    std::printf("%-28s %6u %11.0f %9.2f", name.c_str(), frames, ns, ns / frames);
    if (channels != 0) {
        std::printf(" %9.3f", ns / frames / channels);
    } else {
        std::printf(" %9s", "-");
    }
    for (const auto& [reference, k] : {std::pair{reference1, key1}, std::pair{reference2, key2}}) {
        const double r = k.empty() ? 0.0 : find(k);
        if (r > 0.0) {
            std::printf("   %-10s %9.2f %7.2f", reference, r / frames, ns / r);
        } else {
            std::printf("   %-10s %9s %7s", reference, "-", "-");
        }
    }
    std::printf("\n");
}

// One line of an added case: the piece with the case's chain, beside the same piece without
// components ("planar"), then what the chain adds per frame ("added") and that per delay line.
void PrintAddedRow(const AddedCase& c, std::uint32_t frames) {
    const std::string label = AddedLabel(c, frames);
    const auto it = Results().find(label + " case");
    const auto reference = Results().find(label + " reference");
    if (it == Results().end() || reference == Results().end()) return;
    const double ns = it->second, r = reference->second;
    const double added = (ns - r) / frames;
    const std::string name = std::string(c.name) + " " + c.in.name + "->" + c.out.name;
    std::printf("%-28s %6u %11.0f %9.2f %9s   %-10s %9.2f %7.2f   %-10s %9.2f", name.c_str(), frames, ns,
                ns / frames, "-", "planar", r / frames, ns / r, "added", added);
    if (c.delayLines > 0) {
        std::printf(" %7.2f\n", added / c.delayLines);
    } else {
        std::printf(" %7s\n", "-");
    }
}

// The folds to stereo at 1024 frames beside their arithmetic floor: every multiply and add of a
// frame at the widest set's vector width, at the rate measured for independent multiplies and
// adds. Also each fold's time per frame over stereo to stereo's, the copy every fold is compared
// with.
void PrintFoldFloors() {
    constexpr std::uint32_t kFrames = 1024;
    const auto find = [](const std::string& k) {
        auto it = Results().find(k);
        return it == Results().end() ? 0.0 : it->second / kFrames;
    };
    const double stereo = find(Key("apo", kStereo, kStereo, kFrames));
    bool header = false;
    VectorRate rate = {};
    for (const Layout& in : kInputLayouts) {
        const double ns = find(Key("apo", in, kStereo, kFrames));
        const std::uint32_t taps = FoldTaps(in);
        if (ns <= 0.0 || in.channels == 2 || taps == 0) continue;
        if (!header) {
            rate = MeasureVectorRate();
            std::printf("\nfolds to stereo, %u frames: floor = (multiplies + adds of a frame) / %u lanes / %.2f vector\n"
                        "multiplies and adds per ns (measured: independent chains, half of each)\n",
                        kFrames, rate.lanes, rate.perNs);
            std::printf("%-28s %9s %9s %9s %7s %9s\n", "case", "ns/frame", "mul+add", "floor", "ratio", "/stereo");
            header = true;
        }
        const double floor = 2.0 * taps / rate.lanes / rate.perNs;
        std::printf("%-28s %9.3f %9u %9.3f %7.2f", (std::string("APOProcess ") + in.name + "->stereo").c_str(), ns,
                    2 * taps, floor, ns / floor);
        if (stereo > 0.0) {
            std::printf(" %9.2f\n", ns / stereo);
        } else {
            std::printf(" %9s\n", "-");
        }
    }
}

void PrintTable() {
    std::printf("\nkernels: %s (the widest this machine runs)\n", InstructionSetName(SupportedInstructionSet()));
    std::printf("%-28s %6s %11s %9s %9s   %-10s %9s %7s   %-10s %9s %7s\n", "case", "frames", "ns/period",
                "ns/frame", "ns/ch", "vs", "ns/frame", "ratio", "vs", "ns/frame", "ratio");
    for (const Layout& in : kInputLayouts) {
        for (std::uint32_t frames : kPeriods) {
            PrintRow(std::string("APOProcess ") + in.name + "->stereo", frames, in.channels,
                     Key("apo", in, kStereo, frames), "memcpy", Key("memcpy", in, kStereo, frames), "swresample",
                     Key("swresample", in, kStereo, frames));
        }
    }
    for (const LayoutPair& pair : kWiderPairs) {
        for (std::uint32_t frames : kWiderPeriods) {
            PrintRow(std::string("APOProcess ") + pair.in.name + "->" + pair.out.name, frames,
                     std::max(pair.in.channels, pair.out.channels), Key("apo", pair.in, pair.out, frames), "memcpy",
                     Key("memcpy", pair.in, pair.out, frames), "", "");
        }
    }
    const InstructionSet active = SupportedInstructionSet();
    const bool avx2 = active == InstructionSet::kAvx2;
    const auto printSets = [&](const std::string& name, const std::string& label) {
        PrintRow(name + " " + InstructionSetName(active), kComponentFrames, 0, SetKey(label, active), "plain",
                 SetKey(label, InstructionSet::kPlain), "sse2", avx2 ? SetKey(label, InstructionSet::kSse2) : "");
    };
    for (int n = 1; n <= kComponentCount; ++n)
        printSets(ComponentLabel(n) + " " + kComponentLayoutName[n], ComponentLabel(n));
    printSets("chain 2,3,4,6 7.1", kChainLabel);
    for (const AddedCase& c : kAddedCases)
        for (std::uint32_t frames : kAddedFrames) PrintAddedRow(c, frames);
    PrintFoldFloors();
    for (std::uint32_t frames : kAddedFrames) {
        const std::string label = DelayLineLabel(frames);
        PrintRow(std::string("delay line 240 7.1 ") + InstructionSetName(active), frames, 0, SetKey(label, active),
                 "plain", SetKey(label, InstructionSet::kPlain), "sse2",
                 avx2 ? SetKey(label, InstructionSet::kSse2) : "");
    }
}

// Flags the caller did not give get the bench's defaults: five repetitions, each long enough to
// settle yet short enough for the whole table to take a minute or two, run in random order so
// that a change in the machine's load spreads over all cases instead of skewing a ratio.
std::vector<char*> WithDefaults(int argc, char** argv) {
    static char repetitions[] = "--benchmark_repetitions=5";
    static char minTime[] = "--benchmark_min_time=0.05";
    static char interleaving[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> args(argv, argv + argc);
    const auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
        return false;
    };
    if (!given("--benchmark_repetitions")) args.push_back(repetitions);
    if (!given("--benchmark_min_time")) args.push_back(minTime);
    if (!given("--benchmark_enable_random_interleaving")) args.push_back(interleaving);
    return args;
}

// `process_bench --calls IN OUT FRAMES COUNT`: COUNT APOProcess calls of FRAMES frames on a host
// without components, IN and OUT named as in the table ("stereo", "7.1", ...), and nothing else,
// for counting instructions per call under callgrind (bench/fixed_cost.sh). Exit status 2 on bad
// arguments.
int RunCalls(int argc, char** argv) {
    const auto layoutNamed = [](const char* name, Layout* layout) {
        for (const Layout& l : kInputLayouts) {
            if (std::strcmp(l.name, name) != 0) continue;
            *layout = l;
            return true;
        }
        return false;
    };
    Layout in = {}, out = {};
    if (argc != 6 || !layoutNamed(argv[2], &in) || !layoutNamed(argv[3], &out)) {
        std::fprintf(stderr, "usage: process_bench --calls IN OUT FRAMES COUNT\n");
        return 2;
    }
    const long frames = std::strtol(argv[4], nullptr, 10);
    const long count = std::strtol(argv[5], nullptr, 10);
    if (frames < 1 || frames > static_cast<long>(kMaxBlockFrames) || count < 1) {
        std::fprintf(stderr, "process_bench: FRAMES must be 1 to %u and COUNT positive\n", kMaxBlockFrames);
        return 2;
    }
    LockedHost host(in, out, static_cast<std::uint32_t>(frames));
    for (long i = 0; i < count; ++i) {
        host.Process();
        benchmark::DoNotOptimize(host.output.data());
        benchmark::ClobberMemory();
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--calls") == 0) return RunCalls(argc, argv);
    RegisterAll();
    std::vector<char*> args = WithDefaults(argc, argv);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintTable();
    return 0;
}
