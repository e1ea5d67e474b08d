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
    {"KSNODETYPE_ANY", "{00000000-0000-0000-0000-000000000000}",
     "the effect applies to endpoints of any node type"},
    {"PKEY_FX_Association", "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},0",
     "node type the effects are associated with"},
    {"PKEY_FX_PreMixEffectClsid", "{D04E05A6-594B-4FB6-A80D-01AF5EED7D1D},1",
     "class id of the local effect (LFX) APO"},
    {"PKEY_ItemNameDisplay", "{B725F130-47EF-101A-A5F1-02608C9EEBAC},10",
     "name the effect is shown under"},
};

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

const InfIdentifier* InfIdentifiers() { return kIdentifiers; }
int InfIdentifierCount() { return static_cast<int>(std::size(kIdentifiers)); }

const char* InfIdentifierValue(std::string_view token) {
    for (const InfIdentifier& identifier : kIdentifiers) {
        if (token == identifier.token) return identifier.value;
    }
    std::fprintf(stderr, "lfxhost: no INF identifier %.*s\n", static_cast<int>(token.size()), token.data());
    std::abort();
}

std::string PropertyKeyText(const PROPERTYKEY& key) {
    return GuidText(key.fmtid) + "," + std::to_string(key.pid);
}

bool ParseGuid(std::string_view text, GUID* guid) {
    static constexpr std::string_view kShape = "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}";
    if (text.size() != kShape.size()) return false;
    unsigned char bytes[16] = {};
    int digit = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (kShape[i] != 'X') {
            if (text[i] != kShape[i]) return false;
            continue;
        }
        const int value = HexDigit(text[i]);
        if (value < 0) return false;
        bytes[digit / 2] = static_cast<unsigned char>((bytes[digit / 2] << 4) | value);
        ++digit;
    }
    guid->Data1 = (static_cast<std::uint32_t>(bytes[0]) << 24) | (static_cast<std::uint32_t>(bytes[1]) << 16) |
                  (static_cast<std::uint32_t>(bytes[2]) << 8) | bytes[3];
    guid->Data2 = static_cast<std::uint16_t>((bytes[4] << 8) | bytes[5]);
    guid->Data3 = static_cast<std::uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i) guid->Data4[i] = bytes[8 + i];
    return true;
}

}  // namespace lfxhost::inf
