/*
 * Registers fake COM classes, one per component number, whose objects log their calls and behave
 * as a shared state tells them. Creating a class gives a control object; asking that object for
 * the processor interface makes a separate processor object. Both hold the component's state, so
 * parameters set through the control reach the processor's gain, and tests can read or change the
 * state from outside. The log is held by plain pointer and must outlive every object, since even
 * the last Release writes to it.
 */
#include "tests/support/fake_component.h"

#include "tests/support/fake_class_factory.h"

#include <xmmintrin.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Gives entries such as "3:Init", or "3:Init ftz" when the calling thread has flush-to-zero set at
// the moment of logging.
std::string Tagged(int n, const std::string& call) {
    return std::to_string(n) + ":" + call + (FlushToZeroIsSet() ? " ftz" : "");
}

// Channel mask, channel count and rate: mask 3 with 2 channels at 48000 Hz gives "3/2@48000".
std::string FormatText(const UNCOMPRESSEDAUDIOFORMAT* f) {
    if (f == nullptr) return "null";
    char text[64];
    std::snprintf(text, sizeof text, "%u/%u@%g", static_cast<unsigned>(f->dwChannelMask),
                  static_cast<unsigned>(f->dwSamplesPerFrame), static_cast<double>(f->fFramesPerSecond));
    return text;
}

class FakeProcessor;

// A minimal reference count shared by the two fake objects.
class RefCounted {
public:
    RefCounted(int n, std::shared_ptr<FakeComponentState> state, CallLog* log)
        : n_(n), state_(std::move(state)), log_(log) {
        ++state_->liveObjects;
    }
    // Virtual because DoRelease deletes through this base. The state is still held while the body
    // runs, so the count can be lowered here.
    virtual ~RefCounted() { --state_->liveObjects; }

protected:
    ULONG DoAddRef() { return static_cast<ULONG>(++count_); }
    // The entry is written before the delete because it needs the members, and the count is
    // returned from a local because count_ is gone by then. Destruction is logged even while the
    // log is muted.
    ULONG DoRelease(const char* which) {
        const long left = --count_;
        if (left == 0) {
            log_->Add(std::to_string(n_) + ":" + which + " destroyed");
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    int n_;
    std::shared_ptr<FakeComponentState> state_;
    CallLog* log_;
    // Starts at 1: whoever calls new owns the first reference.
    std::atomic<long> count_{1};
};

class FakeProcessor final : public RefCounted, public ComponentProcessor {
public:
    using RefCounted::RefCounted;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, IID_ComponentProcessor)) return E_NOINTERFACE;
        AddRef();
        *ppv = static_cast<ComponentProcessor*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease("processor"); }

    HRESULT STDMETHODCALLTYPE Init() override {
        log_->Add(Tagged(n_, "Init"));
        return state_->config.initResult;
    }
    HRESULT STDMETHODCALLTYPE Process(PlanarBlock* input, PlanarBlock* output) override {
        ++state_->processCount;
        // The first sample is read only when position 0 is present and the block has frames;
        // otherwise 0 is recorded. It is taken before the mode runs, so it shows the input and not
        // the result.
        const bool frontLeft = (input->presentMask & 1u) != 0 && input->frameCount != 0;
        state_->firstFrontLeft.store(frontLeft ? input->channels[0][0] : 0.0f);
        // Muting is tested before the text is built, so a muted Process allocates no strings.
        if (state_->config.logProcess && !log_->Muted())
            log_->Add(Tagged(n_, "Process(" + std::to_string(input->presentMask) + ")" +
                                     (input == output ? "" : " not in place")));
        // Each mode works on the input block in place; the output block is only compared with it
        // for the log entry.
        switch (state_->config.mode) {
            case FakeProcessMode::Identity: break;
            case FakeProcessMode::Gain: ApplyGain(input); break;
            case FakeProcessMode::ToOutputLayout: ToOutputLayout(input); break;
            case FakeProcessMode::ParameterGain: ApplyGain(input, ParameterGain()); break;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFormats(const UNCOMPRESSEDAUDIOFORMAT* input,
                                         const UNCOMPRESSEDAUDIOFORMAT* output) override {
        log_->Add(Tagged(n_, "SetFormats(" + FormatText(input) + "," + FormatText(output) + ")"));
        // Copied by value, since ToOutputLayout needs the output mask later, during Process.
        state_->inputFormat = *input;
        state_->outputFormat = *output;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved(void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLatencyFrames(UINT32* frames) override {
        log_->Add(Tagged(n_, "GetLatencyFrames"));
        // On a configured failure the caller's value is left untouched.
        if (SUCCEEDED(state_->config.latencyResult)) *frames = state_->config.latencyFrames;
        return state_->config.latencyResult;
    }

private:
    void ApplyGain(PlanarBlock* block) { ApplyGain(block, state_->config.gain); }
    void ApplyGain(PlanarBlock* block, float gain) {
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
            if ((block->presentMask & (1u << p)) == 0 || block->channels[p] == nullptr) continue;
            for (std::uint32_t i = 0; i < block->frameCount; ++i) block->channels[p][i] *= gain;
        }
    }
    // Parameter 2 counts in tenths, as the host sends it.
    float ParameterGain() const {
        // Rounding recovers the whole tenths: 0.3 becomes 3. With parameters 1, 3, 4 and 5 at 1,
        // 0, 2 and 0 the sum is 6, 6 % 4 is 2, and a gain of 1.5 is divided by 3 to give 0.5. The
        // divisor stays within 1 to 4, so it cannot be zero, but sums that differ by a multiple of
        // 4 give the same gain.
        std::uint32_t sum = static_cast<std::uint32_t>(std::lround(state_->param2.load() * 10.0f));
        for (int k : {1, 3, 4, 5}) sum += state_->params[k].load();
        return state_->config.gain / static_cast<float>(1 + sum % 4);
    }
    // Silences target positions the input lacked, then declares the target mask. From mask 3 to
    // 63, positions 2 to 5 are zeroed while 0 and 1 keep their samples. The zeroing must come
    // before the mask is replaced, as it depends on the old one.
    void ToOutputLayout(PlanarBlock* block) {
        const std::uint32_t target = state_->outputFormat.dwChannelMask;
        for (std::uint32_t p = 0; p < kSpeakerPositionCount; ++p) {
            const std::uint32_t bit = 1u << p;
            if ((target & bit) == 0 || (block->presentMask & bit) != 0 || block->channels[p] == nullptr) continue;
            for (std::uint32_t i = 0; i < block->frameCount; ++i) block->channels[p][i] = 0.0f;
        }
        block->presentMask = target;
    }
};

class FakeControl final : public RefCounted,
                          public ComponentControl2,
                          public ComponentControl3,
                          public ComponentControl4,
                          public ComponentControl5 {
public:
    using RefCounted::RefCounted;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        *ppv = nullptr;
        if (IsEqualGUID(riid, IID_ComponentProcessor)) {
            if (FAILED(state_->config.queryProcessorResult)) return state_->config.queryProcessorResult;
            *ppv = static_cast<ComponentProcessor*>(new FakeProcessor(n_, state_, log_));
            return S_OK;
        }
        // Only the id of this object's own component number is accepted, so component 3 refuses
        // the control id of component 4.
        if (!IsEqualGUID(riid, IID_IUnknown) && !IsEqualGUID(riid, ComponentControlId(n_))) return E_NOINTERFACE;
        AddRef();
        *ppv = ControlInterface();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return DoAddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return DoRelease("control"); }

    // The pointer for this component's control interface; components 1 and 6 have empty ones,
    // for which any of the object's IUnknown pointers serves.
    IUnknown* ControlInterface() {
        switch (n_) {
            case 3: return static_cast<ComponentControl3*>(this);
            case 4: return static_cast<ComponentControl4*>(this);
            case 5: return static_cast<ComponentControl5*>(this);
            default: return static_cast<ComponentControl2*>(this);
        }
    }

    HRESULT STDMETHODCALLTYPE SetChainState(UINT32 component1Active, UINT32 select) override {
        // The observer is told before the muted check, so it sees calls that the log does not
        // take.
        Observe("SetChainState", component1Active, select);
        if (Muted()) return S_OK;
        return Log("SetChainState(" + std::to_string(component1Active) + "," + std::to_string(select) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetParam1(UINT32 value) override {
        Record(1, value, "SetParam1");
        return Muted() ? S_OK : Log("SetParam1(" + std::to_string(value) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetParam2(float value) override {
        state_->param2.store(value);
        // The observer takes integers, so it gets the float's exact bits: 1.0 arrives as
        // 0x3F800000.
        Observe("SetParam2", std::bit_cast<std::uint32_t>(value), 0);
        if (Muted()) return S_OK;
        char text[32];
        // Nine significant digits tell any two floats apart: 0.1f is logged as 0.100000001.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        return Log(std::string("SetParam2(") + text + ")");
    }
    HRESULT STDMETHODCALLTYPE SetParam3(UINT32 value) override {
        Record(3, value, "SetParam3");
        return Muted() ? S_OK : Log("SetParam3(" + std::to_string(value) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetParam4(UINT32 value) override {
        Record(4, value, "SetParam4");
        return Muted() ? S_OK : Log("SetParam4(" + std::to_string(value) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetParam5(UINT32 value) override {
        Record(5, value, "SetParam5");
        return Muted() ? S_OK : Log("SetParam5(" + std::to_string(value) + ")");
    }
    HRESULT STDMETHODCALLTYPE SetComponent1Active(UINT32 active) override {
        Observe("SetComponent1Active", active, 0);
        if (Muted()) return S_OK;
        return Log("SetComponent1Active(" + std::to_string(active) + ")");
    }

private:
    void Observe(const char* call, std::uint32_t first, std::uint32_t second) {
        if (state_->config.observer) state_->config.observer(call, first, second);
    }
    void Record(int param, std::uint32_t value, const char* call) {
        // Stored before the observer runs, so an observer that reads the state finds the new
        // value. The index is the parameter number itself; parameter 2 is a float and is kept in
        // param2 instead.
        state_->params[param].store(value);
        Observe(call, value, 0);
    }
    HRESULT Log(const std::string& call) {
        log_->Add(Tagged(n_, call));
        return S_OK;
    }
    bool Muted() const { return log_->Muted(); }
};

}  // namespace

// Bit 15 of MXCSR is flush-to-zero. The register belongs to the thread, so the answer holds for
// the caller's thread only.
bool FlushToZeroIsSet() { return (_mm_getcsr() & 0x8000) != 0; }

// The calling thread must have joined a COM apartment, or registration fails. Each creator holds
// its own share of the state.
FakeComponents::FakeComponents(CallLog* log) : log_(log) {
    for (int n = 1; n <= kComponentCount; ++n) {
        auto state = std::make_shared<FakeComponentState>();
        states_[n - 1] = state;
        cookies_[n - 1] = RegisterFakeClass(ComponentClassId(n), [n, state, log](REFIID riid, void** ppv) {
            const FakeComponentConfig& config = state->config;
            // The configuration is read at each creation, so tests may change it after
            // registering. An uninstalled class leaves no log entry, while a configured creation
            // failure is logged as "Create" first.
            if (!config.installed) return REGDB_E_CLASSNOTREG;
            log->Add(Tagged(n, "Create"));
            if (FAILED(config.createResult)) return config.createResult;
            auto* control = new FakeControl(n, state, log);
            const HRESULT hr = control->QueryInterface(riid, ppv);
            // Drops the reference from new and leaves the one QueryInterface gave out. If the
            // interface was refused, or the processor was asked for directly, this destroys the
            // control and logs it.
            control->Release();
            return hr;
        });
    }
}

FakeComponents::~FakeComponents() {
    for (DWORD cookie : cookies_) CoRevokeClassObject(cookie);
}

void FakeComponents::UninstallAll() {
    // The classes stay registered and answer REGDB_E_CLASSNOTREG themselves. Objects that already
    // exist are not affected.
    for (auto& state : states_) state->config.installed = false;
}

// Counts controls and processors alike. The counters are read one after another, so the sum is
// exact only while no other thread creates or releases objects.
int FakeComponents::LiveObjects() const {
    int live = 0;
    for (const auto& state : states_) live += state->liveObjects.load();
    return live;
}
