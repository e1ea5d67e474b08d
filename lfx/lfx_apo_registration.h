// The effect host's APO registration record: what GetRegistrationProperties hands to the engine,
// what the lock validation reads its limits and flags from, and what DllRegisterServer writes.
#pragma once

#include "apo/registration.h"

// Frame rate and sample size must match, one input, one output, any number of instances.
extern const CRegApoProperties LfxApoRegistration;
