#include "tools/inf/apo_hardware_id.h"

#include <cctype>

namespace lfxhost::inf {
namespace {

constexpr std::string_view kForm = "SWC\\VEN_vvvv&AID_aaaa[&SUBSYS_nnnnssss[&REV_rrrr]]";

// Whether `text` starts with `prefix`, letters compared without case as setup compares ids.
bool StartsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (std::toupper(static_cast<unsigned char>(text[i])) != std::toupper(static_cast<unsigned char>(prefix[i]))) {
            return false;
        }
    }
    return true;
}

// Takes `prefix` and `count` letters or digits off the front of `text`.
bool TakeField(std::string_view* text, std::string_view prefix, std::size_t count) {
    if (!StartsWith(*text, prefix) || text->size() < prefix.size() + count) return false;
    for (std::size_t i = prefix.size(); i < prefix.size() + count; ++i) {
        if (!std::isalnum(static_cast<unsigned char>((*text)[i]))) return false;
    }
    text->remove_prefix(prefix.size() + count);
    return true;
}

}  // namespace

bool ParseReleaseHardwareId(std::string_view id, std::string* componentId, std::string* error) {
    std::string_view rest = id;
    bool fits = TakeField(&rest, "SWC\\", 0) && TakeField(&rest, "VEN_", 4) && TakeField(&rest, "&AID_", 4);
    if (fits && !rest.empty()) fits = TakeField(&rest, "&SUBSYS_", 8);
    if (fits && !rest.empty()) fits = TakeField(&rest, "&REV_", 4);
    if (!fits || !rest.empty()) {
        // Appended piece by piece: g++ 12 at -O3 warns falsely about "'" + std::string(...).
        error->assign(1, '\'');
        error->append(id);
        error->append("' is not of the form ");
        error->append(kForm);
        error->append(" (each field 4 letters or digits, SUBSYS 8)");
        return false;
    }
    *componentId = std::string(id.substr(4));
    return true;
}

}  // namespace lfxhost::inf
