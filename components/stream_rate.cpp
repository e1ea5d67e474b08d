#include "components/stream_rate.h"

namespace refcomp {

HRESULT StreamRate(const UNCOMPRESSEDAUDIOFORMAT* input, const UNCOMPRESSEDAUDIOFORMAT* output,
                   double* rate) {
    if (input == nullptr || output == nullptr || rate == nullptr) return E_POINTER;
    const double framesPerSecond = static_cast<double>(input->fFramesPerSecond);
    // Written so that a NaN fails the test as well.
    if (!(framesPerSecond >= kMinStreamRate && framesPerSecond <= kMaxStreamRate)) return E_INVALIDARG;
    *rate = framesPerSecond;
    return S_OK;
}

}  // namespace refcomp
