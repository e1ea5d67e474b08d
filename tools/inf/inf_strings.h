// What a text may hold before it goes into an INF file. Every value the package writes passes
// here first, given or derived: strict decoding (overlong forms, surrogates, truncated sequences,
// values above U+10FFFF and noncharacters refused, the option named), no control characters (a
// line break or a lone CR ends an INF line, Ctrl-Z ends the file for setup, NUL ends the text),
// then the INF's character rules and the length limit of the place the value goes to. A value
// that passes cannot end a field, a string or a line, start a comment, a section or a %token%, or
// continue onto the next line, so no value can add, remove or merge a line or a section.
#pragma once

#include <string>
#include <string_view>

#include "tools/inf/inf_package.h"
#include "tools/wide_string.h"

namespace lfxhost::inf {

// Where a value goes, which decides what it may hold (see the table in inf_strings.cpp).
enum class InfValueKind {
    kComponentId,      // the software component's id, SWC\<id>, unquoted in INF lines
    kDeviceId,         // an audio device's hardware id, quoted in [Strings]
    kReferenceString,  // a filter interface's reference string, quoted in [Strings]
    kFileName,         // a file's name, unquoted in file lists
    kStringsText,      // a text quoted in [Strings]: names and descriptions
    kValueText,        // a text quoted in an AddReg line: a setting's value
};

// Decodes UTF-8 strictly into characters. On failure returns false with what is wrong and at
// which byte (counted from 1) in `problem`.
bool DecodeUtf8(std::string_view text, std::u32string* characters, std::string* problem);

// Checks the UTF-8 `value` for a place of `kind`. On failure returns false with a one-line reason
// that starts with `name` ("--device: ..."); the reason never repeats the value itself, which may
// be long or hold control characters.
bool CheckInfValue(std::string_view name, std::string_view value, InfValueKind kind, std::string* error);

// As CheckInfValue, for UTF-16 text (the module's record, settings' values); an unpaired surrogate
// is refused.
bool CheckInfText(std::string_view name, const WideString& value, InfValueKind kind, std::string* error);

// Checks the values of `request` that come from the command line and what the package derives
// from them: the module file names and the INF and catalog names made from the APO's, the
// component id (named `hardwareIdSource`, as it may be given or derived), the device, the filter
// and the settings' texts.
bool CheckOptionValues(const PackageRequest& request, std::string_view hardwareIdSource, std::string* error);

// Checks the module record's texts, which the INF files write as names and descriptions.
bool CheckRecordValues(const ApoRecord& record, std::string* error);

}  // namespace lfxhost::inf
