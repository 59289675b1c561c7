/*
 * Streams XML through a libxml2 text writer whose output lands in a string. The writer buffers,
 * WriteToString appends what it flushes to Impl::written, and Drain forces a flush and moves that
 * string to the caller. Texts and attribute values pass through XmlSafe first, while element and
 * attribute names go out as given. Attributes must follow their Start before any text or child
 * element.
 */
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
  xmlTextWriterWriteAttribute(impl_->writer, X(name), X(XmlSafe(value).c_str()));
}

void XmlStream::Text(std::string_view text) {
  xmlTextWriterWriteString(impl_->writer, X(XmlSafe(text).c_str()));
}

void XmlStream::End() {
  xmlTextWriterEndElement(impl_->writer);
}

void XmlStream::Element(const char* name, std::string_view text) {
  xmlTextWriterWriteElement(impl_->writer, X(name), X(XmlSafe(text).c_str()));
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
