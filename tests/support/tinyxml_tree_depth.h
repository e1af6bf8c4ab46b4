// Element nesting of the tree TinyXML built, walked without recursion so that
// measuring a deep tree cannot overflow the stack itself.
#pragma once

#include <tinyxml.h>

#include <algorithm>
#include <utility>
#include <vector>

inline int TreeDepth(const TiXmlNode& root) {
  int deepest = 0;
  std::vector<std::pair<const TiXmlNode*, int>> pending{{&root, 0}};
  while (!pending.empty()) {
    auto [node, depth] = pending.back();
    pending.pop_back();
    for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling()) {
      const int childDepth = depth + (child->ToElement() ? 1 : 0);
      deepest = std::max(deepest, childDepth);
      pending.emplace_back(child, childDepth);
    }
  }
  return deepest;
}
