/*
 * Turns an HRESULT into text for an error message: the code in hexadecimal, followed by an
 * explanation in parentheses where one is found. The table of names is searched first, on every
 * platform. On Windows a code outside it falls back to the system's message, and failing that the
 * number stands alone.
 */
#include "tools/hresult_text.h"

#include <cstdio>

namespace lfxhost {
namespace {

struct NamedCode {
    HRESULT code;
    const char* name;
};

const NamedCode kNamedCodes[] = {
    {S_OK, "S_OK"},
    {S_FALSE, "S_FALSE"},
    {E_NOTIMPL, "E_NOTIMPL"},
    {E_NOINTERFACE, "E_NOINTERFACE"},
    {E_POINTER, "E_POINTER"},
    {E_ABORT, "E_ABORT"},
    {E_FAIL, "E_FAIL"},
    {E_UNEXPECTED, "E_UNEXPECTED"},
    {E_ACCESSDENIED, "E_ACCESSDENIED"},
    {E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {E_INVALIDARG, "E_INVALIDARG"},
    {CLASS_E_NOAGGREGATION, "CLASS_E_NOAGGREGATION"},
    {CLASS_E_CLASSNOTAVAILABLE, "CLASS_E_CLASSNOTAVAILABLE"},
    {REGDB_E_CLASSNOTREG, "REGDB_E_CLASSNOTREG"},
    {APOERR_ALREADY_INITIALIZED, "APOERR_ALREADY_INITIALIZED"},
    {APOERR_NOT_INITIALIZED, "APOERR_NOT_INITIALIZED"},
    {APOERR_FORMAT_NOT_SUPPORTED, "APOERR_FORMAT_NOT_SUPPORTED"},
    {APOERR_INVALID_APO_CLSID, "APOERR_INVALID_APO_CLSID"},
    {APOERR_BUFFERS_OVERLAP, "APOERR_BUFFERS_OVERLAP"},
    {APOERR_ALREADY_UNLOCKED, "APOERR_ALREADY_UNLOCKED"},
    {APOERR_NUM_CONNECTIONS_INVALID, "APOERR_NUM_CONNECTIONS_INVALID"},
    {APOERR_INVALID_OUTPUT_MAXFRAMECOUNT, "APOERR_INVALID_OUTPUT_MAXFRAMECOUNT"},
    {APOERR_INVALID_CONNECTION_FORMAT, "APOERR_INVALID_CONNECTION_FORMAT"},
    {APOERR_APO_LOCKED, "APOERR_APO_LOCKED"},
};

}  // namespace

std::string HresultText(HRESULT hr) {
    char text[24];
    // The cast matches %X, which takes an unsigned int; E_FAIL, negative as an HRESULT, prints as
    // 0x80004005.
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
    for (const NamedCode& named : kNamedCodes) {
        if (named.code == hr) return std::string(text) + " (" + named.name + ")";
    }
#ifdef _WIN32
    // The system's own text for its codes, for example "The specified module could not be found."
    char message[512] = {};
    // No insert arguments are passed, so FORMAT_MESSAGE_IGNORE_INSERTS is needed to keep the call
    // from looking for them. It returns 0 when it has no text for the code, which leaves the
    // string empty.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                                        static_cast<DWORD>(hr), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), message,
                                        sizeof message, nullptr);
    // System messages usually end in a line break, which would split an error meant to fit on one
    // line, so trailing breaks and spaces are cut.
    std::string system(message, length);
    while (!system.empty() && (system.back() == '\n' || system.back() == '\r' || system.back() == ' ')) system.pop_back();
    // Texts such as "Bad EXE format for %1." name their file by an insert this call cannot fill;
    // the message around the code names the file already.
    for (std::size_t at; (at = system.find("%1")) != std::string::npos;) system.replace(at, 2, "the file");
    if (!system.empty()) return std::string(text) + " (" + system + ")";
#endif
    // Reached with just the number, for example 0x80071234, when nothing above could explain the
    // code.
    return text;
}

}  // namespace lfxhost
