// A ZAVOLFX object driven the way the audio engine drives it, with fake components, a fake
// endpoint enumerator and a fake property store behind the module's real CoCreateInstance calls.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "apo/media_type.h"
#include "lfx/lfx_apo.h"
#include "lfx_apo_test_seam.h"
#include "server/lfx_apo_object.h"
#include "lfx/module_identity.h"
#include "tests/support/call_log.h"
#include "tests/support/com_apartment.h"
#include "tests/support/fake_component.h"
#include "tests/support/fake_device_enumerator.h"
#include "tests/support/fake_property_store.h"
#include "tests/support/float_format.h"

// Speaker masks with one bit per channel: 0x3 has two bits set, 0x33 four, 0x3F six and 0x63F
// eight.
constexpr std::uint32_t kStereo = 0x3;
constexpr std::uint32_t kQuad = 0x33;
constexpr std::uint32_t k51 = 0x3F;
constexpr std::uint32_t k71 = 0x63F;

using test_support::FloatFormat;

class HostFixture : public ::testing::Test {
protected:
    HostFixture() : components(&log), enumerators(&log) {
        store = FakePropertyStore::Create();
        endpointStore = FakePropertyStore::Create();
    }

    // The object goes first, while the stores it was given, the fakes and the COM apartment still
    // exist; the members are destroyed only after this body.
    ~HostFixture() override {
        ReleaseObject();
        store->Release();
        endpointStore->Release();
    }

    // Each of the three pointers owns its own reference to the one object. They are overwritten
    // without a release, so call ReleaseObject before creating a second object.
    void CreateObject() {
        ASSERT_EQ(S_OK, CreateLfxApoInstance(nullptr, IID_IAudioProcessingObject, reinterpret_cast<void**>(&apo)));
        ASSERT_EQ(S_OK, apo->QueryInterface(IID_IAudioProcessingObjectRT, reinterpret_cast<void**>(&rt)));
        ASSERT_EQ(S_OK, apo->QueryInterface(IID_IAudioProcessingObjectConfiguration,
                                            reinterpret_cast<void**>(&config)));
    }

    // The effect host behind the interface, and its state.
    CLfxApo* Host() { return static_cast<CLfxApo*>(apo); }
    LfxApoTestSeam Seam() { return LfxApoTestSeam(Host()); }

    // Returned by value so that a test can change a field before passing it on. The store pointers
    // are lent without an added reference; the fixture keeps its own until the destructor.
    APOInitSystemEffects InitRecord() {
        APOInitSystemEffects init = {};
        init.APOInit.cbSize = sizeof(init);
        init.APOInit.clsid = CLSID_ZAVOLFX_ForTests();
        init.pAPOEndpointProperties = endpointStore;
        init.pAPOSystemEffectsProperties = store;
        return init;
    }
    static CLSID CLSID_ZAVOLFX_ForTests() {
        return {0xCEDCD345, 0x8C2C, 0x4928, {0xB8, 0xC9, 0xAE, 0x86, 0x73, 0x72, 0xA7, 0xCF}};
    }

    HRESULT Initialize() {
        APOInitSystemEffects init = InitRecord();
        return apo->Initialize(sizeof(init), reinterpret_cast<BYTE*>(&init));
    }

    void CreateAndInitialize() {
        CreateObject();
        ASSERT_EQ(S_OK, Initialize());
    }

    // Locks for float streams of the given layouts with separate buffers of maxFrames.
    HRESULT Lock(std::uint32_t inMask, std::uint32_t outMask, float rate = 48000.0f, UINT32 maxFrames = 4096) {
        inFormat = FloatFormat(inMask, rate);
        outFormat = FloatFormat(outMask, rate);
        // Drops the types of an earlier Lock, whose pointers would otherwise be overwritten and
        // leaked.
        ReleaseMediaTypes();
        if (FAILED(CreateMediaTypeFromUncompressedFormat(&inFormat, &inType))) return E_FAIL;
        if (FAILED(CreateMediaTypeFromUncompressedFormat(&outFormat, &outType))) return E_FAIL;
        // Sized before the descriptors are filled, because assign may move the storage whose
        // address they take. With 4096 frames and 6 input channels this is 24576 zeroed floats.
        inBuffer.assign(std::size_t{maxFrames} * inFormat.dwSamplesPerFrame, 0.0f);
        outBuffer.assign(std::size_t{maxFrames} * outFormat.dwSamplesPerFrame, 0.0f);
        inDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL, reinterpret_cast<UINT_PTR>(inBuffer.data()), maxFrames,
                        inType, APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        outDescriptor = {APO_CONNECTION_BUFFER_TYPE_EXTERNAL, reinterpret_cast<UINT_PTR>(outBuffer.data()), maxFrames,
                         outType, APO_CONNECTION_DESCRIPTOR_SIGNATURE};
        // Only these pointer arrays are local. The descriptors are members, so they and the
        // buffers they name stay in place after the call.
        APO_CONNECTION_DESCRIPTOR* ins[] = {&inDescriptor};
        APO_CONNECTION_DESCRIPTOR* outs[] = {&outDescriptor};
        return config->LockForProcess(1, ins, 1, outs);
    }

    // One engine period: `input` holds frames x input channels; returns the output samples.
    std::vector<float> Process(const std::vector<float>& input, UINT32 flags = BUFFER_VALID) {
        // Whole frames only: 960 samples on 2 channels give 480 frames. They must not exceed the
        // maxFrames given to Lock, since the copy below does not check the size of inBuffer.
        const UINT32 frames = static_cast<UINT32>(input.size() / inFormat.dwSamplesPerFrame);
        std::copy(input.begin(), input.end(), inBuffer.begin());
        APO_CONNECTION_PROPERTY in = {reinterpret_cast<UINT_PTR>(inBuffer.data()), frames,
                                      static_cast<APO_BUFFER_FLAGS>(flags), APO_CONNECTION_PROPERTY_SIGNATURE};
        // Starts at 0 frames and BUFFER_INVALID, so any other value a test finds here afterwards
        // was written by APOProcess.
        outConnection = {reinterpret_cast<UINT_PTR>(outBuffer.data()), 0, BUFFER_INVALID,
                         APO_CONNECTION_PROPERTY_SIGNATURE};
        APO_CONNECTION_PROPERTY* ins[] = {&in};
        APO_CONNECTION_PROPERTY* outs[] = {&outConnection};
        rt->APOProcess(1, ins, 1, outs);
        // The length follows the input's frame count, not the count reported in outConnection: 480
        // frames to stereo return 960 samples. outBuffer is not cleared between periods, so
        // samples left unwritten keep their earlier values.
        return std::vector<float>(outBuffer.begin(), outBuffer.begin() + std::size_t{frames} * outFormat.dwSamplesPerFrame);
    }

    // One engine period of `frames` frames of whatever inBuffer holds, into outBuffer. Allocates
    // nothing itself, for the tests that count the module's allocations.
    void ProcessBuffers(UINT32 frames) {
        // The test fills inBuffer beforehand and reads outBuffer afterwards, with frames no larger
        // than Lock's maxFrames.
        APO_CONNECTION_PROPERTY in = {reinterpret_cast<UINT_PTR>(inBuffer.data()), frames, BUFFER_VALID,
                                      APO_CONNECTION_PROPERTY_SIGNATURE};
        outConnection = {reinterpret_cast<UINT_PTR>(outBuffer.data()), 0, BUFFER_INVALID,
                         APO_CONNECTION_PROPERTY_SIGNATURE};
        APO_CONNECTION_PROPERTY* ins[] = {&in};
        APO_CONNECTION_PROPERTY* outs[] = {&outConnection};
        rt->APOProcess(1, ins, 1, outs);
    }

    // `frames` frames of a constant value on every input channel.
    std::vector<float> Constant(UINT32 frames, float value) const {
        return std::vector<float>(std::size_t{frames} * inFormat.dwSamplesPerFrame, value);
    }

    // Runs past the start-up silence and fade-in (3072 + 4800 frames at 48 kHz) in 480-frame periods.
    void SettleStartupFade() {
        // 20 periods are 9600 frames, past the 7872 needed; the 17th period already reaches 8160.
        for (int i = 0; i < 20; ++i) Process(Constant(480, 0.0f));
    }

    void ReleaseMediaTypes() {
        if (inType != nullptr) inType->Release();
        if (outType != nullptr) outType->Release();
        // Cleared so that Lock, ReleaseObject and the destructor can each come here without
        // releasing a type twice.
        inType = outType = nullptr;
    }

    void ReleaseObject() {
        if (config != nullptr) config->Release();
        if (rt != nullptr) rt->Release();
        if (apo != nullptr) apo->Release();
        config = nullptr;
        rt = nullptr;
        apo = nullptr;
        ReleaseMediaTypes();
    }

    ComApartment apartment;  // first: the members below register class objects
    // Declared before the two fakes that take its address, so it is built before them and outlives
    // them.
    CallLog log;
    FakeComponents components;
    FakeDeviceEnumerators enumerators;
    FakePropertyStore* store = nullptr;
    FakePropertyStore* endpointStore = nullptr;
    IAudioProcessingObject* apo = nullptr;
    IAudioProcessingObjectRT* rt = nullptr;
    IAudioProcessingObjectConfiguration* config = nullptr;
    UNCOMPRESSEDAUDIOFORMAT inFormat = {};
    UNCOMPRESSEDAUDIOFORMAT outFormat = {};
    IAudioMediaType* inType = nullptr;
    IAudioMediaType* outType = nullptr;
    std::vector<float> inBuffer;
    std::vector<float> outBuffer;
    // Holds plain addresses of inBuffer and inType, which go stale once the media types are
    // released or the buffer is resized.
    APO_CONNECTION_DESCRIPTOR inDescriptor = {};
    APO_CONNECTION_DESCRIPTOR outDescriptor = {};
    APO_CONNECTION_PROPERTY outConnection = {};
};
