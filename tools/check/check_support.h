// What the checks share: an endpoint for the objects they create, objects created and
// initialized through the host's driver, a locked stream with guarded buffers, and the float
// format pairs a module accepts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "tools/check/check.h"
#include "tools/com_ptr.h"
#include "tools/host/apo_driver.h"
#include "tools/host/session.h"

namespace lfxhost::check {

// 100-nanosecond units per second, the unit of HNSTIME.
constexpr double kHnsPerSecond = 1e7;

// The endpoint the engine would give an object: the session's endpoint parts, two property
// stores and the device enumerator class, registered in the class table while the endpoint lives,
// whose notification clients the checks can call.
class TestEndpoint {
public:
    TestEndpoint();
    ~TestEndpoint();
    TestEndpoint(const TestEndpoint&) = delete;
    TestEndpoint& operator=(const TestEndpoint&) = delete;

    // False with the reason when the stores or the enumerator class are missing.
    bool Ready(std::string* error) const;

    IPropertyStore* systemEffects() const { return session_.systemEffectsStore(); }
    MemoryPropertyStore* systemEffectsStore() const { return session_.systemEffectsStore(); }
    IPropertyStore* endpointProperties() const { return session_.endpointStore(); }
    EndpointNotifications& notifications() const { return *session_.notifications(); }

private:
    Session session_;
    bool opened_ = false;
    std::string error_;
};

// The class object of the target's class.
HRESULT GetFactory(const Target& target, ComPtr<IClassFactory>* factory);

// Creates an object and asks it for the three interfaces; the step that failed is named in `error`.
bool CreateApo(const Target& target, ApoDriver* apo, std::string* error);

// A valid APOInitSystemEffects for the endpoint, for the calls with other sizes. The endpoint's
// system-effects store then holds the target's settings.
APOInitSystemEffects InitRecord(const Target& target, const TestEndpoint& endpoint);

// Initialize with the endpoint's stores, as the engine calls it, the target's settings in them.
HRESULT InitializeApo(const Target& target, const TestEndpoint& endpoint, ApoDriver* apo);

// Creates and initializes an object, as the engine does before negotiation.
bool CreateInitializedApo(const Target& target, const TestEndpoint& endpoint, ApoDriver* apo, std::string* error);

// A pair of formats the module locks with: input and output.
struct FormatPair {
    UNCOMPRESSEDAUDIOFORMAT input{};
    UNCOMPRESSEDAUDIOFORMAT output{};
};

// "float stereo 48000 Hz -> float 5.1 48000 Hz".
std::string DescribePair(const FormatPair& pair);

// The float pairs at 44100 and 48000 Hz over the common layouts that the module accepts with S_OK:
// the input alone, then the output against the input. The first pair is stereo to stereo at
// 48000 Hz when the module takes it.
std::vector<FormatPair> AcceptedPairs(IAudioProcessingObject* apo);

// Creates and initializes an object and takes the first pair of AcceptedPairs, for the checks
// that process one stream; the step that failed is named in `error`.
bool CreateApoForFirstPair(const Target& target, const TestEndpoint& endpoint, ApoDriver* apo, FormatPair* pair,
                           std::string* error);

// The frames of one 10 ms period at the pair's input rate, the engine's usual period.
inline UINT32 PeriodFrames(const FormatPair& pair) { return static_cast<UINT32>(pair.input.fFramesPerSecond / 100.0f); }

// Guard floats written past the end of every buffer the checks hand the module.
constexpr std::size_t kCanaryFloats = 16;

// One stream of an object: media types for a pair and input and output buffers of a maximum frame
// count followed by canaries, locked and processed through the driver.
class Stream {
public:
    Stream(ApoDriver& apo, const FormatPair& pair, UINT32 maxFrames);
    // Unlocks the object if it is locked.
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // LockForProcess with one input and one output descriptor over the stream's buffers.
    HRESULT Lock();
    HRESULT Unlock() { return apo_.Unlock(); }
    bool locked() const { return apo_.locked(); }

    // One APOProcess call of `frames` input frames with the flags; returns the output connection.
    APO_CONNECTION_PROPERTY Process(UINT32 frames, APO_BUFFER_FLAGS flags = BUFFER_VALID) {
        return apo_.Process(frames, flags);
    }

    float* input() { return input_.data(); }
    float* output() { return output_.data(); }
    DWORD inputChannels() const { return pair_.input.dwSamplesPerFrame; }
    DWORD outputChannels() const { return pair_.output.dwSamplesPerFrame; }
    UINT32 maxFrames() const { return maxFrames_; }
    const FormatPair& pair() const { return pair_; }
    IAudioMediaType* inputType() const { return inputType_.get(); }
    IAudioMediaType* outputType() const { return outputType_.get(); }

    // True when no canary past the end of either buffer was written.
    bool CanariesIntact() const;
    // Fills the whole output buffer with canaries, and tells whether any of them was written.
    void FillOutputWithCanaries();
    bool OutputUntouched() const;

private:
    ApoDriver& apo_;
    FormatPair pair_;
    UINT32 maxFrames_;
    ComPtr<IAudioMediaType> inputType_;
    ComPtr<IAudioMediaType> outputType_;
    std::vector<float> input_;
    std::vector<float> output_;
};

// The caller's MXCSR, compared after a call: a module that changes it and does not restore it
// changes the engine's rounding and denormal handling.
class MxcsrWatch {
public:
    MxcsrWatch();
    // True when MXCSR differs from its value at construction (then restores it and keeps `what`).
    bool Changed(const char* what);
    // The first call after which MXCSR was found changed, or null.
    const char* firstChange() const { return firstChange_; }

private:
    unsigned int expected_;
    const char* firstChange_ = nullptr;
};

// True when every sample is finite.
bool AllFinite(const float* samples, std::size_t count);

// "text" with a number: "12 frames".
std::string Count(std::uint64_t value, const char* unit);

}  // namespace lfxhost::check
