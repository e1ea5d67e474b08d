// A small INF reader for the tests and the INF writer's fuzz target, written from Microsoft's
// description of the syntax (general-syntax-rules-for-inf-files.md, inf-strings-section.md) and
// sharing no code with the writer, so that the two can only agree by both being right.
//
// It reads what setup reads: UTF-16LE after a byte order mark, up to a NUL or Ctrl-Z (setup's end
// of file); lines end at CR or LF; outside quotes a ; starts a comment, a final \ continues the
// line, = after the first field makes that field the key, and commas separate fields; "" inside
// quotes is one quote; blanks around unquoted text are dropped. Then every %token% outside
// [Strings] is replaced by its [Strings] value, and %% by %; a numeric %13% (a folder id) stays.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace inf_test {

struct InfLine {
    bool hasKey = false;
    std::string key;                  // UTF-8, when hasKey
    std::vector<std::string> fields;  // UTF-8, tokens replaced
};

struct InfDocument {
    // Sections in file order; a name seen twice is listed twice (setup merges them).
    std::vector<std::pair<std::string, std::vector<InfLine>>> sections;
    bool endedEarly = false;      // a NUL or Ctrl-Z came before the last byte
    bool badEncoding = false;     // no byte order mark, an odd length or an unpaired surrogate
    bool linesBeforeSection = false;
    std::vector<std::string> undefinedTokens;
};

// Reads the stored bytes of an INF file.
InfDocument ReadInf(const std::string& bytes);

// The lines of the first section named `name` (compared without case), or null.
const std::vector<InfLine>* FindSection(const InfDocument& document, const std::string& name);

}  // namespace inf_test
