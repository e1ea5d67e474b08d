// A strict check that a text is well-formed XML, enough to prove that a picture the tool wrote
// parses: one root element, properly nested and closed tags, quoted attributes without
// duplicates, and only the predefined or numeric entities. It returns the elements found, in
// document order.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace tooltest {

struct XmlElement {
    std::string name;
    std::map<std::string, std::string> attributes;
    // The element's nesting depth; the root is 0.
    int depth = 0;
};

// True when `text` is well-formed; otherwise false with the reason and its offset in `error`.
bool ParseXml(const std::string& text, std::vector<XmlElement>* elements, std::string* error);

}  // namespace tooltest
