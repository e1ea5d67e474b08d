/*
 * Parses XML in a single forward pass and stops at the first fault. Run walks the top level and
 * hands each tag to Tag and each piece of text to Character; all of them advance one shared
 * offset, at_. Tag also keeps the stack of open element names, which decides nesting, depth and
 * whether the root has ended. Every fault goes through Fail, which records the reason with the
 * current offset.
 */
#include "xml_check.h"

#include <cctype>

namespace tooltest {
namespace {

// The character classes need the cast: passing them a negative char, as bytes above 0x7F can be,
// is undefined.
bool NameStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':'; }
bool NameChar(char c) { return NameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.'; }

// Serves one parse: the offset and the stack start fresh and are not reset by Run. The text is
// held by reference and must outlive the parser.
class XmlParser {
public:
    XmlParser(const std::string& text, std::vector<XmlElement>* elements, std::string* error)
        : text_(text), elements_(elements), error_(error) {}

    bool Run() {
        elements_->clear();
        // A declaration is accepted only at offset 0, not even after a blank.
        if (text_.compare(0, 5, "<?xml") == 0 && !Skip("?>")) return false;
        bool rootSeen = false;
        while (at_ < text_.size()) {
            if (text_.compare(at_, 4, "<!--") == 0) {
                if (!Skip("-->")) return false;
            } else if (text_[at_] == '<') {
                // With the root seen and nothing open, the root has ended, so a further tag is
                // refused. This also holds after a self-closing root such as <a/>.
                if (rootSeen && open_.empty()) return Fail("a second root element");
                rootSeen = true;
                // Constructs such as DOCTYPE or CDATA end here too and are refused, since '!'
                // cannot start a name.
                if (!Tag()) return false;
            } else {
                if (open_.empty() && !std::isspace(static_cast<unsigned char>(text_[at_]))) {
                    return Fail("text outside the root element");
                }
                if (!Character()) return false;
            }
        }
        // Names the innermost element still open.
        if (!open_.empty()) return Fail("<" + open_.back() + "> is not closed");
        if (!rootSeen) return Fail("no root element");
        return true;
    }

private:
    // Returns false so that callers can report and leave in one statement. It must run before at_
    // moves on, or the offset would point past the fault.
    bool Fail(const std::string& reason) {
        *error_ = reason + " at offset " + std::to_string(at_);
        return false;
    }
    bool Skip(const char* end) {
        const std::size_t found = text_.find(end, at_);
        if (found == std::string::npos) return Fail(std::string("no closing ") + end);
        at_ = found + std::char_traits<char>::length(end);
        return true;
    }
    void Blanks() {
        while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
    }
    bool Name(std::string* name) {
        if (at_ >= text_.size() || !NameStart(text_[at_])) return Fail("a name expected");
        const std::size_t start = at_;
        while (at_ < text_.size() && NameChar(text_[at_])) ++at_;
        *name = text_.substr(start, at_ - start);
        return true;
    }
    // One character of text or of an attribute value; '<' is not allowed, '&' starts an entity.
    bool Character() {
        // Reached only from attribute values, because Run sends '<' in text to Tag.
        if (text_[at_] == '<') return Fail("'<' inside a value");
        if (text_[at_] != '&') {
            ++at_;
            return true;
        }
        const std::size_t end = text_.find(';', at_);
        if (end == std::string::npos) return Fail("an entity without ';'");
        // The part between '&' and ';': for "&amp;" it is "amp".
        const std::string entity = text_.substr(at_ + 1, end - at_ - 1);
        const bool named = entity == "amp" || entity == "lt" || entity == "gt" || entity == "quot" || entity == "apos";
        bool numeric = entity.size() > 1 && entity[0] == '#';
        // Digits start after "#x" or "#", at index 2 for "#x41" and at 1 for "#65".
        for (std::size_t i = entity.size() > 1 && entity[1] == 'x' ? 2 : 1; numeric && i < entity.size(); ++i) {
            numeric = std::isxdigit(static_cast<unsigned char>(entity[i])) != 0;
        }
        if (!named && !numeric) return Fail("unknown entity &" + entity + ";");
        at_ = end + 1;
        return true;
    }
    // Handles one whole tag, with at_ on its '<'. An end tag pops the stack; a start tag is
    // recorded and, unless self-closing, pushed.
    bool Tag() {
        ++at_;
        if (at_ < text_.size() && text_[at_] == '/') {
            ++at_;
            std::string name;
            if (!Name(&name)) return false;
            Blanks();
            if (at_ >= text_.size() || text_[at_] != '>') return Fail("'>' expected");
            ++at_;
            // Only the innermost element may be closed, so <a><b></a> fails at </a>.
            if (open_.empty() || open_.back() != name) return Fail("</" + name + "> closes nothing open");
            open_.pop_back();
            return true;
        }
        XmlElement element;
        // Taken before the element itself is pushed, so the root gets 0 and its children 1.
        element.depth = static_cast<int>(open_.size());
        if (!Name(&element.name)) return false;
        for (;;) {
            const std::size_t before = at_;
            Blanks();
            if (at_ >= text_.size()) return Fail("the tag is not closed");
            if (text_.compare(at_, 2, "/>") == 0) {
                at_ += 2;
                // Stored but not pushed, as no end tag will follow.
                elements_->push_back(element);
                return true;
            }
            if (text_[at_] == '>') {
                ++at_;
                open_.push_back(element.name);
                elements_->push_back(element);
                return true;
            }
            // Blanks did not move, so the attribute touches what precedes it, as in <a
            // b="1"c="2">.
            if (at_ == before) return Fail("blank expected before an attribute");
            std::string name;
            if (!Name(&name)) return false;
            Blanks();
            if (at_ >= text_.size() || text_[at_] != '=') return Fail("'=' expected after " + name);
            ++at_;
            Blanks();
            if (at_ >= text_.size() || (text_[at_] != '"' && text_[at_] != '\'')) return Fail("a quoted value expected");
            const char quote = text_[at_++];
            const std::size_t start = at_;
            // The other kind of quote may appear inside. Character steps over an entity as a
            // whole, so &quot; does not end the value.
            while (at_ < text_.size() && text_[at_] != quote) {
                if (!Character()) return false;
            }
            if (at_ >= text_.size()) return Fail("the value of " + name + " is not closed");
            // The value is stored as written, with entities left undecoded. emplace keeps the
            // first value and reports a repeated name through its second result.
            if (!element.attributes.emplace(name, text_.substr(start, at_ - start)).second) {
                return Fail("attribute " + name + " given twice");
            }
            ++at_;
        }
    }

    const std::string& text_;
    // Owned by the caller. After a failure it still holds the elements recorded before the fault.
    std::vector<XmlElement>* elements_;
    std::string* error_;
    std::size_t at_ = 0;
    // Names of the open elements, innermost last.
    std::vector<std::string> open_;
};

}  // namespace

// On success the error string is left untouched.
bool ParseXml(const std::string& text, std::vector<XmlElement>* elements, std::string* error) {
    return XmlParser(text, elements, error).Run();
}

}  // namespace tooltest
