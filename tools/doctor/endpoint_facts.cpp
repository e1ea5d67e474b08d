/*
 * Turns the plain facts into the text that reports show, and folds case so that ids and names can
 * be compared however they were written.
 */
#include "tools/doctor/endpoint_facts.h"

#include <cctype>
#include <cstdio>

#include "tools/audio_format.h"
#include "tools/module_options.h"

namespace lfxhost::doctor {

std::string Lower(std::string text) {
    // The cast keeps bytes above 0x7F, as in UTF-8 names, from reaching tolower as negative
    // values, for which it is undefined.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string ShortName(const std::string& clsid) {
    // The id is raised to upper case before the comparison, so a lower-case one is recognised too.
    return Upper(clsid) == GuidText(kDefaultApoClsid) ? "ZAVOLFX" : Upper(clsid);
}

std::string MixFormatText(const MixFormat& format) {
    // Needs at most 11 bytes: 0x, eight digits and the terminator.
    char mask[16];
    std::snprintf(mask, sizeof mask, "0x%X", static_cast<unsigned>(format.mask));
    return std::to_string(format.rate) + " Hz, " + std::to_string(format.channels) + " channels (mask " + mask + "), " +
           std::to_string(format.bits) + "-bit " + (format.isFloat ? "float" : "PCM");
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
