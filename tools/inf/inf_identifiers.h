// Every class GUID, interface category, node type and property key the generated INF files use,
// in one table. The INF files name each by its token (%PKEY_FX_Association%) and define the token
// in their [Strings] section from this table, so a wrong id can only be wrong here, once.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace lfxhost::inf {

struct InfIdentifier {
    const char* token;
    // A GUID "{...}", or a property key "{fmtid},pid" as INF files write it.
    const char* value;
    // What it is, for the comment beside its [Strings] line.
    const char* meaning;
};

// The identifiers, in the order the [Strings] sections list them, and their count.
const InfIdentifier* InfIdentifiers();
int InfIdentifierCount();

// The value of `token`; aborts the program for a token the table lacks (a programming error).
const char* InfIdentifierValue(std::string_view token);

// "{fmtid},pid" of a property key, with upper-case hexadecimal digits.
std::string PropertyKeyText(const PROPERTYKEY& key);

}  // namespace lfxhost::inf
