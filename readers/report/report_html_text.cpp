/*
 * Escapes outside text for the report page: HtmlEscape replaces the five markup characters byte by
 * byte, and HtmlAttribute builds one escaped attribute from it.
 */
#include "report_html_text.h"

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string HtmlAttribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + HtmlEscape(value) + "\"";
}
