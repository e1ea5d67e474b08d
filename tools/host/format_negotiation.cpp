#include "tools/host/format_negotiation.h"

#include <cmath>
#include <utility>
#include <vector>

#include "tools/audio_format.h"
#include "tools/host/layout_conversion.h"
#include "tools/host/media_type.h"
#include "tools/hresult_text.h"

namespace lfxhost {
namespace {

const FLOAT32 kProbeRates[] = {44100.0f, 48000.0f, 88200.0f, 96000.0f, 176400.0f, 192000.0f};
constexpr int kProbeRateCount = static_cast<int>(sizeof kProbeRates / sizeof kProbeRates[0]);

enum class Side { Input, Output };

// "a", "a or b", "a, b or c".
std::string JoinAlternatives(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
        text += items[i];
    }
    return text;
}

// Asks the APO about one format on one side; true only for S_OK. The media type the APO hands
// back is released at once.
bool Accepts(IAudioProcessingObject* apo, Side side, IAudioMediaType* opposite, const UNCOMPRESSEDAUDIOFORMAT& format) {
    ComPtr<IAudioMediaType> requested;
    if (FAILED(CreateMediaType(format, requested.Receive()))) return false;
    ComPtr<IAudioMediaType> supported;
    const HRESULT hr = side == Side::Input
                           ? apo->IsInputFormatSupported(opposite, requested.get(), supported.Receive())
                           : apo->IsOutputFormatSupported(opposite, requested.get(), supported.Receive());
    return hr == S_OK;
}

// The rates of kProbeRates at which the APO takes `mask` on its input, as a bit set.
unsigned AcceptedInputRates(IAudioProcessingObject* apo, DWORD mask) {
    unsigned rates = 0;
    for (int r = 0; r < kProbeRateCount; ++r) {
        if (Accepts(apo, Side::Input, nullptr, FloatFormat(PositionCount(mask), mask, kProbeRates[r]))) {
            rates |= 1u << r;
        }
    }
    return rates;
}

std::string RateList(unsigned rates) {
    std::vector<std::string> names;
    for (int r = 0; r < kProbeRateCount; ++r) {
        if ((rates & (1u << r)) != 0) names.push_back(std::to_string(static_cast<int>(kProbeRates[r])));
    }
    return JoinAlternatives(names) + " Hz";
}

// What the APO takes on its input among the common float formats, for example "32-bit float
// stereo, quad or 5.1 at 44100 or 48000 Hz". Layouts with the same rates are named together.
std::string DescribeAcceptedInputs(IAudioProcessingObject* apo) {
    std::vector<unsigned> rates;
    for (int l = 0; l < CommonLayoutCount(); ++l) rates.push_back(AcceptedInputRates(apo, CommonLayouts()[l].mask));
    std::vector<std::string> groups;
    std::vector<bool> named(rates.size(), false);
    for (std::size_t l = 0; l < rates.size(); ++l) {
        if (rates[l] == 0 || named[l]) continue;
        std::vector<std::string> layouts;
        for (std::size_t k = l; k < rates.size(); ++k) {
            if (rates[k] != rates[l]) continue;
            layouts.push_back(CommonLayouts()[k].name);
            named[k] = true;
        }
        groups.push_back(JoinAlternatives(layouts) + " at " + RateList(rates[l]));
    }
    if (groups.empty()) return "it accepts none of the float formats lfxhost tried (mono to 7.1, 44100 to 192000 Hz)";
    std::string text = "it accepts 32-bit float ";
    for (std::size_t g = 0; g < groups.size(); ++g) text += (g == 0 ? "" : "; ") + groups[g];
    return text;
}

// The output layouts the APO takes against this input.
std::string DescribeAcceptedOutputs(IAudioProcessingObject* apo, IAudioMediaType* input, FLOAT32 rate) {
    std::vector<std::string> layouts;
    for (int l = 0; l < OutputLayoutCount(); ++l) {
        const DWORD mask = OutputLayouts()[l].mask;
        if (Accepts(apo, Side::Output, input, FloatFormat(PositionCount(mask), mask, rate))) {
            layouts.push_back(OutputLayouts()[l].name);
        }
    }
    if (layouts.empty()) return "with this input it accepts none of the output layouts " + OutputLayoutNames();
    return "with this input it accepts --out-layout " + JoinAlternatives(layouts);
}

// The layout and rate the tool would give the APO for a file, before asking: the file's own
// layout or its conversion, and its rate.
struct Candidate {
    DWORD mask = 0;
    const LayoutConversion* layout = nullptr;
};

// Why an input is refused instead of converted, and what to do instead, in RefusedInput's order.
struct RefusalWording {
    const char* reason;
    const char* instead;
};

constexpr RefusalWording kRefusalWordings[] = {
    {"", ""},  // kConvert: never refuses
    {"--strict", "without --strict lfxhost converts"},
    {"the test signals go to the APO as they are", "choose a --rate and --in-layout it accepts"},
};

class Negotiation {
public:
    Negotiation(IAudioProcessingObject* apo, RefusedInput refusedInput, NegotiatedFormats* result, std::string* error)
        : apo_(apo), refusedInput_(refusedInput), result_(result), error_(error) {}

    bool Input(const UNCOMPRESSEDAUDIOFORMAT& file);
    bool Output(DWORD mask);

private:
    HRESULT Ask(Side side, IAudioMediaType* opposite, const UNCOMPRESSEDAUDIOFORMAT& format,
                ComPtr<IAudioMediaType>* type, UNCOMPRESSEDAUDIOFORMAT* suggestion);
    bool Follow(Side side, IAudioMediaType* opposite, const UNCOMPRESSEDAUDIOFORMAT& requested,
                const UNCOMPRESSEDAUDIOFORMAT& suggestion, ComPtr<IAudioMediaType>* type,
                UNCOMPRESSEDAUDIOFORMAT* accepted);
    bool Convert(const UNCOMPRESSEDAUDIOFORMAT& file, HRESULT answer, const UNCOMPRESSEDAUDIOFORMAT* suggestion);
    bool Use(const UNCOMPRESSEDAUDIOFORMAT& file, const UNCOMPRESSEDAUDIOFORMAT& given, const LayoutConversion* layout);
    std::string Accepted(Side side, IAudioMediaType* opposite) const {
        return side == Side::Input ? DescribeAcceptedInputs(apo_)
                                   : DescribeAcceptedOutputs(apo_, opposite, result_->input.fFramesPerSecond);
    }
    bool Fail(std::string text) {
        *error_ = std::move(text);
        return false;
    }

    IAudioProcessingObject* apo_;
    RefusedInput refusedInput_;
    NegotiatedFormats* result_;
    std::string* error_;
};

// One format query with a new media type for `format`, kept in `type`. On S_FALSE the
// suggestion's description is returned (an S_FALSE without a usable suggestion becomes E_POINTER).
HRESULT Negotiation::Ask(Side side, IAudioMediaType* opposite, const UNCOMPRESSEDAUDIOFORMAT& format,
                         ComPtr<IAudioMediaType>* type, UNCOMPRESSEDAUDIOFORMAT* suggestion) {
    HRESULT hr = CreateMediaType(format, type->Receive());
    if (FAILED(hr)) return hr;
    ComPtr<IAudioMediaType> supported;
    hr = side == Side::Input ? apo_->IsInputFormatSupported(opposite, type->get(), supported.Receive())
                             : apo_->IsOutputFormatSupported(opposite, type->get(), supported.Receive());
    if (hr != S_FALSE) return hr;
    if (!supported || FAILED(supported->GetUncompressedAudioFormat(suggestion))) return E_POINTER;
    return S_FALSE;
}

// The output side takes a suggestion only when it keeps the channels and the rate and asks for
// 32-bit float, which is what the tool writes from.
bool Negotiation::Follow(Side side, IAudioMediaType* opposite, const UNCOMPRESSEDAUDIOFORMAT& requested,
                         const UNCOMPRESSEDAUDIOFORMAT& suggestion, ComPtr<IAudioMediaType>* type,
                         UNCOMPRESSEDAUDIOFORMAT* accepted) {
    const char* sideName = side == Side::Input ? "input" : "output";
    const bool providable = IsFloat32(suggestion) && suggestion.dwSamplesPerFrame == requested.dwSamplesPerFrame &&
                            suggestion.fFramesPerSecond == requested.fFramesPerSecond &&
                            (suggestion.dwChannelMask == requested.dwChannelMask || suggestion.dwChannelMask == 0);
    if (!providable) {
        return Fail(std::string("the APO cannot take the ") + sideName + " format " + DescribeFormat(requested) +
                    " and suggests " + DescribeFormat(suggestion) +
                    ", which lfxhost cannot provide (it changes the sample format only)");
    }
    UNCOMPRESSEDAUDIOFORMAT again{};
    const HRESULT hr = Ask(side, opposite, suggestion, type, &again);
    if (hr != S_OK) {
        return Fail(std::string("the APO suggests the ") + sideName + " format " + DescribeFormat(suggestion) +
                    " for " + DescribeFormat(requested) + " but does not accept it: " + HresultText(hr) + "; " +
                    Accepted(side, opposite));
    }
    *accepted = suggestion;
    return true;
}

// Records what the APO is given and the conversions from the file that lead there.
bool Negotiation::Use(const UNCOMPRESSEDAUDIOFORMAT& file, const UNCOMPRESSEDAUDIOFORMAT& given,
                      const LayoutConversion* layout) {
    result_->input = given;
    result_->conversions.clear();
    if (!IsFloat32(file)) result_->conversions.push_back(DescribeSamplesOf(file) + " to 32-bit float");
    result_->channelSources.clear();
    if (layout != nullptr) {
        result_->conversions.push_back(layout->text);
        result_->channelSources = layout->sources;
    } else {
        for (DWORD c = 0; c < given.dwSamplesPerFrame; ++c) result_->channelSources.push_back(static_cast<int>(c));
    }
    if (given.fFramesPerSecond != file.fFramesPerSecond) {
        result_->conversions.push_back(std::to_string(static_cast<long>(file.fFramesPerSecond)) + " Hz to " +
                                       std::to_string(static_cast<long>(given.fFramesPerSecond)) +
                                       " Hz (resampled with libsoxr, high quality)");
    }
    return true;
}

// The nearest rate in `rates` (a set of kProbeRates) to `rate`; the higher one on a tie, so
// nothing of the file's band is lost that need not be.
FLOAT32 NearestRate(unsigned rates, FLOAT32 rate) {
    FLOAT32 best = 0;
    for (int r = 0; r < kProbeRateCount; ++r) {
        if ((rates & (1u << r)) == 0) continue;
        const double distance = std::fabs(static_cast<double>(kProbeRates[r]) - rate);
        if (best == 0 || distance <= std::fabs(static_cast<double>(best) - rate)) best = kProbeRates[r];
    }
    return best;
}

// The engine's way with a refused format: its suggestion when the tool can make it, else the
// nearest format the APO accepts.
bool Negotiation::Convert(const UNCOMPRESSEDAUDIOFORMAT& file, HRESULT answer,
                          const UNCOMPRESSEDAUDIOFORMAT* suggestion) {
    const DWORD fileMask = EffectiveMask(file.dwChannelMask, file.dwSamplesPerFrame);
    const LayoutConversion* conversion = FindLayoutConversion(fileMask);
    // The suggestion, if it is float in the file's layout or its conversion: any rate can be made.
    if (suggestion != nullptr && IsFloat32(*suggestion)) {
        const DWORD mask = EffectiveMask(suggestion->dwChannelMask, suggestion->dwSamplesPerFrame);
        const LayoutConversion* layout = mask == fileMask ? nullptr : conversion;
        if (layout == nullptr ? mask == fileMask : mask == layout->to) {
            ComPtr<IAudioMediaType> type;
            UNCOMPRESSEDAUDIOFORMAT again{};
            if (Ask(Side::Input, nullptr, *suggestion, &type, &again) == S_OK) {
                result_->inputType = std::move(type);
                return Use(file, *suggestion, layout);
            }
        }
    }
    // The file's layout as float, then its conversion, each at the file's rate or the nearest
    // accepted one.
    const LayoutConversion* layouts[] = {nullptr, conversion};
    for (int tried = 0; tried < (conversion != nullptr ? 2 : 1); ++tried) {
        const LayoutConversion* layout = layouts[tried];
        UNCOMPRESSEDAUDIOFORMAT given = layout == nullptr
                                            ? FloatFormat(file.dwSamplesPerFrame, file.dwChannelMask, file.fFramesPerSecond)
                                            : FloatFormat(PositionCount(layout->to), layout->to, file.fFramesPerSecond);
        ComPtr<IAudioMediaType> type;
        UNCOMPRESSEDAUDIOFORMAT ignored{};
        if (Ask(Side::Input, nullptr, given, &type, &ignored) != S_OK) {
            const DWORD mask = layout == nullptr ? fileMask : layout->to;
            given.fFramesPerSecond = NearestRate(AcceptedInputRates(apo_, mask), file.fFramesPerSecond);
            if (given.fFramesPerSecond == 0 || Ask(Side::Input, nullptr, given, &type, &ignored) != S_OK) continue;
        }
        result_->inputType = std::move(type);
        return Use(file, given, layout);
    }
    return Fail("the APO refuses the input format " + DescribeFormat(file) + ": " + HresultText(answer) + "; " +
                Accepted(Side::Input, nullptr) + "; lfxhost converts mono, 5.1 side and 7.1 wide itself; for " +
                "this layout convert the file first, for example: " + DownmixCommand());
}

bool Negotiation::Input(const UNCOMPRESSEDAUDIOFORMAT& file) {
    UNCOMPRESSEDAUDIOFORMAT suggestion{};
    const HRESULT hr = Ask(Side::Input, nullptr, file, &result_->inputType, &suggestion);
    if (hr == S_OK && IsFloat32(file)) return Use(file, file, nullptr);
    if (refusedInput_ == RefusedInput::kConvert) return Convert(file, hr, hr == S_FALSE ? &suggestion : nullptr);
    const RefusalWording& wording = kRefusalWordings[static_cast<int>(refusedInput_)];
    const std::string why = std::string(wording.reason) + ": ";
    if (hr == S_OK) {
        return Fail(why + "the APO accepts " + DescribeFormat(file) + ", but lfxhost gives APOs 32-bit float only");
    }
    if (hr == S_FALSE) {
        return Fail(why + "the APO refuses the input format " + DescribeFormat(file) + " and suggests " +
                    DescribeFormat(suggestion) + "; " + wording.instead);
    }
    return Fail(why + "the APO refuses the input format " + DescribeFormat(file) + ": " + HresultText(hr) + "; " +
                Accepted(Side::Input, nullptr) + "; " + wording.instead);
}

bool Negotiation::Output(DWORD mask) {
    const UNCOMPRESSEDAUDIOFORMAT wanted = FloatFormat(PositionCount(mask), mask, result_->input.fFramesPerSecond);
    IAudioMediaType* input = result_->inputType.get();
    UNCOMPRESSEDAUDIOFORMAT suggestion{};
    const HRESULT hr = Ask(Side::Output, input, wanted, &result_->outputType, &suggestion);
    if (hr == S_OK) {
        result_->output = wanted;
        return true;
    }
    if (hr == S_FALSE) return Follow(Side::Output, input, wanted, suggestion, &result_->outputType, &result_->output);
    return Fail("the APO refuses the output format " + DescribeFormat(wanted) + " for the input " +
                DescribeFormat(result_->input) + ": " + HresultText(hr) + "; " + Accepted(Side::Output, input));
}

}  // namespace

bool NegotiateFormats(IAudioProcessingObject* apo, const UNCOMPRESSEDAUDIOFORMAT& file, DWORD outputMask,
                      RefusedInput refusedInput, NegotiatedFormats* result, std::string* error) {
    Negotiation negotiation(apo, refusedInput, result, error);
    return negotiation.Input(file) && negotiation.Output(outputMask);
}

}  // namespace lfxhost
