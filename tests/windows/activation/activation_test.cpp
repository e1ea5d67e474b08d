// The real ZAVOLFXAPO.dll, registered with regsvr32 and created through the COM runtime's
// InprocServer32 lookup, driven as the audio engine drives it: initialized with a property store,
// locked for stereo at 48000 frames per second and fed audio through fake components that the
// test registers with CoRegisterClassObject.
#include <gtest/gtest.h>

#include <vector>

#include "apo/media_type.h"
#include "tests/support/call_log.h"
#include "tests/support/fake_component.h"
#include "tests/support/fake_device_enumerator.h"
#include "tests/support/fake_property_store.h"
#include "tests/support/float_format.h"
#include "tests/windows/module_under_test.h"

namespace {

// Takes one effect object through its whole life in a real COM runtime. The fixture sets up COM
// and the registration around the test, and the body then walks the object through Initialize,
// LockForProcess, APOProcess, UnlockForProcess and the final Release, in that order. The fake
// components and the fake enumerator share one call log, and their state shows what the object did
// at each stage.
class ActivationTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, but GoogleTest still runs TearDown. SUCCEEDED also
    // accepts S_FALSE, which COM returns on a thread already initialized and which needs its own
    // CoUninitialize too.
    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED)));
        module_test::RemoveRegistration();
        // The quotes keep a path with spaces in one argument, and /s suppresses the message box
        // that would stall an unattended run.
        ASSERT_EQ(0, module_test::RunRegsvr32(L"/s \"" + module_test::DllPath() + L"\""));
    }
    void TearDown() override {
        module_test::RunRegsvr32(L"/u /s \"" + module_test::DllPath() + L"\"");
        module_test::RemoveRegistration();
        CoUninitialize();
    }
};

// Checks that CoCreateInstance of ZAVOLFX gives a working effect host: the components are created
// through the class table, configured at lock, run on every period, and the stereo signal comes
// out with their gains once the start-up fade is over.
TEST_F(ActivationTest, CreatedObjectProcessesAudioThroughComponents) {
    // Declared before the fakes that hold its address, so it is destroyed after them.
    CallLog log;
    FakeComponents components(&log);
    FakeDeviceEnumerators enumerators(&log);
    for (int n = 1; n <= 6; ++n) components.Config(n).logProcess = false;
    // Component 6 alone gets a gain and a latency, so the figures expected below come from it.
    components.Config(6).mode = FakeProcessMode::Gain;
    components.Config(6).gain = 0.5f;
    components.Config(6).latencyFrames = 480;
    FakePropertyStore* store = FakePropertyStore::Create();
    // Zero means that system effects are not disabled for the endpoint.
    store->SetUInt32(PKEY_AudioEndpoint_Disable_SysFx, 0);

    IAudioProcessingObject* apo = nullptr;
    ASSERT_EQ(S_OK, CoCreateInstance(module_test::kClassId, nullptr, CLSCTX_INPROC_SERVER, IID_IAudioProcessingObject,
                                     reinterpret_cast<void**>(&apo)));
    APOInitSystemEffects init = {};
    // The size covers the whole structure, not just the APOInit header at its start.
    init.APOInit.cbSize = sizeof(init);
    init.APOInit.clsid = module_test::kClassId;
    init.pAPOSystemEffectsProperties = store;
    init.pAPOEndpointProperties = store;
    ASSERT_EQ(S_OK, apo->Initialize(sizeof(init), reinterpret_cast<BYTE*>(&init)));
    EXPECT_EQ(1u, log.Matching("6:Init").size());
    EXPECT_NE(nullptr, enumerators.Client());

    const UNCOMPRESSEDAUDIOFORMAT format = test_support::FloatFormat(KSAUDIO_SPEAKER_STEREO, 48000.0f);
    IAudioMediaType* inType = nullptr;
    IAudioMediaType* outType = nullptr;
    ASSERT_EQ(S_OK, CreateMediaTypeFromUncompressedFormat(&format, &inType));
    ASSERT_EQ(S_OK, CreateMediaTypeFromUncompressedFormat(&format, &outType));
    IAudioMediaType* supported = nullptr;
    ASSERT_EQ(S_OK, apo->IsInputFormatSupported(nullptr, inType, &supported));
    supported->Release();

    constexpr UINT32 kFrames = 480;
    // Samples are interleaved, two floats to a frame.
    std::vector<float> input(2 * kFrames), output(2 * kFrames);
    APO_CONNECTION_DESCRIPTOR inDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                              reinterpret_cast<UINT_PTR>(input.data()), kFrames, inType,
                                              APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_DESCRIPTOR outDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL,
                                               reinterpret_cast<UINT_PTR>(output.data()), kFrames, outType,
                                               APO_CONNECTION_DESCRIPTOR_SIGNATURE};
    APO_CONNECTION_DESCRIPTOR* ins[] = {&inDescriptor};
    APO_CONNECTION_DESCRIPTOR* outs[] = {&outDescriptor};
    IAudioProcessingObjectConfiguration* config = nullptr;
    IAudioProcessingObjectRT* rt = nullptr;
    ASSERT_EQ(S_OK, apo->QueryInterface(IID_IAudioProcessingObjectConfiguration, reinterpret_cast<void**>(&config)));
    ASSERT_EQ(S_OK, apo->QueryInterface(IID_IAudioProcessingObjectRT, reinterpret_cast<void**>(&rt)));
    ASSERT_EQ(S_OK, config->LockForProcess(1, ins, 1, outs));
    // HNSTIME counts units of 100 ns: 480 / 48000 s is 10 ms, or 100000 units.
    HNSTIME latency = 0;
    ASSERT_EQ(S_OK, apo->GetLatency(&latency));
    EXPECT_EQ(100000, latency);  // 480 frames at 48000 frames per second

    APO_CONNECTION_PROPERTY in = {reinterpret_cast<UINT_PTR>(input.data()), kFrames, BUFFER_VALID,
                                  APO_CONNECTION_PROPERTY_SIGNATURE};
    // Starts empty and invalid, so the checks after the loop hold only if APOProcess fills in both
    // fields.
    APO_CONNECTION_PROPERTY out = {reinterpret_cast<UINT_PTR>(output.data()), 0, BUFFER_INVALID,
                                   APO_CONNECTION_PROPERTY_SIGNATURE};
    APO_CONNECTION_PROPERTY* inConnections[] = {&in};
    APO_CONNECTION_PROPERTY* outConnections[] = {&out};
    // The channels differ in size and sign, so swapped or mixed channels would show.
    for (std::size_t i = 0; i < input.size(); ++i) input[i] = (i % 2 == 0) ? 0.5f : -0.25f;
    // Each period overwrites the same output, so the checks see the last one. It starts after 19 *
    // 480 = 9120 frames, or 190 ms, by which time the fade must be over.
    for (int period = 0; period < 20; ++period) rt->APOProcess(1, inConnections, 1, outConnections);
    EXPECT_EQ(kFrames, out.u32ValidFrameCount);
    EXPECT_EQ(BUFFER_VALID, out.u32BufferFlags);
    EXPECT_EQ(20, components.State(6).processCount.load());
    // 0.5 * 0.5 = 0.25 and -0.25 * 0.5 = -0.125 are exact in float, so no tolerance is needed.
    EXPECT_EQ(0.25f, output[0]);
    EXPECT_EQ(-0.125f, output[1]);

    ASSERT_EQ(S_OK, config->UnlockForProcess());
    config->Release();
    rt->Release();
    // Comes after the other two interfaces are released, because only the last reference brings
    // the count to 0 and lets the checks below see what destruction leaves.
    EXPECT_EQ(0u, apo->Release());
    EXPECT_EQ(0, components.LiveObjects());
    EXPECT_EQ(nullptr, enumerators.Client());
    inType->Release();
    outType->Release();
    store->Release();
}

}  // namespace
