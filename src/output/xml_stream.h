// XML written as it goes through libxml2's text writer, which escapes
// every text and attribute. Texts that are not UTF-8, or hold characters
// XML cannot carry (most control characters), have those bytes replaced
// by U+FFFD, so the document stays well-formed whatever the input was. DEL
// and the C1 controls (U+007F to U+009F) are written as character
// references (&#x9B;), so that none reaches a terminal raw.
#pragma once

#include <string>
#include <string_view>

namespace kalderun::output {

class XmlStream {
 public:
  XmlStream();
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  void StartDocument();
  void Start(const char* name);
  // The default namespace on the element just started.
  void Namespace(const char* uri) { Attribute("xmlns", uri); }
  void Attribute(const char* name, std::string_view value);
  void Text(std::string_view text);
  void End();
  // <name>text</name>
  void Element(const char* name, std::string_view text);
  // Ends every open element and the document.
  void EndDocument();

  // Moves what is written so far onto `out`.
  void Drain(std::string& out);

 private:
  struct Impl;
  Impl* impl_;
};

// `text` with bytes that are not UTF-8, and characters XML 1.0 does not
// allow, replaced by U+FFFD.
std::string XmlSafe(std::string_view text);

}  // namespace kalderun::output
