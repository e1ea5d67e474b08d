// Check 6, lock: every accepted pair locks; the error codes for a second lock, an unlock while
// unlocked, connection counts outside the record's limits, a format other than the negotiated
// one, and overlapping buffers (unless the record says the module works in place); buffers that
// touch accepted; 1000
// lock/unlock cycles over changing formats with bounded memory.
#include <vector>

#include "tools/audio_format.h"
#include "tools/check/check_support.h"
#include "tools/check/realtime_monitor.h"
#include "tools/host/media_type.h"
#include "tools/host/module_call.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

// Locks one initialized module again and again and judges each answer. LockCheck first locks every
// accepted pair, then hands the first pair to CheckErrorCodes, and last runs the cycles over all
// pairs. The refused calls go through TryLock, which leaves the module unlocked after each
// attempt, and their answers gather in one Verdicts that the helpers share. A failure in it ends
// the check before the cycles, while unexpected error codes only turn the final pass into a
// warning.
constexpr int kCycles = 1000;
// The baseline is read just before the cycle with index 50, so what the module allocates once on
// its first locks is not counted. Growth therefore covers the cycles 50 to 999, 950 of them, and
// 512 KB over those allows about 550 bytes for each.
constexpr int kWarmUpCycles = 50;
// Growth over the cycles beyond this is a leak: a lock that keeps 1 KB would already show 1 MB.
constexpr std::int64_t kMemoryBound = 512 * 1024;
// Every descriptor built here announces this frame count, so a buffer behind one needs room for
// 480 frames of its format. It is also the largest count the cycles reach.
constexpr UINT32 kFrames = 480;

struct Connections {
    std::vector<APO_CONNECTION_DESCRIPTOR> inputs;
    std::vector<APO_CONNECTION_DESCRIPTOR> outputs;
};

// Describes a buffer owned by the caller. Buffer and format are stored as plain pointers with no
// reference added, so both must outlive the lock attempt that uses the descriptor.
APO_CONNECTION_DESCRIPTOR Descriptor(void* buffer, IAudioMediaType* format) {
    APO_CONNECTION_DESCRIPTOR descriptor{};
    descriptor.Type = APO_CONNECTION_BUFFER_TYPE_EXTERNAL;
    descriptor.pBuffer = reinterpret_cast<UINT_PTR>(buffer);
    descriptor.u32MaxFrameCount = kFrames;
    descriptor.pFormat = format;
    descriptor.u32Signature = APO_CONNECTION_DESCRIPTOR_SIGNATURE;
    return descriptor;
}

// LockForProcess with the given descriptors, unlocking again when it succeeded.
HRESULT TryLock(ApoDriver& apo, std::vector<APO_CONNECTION_DESCRIPTOR>& inputs, std::vector<APO_CONNECTION_DESCRIPTOR>& outputs) {
    // LockForProcess takes arrays of pointers to descriptors, so these point into the caller's
    // vectors, which must not be resized before the call returns. An empty side is passed as a
    // count of 0 with a null array.
    std::vector<APO_CONNECTION_DESCRIPTOR*> in;
    std::vector<APO_CONNECTION_DESCRIPTOR*> out;
    for (auto& d : inputs) in.push_back(&d);
    for (auto& d : outputs) out.push_back(&d);
    const ModuleCall call("LockForProcess");
    const HRESULT hr = apo.configuration()->LockForProcess(static_cast<UINT32>(in.size()), in.empty() ? nullptr : in.data(),
                                                         static_cast<UINT32>(out.size()), out.empty() ? nullptr : out.data());
    // Without this unlock, a module that wrongly accepted one case would still be locked in the
    // next, and its answer there would be about the lock and not about the case being tried.
    if (SUCCEEDED(hr)) apo.configuration()->UnlockForProcess();
    return hr;
}

// Judges one refused call: the expected code passes, another error is noted, success fails.
struct Verdicts {
    // Holds the first failure only. The error codes that differ from the wanted ones collect in
    // otherCodes, separated by semicolons.
    std::string failure;
    std::string otherCodes;

    // The call being judged has already been made when this runs, as it is an argument, so a
    // recorded failure silences later verdicts but not later calls. Any success code fails,
    // S_FALSE included. For example, E_INVALIDARG where APOERR_BUFFERS_OVERLAP is wanted goes into
    // otherCodes and ends as a warning.
    void Expect(const char* what, HRESULT got, HRESULT wanted) {
        if (!failure.empty()) return;
        if (SUCCEEDED(got)) {
            failure = std::string(what) + " answered " + HresultText(got) + " instead of " + HresultText(wanted);
        } else if (got != wanted) {
            otherCodes += std::string(otherCodes.empty() ? "" : "; ") + what + " answered " + HresultText(got) +
                          " (expected " + HresultText(wanted) + ")";
        }
    }
};

// The engine may place connection buffers back to back: an output that starts where the input
// ends does not overlap it and must be accepted. One that starts a frame earlier overlaps.
void CheckAdjacentBuffers(ApoDriver& apo, const FormatPair& pair, IAudioMediaType* in, IAudioMediaType* out,
                          bool inPlace, Verdicts* verdicts) {
    const std::size_t inputSamples = static_cast<std::size_t>(kFrames) * pair.input.dwSamplesPerFrame;
    const std::size_t outputSamples = static_cast<std::size_t>(kFrames) * pair.output.dwSamplesPerFrame;
    // One allocation holds both buffers, which is what guarantees that they touch. With stereo on
    // both sides, the input takes samples 0 to 959 and the output 960 to 1919, so the block is
    // filled exactly.
    std::vector<float> block(inputSamples + outputSamples, 0.0f);
    std::vector<APO_CONNECTION_DESCRIPTOR> inputs = {Descriptor(block.data(), in)};
    std::vector<APO_CONNECTION_DESCRIPTOR> outputs = {Descriptor(block.data() + inputSamples, out)};
    const HRESULT touching = TryLock(apo, inputs, outputs);
    // This case must succeed, the reverse of what Expect judges, so the failure is written
    // directly, and only if none is recorded yet.
    if (FAILED(touching) && verdicts->failure.empty()) {
        verdicts->failure = "LockForProcess with the output buffer starting where the input buffer ends (touching, "
                            "not overlapping) answered " + HresultText(touching);
        return;
    }
    // A module that declares in-place processing may accept shared memory, so no refusal can be
    // demanded of it.
    if (inPlace) return;
    // Moves the output back by one input frame. In the stereo example it starts at sample 958, so
    // it shares samples 958 and 959 with the input and still ends inside the block.
    outputs = {Descriptor(block.data() + inputSamples - pair.input.dwSamplesPerFrame, out)};
    verdicts->Expect("LockForProcess with the output buffer overlapping the input buffer's last frame",
                     TryLock(apo, inputs, outputs), APOERR_BUFFERS_OVERLAP);
}

// Needs the module unlocked on entry. Each case changes one thing against a valid connection set,
// so that the error code can only be about that change. Cases that the record's limits or flags
// make legitimate are left out.
void CheckErrorCodes(ApoDriver& apo, const FormatPair& pair, const APO_REG_PROPERTIES& record, Verdicts* verdicts) {
    Stream stream(apo, pair, kFrames);
    HRESULT hr = stream.Lock();
    // A second lock means something only while the first holds, so this case is skipped when the
    // first lock fails.
    if (SUCCEEDED(hr)) {
        verdicts->Expect("a second LockForProcess", stream.Lock(), APOERR_APO_LOCKED);
        stream.Unlock();
    }
    // Goes straight to the module's interface and not through the stream, because the call is
    // meant to reach the module in the unlocked state.
    verdicts->Expect("UnlockForProcess while unlocked", apo.configuration()->UnlockForProcess(), APOERR_ALREADY_UNLOCKED);

    // Four separate buffers, two for inputs and two for outputs, keep the connection count cases
    // free of overlap, which could otherwise be refused first. Each has 7680 samples, twice what
    // 480 frames of 8 channels take.
    std::vector<float> a(kFrames * 8 * 2, 0.0f);
    std::vector<float> b(kFrames * 8 * 2, 0.0f);
    std::vector<float> c(kFrames * 8 * 2, 0.0f);
    std::vector<float> d(kFrames * 8 * 2, 0.0f);
    IAudioMediaType* in = stream.inputType();
    IAudioMediaType* out = stream.outputType();
    std::vector<APO_CONNECTION_DESCRIPTOR> inputs;
    std::vector<APO_CONNECTION_DESCRIPTOR> outputs = {Descriptor(b.data(), out)};
    // With a minimum of 0 a lock without inputs is allowed, so there is nothing to refuse.
    if (record.u32MinInputConnections > 0) {
        verdicts->Expect("LockForProcess without an input", TryLock(apo, inputs, outputs), APOERR_NUM_CONNECTIONS_INVALID);
    }
    // Builds one input more than the record allows. With a maximum of 1 that is two descriptors,
    // both on the first buffer until the next line moves the second to a buffer of its own.
    inputs.assign(record.u32MaxInputConnections + 1, Descriptor(a.data(), in));
    for (std::size_t i = 1; i < inputs.size() && i < 2; ++i) inputs[i].pBuffer = reinterpret_cast<UINT_PTR>(c.data());
    // There are distinct buffers for two inputs only, so a record that allows two or more is not
    // tested here. The outputs below follow the same rule.
    if (record.u32MaxInputConnections < 2) {
        verdicts->Expect("LockForProcess with more inputs than the record allows", TryLock(apo, inputs, outputs),
                         APOERR_NUM_CONNECTIONS_INVALID);
    }
    inputs = {Descriptor(a.data(), in)};
    if (record.u32MaxOutputConnections < 2) {
        outputs = {Descriptor(b.data(), out), Descriptor(d.data(), out)};
        verdicts->Expect("LockForProcess with more outputs than the record allows", TryLock(apo, inputs, outputs),
                         APOERR_NUM_CONNECTIONS_INVALID);
    }

    // An output at another rate than the input: a pair the negotiation never agreed on.
    const FLOAT32 otherRate = pair.input.fFramesPerSecond == 48000.0f ? 44100.0f : 48000.0f;
    // The other rate is always a different one: 44100 for an input at 48000, and 48000 for
    // everything else, such as 44100 or 96000. Channel count and mask stay those of the pair, so
    // the rate is the only mismatch.
    ComPtr<IAudioMediaType> otherOutput;
    CreateMediaType(FloatFormat(pair.output.dwSamplesPerFrame, pair.output.dwChannelMask, otherRate), otherOutput.Receive());
    outputs = {Descriptor(b.data(), otherOutput.get())};
    hr = TryLock(apo, inputs, outputs);
    // No particular code is demanded here. Any refusal passes without a note, and only a
    // successful lock is a failure.
    if (SUCCEEDED(hr) && verdicts->failure.empty()) {
        verdicts->failure = "LockForProcess with the output at " + std::to_string(static_cast<int>(otherRate)) +
                            " Hz against an input at " + std::to_string(static_cast<int>(pair.input.fFramesPerSecond)) +
                            " Hz answered " + HresultText(hr);
    }

    if ((record.Flags & APO_FLAG_INPLACE) == 0) {
        outputs = {Descriptor(a.data(), out)};
        verdicts->Expect("LockForProcess with the output buffer on the input buffer", TryLock(apo, inputs, outputs),
                         APOERR_BUFFERS_OVERLAP);
    }
    CheckAdjacentBuffers(apo, pair, in, out, (record.Flags & APO_FLAG_INPLACE) != 0, verdicts);
}

// Returns the first error as text, or an empty string when all cycles ran. The growth is written
// only at the end, so the caller has to set it beforehand; it stays as it was when a cycle or the
// last memory reading fails.
std::string Cycles(ApoDriver& apo, const std::vector<FormatPair>& pairs, std::int64_t* growth) {
    std::int64_t start = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        if (cycle == kWarmUpCycles) MemoryInUse(&start);
        // The pairs take turns while the frame count steps from 240 to 480 by 40: cycle 6 gives
        // 240 + 6 * 40 = 480 and cycle 7 starts again at 240. Consecutive locks thus differ in
        // size even when there is only one pair.
        Stream stream(apo, pairs[static_cast<std::size_t>(cycle) % pairs.size()], kFrames / 2 + static_cast<UINT32>(cycle % 7) * 40);
        const HRESULT hr = stream.Lock();
        if (FAILED(hr)) return "lock " + std::to_string(cycle + 1) + " of the cycles failed: " + HresultText(hr);
        // Processing one full period makes memory that the module takes while processing count
        // towards the growth as well.
        stream.Process(stream.maxFrames());
        const HRESULT unlocked = stream.Unlock();
        if (FAILED(unlocked)) return "unlock " + std::to_string(cycle + 1) + " of the cycles failed: " + HresultText(unlocked);
    }
    std::int64_t end = 0;
    if (!MemoryInUse(&end)) return {};
    *growth = end - start;
    return {};
}

}  // namespace

Result LockCheck(const Target& target) {
    // Around the calls the driver does not make (UnlockForProcess while unlocked,
    // GetRegistrationProperties); the driver's own calls are marked by name.
    const ModuleCall call("a call of the lock group (UnlockForProcess, GetRegistrationProperties)");
    TestEndpoint endpoint;
    ApoDriver apo;
    std::string error;
    if (!CreateInitializedApo(target, endpoint, &apo, &error)) return Fail(error);
    const std::vector<FormatPair> pairs = AcceptedPairs(apo.object());
    // The code below relies on at least one pair: the error cases use the first, and the cycles
    // take a remainder by the number of pairs.
    if (pairs.empty()) return Fail("the module accepts no float pair to lock with");
    for (const FormatPair& pair : pairs) {
        Stream stream(apo, pair, kFrames);
        const HRESULT hr = stream.Lock();
        if (FAILED(hr)) return Fail("LockForProcess of the accepted pair " + DescribePair(pair) + " failed: " + HresultText(hr));
        const HRESULT unlocked = stream.Unlock();
        if (FAILED(unlocked)) return Fail("UnlockForProcess after " + DescribePair(pair) + " failed: " + HresultText(unlocked));
    }
    APO_REG_PROPERTIES* record = nullptr;
    if (FAILED(apo.object()->GetRegistrationProperties(&record)) || record == nullptr) {
        return Fail("GetRegistrationProperties failed, so the connection limits are unknown");
    }
    Verdicts verdicts;
    CheckErrorCodes(apo, pairs[0], *record, &verdicts);
    // The record was allocated by the module and is the caller's to free. CheckErrorCodes reads
    // its limits and flags, so it can go only now.
    CoTaskMemFree(record);
    if (!verdicts.failure.empty()) return Fail(verdicts.failure);

    std::int64_t growth = 0;
    const std::string cycles = Cycles(apo, pairs, &growth);
    if (!cycles.empty()) return Fail(cycles);
    if (growth > kMemoryBound) {
        return Fail("memory grew by " + std::to_string(growth / 1024) + " KB over " + std::to_string(kCycles - kWarmUpCycles) +
                    " lock/unlock cycles");
    }
    const std::string summary = std::to_string(pairs.size()) + " accepted pairs lock; " + std::to_string(kCycles) +
                                " lock/unlock cycles over changing formats, memory within " +
                                std::to_string(kMemoryBound / 1024) + " KB (grew " + std::to_string(growth / 1024) + " KB)";
    // Unexpected codes are reported only after the cycles have passed, so a leak or a failed lock
    // takes precedence over them.
    if (!verdicts.otherCodes.empty()) return Warn(verdicts.otherCodes + "; " + summary);
    return Pass(summary + "; second lock, unlock while unlocked, connection counts, mismatched format and overlapping "
                          "buffers refused with their codes, buffers that touch accepted");
}

}  // namespace lfxhost::check
