// apo_rows: the APOProcess rows of process_bench's table, without Google Benchmark or
// libswresample, so that it builds for Windows too: there it loads ZAVOLFXAPO.dll from its own
// folder the way a client does, and runs under Wine (bench/wine_bench.sh); natively it creates the
// object from the static libraries. Each case is a host without components past its start-up fade
// beside the memory floor (bench/memory_floor.h: the C runtime's memcpy, Wine's under Wine).
// Every figure is the fastest of the repetitions, the cases in a new random order each time.
//
//   apo_rows [REPETITIONS]      default 5
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "apo/media_type.h"
#include "bench/bench_layouts.h"
#include "bench/memory_floor.h"
#include "platform/cpu_features.h"
#include "platform/platform.h"

#if !defined(_WIN32)
#include "server/lfx_apo_object.h"
#endif

namespace {

using bench::Layout;
using bench::Samples;

// Keeps the compiler from dropping or moving the timed work.
template <class T>
inline void KeepPointer(T* pointer) {
    asm volatile("" : : "r"(pointer) : "memory");
}

#if defined(_WIN32)
// The module's class id, given here rather than taken from the module's code, which this program
// does not link.
const CLSID kClassId = {0xCEDCD345, 0x8C2C, 0x4928, {0xB8, 0xC9, 0xAE, 0x86, 0x73, 0x72, 0xA7, 0xCF}};

// A new object from ZAVOLFXAPO.dll beside this program; the module stays loaded for the run.
HRESULT CreateObject(IAudioProcessingObject** apo) {
    static HMODULE module = nullptr;
    if (module == nullptr) {
        WCHAR path[MAX_PATH];
        const DWORD length = GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder(path, length);
        folder = folder.substr(0, folder.rfind(L'\\'));
        module = LoadLibraryW((folder + L"\\ZAVOLFXAPO.dll").c_str());
        if (module == nullptr) return E_FAIL;
    }
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    const auto getClassObject =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(module, "DllGetClassObject")));
    if (getClassObject == nullptr) return E_FAIL;
    IClassFactory* factory = nullptr;
    HRESULT hr = getClassObject(kClassId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(nullptr, IID_IAudioProcessingObject, reinterpret_cast<void**>(apo));
    factory->Release();
    return hr;
}
const char kBuild[] = "the Windows DLL";
#else
HRESULT CreateObject(IAudioProcessingObject** apo) {
    return CreateLfxApoInstance(nullptr, IID_IAudioProcessingObject, reinterpret_cast<void**>(apo));
}
const char kBuild[] = "the native static libraries";
#endif

// A locked host without components, past its start-up fade, with its buffers and the floor's.
class Case {
public:
    Case(const Layout& in, const Layout& out, std::uint32_t frames)
        : in_(in), out_(out), frames_(frames), input_(std::size_t{frames} * in.channels, Samples::kSourceOffset, 0.1f),
          output_(std::size_t{frames} * out.channels, Samples::kDestinationOffset),
          floorInput_(std::size_t{frames} * in.channels, Samples::kSourceOffset, 0.1f),
          floorOutput_(std::size_t{frames} * out.channels, Samples::kDestinationOffset),
          floor_(&floorInput_, &floorOutput_) {
        if (FAILED(CreateObject(&apo_))) Fail("cannot create the object");
        apo_->QueryInterface(IID_IAudioProcessingObjectRT, reinterpret_cast<void**>(&rt_));
        apo_->QueryInterface(IID_IAudioProcessingObjectConfiguration, reinterpret_cast<void**>(&config_));
        const UNCOMPRESSEDAUDIOFORMAT inFormat = bench::FloatFormat(in), outFormat = bench::FloatFormat(out);
        CreateMediaTypeFromUncompressedFormat(&inFormat, &inType_);
        CreateMediaTypeFromUncompressedFormat(&outFormat, &outType_);
        APO_CONNECTION_DESCRIPTOR inDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                                  reinterpret_cast<UINT_PTR>(input_.data()), frames, inType_,
                                                  APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        APO_CONNECTION_DESCRIPTOR outDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                                   reinterpret_cast<UINT_PTR>(output_.data()), frames, outType_,
                                                   APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        APO_CONNECTION_DESCRIPTOR* ins[] = {&inDescriptor};
        APO_CONNECTION_DESCRIPTOR* outs[] = {&outDescriptor};
        if (config_->LockForProcess(1, ins, 1, outs) != S_OK) Fail("LockForProcess failed");
        inConnection_ = {reinterpret_cast<UINT_PTR>(input_.data()), frames, BUFFER_VALID,
                         APO_CONNECTION_PROPERTY_SIGNATURE};
        outConnection_ = {reinterpret_cast<UINT_PTR>(output_.data()), 0, BUFFER_INVALID,
                          APO_CONNECTION_PROPERTY_SIGNATURE};
        // Past the start-up hold and fade-in (7872 frames at 48000 per second).
        for (std::uint32_t done = 0; done < 20000; done += frames) Process();
    }
    ~Case() {
        config_->UnlockForProcess();
        config_->Release();
        rt_->Release();
        apo_->Release();
        inType_->Release();
        outType_->Release();
    }
    Case(const Case&) = delete;
    Case& operator=(const Case&) = delete;

    // One repetition: about `budget` of calls of each, in turns of some sixteen thousand frames
    // (at least sixteen calls), so a change in the machine's load hits both alike and reading the
    // clock costs next to nothing. Keeps the fastest time per call of each.
    void Repeat(std::chrono::nanoseconds budget) {
        const int calls = static_cast<int>(std::max<std::uint32_t>(16, 16384 / frames_));
        const auto end = std::chrono::steady_clock::now() + 2 * budget;
        std::uint32_t bits = 0;
        while (std::chrono::steady_clock::now() < end) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < calls; ++i) {
                Process();
                KeepPointer(output_.data());
            }
            const auto middle = std::chrono::steady_clock::now();
            for (int i = 0; i < calls; ++i) {
                bits |= floor_.Move();
                KeepPointer(floorOutput_.data());
            }
            const auto stop = std::chrono::steady_clock::now();
            apoNs_ = std::min(apoNs_, std::chrono::duration<double, std::nano>(middle - start).count() / calls);
            floorNs_ = std::min(floorNs_, std::chrono::duration<double, std::nano>(stop - middle).count() / calls);
        }
        KeepPointer(&bits);
    }

    void PrintRow() const {
        const std::string name = std::string("APOProcess ") + in_.name + "->" + out_.name;
        const double channels = std::max(in_.channels, out_.channels);
        std::printf("%-28s %6u %11.0f %9.2f %9.3f   %-10s %9.2f %7.2f\n", name.c_str(), frames_, apoNs_,
                    apoNs_ / frames_, apoNs_ / frames_ / channels, "memcpy", floorNs_ / frames_, apoNs_ / floorNs_);
    }

private:
    [[noreturn]] static void Fail(const char* what) {
        std::fprintf(stderr, "apo_rows: %s\n", what);
        std::exit(1);
    }
    void Process() {
        APO_CONNECTION_PROPERTY* ins[] = {&inConnection_};
        APO_CONNECTION_PROPERTY* outs[] = {&outConnection_};
        rt_->APOProcess(1, ins, 1, outs);
    }

    Layout in_;
    Layout out_;
    std::uint32_t frames_;
    Samples input_;
    Samples output_;
    Samples floorInput_;
    Samples floorOutput_;
    bench::MemoryFloor floor_;
    IAudioProcessingObject* apo_ = nullptr;
    IAudioProcessingObjectRT* rt_ = nullptr;
    IAudioProcessingObjectConfiguration* config_ = nullptr;
    IAudioMediaType* inType_ = nullptr;
    IAudioMediaType* outType_ = nullptr;
    APO_CONNECTION_PROPERTY inConnection_ = {};
    APO_CONNECTION_PROPERTY outConnection_ = {};
    double apoNs_ = 1e300;
    double floorNs_ = 1e300;
};

}  // namespace

int main(int argc, char** argv) {
    const int repetitions = argc > 1 ? std::atoi(argv[1]) : 5;
    if (argc > 2 || repetitions < 1) {
        std::fprintf(stderr, "usage: apo_rows [REPETITIONS]\n");
        return 2;
    }
    std::vector<Case*> cases;
    for (const Layout& in : bench::kInputLayouts)
        for (std::uint32_t frames : bench::kPeriods) cases.push_back(new Case(in, bench::kStereo, frames));
    for (const bench::LayoutPair& pair : bench::kWiderPairs)
        for (std::uint32_t frames : bench::kWiderPeriods) cases.push_back(new Case(pair.in, pair.out, frames));

    std::vector<Case*> order = cases;
    std::mt19937 generator(1);
    for (int r = 0; r < repetitions; ++r) {
        std::shuffle(order.begin(), order.end(), generator);
        for (Case* c : order) c->Repeat(std::chrono::milliseconds(10));
        std::fputc('.', stderr);
    }
    std::fputc('\n', stderr);

    std::printf("\nAPOProcess of %s, kernels: %s (the widest this machine runs), fastest of %d\n", kBuild,
                InstructionSetName(SupportedInstructionSet()), repetitions);
    std::printf("%-28s %6s %11s %9s %9s   %-10s %9s %7s\n", "case", "frames", "ns/period", "ns/frame", "ns/ch", "vs",
                "ns/frame", "ratio");
    for (const Case* c : cases) c->PrintRow();
    for (Case* c : cases) delete c;
    return 0;
}
