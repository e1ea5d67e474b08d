/*
 * Holds what the checks share: a test endpoint, the steps that create and initialize the module's
 * object, the search for format pairs it accepts, guarded stream buffers and a watch on the MXCSR
 * register. CreateApoForFirstPair goes through the whole sequence of endpoint, object, settings,
 * Initialize and first accepted pair, and stops with a reason at the first step that fails. A
 * Stream can then lock the object for that pair on buffers that it owns. Canary values in those
 * buffers show where something was written.
 */
#include "tools/check/check_support.h"

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tools/audio_format.h"
#include "tools/host/class_object_failure.h"
#include "tools/host/media_type.h"
#include "tools/host/module_call.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

// A quiet NaN with a payload no arithmetic produces, so a canary cannot be rewritten by chance.
constexpr std::uint32_t kCanaryBits = 0x7FC0DEADu;

// Copies the bit pattern; a conversion would give the float nearest to the number 0x7FC0DEAD
// instead.
float CanaryValue() {
    float value;
    std::memcpy(&value, &kCanaryBits, sizeof value);
    return value;
}

// Compares bits, because a NaN is equal to nothing, not even to itself.
bool IsCanary(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits == kCanaryBits;
}

// `used` is the index of the first float to test: 0 covers the whole buffer, and size -
// kCanaryFloats only the guard at its end.
bool CanariesAfter(const std::vector<float>& buffer, std::size_t used) {
    for (std::size_t i = used; i < buffer.size(); ++i) {
        if (!IsCanary(buffer[i])) return false;
    }
    return true;
}

// Leaves the created media type in `type`, since the output formats are then asked about against
// this same input.
HRESULT AskInput(IAudioProcessingObject* apo, const UNCOMPRESSEDAUDIOFORMAT& format, ComPtr<IAudioMediaType>* type) {
    HRESULT hr = CreateMediaType(format, type->Receive());
    if (FAILED(hr)) return hr;
    ComPtr<IAudioMediaType> supported;
    // Needs a name to live until the call below has returned; an unnamed temporary would end at
    // its own semicolon.
    const ModuleCall call("IsInputFormatSupported");
    return apo->IsInputFormatSupported(nullptr, type->get(), supported.Receive());
}

HRESULT AskOutput(IAudioProcessingObject* apo, IAudioMediaType* input, const UNCOMPRESSEDAUDIOFORMAT& format) {
    ComPtr<IAudioMediaType> type;
    HRESULT hr = CreateMediaType(format, type.Receive());
    if (FAILED(hr)) return hr;
    ComPtr<IAudioMediaType> supported;
    const ModuleCall call("IsOutputFormatSupported");
    return apo->IsOutputFormatSupported(input, type.get(), supported.Receive());
}

}  // namespace

TestEndpoint::TestEndpoint() {
    opened_ = session_.Open({.deviceEnumerator = true, .propertyStores = true}, &error_);
    // The checks' own words for a class that cannot be registered.
    if (session_.failedPart() == SessionPart::kDeviceEnumerator) error_ = "registering the device enumerator class failed";
}

TestEndpoint::~TestEndpoint() = default;

// Opening happens in the constructor, which cannot return a failure, so the reason is kept until
// someone asks here. `error` is left alone when the endpoint is open.
bool TestEndpoint::Ready(std::string* error) const {
    if (!opened_) *error = error_;
    return opened_;
}

HRESULT GetFactory(const Target& target, ComPtr<IClassFactory>* factory) {
    const HRESULT hr = target.getClassObject(target.clsid, IID_IClassFactory, factory->ReceiveVoid());
    // A success without an object becomes E_POINTER, so after any success the caller can use the
    // factory without testing it.
    if (SUCCEEDED(hr) && !*factory) return E_POINTER;
    return hr;
}

bool CreateApo(const Target& target, ApoDriver* apo, std::string* error) {
    ApoDriver::CreateFailure failure;
    if (apo->Create(target.getClassObject, target.clsid, &failure)) return true;
    // A success that handed out no class object or no object is answered as E_POINTER.
    const HRESULT hr = failure.answer;
    switch (failure.step) {
        case ApoDriver::Step::kClassObject:
            *error = ClassObjectFailure(target.clsid, FAILED(hr) ? hr : E_POINTER);
            break;
        case ApoDriver::Step::kCreateInstance:
            *error = "CreateInstance for IAudioProcessingObject failed: " + HresultText(FAILED(hr) ? hr : E_POINTER);
            break;
        case ApoDriver::Step::kRealTimeInterface:
            *error = "the object does not answer IAudioProcessingObjectRT: " + HresultText(hr);
            break;
        case ApoDriver::Step::kConfigurationInterface:
            *error = "the object does not answer IAudioProcessingObjectConfiguration: " + HresultText(hr);
            break;
    }
    return false;
}

// The keys and their types were checked on the command line; the in-memory store refuses a value
// only when it is out of memory, which the check then meets anyway. Storing the same values again
// changes nothing, so every object of a check gets them.
namespace {
void StoreSettings(const Target& target, const TestEndpoint& endpoint) {
    for (const Setting& setting : target.settings) ApplySetting(setting, endpoint.systemEffects());
}
}  // namespace

// Fills the record without calling Initialize. The record is a plain struct with bare interface
// pointers, so keep `endpoint` alive while it is in use.
APOInitSystemEffects InitRecord(const Target& target, const TestEndpoint& endpoint) {
    StoreSettings(target, endpoint);
    return ApoDriver::InitRecord(target.clsid, endpoint.endpointProperties(), endpoint.systemEffects());
}

HRESULT InitializeApo(const Target& target, const TestEndpoint& endpoint, ApoDriver* apo) {
    StoreSettings(target, endpoint);
    return apo->Initialize(target.clsid, endpoint.endpointProperties(), endpoint.systemEffects());
}

bool CreateInitializedApo(const Target& target, const TestEndpoint& endpoint, ApoDriver* apo, std::string* error) {
    // The order matters: without an open endpoint no object is created, and `error` holds the
    // reason of whichever step failed.
    if (!endpoint.Ready(error) || !CreateApo(target, apo, error)) return false;
    const HRESULT hr = InitializeApo(target, endpoint, apo);
    if (FAILED(hr)) {
        *error = "Initialize failed: " + HresultText(hr);
        return false;
    }
    return true;
}

std::string DescribePair(const FormatPair& pair) {
    return DescribeFormat(pair.input) + " -> " + DescribeFormat(pair.output);
}

// Tries each common layout as input against each as output, with the same rate on both sides. With
// three layouts that is at most 3 + 9 = 12 questions per rate, 24 in all, and at most 18 pairs.
std::vector<FormatPair> AcceptedPairs(IAudioProcessingObject* apo) {
    static const FLOAT32 kRates[] = {48000.0f, 44100.0f};
    std::vector<FormatPair> pairs;
    for (const FLOAT32 rate : kRates) {
        for (int i = 0; i < CommonLayoutCount(); ++i) {
            const DWORD inMask = CommonLayouts()[i].mask;
            const UNCOMPRESSEDAUDIOFORMAT input = FloatFormat(PositionCount(inMask), inMask, rate);
            ComPtr<IAudioMediaType> inputType;
            // Only S_OK is acceptance. S_FALSE means that the module suggests another format, and
            // SUCCEEDED would let it through.
            if (AskInput(apo, input, &inputType) != S_OK) continue;
            for (int o = 0; o < CommonLayoutCount(); ++o) {
                const DWORD outMask = CommonLayouts()[o].mask;
                const UNCOMPRESSEDAUDIOFORMAT output = FloatFormat(PositionCount(outMask), outMask, rate);
                if (AskOutput(apo, inputType.get(), output) == S_OK) pairs.push_back({input, output});
            }
        }
    }
    // Stereo to stereo at 48000 Hz first: the stream every module should take.
    for (std::size_t p = 0; p < pairs.size(); ++p) {
        // Testing the input's rate is enough, as both formats of a pair were built with the same
        // one.
        if (pairs[p].input.dwChannelMask == KSAUDIO_SPEAKER_STEREO &&
            pairs[p].output.dwChannelMask == KSAUDIO_SPEAKER_STEREO && pairs[p].input.fFramesPerSecond == 48000.0f) {
            // A swap, so the pair that was first moves to place p. When no such pair was accepted,
            // the order stays as found and pairs[0] is simply the first accepted one.
            std::swap(pairs[0], pairs[p]);
            break;
        }
    }
    return pairs;
}

bool CreateApoForFirstPair(const Target& target, const TestEndpoint& endpoint, ApoDriver* apo, FormatPair* pair,
                           std::string* error) {
    if (!CreateInitializedApo(target, endpoint, apo, error)) return false;
    const std::vector<FormatPair> pairs = AcceptedPairs(apo->object());
    // On this failure the object has already been created and initialized, and `apo` still holds
    // it.
    if (pairs.empty()) {
        *error = "the module accepts no float pair to process";
        return false;
    }
    *pair = pairs[0];
    return true;
}

// Each buffer has room for maxFrames times the channel count, plus the guard: 480 stereo frames
// take 960 floats and then kCanaryFloats canaries. `apo` is kept by reference and must outlive the
// stream.
Stream::Stream(ApoDriver& apo, const FormatPair& pair, UINT32 maxFrames)
    : apo_(apo),
      pair_(pair),
      maxFrames_(maxFrames),
      input_(static_cast<std::size_t>(maxFrames) * pair.input.dwSamplesPerFrame + kCanaryFloats, CanaryValue()),
      output_(static_cast<std::size_t>(maxFrames) * pair.output.dwSamplesPerFrame + kCanaryFloats, CanaryValue()) {
    // The vectors start out as canaries throughout; zeroing all but the last kCanaryFloats leaves
    // silence followed by the guard.
    std::fill(input_.begin(), input_.end() - kCanaryFloats, 0.0f);
    std::fill(output_.begin(), output_.end() - kCanaryFloats, 0.0f);
    // The results are not tested here; a type that could not be made stays empty, and Lock then
    // answers E_OUTOFMEMORY.
    CreateMediaType(pair.input, inputType_.Receive());
    CreateMediaType(pair.output, outputType_.Receive());
}

Stream::~Stream() {
    // Lock gave out pointers into buffers that are freed right after this, so the object must not
    // stay locked.
    if (apo_.locked()) Unlock();
}

HRESULT Stream::Lock() {
    if (!inputType_ || !outputType_) return E_OUTOFMEMORY;
    // The raw data pointers are passed on, so neither vector may be resized while the object is
    // locked.
    return apo_.Lock({inputType_.get(), input_.data(), maxFrames_}, {outputType_.get(), output_.data(), maxFrames_});
}

// Covers the guard too, so CanariesIntact still holds afterwards and OutputUntouched can notice a
// write anywhere in the buffer.
void Stream::FillOutputWithCanaries() { std::fill(output_.begin(), output_.end(), CanaryValue()); }

bool Stream::OutputUntouched() const { return CanariesAfter(output_, 0); }

// Looks only at the guards, of the input as well as the output; writes within the first maxFrames
// frames do not count.
bool Stream::CanariesIntact() const {
    return CanariesAfter(input_, input_.size() - kCanaryFloats) && CanariesAfter(output_, output_.size() - kCanaryFloats);
}

// The register's value at construction is what every later Changed call compares with and
// restores.
MxcsrWatch::MxcsrWatch() : expected_(_mm_getcsr()) {}

bool MxcsrWatch::Changed(const char* what) {
    // The exception flags (bits 0 to 5) are sticky status, set by any arithmetic; only the
    // control bits belong to the caller.
    constexpr unsigned int kStatusFlags = 0x3F;
    const unsigned int now = _mm_getcsr();
    // From 0x1F80, a value of 0x1FA0 differs only in status bit 5 and is no change; 0x9FC0 also
    // has control bits 15 and 6 set and is one.
    if ((now & ~kStatusFlags) == (expected_ & ~kStatusFlags)) return false;
    // Put back so that the next call starts from the expected mode and is not blamed for this
    // change.
    _mm_setcsr(expected_);
    // Keeps the pointer and not a copy, so `what` must outlive the watch, as a string literal
    // does.
    if (firstChange_ == nullptr) firstChange_ = what;
    return true;
}

// True for a count of 0. Canaries are NaNs, so a sample that was never written over one makes this
// false.
bool AllFinite(const float* samples, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        if (!std::isfinite(samples[i])) return false;
    }
    return true;
}

// The unit is appended as given, so the caller picks its form: Count(480, "frames") gives "480
// frames".
std::string Count(std::uint64_t value, const char* unit) { return std::to_string(value) + " " + unit; }

}  // namespace lfxhost::check
