#include "tools/doctor/endpoint_facts.h"

#include <cctype>

#include "tools/audio_format.h"
#include "tools/module_options.h"

namespace lfxhost::doctor {

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string ShortName(const std::string& clsid) {
    return Upper(clsid) == GuidText(kDefaultApoClsid) ? "ZAVOLFX" : Upper(clsid);
}

const char* FlowName(Flow flow) { return flow == Flow::kRender ? "render" : "capture"; }

std::string StateName(std::uint32_t state) {
    switch (state) {
        case kStateActive: return "active";
        case kStateDisabled: return "disabled";
        case kStateNotPresent: return "not present";
        case kStateUnplugged: return "unplugged";
        default: return "state " + std::to_string(state);
    }
}

}  // namespace lfxhost::doctor
