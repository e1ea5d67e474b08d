/*
 * Tests both pointers before reading the frame count through one; a count of exactly
 * kMaxBlockFrames still passes.
 */
#include "components/block_channels.h"

namespace refcomp {

HRESULT CheckBlock(const PlanarBlock* input, const PlanarBlock* output) {
    if (input == nullptr || output == nullptr) return E_POINTER;
    if (input != output) return E_INVALIDARG;
    if (input->frameCount > kMaxBlockFrames) return E_INVALIDARG;
    return S_OK;
}

}  // namespace refcomp
