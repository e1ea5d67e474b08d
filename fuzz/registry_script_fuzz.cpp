// libFuzzer target for the registry-script runner: any script is parsed, registered and
// unregistered against the in-memory registry, with one injected failure or a refused write
// access chosen by the input. Whatever happens, no key handle stays open; a script that does not
// parse leaves the registry as it was; and without a failure, registering twice leaves what
// registering once left, and unregistering (on a registry that was empty, for a script with no
// NoRemove) leaves it empty again.
//
// Input: three control bytes, then the script (8-bit characters widened, or UTF-16LE).
//   byte 0: the failure: 0-4 the first call of a kind (Create, Open, SetValue, DeleteKey,
//           DeleteValue) after `nth` fails; 5 refuses writes everywhere; 6 refuses them below
//           CLSID; 7-9 none.
//   byte 1: nth = 1 + (byte & 31); bit 7 picks the error (ERROR_CANTWRITE, else
//           ERROR_ACCESS_DENIED).
//   byte 2: bit 0: register the script once without a failure first; bit 1: UTF-16LE text;
//           bit 2: the failing run unregisters instead of registering.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "server/registry_script.h"

namespace {

namespace registry = portable::registry;
using registry::Call;

// Every key and value below HKEY_CLASSES_ROOT, one line each, sorted: the registry's content, not
// the order in which the stand-in happens to keep it.
void Walk(const std::u16string& path, std::vector<std::u16string>* lines) {
    lines->push_back(u"K " + path);
    for (const registry::Value& value : registry::Values(path)) {
        std::u16string line = u"V " + path + u"|" + value.name + u"|" + static_cast<char16_t>(u'0' + value.type) + u"|";
        for (BYTE b : value.data) line.push_back(static_cast<char16_t>(b));
        lines->push_back(line);
    }
    for (const std::u16string& name : registry::SubkeyNames(path))
        Walk(path.empty() ? name : path + u"\\" + name, lines);
}

std::vector<std::u16string> Snapshot() {
    std::vector<std::u16string> lines;
    Walk(u"", &lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The stand-in creates key names of any length; the real registry refuses names above 255
// characters at creation, so later enumerations that would meet one say nothing about the runner.
bool HasOverlongName(const std::vector<std::u16string>& lines) {
    for (const std::u16string& line : lines) {
        if (line[0] != u'K') continue;
        std::size_t start = 2;
        for (std::size_t i = 2; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == u'\\') {
                if (i - start > 255) return true;
                start = i + 1;
            }
        }
    }
    return false;
}

bool MentionsNoRemove(const WString& script) {
    static const char kWord[] = "noremove";
    for (std::size_t i = 0; i + 8 <= script.size(); ++i) {
        std::size_t k = 0;
        while (k < 8) {
            WCHAR c = script[i + k];
            if (c >= 'A' && c <= 'Z') c = static_cast<WCHAR>(c - 'A' + 'a');
            if (c != static_cast<WCHAR>(kWord[k])) break;
            ++k;
        }
        if (k == 8) return true;
    }
    return false;
}

void Require(bool condition) {
    if (!condition) std::abort();
}

// Every run must close every key it opened, whatever failed.
HRESULT Run(const WString& script, const std::vector<ScriptVariable>& variables, bool doRegister) {
    const HRESULT hr = RunRegistryScript(script, variables, doRegister);
    Require(registry::OpenHandleCount() == 0);
    return hr;
}

const HRESULT kMalformed = HRESULT_FROM_WIN32(ERROR_INVALID_DATA);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const int failure = data[0] % 10;
    const int nth = 1 + (data[1] & 31);
    const LSTATUS error = (data[1] & 0x80) != 0 ? ERROR_CANTWRITE : ERROR_ACCESS_DENIED;
    const bool registerFirst = (data[2] & 1) != 0;
    const bool utf16 = (data[2] & 2) != 0;
    const bool failingRunUnregisters = (data[2] & 4) != 0;

    WString script;
    if (utf16) {
        for (std::size_t i = 3; i + 1 < size; i += 2)
            script.push_back(static_cast<WCHAR>(data[i] | (data[i + 1] << 8)));
    } else {
        for (std::size_t i = 3; i < size; ++i) script.push_back(static_cast<WCHAR>(data[i]));
    }
    const std::vector<ScriptVariable> variables = {
        {WIDE("MODULE"), WIDE("C:\\Program Files\\It's here\\ZAVOLFXAPO.dll")},
        {WIDE("APPID"), WIDE("{638DCC8C-E875-4C17-B81A-8497EA21FB92}")},
    };

    registry::Reset();
    if (registerFirst) Run(script, variables, true);
    const std::vector<std::u16string> before = Snapshot();
    const bool startedEmpty = before.size() == 1;  // the root alone

    static const Call kCalls[] = {Call::Create, Call::Open, Call::SetValue, Call::DeleteKey, Call::DeleteValue};
    const bool injected = failure <= 6;
    if (failure <= 4) registry::FailCall(kCalls[failure], nth, error);
    if (failure == 5) registry::DenyWriteAccess(u"");
    if (failure == 6) registry::DenyWriteAccess(u"CLSID");

    const HRESULT hr = Run(script, variables, !failingRunUnregisters);
    if (hr == kMalformed) {
        // Parsed whole before anything is touched.
        Require(Snapshot() == before);
        registry::Reset();
        return 0;
    }
    if (injected) {
        registry::Reset();
        return 0;
    }
    if (FAILED(hr) || failingRunUnregisters) {
        registry::Reset();
        return 0;
    }

    const std::vector<std::u16string> once = Snapshot();
    if (!HasOverlongName(once)) {
        Require(Run(script, variables, true) == S_OK);
        Require(Snapshot() == once);
        Require(Run(script, variables, false) == S_OK);
        if (startedEmpty && !MentionsNoRemove(script)) Require(Snapshot().size() == 1);
    }
    registry::Reset();
    return 0;
}
