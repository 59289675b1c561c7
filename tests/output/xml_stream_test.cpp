// XML text as the writers give it: whatever bytes come in, the document is
// well-formed and reads back with the same text where the text was sound.
#include "output/xml_stream.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

namespace kalderun::output {
namespace {

TEST(XmlSafe, ReplacesWhatXmlCannotCarry) {
  const struct {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"plain and markup characters", "A&B <x> \"q\" 'a'", "A&B <x> \"q\" 'a'"},
      {"letters beyond ASCII", "\xC3\x9C\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xA9",
       "\xC3\x9C\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xA9"},
      {"tab, line feed, carriage return", "a\tb\nc\rd", "a\tb\nc\rd"},
      {"other control characters",
       std::string("a\x01"
                   "b\x1F"
                   "c",
                   5),
       "a\xEF\xBF\xBD"
       "b\xEF\xBF\xBD"
       "c"},
      {"a NUL", std::string("a\0b", 3),
       "a\xEF\xBF\xBD"
       "b"},
      {"a Latin-1 byte", "caf\xE9", "caf\xEF\xBF\xBD"},
      {"a lone continuation byte", "a\x80z",
       "a\xEF\xBF\xBD"
       "z"},
      {"a sequence cut short at the end", "ab\xE2\x82", "ab\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"U+FFFE, not an XML character", "a\xEF\xBF\xBEz",
       "a\xEF\xBF\xBD"
       "z"},
      // Forms a lenient decoder reads as characters: passed on, they would
      // leave the document ill-formed UTF-8 (and C0 AF would be a '/').
      {"an overlong form", "a\xC0\xAFz", "a\xEF\xBF\xBD\xEF\xBF\xBDz"},
      {"a surrogate", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"past U+10FFFF", "\xF4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlSafe(c.in), c.out) << c.what;
}

TEST(XmlStream, ReadsBackThroughLibxml2) {
  XmlStream xml;
  std::string out;
  xml.StartDocument();
  xml.Start("doc");
  xml.Namespace("urn:test");
  xml.Attribute("a", "x\"&<y>\xFF");
  xml.Drain(out);
  xml.Element("name", "A&B <\xC3\xA9> ]]> \x01");
  xml.EndDocument();
  xml.Drain(out);

  xmlDocPtr doc =
      xmlReadMemory(out.data(), static_cast<int>(out.size()), "doc.xml", nullptr, XML_PARSE_NONET);
  ASSERT_NE(doc, nullptr) << out;
  xmlNodePtr root = xmlDocGetRootElement(doc);
  ASSERT_NE(root, nullptr);
  ASSERT_NE(root->ns, nullptr);
  EXPECT_STREQ(reinterpret_cast<const char*>(root->ns->href), "urn:test");
  xmlChar* attribute = xmlGetProp(root, BAD_CAST "a");
  EXPECT_STREQ(reinterpret_cast<const char*>(attribute), "x\"&<y>\xEF\xBF\xBD");
  xmlFree(attribute);
  xmlNodePtr name = xmlFirstElementChild(root);
  ASSERT_NE(name, nullptr);
  xmlChar* text = xmlNodeGetContent(name);
  EXPECT_STREQ(reinterpret_cast<const char*>(text), "A&B <\xC3\xA9> ]]> \xEF\xBF\xBD");
  xmlFree(text);
  xmlFreeDoc(doc);
}

}  // namespace
}  // namespace kalderun::output
