// Text for the report page: everything that comes from a log or a dump is
// outside input and goes through HtmlEscape, in element text and attribute
// values alike (the page also holds SVG, where the same five characters
// matter).
#pragma once

#include <string>
#include <string_view>

// `&`, `<`, `>`, `"` and `'` as character references; every other byte as is.
std::string HtmlEscape(std::string_view text);

// ` name="value"`, the value escaped: one attribute of an element.
std::string HtmlAttribute(const char* name, const std::string& value);
