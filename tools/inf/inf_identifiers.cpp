#include "tools/inf/inf_identifiers.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "tools/audio_format.h"

namespace lfxhost::inf {
namespace {

const InfIdentifier kIdentifiers[] = {
    {"ClassGuid_AudioProcessingObject", "{5989fce8-9cd0-467d-8a6a-5419e31529d4}",
     "setup class of software components that carry an APO"},
    {"ClassGuid_Extension", "{e2f84ce7-8efa-411c-aa69-97454ca4cb57}",
     "setup class of extension INFs"},
    {"KSCATEGORY_AUDIO", "{6994AD04-93EF-11D0-A3CC-00A0C9223196}",
     "device interface category of audio filters"},
    {"KSCATEGORY_TOPOLOGY", "{DDA54A40-1E4C-11D1-A050-405705C10000}",
     "device interface category of topology filters"},
    {"KSNODETYPE_ANY", "{00000000-0000-0000-0000-000000000000}",
     "the effect applies to endpoints of any node type"},
    {"PKEY_FX_Association", "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},0",
     "node type the effects are associated with"},
    {"PKEY_FX_PreMixEffectClsid", "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1",
     "class id of the local effect (LFX) APO"},
    {"PKEY_ItemNameDisplay", "{B725F130-47EF-101A-A5F1-02608C9EEBAC},10",
     "name the effect is shown under"},
};

}  // namespace

const InfIdentifier* InfIdentifiers() { return kIdentifiers; }
// Taken from the array itself, so a new row is counted without another edit.
int InfIdentifierCount() { return static_cast<int>(std::size(kIdentifiers)); }

const char* InfIdentifierValue(std::string_view token) {
    for (const InfIdentifier& identifier : kIdentifiers) {
        if (token == identifier.token) return identifier.value;
    }
    // A string_view need not end in a zero, so the length is passed to the format.
    std::fprintf(stderr, "lfxhost: no INF identifier %.*s\n", static_cast<int>(token.size()), token.data());
    std::abort();
}

std::string PropertyKeyText(const PROPERTYKEY& key) {
    // The pid is decimal, as in "{fmtid},10".
    return GuidText(key.fmtid) + "," + std::to_string(key.pid);
}

}  // namespace lfxhost::inf
