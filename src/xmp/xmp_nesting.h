// TinyXML parses nested elements by recursion, about 300 bytes of stack per
// level: a packet of a few tens of kilobytes that nests thousands of elements
// overflows a thread's stack and ends the process. This looks ahead, without
// recursion, for how deep TinyXML would go.
#pragma once

#include <cstddef>
#include <string_view>

namespace xmp {

// Far deeper than any XMP packet nests, far shallower than a small thread
// stack can take.
inline constexpr size_t kMaxElementDepth = 512;

// True when parsing text could nest elements deeper than limit. Follows
// TinyXML's own reading of tags, quoted values, comments, CDATA sections and
// declarations; where its reading could differ (bytes above 0x7F inside
// markup, malformed markup), every element start still ahead counts as one
// more level, so the answer errs only towards "too deep".
bool MayNestDeeperThan(std::string_view text, size_t limit);

}  // namespace xmp
