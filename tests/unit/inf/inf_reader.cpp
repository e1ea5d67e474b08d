/*
 * Turns an INF's bytes into UTF-8 text, splits that text into sections, lines and fields, and only
 * then replaces tokens, because a [Strings] section may come after the lines that use it. ReadInf
 * runs these steps in order: Text supplies the characters, FieldBuilder gathers one field at a
 * time, and RawLine holds a logical line until it ends. Malformed input is not refused: it sets
 * flags in the document, and reading goes on with whatever was decoded.
 */
#include "tests/unit/inf/inf_reader.h"

#include <cstdint>
#include <map>

namespace inf_test {
namespace {

// Folds ASCII letters only, so the bytes of multi-byte UTF-8 characters pass unchanged and the
// locale plays no part.
std::string Lower(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

// Picks the length by range, then puts six bits in each continuation byte: U+00E9 gives 0xC0 | 3
// and 0x80 | 0x29, the bytes C3 A9.
void AppendUtf8(std::string* out, std::uint32_t c) {
    if (c < 0x80) {
        *out += static_cast<char>(c);
    } else if (c < 0x800) {
        *out += static_cast<char>(0xC0 | (c >> 6));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *out += static_cast<char>(0xE0 | (c >> 12));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        *out += static_cast<char>(0xF0 | (c >> 18));
        *out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        *out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The file's text in UTF-8, up to setup's end of file.
std::string Text(const std::string& bytes, InfDocument* document) {
    std::string text;
    if (bytes.size() < 2 || bytes[0] != '\xFF' || bytes[1] != '\xFE' || bytes.size() % 2 != 0) {
        document->badEncoding = true;
        return text;
    }
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        // The low byte comes first. Without the casts, a signed char of 0x80 or more would
        // sign-extend and spoil the value.
        std::uint32_t c = static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        if (c == 0 || c == 0x1A) {
            document->endedEarly = true;
            break;
        }
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size()) {
            const std::uint32_t low =
                static_cast<unsigned char>(bytes[i + 2]) | (static_cast<unsigned char>(bytes[i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                // For the pair D83C DFB5: 0x10000 + (0x3C << 10) + 0x3B5 = 0x1F3B5. The extra step
                // of i skips the low half.
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        // A joined pair is 0x10000 or more by now, so only an unpaired half matches. It is
        // flagged, yet still written as three bytes.
        if (c >= 0xD800 && c < 0xE000) document->badEncoding = true;
        AppendUtf8(&text, c);
    }
    return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// One field being read: quoted parts keep every character, unquoted ones lose the blanks at the
// field's two ends.
struct FieldBuilder {
    std::string text;
    std::size_t keepUpTo = 0;  // text before this index holds quoted characters: no trimming there
    bool started = false;

    void Plain(char c) {
        if (!started && IsBlank(c)) return;
        started = true;
        text += c;
    }
    void Quoted(char c) {
        started = true;
        text += c;
        keepUpTo = text.size();
    }
    // Trims trailing blanks no further than keepUpTo, then resets the builder for the next field.
    // A quoted "a " followed by two blanks keeps its own blank and loses the other two.
    std::string Take() {
        std::size_t end = text.size();
        while (end > keepUpTo && IsBlank(text[end - 1])) --end;
        std::string field = text.substr(0, end);
        *this = FieldBuilder();
        return field;
    }
};

// A logical line's fields, the key first when it has one.
struct RawLine {
    bool hasKey = false;
    std::vector<std::string> fields;
};

}  // namespace

InfDocument ReadInf(const std::string& bytes) {
    InfDocument document;
    const std::string text = Text(bytes, &document);
    std::vector<std::pair<std::string, std::vector<RawLine>>> raw;
    RawLine line;
    FieldBuilder field;
    bool inQuotes = false;
    bool continued = false;
    bool inComment = false;
    bool atLineStart = true;
    const auto endLine = [&]() {
        // Blank lines, comment lines and section headers leave nothing pending and add no line. A
        // lone "" does add one, with an empty field, because the opening quote sets started.
        const bool empty = line.fields.empty() && !field.started;
        if (!empty) {
            line.fields.push_back(field.Take());
            if (raw.empty()) {
                document.linesBeforeSection = true;
                raw.push_back({"", {}});
            }
            raw.back().second.push_back(line);
        }
        line = RawLine();
        field = FieldBuilder();
    };
    for (std::size_t i = 0; i <= text.size(); ++i) {
        // The loop takes one step past the text and sees a line feed there, so a last line without
        // a line break also reaches the line-end branch.
        const bool end = i == text.size();
        const char c = end ? '\n' : text[i];
        if (c == '\r' || c == '\n') {
            // CR LF must count as one line end: after a continuing backslash, the CR would use up
            // the continuation and a separate LF would end the logical line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            inComment = false;
            inQuotes = false;
            // The line and field stay as they are, and atLineStart stays false, so a [ opening the
            // next physical line is ordinary text.
            if (continued) {
                continued = false;
                continue;
            }
            endLine();
            atLineStart = true;
            continue;
        }
        if (inComment) continue;
        if (inQuotes) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field.Quoted('"');
                ++i;
            } else if (c == '"') {
                inQuotes = false;
            } else {
                field.Quoted(c);
            }
            continue;
        }
        if (atLineStart && IsBlank(c)) continue;
        if (atLineStart && c == '[') {
            atLineStart = false;
            const std::size_t close = text.find(']', i);
            const std::size_t lineEnd = text.find_first_of("\r\n", i);
            // npos is larger than any index, so a missing ] makes the name run to the line's end,
            // or to the end of the text.
            const std::size_t stop = close < lineEnd ? close : lineEnd;
            std::string name = text.substr(i + 1, stop == std::string::npos ? std::string::npos : stop - i - 1);
            while (!name.empty() && IsBlank(name.back())) name.pop_back();
            while (!name.empty() && IsBlank(name.front())) name.erase(0, 1);
            raw.push_back({name, {}});
            inComment = true;  // what follows the name on its line is not read
            continue;
        }
        atLineStart = false;
        if (c == ';') {
            inComment = true;
            continue;
        }
        if (c == '\\') {
            std::size_t next = i + 1;
            while (next < text.size() && IsBlank(text[next])) ++next;
            // Only blanks may stand between a continuing backslash and the line end or comment;
            // otherwise, as in ROOT\X, it is plain text. Setting i to next - 1 makes the loop
            // resume exactly at that line end or semicolon.
            if (next == text.size() || text[next] == '\r' || text[next] == '\n' || text[next] == ';') {
                continued = true;
                inComment = next < text.size() && text[next] == ';';
                i = next - 1;
                continue;
            }
        }
        if (c == '"') {
            inQuotes = true;
            field.started = true;
            // Blanks already gathered before the quote are now inside the field, so Take must not
            // trim them, even if the quotes turn out empty.
            field.keepUpTo = field.text.size();
            continue;
        }
        // Only an = before any comma makes a key: k=a=b gives the key k and the field a=b, while
        // a,b=c has no key.
        if (c == '=' && !line.hasKey && line.fields.empty()) {
            line.hasKey = true;
            line.fields.push_back(field.Take());
            continue;
        }
        if (c == ',') {
            line.fields.push_back(field.Take());
            continue;
        }
        field.Plain(c);
    }

    std::map<std::string, std::string> strings;
    for (const auto& [name, lines] : raw) {
        if (Lower(name) != "strings") continue;
        for (const RawLine& entry : lines) {
            // Sections named [Strings] are pooled whatever their case. emplace keeps the first
            // value of a repeated token, and only the first field after the key counts.
            if (entry.hasKey && entry.fields.size() >= 2) strings.emplace(Lower(entry.fields[0]), entry.fields[1]);
        }
    }
    // Scans left to right, pairing each % with the next one: 50%% becomes 50%, and a % with no
    // partner is copied with all that follows it. Inserted values are not scanned again.
    const auto substitute = [&](const std::string& value) {
        std::string out;
        for (std::size_t i = 0; i < value.size(); ++i) {
            if (value[i] != '%') {
                out += value[i];
                continue;
            }
            const std::size_t close = value.find('%', i + 1);
            if (close == std::string::npos) {
                out += value.substr(i);
                break;
            }
            const std::string token = value.substr(i + 1, close - i - 1);
            const auto found = strings.find(Lower(token));
            // Tested before the lookup result, so an all-digit token stays as written even if
            // [Strings] defines it.
            const bool dirid = !token.empty() && token.find_first_not_of("0123456789") == std::string::npos;
            if (token.empty()) {
                out += '%';
            } else if (dirid) {
                out += value.substr(i, close - i + 1);  // a folder id, which setup replaces by the folder
            } else if (found != strings.end()) {
                out += found->second;
            } else {
                document.undefinedTokens.push_back(token);
                out += value.substr(i, close - i + 1);
            }
            i = close;
        }
        return out;
    };
    for (const auto& [name, lines] : raw) {
        std::vector<InfLine> read;
        // [Strings] lines keep their text as read, so a % in a value there is neither paired nor
        // reported as an undefined token.
        const bool isStrings = Lower(name) == "strings";
        for (const RawLine& entry : lines) {
            InfLine out;
            out.hasKey = entry.hasKey;
            std::size_t first = 0;
            if (entry.hasKey) {
                out.key = isStrings ? entry.fields[0] : substitute(entry.fields[0]);
                first = 1;
            }
            for (std::size_t i = first; i < entry.fields.size(); ++i) {
                out.fields.push_back(isStrings ? entry.fields[i] : substitute(entry.fields[i]));
            }
            read.push_back(out);
        }
        document.sections.push_back({name, read});
    }
    return document;
}

// The result points into the document, so it is valid only while that document lives and its
// sections are unchanged.
const std::vector<InfLine>* FindSection(const InfDocument& document, const std::string& name) {
    for (const auto& [section, lines] : document.sections) {
        if (Lower(section) == Lower(name)) return &lines;
    }
    return nullptr;
}

}  // namespace inf_test
