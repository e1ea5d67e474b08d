// Fake effect components for the six class ids. Each component is two COM objects, the control
// interface object and the processor, so the log tells which of the two is released. Every call
// is logged as "N:Call(args)" with " ftz" appended when flush-to-zero was set at the time.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "lfx/effect_component.h"
#include "tests/support/call_log.h"

// How the fake processor changes the block.
enum class FakeProcessMode {
    Identity,       // leaves samples and mask alone
    Gain,           // multiplies every present channel by `gain`
    ToOutputLayout, // sets presentMask to the output format's mask (new channels written as 0)
    ParameterGain,  // multiplies by `gain` / (1 + s % 4), s the sum of the parameters last sent
};

// Told of every call on a component's control interface, before it is logged: the call's name
// and its arguments (a float argument as its bit pattern; 0 where there is no second one).
using FakeControlObserver = std::function<void(const char* call, std::uint32_t first, std::uint32_t second)>;

struct FakeComponentConfig {
    bool installed = true;
    HRESULT createResult = S_OK;        // CoCreateInstance of the control interface
    HRESULT queryProcessorResult = S_OK;
    HRESULT initResult = S_OK;
    HRESULT latencyResult = S_OK;
    UINT32 latencyFrames = 0;
    FakeProcessMode mode = FakeProcessMode::Identity;
    float gain = 1.0f;
    bool logProcess = true;
    FakeControlObserver observer;  // none by default
};

struct FakeComponentState {
    FakeComponentConfig config;
    UNCOMPRESSEDAUDIOFORMAT inputFormat = {};
    UNCOMPRESSEDAUDIOFORMAT outputFormat = {};
    std::atomic<int> processCount{0};
    // Front left's first sample in the last block Process got (0 where front left was absent).
    std::atomic<float> firstFrontLeft{0.0f};
    std::atomic<int> liveObjects{0};
    // The values of the last SetParam1..SetParam5 calls (index = parameter number; parameter 2
    // at index 2 as the float it was sent as, the others as sent).
    std::atomic<std::uint32_t> params[6] = {};
    std::atomic<float> param2{0.0f};
};

// Registers class objects for the six component class ids in the process's class table, each
// creating fakes that follow its config. Revokes them on destruction.
class FakeComponents {
public:
    explicit FakeComponents(CallLog* log);
    ~FakeComponents();
    FakeComponents(const FakeComponents&) = delete;
    FakeComponents& operator=(const FakeComponents&) = delete;

    FakeComponentConfig& Config(int n) { return states_[n - 1]->config; }
    FakeComponentState& State(int n) { return *states_[n - 1]; }
    // Components 1..6 all uninstalled.
    void UninstallAll();
    int LiveObjects() const;

private:
    CallLog* log_;
    std::shared_ptr<FakeComponentState> states_[kComponentCount];
    DWORD cookies_[kComponentCount] = {};
};

// The FZ bit of MXCSR right now.
bool FlushToZeroIsSet();
