/*
 * Runs interleaved samples through a freshly created ZAVOLFX object and gathers its output,
 * channel count and latency for a test. Surroundings supplies the COM apartment, class objects and
 * stores before the object exists, and two Connections hold the buffers that are described to
 * LockForProcess and then read and written by APOProcess. The order is fixed: create, initialize,
 * lock, process period by period, unlock. A failure up to and including the lock ends the run with
 * an empty result.
 */
#include "reference_chain.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "apo/media_type.h"
#include "component_harness.h"
#include "components/reference_components.h"
#include "server/lfx_apo_object.h"
#include "lfx/module_identity.h"
#include "tests/support/call_log.h"
#include "tests/support/com_apartment.h"
#include "tests/support/fake_device_enumerator.h"
#include "tests/support/fake_property_store.h"
#include "tests/support/float_format.h"

namespace component_tests {

namespace {

constexpr float kChainRate = 48000.0f;
constexpr HNSTIME kHnsPerSecond = 10000000;

// What the object needs around it, torn down in reverse order: the apartment first up and last
// down, then the class objects and the stores.
struct Surroundings {
    // Registration sits in the body because the members are built first, in declaration order: the
    // apartment is up by then, and enumerators can take the address of log.
    Surroundings() : enumerators(&log) {
        EXPECT_EQ(S_OK, RegisterReferenceComponents(cookies));
    }
    // The body runs before any member is destroyed, so the class objects are revoked while the
    // apartment still stands.
    ~Surroundings() { RevokeReferenceComponents(cookies); }

    ComApartment apartment;
    CallLog log;
    FakeDeviceEnumerators enumerators;
    DWORD cookies[6] = {};
    Ref<FakePropertyStore> store{FakePropertyStore::Create()};
    Ref<FakePropertyStore> endpointStore{FakePropertyStore::Create()};
};

// One connection's format, media type and buffer.
struct Connection {
    Connection(std::uint32_t mask, UINT32 frames) : format(test_support::FloatFormat(mask, kChainRate)) {
        EXPECT_EQ(S_OK, CreateMediaTypeFromUncompressedFormat(&format, reinterpret_cast<IAudioMediaType**>(type.out())));
        buffer.assign(std::size_t{frames} * format.dwSamplesPerFrame, 0.0f);
        // The descriptor keeps the bare addresses of the buffer and the media type, so the buffer
        // must not be resized, nor the Connection copied, once this is set.
        descriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL, reinterpret_cast<UINT_PTR>(buffer.data()), frames,
                      type.get(), APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    }
    UNCOMPRESSEDAUDIOFORMAT format;
    Ref<IAudioMediaType> type;
    std::vector<float> buffer;
    APO_CONNECTION_DESCRIPTOR descriptor = {};
};

}  // namespace

ChainOutput RunReferenceChain(const ChainSetup& setup, const std::vector<float>& input, UINT32 periodFrames) {
    Surroundings around;
    for (const auto& [key, value] : setup.settings) around.store->SetUInt32(*key, value);

    // Declared after the surroundings, these references are released before the classes are
    // revoked and the apartment closes, on the early returns too.
    Ref<IAudioProcessingObject> apo;
    Ref<IAudioProcessingObjectRT> rt;
    Ref<IAudioProcessingObjectConfiguration> config;
    if (CreateLfxApoInstance(nullptr, IID_IAudioProcessingObject, apo.out()) != S_OK ||
        apo->QueryInterface(IID_IAudioProcessingObjectRT, rt.out()) != S_OK ||
        apo->QueryInterface(IID_IAudioProcessingObjectConfiguration, config.out()) != S_OK) {
        ADD_FAILURE() << "creating ZAVOLFX failed";
        return {};
    }
    APOInitSystemEffects init = {};
    init.APOInit.cbSize = sizeof(init);
    init.APOInit.clsid = CLSID_ZAVOLFX;
    init.pAPOEndpointProperties = around.endpointStore.get();
    init.pAPOSystemEffectsProperties = around.store.get();
    if (apo->Initialize(sizeof(init), reinterpret_cast<BYTE*>(&init)) != S_OK) {
        ADD_FAILURE() << "Initialize failed";
        return {};
    }

    Connection in(setup.inputMask, periodFrames);
    Connection out(setup.outputMask, periodFrames);
    APO_CONNECTION_DESCRIPTOR* ins[] = {&in.descriptor};
    APO_CONNECTION_DESCRIPTOR* outs[] = {&out.descriptor};
    if (config->LockForProcess(1, ins, 1, outs) != S_OK) {
        ADD_FAILURE() << "LockForProcess failed";
        return {};
    }
    ChainOutput result;
    HNSTIME latency = 0;
    EXPECT_EQ(S_OK, apo->GetLatency(&latency));
    // Multiplying before dividing keeps the fraction: 50000 units of 100 ns times 48000 over
    // 10000000 is 240 frames. A remainder is cut off, not rounded.
    result.latencyFrames = static_cast<std::uint32_t>(latency * static_cast<HNSTIME>(kChainRate) / kHnsPerSecond);
    result.channels = out.format.dwSamplesPerFrame;

    const std::size_t inChannels = in.format.dwSamplesPerFrame;
    const std::size_t frames = input.size() / inChannels;
    for (std::size_t offset = 0; offset < frames; offset += periodFrames) {
        // The last period may be short: 1000 frames in periods of 480 give calls of 480, 480 and
        // 40. A period of 0 would never advance the loop.
        const auto n = static_cast<UINT32>(std::min<std::size_t>(periodFrames, frames - offset));
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(offset * inChannels), n * inChannels, in.buffer.begin());
        APO_CONNECTION_PROPERTY inProperty = {reinterpret_cast<UINT_PTR>(in.buffer.data()), n, BUFFER_VALID,
                                              APO_CONNECTION_PROPERTY_SIGNATURE};
        APO_CONNECTION_PROPERTY outProperty = {reinterpret_cast<UINT_PTR>(out.buffer.data()), 0, BUFFER_INVALID,
                                               APO_CONNECTION_PROPERTY_SIGNATURE};
        APO_CONNECTION_PROPERTY* inProperties[] = {&inProperty};
        APO_CONNECTION_PROPERTY* outProperties[] = {&outProperty};
        rt->APOProcess(1, inProperties, 1, outProperties);
        result.samples.insert(result.samples.end(), out.buffer.begin(), out.buffer.begin() + n * result.channels);
    }
    config->UnlockForProcess();
    return result;
}

}  // namespace component_tests
