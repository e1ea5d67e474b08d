/*
 * Implements an audio processing object whose behaviour is bent by at most one fault, chosen at
 * creation and fixed for the object's life. Initialize settles the delay from the endpoint's
 * store, LockForProcess checks formats and buffers and clears the history, and APOProcess then
 * runs each valid period through Copy. CheckFormat judges formats both for the engine's queries
 * and for the lock. The formats stored by the lock set the sample strides in Copy, while history_
 * and position_ carry the delay from one period to the next.
 */
#include "tests/check_module/check_apo.h"

#include <xmmintrin.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "tests/check_module/faults.h"
#include "tools/audio_format.h"
#include "tools/host/media_type.h"

namespace checkmodule {

namespace {

constexpr UINT32 kLatencyFrames = 32;
// CheckFormat refuses more channels than this, which keeps Copy inside a row of history_.
constexpr DWORD kMaxChannels = 8;
// position_ wraps at 2^32, and 64 divides that, so the ring index still steps from 63 to 0 there.
constexpr UINT32 kHistoryFrames = 64;  // a power of two above the latency
const CLSID kOtherClsid = {0x11111111, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x55, 0x55, 0x55, 0x55}};

// CheckModuleCanUnloadNow allows unloading only at zero. Atomic, since objects may come and go on
// different threads.
std::atomic<long> g_moduleLocks{0};
// Where the real-time allocation fault keeps its block, so the compiler cannot drop the pair.
void* volatile g_scratch = nullptr;
// The last block a leak fault kept; the earlier ones are lost, which is the fault.
void* volatile g_kept = nullptr;

// The faults that leak do it on purpose; the leak checker of sanitized builds is told so.
void LeakOnPurpose(void* block) {
#if defined(__SANITIZE_ADDRESS__)
    if (block != nullptr) __lsan_ignore_object(block);
#else
    (void)block;
#endif
}

// Recursion without end, each level's frame kept alive by the work after the call.
volatile int g_depth = 0;
// The end the compiler cannot rule out is never reached: g_depth stays 0.
int Recurse(int depth) {
    // volatile keeps the kilobyte from being optimised away, so a stack of 1 MiB lasts for fewer
    // than 1024 levels.
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth < 0 && g_depth < 0) return 0;
    return Recurse(depth + 1) + frame[0];
}

// Both rates are exact in a float, so plain equality is enough; 44100.5 is refused.
bool AcceptedRate(FLOAT32 rate) { return rate == 44100.0f || rate == 48000.0f; }

// Whether the endpoint's store disables system effects: the module then steps aside and passes
// its input through without its delay, so a test can see that a setting reached Initialize.
bool SysFxDisabled(IPropertyStore* store) {
    if (store == nullptr) return false;
    PROPVARIANT value;
    PropVariantInit(&value);
    // A failed read, another value type or a zero all leave the effects enabled, and with them the
    // delay.
    const bool disabled = SUCCEEDED(store->GetValue(PKEY_AudioEndpoint_Disable_SysFx, &value)) &&
                          value.vt == VT_UI4 && value.ulVal != 0;
    // Runs on the failure path too: PropVariantInit left an empty value that can be cleared, and a
    // store may answer with a type that owns memory, such as a string.
    PropVariantClear(&value);
    return disabled;
}

// The status comes back through `hr`. After a failure the format may be all zeros, so a caller
// must know the read succeeded before using it.
UNCOMPRESSEDAUDIOFORMAT FormatOf(IAudioMediaType* type, HRESULT* hr) {
    UNCOMPRESSEDAUDIOFORMAT format{};
    *hr = type == nullptr ? E_POINTER : type->GetUncompressedAudioFormat(&format);
    return format;
}

// One reference count serves all five interfaces. The destructor is private, so the object must
// live on the heap and ends in Release.
class CheckApo final : public IAudioProcessingObject,
                       public IAudioProcessingObjectRT,
                       public IAudioProcessingObjectConfiguration,
                       public IAudioSystemEffects,
                       public IMMNotificationClient {
public:
    explicit CheckApo(Fault fault) : fault_(fault) {
        LockModule();
        InitializeCriticalSectionEx(&section_, 0, 0);
    }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
        if (ppv == nullptr) return E_POINTER;
        // With the fault on, a refused query leaves the caller's old pointer in place; accepted
        // queries overwrite it below either way.
        if (fault_ != Fault::UnknownInterfaceLeftSet) *ppv = nullptr;
        // Several bases derive from IUnknown, so one of them is picked for good: COM identity
        // needs the same pointer for each IUnknown query.
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IAudioProcessingObject)) {
            *ppv = static_cast<IAudioProcessingObject*>(this);
        } else if (IsEqualIID(riid, IID_IAudioProcessingObjectRT)) {
            *ppv = static_cast<IAudioProcessingObjectRT*>(this);
            if (fault_ == Fault::ReferenceLeak) {
                // Together with the AddRef at the end, one query counts twice, so the caller's
                // matching releases never bring the count to 0.
                AddRef();
                LeakOnPurpose(this);
            }
        } else if (IsEqualIID(riid, IID_IAudioProcessingObjectConfiguration)) {
            *ppv = static_cast<IAudioProcessingObjectConfiguration*>(this);
        } else if (IsEqualIID(riid, IID_IAudioSystemEffects)) {
            *ppv = static_cast<IAudioSystemEffects*>(this);
        } else if (IsEqualIID(riid, IID_IMMNotificationClient)) {
            *ppv = static_cast<IMMNotificationClient*>(this);
        } else {
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refCount_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The result is kept in a local because refCount_ is gone once the object is deleted. The
        // atomic decrement lets just one caller see 0.
        const long left = --refCount_;
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IAudioProcessingObject
    HRESULT STDMETHODCALLTYPE Reset() override { return S_OK; }
    // Converts frames to units of 100 ns, rounded: 32 frames give 6667 at 48000 Hz and 7256 at
    // 44100 Hz. Doubling the frames gives 13333 at 48000 Hz.
    HRESULT STDMETHODCALLTYPE GetLatency(HNSTIME* time) override {
        if (time == nullptr) return E_POINTER;
        // The stored rate counts only under a lock; before the first lock it is zero and would be
        // a divisor here.
        const FLOAT32 rate = locked_ ? inputFormat_.fFramesPerSecond : 48000.0f;
        UINT32 frames = fault_ == Fault::LatencyUnderstated ? 0 : latencyFrames_;
        if (fault_ == Fault::LatencyOverstated) frames = 2 * latencyFrames_;
        *time = static_cast<HNSTIME>(std::llround(frames * 1e7 / rate));
        // The first call adds 0, the second 1 and so on, so two calls in a row disagree.
        if (fault_ == Fault::LatencyDrift) *time += latencyCalls_++;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetRegistrationProperties(APO_REG_PROPERTIES** props) override;
    HRESULT STDMETHODCALLTYPE Initialize(UINT32 size, BYTE* data) override;
    HRESULT STDMETHODCALLTYPE IsInputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                     IAudioMediaType** out) override {
        return CheckFormat(opposite, requested, out);
    }
    HRESULT STDMETHODCALLTYPE IsOutputFormatSupported(IAudioMediaType* opposite, IAudioMediaType* requested,
                                                      IAudioMediaType** out) override {
        return CheckFormat(opposite, requested, out);
    }
    HRESULT STDMETHODCALLTYPE GetInputChannelCount(UINT32* count) override {
        // Gives 0 until LockForProcess has stored a format; unlocking does not clear the count.
        if (count == nullptr) return E_POINTER;
        *count = inputFormat_.dwSamplesPerFrame;
        return S_OK;
    }

    // IAudioProcessingObjectRT
    void STDMETHODCALLTYPE APOProcess(UINT32 inputCount, APO_CONNECTION_PROPERTY** inputs, UINT32 outputCount,
                                      APO_CONNECTION_PROPERTY** outputs) override;
    // Frames map one to one: the delay lives in history_ and does not change how many frames a
    // period needs or yields.
    UINT32 STDMETHODCALLTYPE CalcInputFrames(UINT32 frames) override { return frames; }
    UINT32 STDMETHODCALLTYPE CalcOutputFrames(UINT32 frames) override { return frames; }

    // IAudioProcessingObjectConfiguration
    HRESULT STDMETHODCALLTYPE LockForProcess(UINT32 inputCount, APO_CONNECTION_DESCRIPTOR** inputs, UINT32 outputCount,
                                             APO_CONNECTION_DESCRIPTOR** outputs) override;
    // Drops only the flag. Formats and history stay as they were until the next lock replaces
    // them.
    HRESULT STDMETHODCALLTYPE UnlockForProcess() override {
        if (!locked_) return APOERR_ALREADY_UNLOCKED;
        locked_ = false;
        return S_OK;
    }

    // IMMNotificationClient
    HRESULT STDMETHODCALLTYPE OnDeviceStateChanged(LPCWSTR, DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceAdded(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDeviceRemoved(LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnDefaultDeviceChanged(EDataFlow, ERole, LPCWSTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE OnPropertyValueChanged(LPCWSTR, const PROPERTYKEY) override {
        // Nothing clears this flag, so every later valid period comes out as NaN. It is atomic
        // because notifications can arrive on another thread than APOProcess runs on.
        if (fault_ == Fault::NotificationPoisons) poisoned_.store(true);
        return S_OK;
    }

private:
    // Unregisters while the enumerator is still held, so no callback is left pointing at a dead
    // object. The module lock goes last, so that it covers the clean-up before it.
    ~CheckApo() {
        if (enumerator_ != nullptr) {
            enumerator_->UnregisterEndpointNotificationCallback(this);
            enumerator_->Release();
        }
        if (store_ != nullptr) store_->Release();
        DeleteCriticalSection(&section_);
        UnlockModule();
    }

    HRESULT CheckFormat(IAudioMediaType* opposite, IAudioMediaType* requested, IAudioMediaType** out);
    void Copy(const float* in, float* out, UINT32 frames, UINT32 written);

    // Const, so a change of the environment variable affects only objects created later.
    const Fault fault_;
    std::atomic<long> refCount_{1};
    // Holds its own reference from Initialize until the destructor.
    IPropertyStore* store_ = nullptr;
    IMMDeviceEnumerator* enumerator_ = nullptr;
    bool initialized_ = false;
    // kLatencyFrames, or 0 when the store disables system effects.
    UINT32 latencyFrames_ = kLatencyFrames;
    bool locked_ = false;
    // Set by Copy for an infinity as well as a NaN, and never cleared, not even by a new lock.
    bool nanSeen_ = false;
    std::atomic<bool> poisoned_{false};
    HNSTIME latencyCalls_ = 0;
    UNCOMPRESSEDAUDIOFORMAT inputFormat_{};
    UNCOMPRESSEDAUDIOFORMAT outputFormat_{};
    // The input's frame limit from the lock; only the PastTheEnd fault reads it.
    UINT32 maxFrames_ = 0;
    // A ring with one row per frame, holding input samples by input channel.
    float history_[kHistoryFrames][kMaxChannels] = {};
    // Frames copied since the lock, not yet reduced to a ring index.
    UINT32 position_ = 0;
    CRITICAL_SECTION section_{};
};

// The record comes from CoTaskMemAlloc, so the caller frees it with CoTaskMemFree.
HRESULT CheckApo::GetRegistrationProperties(APO_REG_PROPERTIES** props) {
    if (props == nullptr) return E_POINTER;
    auto* record = static_cast<APO_REG_PROPERTIES*>(CoTaskMemAlloc(sizeof(APO_REG_PROPERTIES)));
    if (record == nullptr) return E_OUTOFMEMORY;
    std::memset(record, 0, sizeof *record);
    record->clsid = fault_ == Fault::WrongClassId ? kOtherClsid : kCheckApoClsid;
    // Rate and sample size must match across the object, as CheckFormat demands. No flag ties the
    // channel counts, since Copy maps between different ones.
    record->Flags = static_cast<APO_FLAG>(APO_FLAG_FRAMESPERSECOND_MUST_MATCH | APO_FLAG_BITSPERSAMPLE_MUST_MATCH);
    const char name[] = "lfxhost check module";
    // sizeof counts the terminator, so it is copied too. Widening byte by byte works because the
    // text is plain ASCII.
    for (std::size_t i = 0; i < sizeof name; ++i) record->szFriendlyName[i] = static_cast<WCHAR>(name[i]);
    record->u32MajorVersion = 1;
    record->u32MinInputConnections = 1;
    record->u32MaxInputConnections = 1;
    record->u32MinOutputConnections = 1;
    record->u32MaxOutputConnections = 1;
    record->u32MaxInstances = 0xFFFFFFFF;
    record->u32NumAPOInterfaces = 1;
    record->iidAPOInterfaceList[0] = IID_IAudioProcessingObject;
    *props = record;
    return S_OK;
}

HRESULT CheckApo::Initialize(UINT32 size, BYTE* data) {
    if (data == nullptr) return E_POINTER;
    // The size is checked before `data` is read as the structure; the fault skips this and reads
    // it whatever the size.
    if (size != sizeof(APOInitSystemEffects) && fault_ != Fault::AnyInitializeSize) return E_INVALIDARG;
    if (initialized_) return APOERR_ALREADY_INITIALIZED;
    const auto* init = reinterpret_cast<const APOInitSystemEffects*>(data);
    store_ = init->pAPOSystemEffectsProperties;
    // The caller owns the reference in its structure, so the object takes one of its own for the
    // destructor to release.
    if (store_ != nullptr) store_->AddRef();
    if (SysFxDisabled(store_)) latencyFrames_ = 0;
    if (fault_ == Fault::ObjectLeak) {
        g_kept = std::malloc(256 * 1024);
        LeakOnPurpose(g_kept);
        // Writing to the block makes its pages really used, not merely reserved.
        if (g_kept != nullptr) std::memset(g_kept, 1, 256 * 1024);
    }
    // A failure here does not fail Initialize: enumerator_ stays null, no notifications arrive,
    // and the destructor skips the unregistering.
    if (SUCCEEDED(CoCreateInstance(CLSID_MMDeviceEnumerator, nullptr, CLSCTX_ALL, IID_IMMDeviceEnumerator,
                                   reinterpret_cast<void**>(&enumerator_)))) {
        enumerator_->RegisterEndpointNotificationCallback(this);
    }
    initialized_ = true;
    // Bit 15 of MXCSR is flush-to-zero. It belongs to the calling thread and stays set after the
    // return.
    if (fault_ == Fault::InitializeFlushToZero) _mm_setcsr(_mm_getcsr() | 0x8000);
    return S_OK;
}

// S_OK comes with the accepted type, S_FALSE with a suggestion, and a refusal with a null `out`. A
// type handed out carries a reference that the caller must release.
HRESULT CheckApo::CheckFormat(IAudioMediaType* opposite, IAudioMediaType* requested, IAudioMediaType** out) {
    if (requested == nullptr || out == nullptr) return E_POINTER;
    *out = nullptr;
    HRESULT hr = S_OK;
    const UNCOMPRESSEDAUDIOFORMAT format = FormatOf(requested, &hr);
    if (FAILED(hr)) return hr;
    const HRESULT refused = fault_ == Fault::OddFormatCode ? E_FAIL : APOERR_FORMAT_NOT_SUPPORTED;
    if (opposite != nullptr) {
        const UNCOMPRESSEDAUDIOFORMAT other = FormatOf(opposite, &hr);
        if (FAILED(hr)) return hr;
        // Only sample type and rate are compared with the opposite side; 2 channels against 8 is
        // fine.
        if (!lfxhost::IsFloat32(other) || other.fFramesPerSecond != format.fFramesPerSecond) return refused;
    }
    // Checked before the PCM branch, so 0 or 9 channels get a refusal and no suggestion. A count
    // of at least 1 also keeps the modulo in Copy defined.
    const bool channels = format.dwSamplesPerFrame >= 1 && format.dwSamplesPerFrame <= kMaxChannels;
    if (!channels || !AcceptedRate(format.fFramesPerSecond)) return refused;
    if (lfxhost::IsFloat32(format)) {
        UNCOMPRESSEDAUDIOFORMAT answer = format;
        // For a request without a mask, 2 channels give (1 << 2) - 1 = 3; a request that has a
        // mask is answered unchanged.
        if (fault_ == Fault::AcceptedMaskChanged && format.dwChannelMask == 0) {
            answer.dwChannelMask = (1u << format.dwSamplesPerFrame) - 1;
        }
        // Shows only for a 44100 Hz request; at 48000 Hz the answer equals the request and takes
        // the normal path.
        if (fault_ == Fault::AcceptedRateChanged) answer.fFramesPerSecond = 48000.0f;
        if (!lfxhost::SameFormat(answer, format)) {
            // The answer an engine would open the stream with, though S_OK says it is the one asked.
            hr = lfxhost::CreateMediaType(answer, out);
            return FAILED(hr) ? hr : S_OK;
        }
        requested->AddRef();
        *out = requested;
        return S_OK;
    }
    if (!IsEqualGUID(format.guidFormatType, KSDATAFORMAT_SUBTYPE_PCM)) return refused;
    // 96000 Hz fails AcceptedRate, so a caller that asks for the suggestion in turn is refused.
    const FLOAT32 rate = fault_ == Fault::UnhelpfulSuggestion ? 96000.0f : format.fFramesPerSecond;
    // Keeps channels, mask and rate and changes only the sample type: stereo PCM at 44100 Hz gets
    // stereo float at 44100 Hz.
    hr = lfxhost::CreateMediaType(lfxhost::FloatFormat(format.dwSamplesPerFrame, format.dwChannelMask, rate), out);
    return FAILED(hr) ? hr : S_FALSE;
}

// locked_ is set only at the end, after all checks have passed. The input format is judged alone
// first, then the output against it.
HRESULT CheckApo::LockForProcess(UINT32 inputCount, APO_CONNECTION_DESCRIPTOR** inputs, UINT32 outputCount,
                                 APO_CONNECTION_DESCRIPTOR** outputs) {
    if (locked_ && fault_ != Fault::SecondLockAccepted) return APOERR_APO_LOCKED;
    if (!initialized_ && fault_ != Fault::LockBeforeInitialize) return APOERR_NOT_INITIALIZED;
    if (inputCount != 1 || outputCount != 1) return APOERR_NUM_CONNECTIONS_INVALID;
    if (inputs == nullptr || outputs == nullptr || inputs[0] == nullptr || outputs[0] == nullptr) return E_POINTER;
    IAudioMediaType* supported = nullptr;
    HRESULT hr = CheckFormat(nullptr, inputs[0]->pFormat, &supported);
    if (supported != nullptr) supported->Release();
    // Compared with S_OK and not with FAILED, because S_FALSE means a mere suggestion, which
    // cannot be locked.
    if (hr != S_OK) return APOERR_FORMAT_NOT_SUPPORTED;
    supported = nullptr;
    hr = CheckFormat(inputs[0]->pFormat, outputs[0]->pFormat, &supported);
    if (supported != nullptr) supported->Release();
    if (hr != S_OK) return APOERR_FORMAT_NOT_SUPPORTED;
    inputFormat_ = FormatOf(inputs[0]->pFormat, &hr);
    outputFormat_ = FormatOf(outputs[0]->pFormat, &hr);
    // Nothing in the loop changes its condition, so the call never returns; sleeping keeps the
    // hang from loading a processor.
    while (fault_ == Fault::HangOnSixChannels && inputFormat_.dwSamplesPerFrame == 6) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    if (inputs[0]->u32MaxFrameCount > outputs[0]->u32MaxFrameCount) return APOERR_INVALID_OUTPUT_MAXFRAMECOUNT;
    const UINT_PTR inStart = inputs[0]->pBuffer;
    // Four bytes per float sample: 480 stereo frames take 3840 bytes. Widening before the
    // multiplication avoids a 32-bit overflow in 64-bit builds.
    const UINT_PTR inEnd = inStart + static_cast<UINT_PTR>(inputs[0]->u32MaxFrameCount) * inputFormat_.dwSamplesPerFrame * 4;
    const UINT_PTR outStart = outputs[0]->pBuffer;
    const UINT_PTR outEnd = outStart + static_cast<UINT_PTR>(outputs[0]->u32MaxFrameCount) * outputFormat_.dwSamplesPerFrame * 4;
    // The fault counts a shared end as an overlap.
    const UINT_PTR touch = fault_ == Fault::TouchingRefused ? 1 : 0;
    // The ends are exclusive. With input from 0x1000 to 0x1F00 and output starting at 0x1F00, the
    // buffers pass; a `touch` of 1 refuses them. A zero address skips the test.
    if (fault_ != Fault::OverlapAccepted && inStart != 0 && outStart != 0 && inStart < outEnd + touch &&
        outStart < inEnd + touch) {
        return APOERR_BUFFERS_OVERLAP;
    }
    if (fault_ == Fault::LockLeak) {
        g_kept = std::malloc(16 * 1024);
        LeakOnPurpose(g_kept);
        if (g_kept != nullptr) std::memset(g_kept, 1, 16 * 1024);
    }
    maxFrames_ = inputs[0]->u32MaxFrameCount;
    // A fresh lock starts with a silent delay line, so no sound from an earlier lock leaks into
    // its first 32 frames.
    std::memset(history_, 0, sizeof history_);
    position_ = 0;
    locked_ = true;
    return S_OK;
}

// Output channel c is input channel c modulo the input's channels, 32 frames late (or at once
// with system effects disabled). Only the first `written` frames are written.
void CheckApo::Copy(const float* in, float* out, UINT32 frames, UINT32 written) {
    const DWORD inChannels = inputFormat_.dwSamplesPerFrame;
    const DWORD outChannels = outputFormat_.dwSamplesPerFrame;
    for (UINT32 j = 0; j < frames; ++j) {
        // The row is stored before the delayed one is read, so a latency of 0 picks up the current
        // frame.
        float* slot = history_[position_ % kHistoryFrames];
        for (DWORD c = 0; c < inChannels; ++c) {
            if (!std::isfinite(in[j * inChannels + c])) nanSeen_ = true;
            slot[c] = in[j * inChannels + c];
        }
        // Adding the ring size first keeps the difference from going below zero: position 0 reads
        // row 32, still silent, and position 32 reads row 0, the first frame.
        const float* late = history_[(position_ + kHistoryFrames - latencyFrames_) % kHistoryFrames];
        if (j < written) {
            // Mono input fills both channels of a stereo output; with 6 channels in and 2 out, the
            // last four are dropped.
            for (DWORD c = 0; c < outChannels; ++c) out[j * outChannels + c] = late[c % inChannels];
        }
        ++position_;
    }
}

void CheckApo::APOProcess(UINT32, APO_CONNECTION_PROPERTY** inputs, UINT32 outputCount, APO_CONNECTION_PROPERTY** outputs) {
    APO_CONNECTION_PROPERTY& input = *inputs[0];
    // Silence is passed on by flag alone: no sample is read or written and the history does not
    // advance.
    if (input.u32BufferFlags == BUFFER_SILENT) {
        outputs[0]->u32ValidFrameCount = input.u32ValidFrameCount;
        outputs[0]->u32BufferFlags = BUFFER_SILENT;
        return;
    }
    if (input.u32BufferFlags != BUFFER_VALID || outputCount == 0) return;
    const UINT32 frames = input.u32ValidFrameCount;
    auto* out = reinterpret_cast<float*>(outputs[0]->pBuffer);
    if (inputFormat_.dwSamplesPerFrame == 8) {
        if (fault_ == Fault::CrashOnEightChannels) {
            // An address in the never-mapped first page, not null, so that a sanitizer's null
            // check lets the write happen.
            volatile std::uintptr_t nowhere = 16;
            *reinterpret_cast<volatile int*>(nowhere) = 1;
        }
        if (fault_ == Fault::AbortOnEightChannels) std::abort();
        // Storing the result in a volatile gives the call a visible effect, so it cannot be
        // dropped.
        if (fault_ == Fault::StackOverflowOnEightChannels) g_depth = Recurse(1);
    }
    switch (fault_) {
        case Fault::MxcsrChanged:
            // Sets flush-to-zero (0x8000) and denormals-are-zero (0x0040) and leaves them on for
            // the calling thread.
            _mm_setcsr(_mm_getcsr() | 0x8040);
            break;
        case Fault::RealTimeAllocation:
            g_scratch = std::malloc(64);
            std::free(g_scratch);
            break;
        case Fault::RealTimeLock:
            EnterCriticalSection(&section_);
            LeaveCriticalSection(&section_);
            break;
        case Fault::Slow:
        case Fault::Sluggish: {
            // At 48000 Hz a period of 480 frames lasts 10 ms: 12 ms overruns it, 2 ms takes a
            // fifth of it. The loop spins, so the cost is processor time.
            const auto cost = std::chrono::microseconds(fault_ == Fault::Slow ? 12000 : 2000);
            const auto until = std::chrono::steady_clock::now() + cost;
            while (std::chrono::steady_clock::now() < until) {
            }
            break;
        }
        default:
            break;
    }
    // With the fault on, a period of 480 frames leaves the last 380 as the caller had them, while
    // the history still takes in all 480.
    Copy(reinterpret_cast<const float*>(input.pBuffer), out, frames,
         fault_ == Fault::OutputNotWritten && frames > 100 ? 100 : frames);
    const DWORD outChannels = outputFormat_.dwSamplesPerFrame;
    // Comes after Copy, so a bad sample in this very period already spoils its output.
    if ((fault_ == Fault::StickyNan && nanSeen_) || poisoned_.load()) {
        for (UINT32 i = 0; i < frames * outChannels; ++i) out[i] = std::numeric_limits<float>::quiet_NaN();
    }
    if (fault_ == Fault::SilentAfterBadInput && nanSeen_) std::fill(out, out + frames * outChannels, 0.0f);
    // With 480 stereo frames the last sample is index 959, and this writes index 960. It waits for
    // a full period, as a shorter one could leave that index inside the buffer.
    if (fault_ == Fault::PastTheEnd && frames == maxFrames_) out[frames * outChannels] = 0.0f;
    // The test for zero keeps the unsigned count from wrapping to 0xFFFFFFFF.
    outputs[0]->u32ValidFrameCount = fault_ == Fault::WrongFrameCount && frames > 0 ? frames - 1 : frames;
    outputs[0]->u32BufferFlags = BUFFER_VALID;
    if (frames == 0 && fault_ == Fault::EmptyPeriodWritten) out[0] = 0.0f;
    if (frames == 0 && fault_ == Fault::EmptyPeriodSilent) outputs[0]->u32BufferFlags = BUFFER_SILENT;
}

}  // namespace

// Objects counted before the reset must not be released after it, or the count drops below zero
// and no longer reads as unlocked.
void ForgetModuleLocks() { g_moduleLocks = 0; }
void LockModule() { ++g_moduleLocks; }
void UnlockModule() { --g_moduleLocks; }
long ModuleLockCount() { return g_moduleLocks.load(); }

// The object starts with one reference, the query adds the caller's, and Release drops the first.
// If the query fails, that Release deletes the object.
HRESULT CreateCheckApo(REFIID riid, void** ppv) {
    auto* apo = new (std::nothrow) CheckApo(CurrentFault());
    if (apo == nullptr) return E_OUTOFMEMORY;
    const HRESULT hr = apo->QueryInterface(riid, ppv);
    apo->Release();
    return hr;
}

}  // namespace checkmodule
