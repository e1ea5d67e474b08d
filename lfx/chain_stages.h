// The effect chain's six stages, one per external component, and everything the host knows about
// each stage in one row: which component runs it, the layouts the lock gives it, the delay line
// that stands in for it, how it counts in GetLatency, the settings Initialize reads once it has
// started and the property keys whose change concerns it. The chain runner (effect_chain.cpp)
// decides per block which stages run; the rows say what a stage is.
#pragma once

#include <cstdint>

#include "lfx/effect_component.h"
#include "lfx/effect_settings.h"
#include "lfx/planar_block.h"
#include "platform/platform.h"

// The stages in creation order; a stage's value is the number of the component that runs it.
enum class ChainStage : int {
    Upmixer = 1,           // stereo to the output's layout without low frequency
    Loudness = 2,          // no delay line: never asked for a latency
    Dialog = 3,            // on the 5.1 layout
    HeadphoneDownmix = 4,  // 5.1 to stereo; stereoOutSelect 0
    SpeakerDownmix = 5,    // 5.1 to stereo; stereoOutSelect 1
    Limiter = 6,           // last, on the output layout
};

constexpr int ComponentNumber(ChainStage stage) { return static_cast<int>(stage); }

// The channel layout a stage is given at lock, on one side: a copy of the stream's format with
// the layout changed, every other field the stream's.
enum class LayoutRule : std::uint8_t {
    Stream,       // the stream's own layout
    Surround,     // 5.1: kLayout5Point1, six channels
    Stereo,       // kLayoutStereo, two channels
    UpmixTarget,  // without low frequency: quad stays quad, 7.1 becomes 7.0, any other 5.0
};

// Whether GetLatency asks the stage's component for its latency.
enum class LatencyRule : std::uint8_t {
    NotCounted,           // never asked: the stage has no delay line
    Counted,              // asked when present
    CountedWhenLineFree,  // asked when present and no earlier stage on its delay line was asked
};

constexpr int kDelayLineCount = 4;
constexpr int kNoDelayLine = -1;
// The longest list of settings a stage names (the headphone downmix's readers).
constexpr int kMaxStageSettings = 7;

struct ChainStageRow {
    ChainStage stage;
    const CLSID* classId;
    const IID* controlId;
    // Index into CLfxApo::delayLines of the line that stands in for the bypassed stage, or
    // kNoDelayLine. The two downmixes share one line: at most one of them runs in a block, and
    // the lock sets it to each present one's latency in turn, so the last one present wins.
    int delayLine;
    LayoutRule inputLayout;
    LayoutRule outputLayout;
    LatencyRule latency;
    // Run by Initialize, in this order, right after the stage's component has started.
    SettingId initializeReaders[kMaxStageSettings];
    // A change of one of these keys runs its reader while the stage's component is present.
    SettingId notificationKeys[kMaxStageSettings];
};

// clang-format off
inline constexpr ChainStageRow kChainStages[kComponentCount] = {
    {ChainStage::Upmixer, &CLSID_Component1, &IID_ComponentControl1, 0,
     LayoutRule::Stream, LayoutRule::UpmixTarget, LatencyRule::Counted,
     {SettingId::MultiOutEnable},
     {SettingId::MultiOutEnable}},
    {ChainStage::Loudness, &CLSID_Component2, &IID_ComponentControl2, kNoDelayLine,
     LayoutRule::Stream, LayoutRule::Stream, LatencyRule::NotCounted,
     {SettingId::StereoOutSelect},
     {}},
    {ChainStage::Dialog, &CLSID_Component3, &IID_ComponentControl3, 1,
     LayoutRule::Surround, LayoutRule::Surround, LatencyRule::Counted,
     {SettingId::Component3Enable, SettingId::Component3Param1},
     {SettingId::Component3Enable, SettingId::Component3Param1}},
    {ChainStage::HeadphoneDownmix, &CLSID_Component4, &IID_ComponentControl4, 2,
     LayoutRule::Surround, LayoutRule::Stereo, LatencyRule::Counted,
     {SettingId::StereoOutEnable, SettingId::StereoOutSelect, SettingId::StereoOutParam2,
      SettingId::StereoOutParam3, SettingId::StereoOutParam4, SettingId::MultiOutEnable,
      SettingId::StereoOutParam5},
     {SettingId::StereoOutEnable, SettingId::StereoOutSelect, SettingId::StereoOutParam4,
      SettingId::StereoOutParam5, SettingId::StereoOutParam2, SettingId::StereoOutParam3}},
    {ChainStage::SpeakerDownmix, &CLSID_Component5, &IID_ComponentControl5, 2,
     LayoutRule::Surround, LayoutRule::Stereo, LatencyRule::CountedWhenLineFree,
     {SettingId::StereoOutEnable, SettingId::StereoOutSelect, SettingId::MultiOutEnable,
      SettingId::StereoOutParam5, SettingId::StereoOutParam4},
     {SettingId::StereoOutEnable, SettingId::StereoOutSelect, SettingId::StereoOutParam4,
      SettingId::StereoOutParam5}},
    {ChainStage::Limiter, &CLSID_Component6, &IID_ComponentControl6, 3,
     LayoutRule::Stream, LayoutRule::Stream, LatencyRule::Counted,
     {},
     {}},
};
// clang-format on

constexpr const ChainStageRow& StageRow(ChainStage stage) { return kChainStages[ComponentNumber(stage) - 1]; }

// The row of component n (1 to 6).
constexpr const ChainStageRow& StageRowOf(int component) { return kChainStages[component - 1]; }

// A copy of `format` with the layout `rule` gives it.
UNCOMPRESSEDAUDIOFORMAT ApplyLayoutRule(LayoutRule rule, const UNCOMPRESSEDAUDIOFORMAT& format);

// Whether `list` (a stage's list of settings) names `setting`.
bool NamesSetting(const SettingId (&list)[kMaxStageSettings], SettingId setting);
