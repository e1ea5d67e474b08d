// Check 4, Initialize: a valid APOInitSystemEffects with the endpoint's stores and one with null
// stores; wrong sizes refused with E_INVALIDARG; LockForProcess before Initialize answered with an
// error; a second Initialize reported as the module answers it.
#include <cstring>
#include <vector>

#include "tools/check/check_support.h"
#include "tools/host/module_call.h"
#include "tools/hresult_text.h"

namespace lfxhost::check {
namespace {

HRESULT InitializeWith(IAudioProcessingObject* apo, const APOInitSystemEffects& record, UINT32 size) {
    // Room beyond the record, so that a module that reads the size it is told reads our memory.
    std::vector<BYTE> data(sizeof record + 64, 0);
    std::memcpy(data.data(), &record, sizeof record);
    const ModuleCall call("Initialize");
    return apo->Initialize(size, data.data());
}

std::string SizeProblem(const Target& target, const TestEndpoint& endpoint, bool* notInvalidArg) {
    const APOInitSystemEffects record = InitRecord(target, endpoint);
    const UINT32 sizes[] = {0, sizeof(APOInitBaseStruct), sizeof record - 1, sizeof record + 8};
    for (const UINT32 size : sizes) {
        ApoDriver apo;
        std::string error;
        if (!CreateApo(target, &apo, &error)) return error;
        const HRESULT hr = InitializeWith(apo.object(), record, size);
        if (SUCCEEDED(hr)) return "Initialize with " + std::to_string(size) + " bytes answered " + HresultText(hr);
        if (hr != E_INVALIDARG) *notInvalidArg = true;
    }
    return {};
}

}  // namespace

Result InitializeCheck(const Target& target) {
    TestEndpoint endpoint;
    std::string error;
    if (!endpoint.Ready(&error)) return Fail(error);

    // Before Initialize: a lock with formats the module would take once initialized.
    ApoDriver early;
    if (!CreateApo(target, &early, &error)) return Fail(error);
    const std::vector<FormatPair> pairs = AcceptedPairs(early.object());
    // A module that refuses every format before Initialize cannot be locked either.
    HRESULT earlyLock = APOERR_FORMAT_NOT_SUPPORTED;
    if (!pairs.empty()) {
        Stream stream(early, pairs[0], 480);
        earlyLock = stream.Lock();
    }

    bool notInvalidArg = false;
    const std::string sizeProblem = SizeProblem(target, endpoint, &notInvalidArg);
    if (!sizeProblem.empty()) return Fail(sizeProblem + "; a record of the wrong size must be refused with E_INVALIDARG");

    ApoDriver apo;
    if (!CreateApo(target, &apo, &error)) return Fail(error);
    HRESULT hr = InitializeApo(target, endpoint, &apo);
    if (FAILED(hr)) return Fail("Initialize with a valid record and the endpoint's stores failed: " + HresultText(hr));
    const HRESULT second = InitializeApo(target, endpoint, &apo);

    ApoDriver bare;
    if (!CreateApo(target, &bare, &error)) return Fail(error);
    const HRESULT withoutStores = bare.Initialize(target.clsid, nullptr, nullptr);

    const std::string behaviour = "; with null stores Initialize answers " + HresultText(withoutStores) +
                                  "; a second Initialize answers " + HresultText(second);
    if (SUCCEEDED(earlyLock)) {
        return Warn("LockForProcess before Initialize answered " + HresultText(earlyLock) +
                    "; a module that needs its stores must refuse it" + behaviour);
    }
    if (notInvalidArg) {
        return Warn("records of the wrong size are refused, but not all with E_INVALIDARG" + behaviour);
    }
    const std::string beforeInitialize = pairs.empty() ? "before Initialize no float format is accepted"
                                                       : "LockForProcess before Initialize refused with " + HresultText(earlyLock);
    return Pass("valid record accepted, wrong sizes refused with E_INVALIDARG, " + beforeInitialize + behaviour);
}

}  // namespace lfxhost::check
