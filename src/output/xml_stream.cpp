#include "output/xml_stream.h"

#include <libxml/xmlwriter.h>

#include <new>

#include "calc/utf8.h"

namespace kalderun::output {

namespace {

const xmlChar* X(const char* s) {
  return reinterpret_cast<const xmlChar*>(s);
}

bool XmlCharacter(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
         (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

// The write callback: `context` is the address of Impl::written, and returning the full length
// reports that everything was taken.
int WriteToString(void* context, const char* buffer, int length) {
  static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(length));
  return length;
}

// The length of the DEL or C1 control (U+007F to U+009F) at the start of
// `text`, 0 when none is there.
std::size_t ControlLength(std::string_view text) {
  if (text.empty()) return 0;
  const auto c = static_cast<unsigned char>(text[0]);
  if (c == 0x7F) return 1;
  if (c == 0xC2 && text.size() > 1 && static_cast<unsigned char>(text[1]) < 0xA0 &&
      static_cast<unsigned char>(text[1]) >= 0x80) {
    return 2;
  }
  return 0;
}

// Writes `text` as XmlSafe makes it, except that DEL and the C1 controls,
// which XML allows but a terminal may act on, go as character references
// ("&#x9B;"): the file then holds none of them raw, and a reader still gets
// the character.
void WriteContent(xmlTextWriterPtr writer, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  while (!text.empty()) {
    std::size_t run = 0;
    while (run < text.size() && ControlLength(text.substr(run)) == 0) ++run;
    if (run > 0) {
      xmlTextWriterWriteString(writer, X(XmlSafe(text.substr(0, run)).c_str()));
      text.remove_prefix(run);
      continue;
    }
    const std::size_t n = ControlLength(text);
    const auto code = static_cast<unsigned char>(n == 1 ? text[0] : text[1]);
    const char reference[] = {'&', '#', 'x', kHex[code >> 4], kHex[code & 15], ';', '\0'};
    xmlTextWriterWriteRaw(writer, X(reference));
    text.remove_prefix(n);
  }
}

}  // namespace

std::string XmlSafe(std::string_view text) {
  std::string safe;
  safe.reserve(text.size());
  while (!text.empty()) {
    // A character XML does not allow is replaced whole; a byte that starts
    // no UTF-8 character alone.
    const std::size_t length = Utf8Length(text);
    std::size_t end = 0;
    if (length == 0 || !XmlCharacter(DecodeUtf8(text, end))) {
      safe += kReplacementUtf8;
      text.remove_prefix(length == 0 ? 1 : length);
      continue;
    }
    safe.append(text.substr(0, length));
    text.remove_prefix(length);
  }
  return safe;
}

// libxml2 holds the address of `written`, so this object must not move while the writer lives.
struct XmlStream::Impl {
  std::string written;
  xmlTextWriterPtr writer = nullptr;
};

XmlStream::XmlStream() : impl_(new Impl) {
  xmlOutputBufferPtr buffer =
      xmlOutputBufferCreateIO(WriteToString, nullptr, &impl_->written, nullptr);
  if (buffer != nullptr) impl_->writer = xmlNewTextWriter(buffer);
  if (impl_->writer == nullptr) {
    // The writer owns the buffer only once it is made, so a failure leaves the buffer to be closed
    // here. No destructor runs after a throwing constructor, so Impl is freed here too.
    if (buffer != nullptr) xmlOutputBufferClose(buffer);
    delete impl_;
    throw std::bad_alloc();
  }
  xmlTextWriterSetIndent(impl_->writer, 1);
  xmlTextWriterSetIndentString(impl_->writer, X(" "));
}

XmlStream::~XmlStream() {
  // Closing the writer flushes what it still buffers into `written`, so Impl must be deleted
  // second.
  xmlFreeTextWriter(impl_->writer);
  delete impl_;
}

void XmlStream::StartDocument() {
  xmlTextWriterStartDocument(impl_->writer, nullptr, "UTF-8", nullptr);
}

void XmlStream::Start(const char* name) {
  xmlTextWriterStartElement(impl_->writer, X(name));
}

void XmlStream::Attribute(const char* name, std::string_view value) {
  xmlTextWriterStartAttribute(impl_->writer, X(name));
  WriteContent(impl_->writer, value);
  xmlTextWriterEndAttribute(impl_->writer);
}

void XmlStream::Text(std::string_view text) {
  WriteContent(impl_->writer, text);
}

void XmlStream::End() {
  xmlTextWriterEndElement(impl_->writer);
}

void XmlStream::Element(const char* name, std::string_view text) {
  xmlTextWriterStartElement(impl_->writer, X(name));
  WriteContent(impl_->writer, text);
  xmlTextWriterFullEndElement(impl_->writer);
}

void XmlStream::EndDocument() {
  xmlTextWriterEndDocument(impl_->writer);
}

void XmlStream::Drain(std::string& out) {
  xmlTextWriterFlush(impl_->writer);
  out += impl_->written;
  impl_->written.clear();
}

}  // namespace kalderun::output
