// The texts of an XML document's nodes at an XPath, for tests that read
// the map and avionics files back.
#pragma once

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

namespace kalderun::test {

// The text content of every node at `path` in `xpath`'s document, in
// document order; none when the path finds nothing.
inline std::vector<std::string> NodeTexts(xmlXPathContextPtr xpath, const char* path) {
  std::vector<std::string> values;
  xmlXPathObjectPtr found = xmlXPathEvalExpression(BAD_CAST path, xpath);
  if (found != nullptr && found->nodesetval != nullptr) {
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      xmlChar* content = xmlNodeGetContent(found->nodesetval->nodeTab[i]);
      values.emplace_back(reinterpret_cast<const char*>(content));
      xmlFree(content);
    }
  }
  xmlXPathFreeObject(found);
  return values;
}

}  // namespace kalderun::test
