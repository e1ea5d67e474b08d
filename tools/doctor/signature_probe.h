// module-signature: WinVerifyTrust's Authenticode policy on the module file, as the machine's
// certificate stores decide it, without any dialog and without a revocation check (no network).
#pragma once

#ifdef _WIN32

#include <cstdint>
#include <string>

namespace lfxhost::doctor {

// WinVerifyTrust's answer for `file`: 0 for a trusted signature, else its HRESULT.
std::int32_t VerifySignature(const std::string& file);

}  // namespace lfxhost::doctor

#endif
