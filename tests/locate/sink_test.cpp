// The sinks of the commands' answers: the kind of the --format row chooses
// the sink, which asks each item for that kind's form; a map file of one
// answer is written whole or not at all, a stream's as it goes; pages whose
// data fail before the first page is drawn write nothing.
#include "locate/sink.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "locate/command.h"
#include "locate/sheet.h"
#include "locate_fixtures.h"
#include "support/temp_dir.h"

namespace kalderun::locate {
namespace {

using test::RunOutput;

// An item that says in each kind which kind it was asked for.
class Item final : public SinkItem {
 public:
  bool refused = false;    // the map file cannot take it
  int pages = 1;           // pages it draws
  bool dataFails = false;  // after its pages
  void Lines(Format format, std::string& out) const override {
    out += std::string(FormatName(format)) + " line\n";
  }
  Result<Done> Map(output::MapWriter& writer, std::string& out) const override {
    if (refused) return Failure{"no room left"};
    writer.Failure({1, "the input", std::nullopt, "shown on the map"}, out);
    return Done{};
  }
  Result<Done> Pages(PageSink& sink) const override {
    for (int i = 0; i < pages; ++i) {
      briefing::Page page;
      page.title = "Page " + std::to_string(i + 1);
      sink.AddPage(page, SheetStem(static_cast<std::size_t>(i + 1), "page"));
    }
    if (dataFails) return Failure{"the data failed"};
    return Done{};
  }
};

RunOutput WriteItems(const std::string& format, bool stream, const std::vector<Item>& items) {
  const kalderun::test::TempDir dir;
  SharedOptions options;
  options.format = *FindFormat(format);
  const int out = ::open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  RunOutput r;
  {
    const std::unique_ptr<Sink> sink =
        OpenSink(options, {"kalderun test", "test", stream}, out, err);
    if (sink->Begin()) {
      for (const Item& item : items) {
        if (!sink->Add(item)) break;
      }
    }
    r.code = sink->End(kExitOk);
  }
  ::close(out);
  ::close(err);
  r.out = dir.Read("out");
  r.err = dir.Read("err");
  return r;
}

TEST(SinkTest, TheFormatsKindChoosesTheSink) {
  const struct {
    const char* format;
    const char* begins;
  } cases[] = {
      {"text", "text line\ntext line\n"},
      {"json", "json line\njson line\n"},
      {"csv", "csv line\ncsv line\n"},
      {"geojson", "{\"type\":\"FeatureCollection\""},
      {"kml", "<?xml"},
      {"pdf", "%PDF"},
      {"svg", "<?xml"},
  };
  for (const auto& c : cases) {
    const RunOutput r = WriteItems(c.format, false, {Item(), Item()});
    EXPECT_EQ(r.code, kExitOk) << c.format << ": " << r.err;
    EXPECT_TRUE(r.out.starts_with(c.begins)) << c.format << ": " << r.out.substr(0, 80);
    EXPECT_EQ(r.err.empty(), std::string(c.format) != "svg") << c.format << ": " << r.err;
  }
  // A one-page picture says what it left out.
  const RunOutput svg = WriteItems("svg", false, {Item(), Item()});
  EXPECT_NE(svg.err.find("the picture shows the first page; 1 more left out"), std::string::npos)
      << svg.err;
  EXPECT_NE(WriteItems("geojson", false, {Item()}).out.find("shown on the map"), std::string::npos);
}

// One answer's map file is written whole or not at all; a stream's file
// is ended where the item was refused, the items before it kept.
TEST(SinkTest, AMapFileOfOneAnswerIsWrittenWholeOrNotAtAll) {
  Item refused;
  refused.refused = true;
  const RunOutput whole = WriteItems("geojson", false, {Item(), refused});
  EXPECT_EQ(whole.code, kExitUsage);
  EXPECT_EQ(whole.out, "");
  EXPECT_EQ(whole.err, "kalderun test: no room left\n");

  const RunOutput stream = WriteItems("geojson", true, {Item(), refused, Item()});
  EXPECT_EQ(stream.code, kExitTargetFailed);
  EXPECT_EQ(stream.err, "kalderun test: no room left\n");
  EXPECT_NE(stream.out.find("shown on the map"), std::string::npos) << stream.out;
  EXPECT_TRUE(stream.out.ends_with("]}\n")) << stream.out;
}

// Pages whose data fail: the pages drawn before are written; with none
// drawn, nothing is, not even an empty document.
TEST(SinkTest, PagesWhoseDataFailKeepWhatWasDrawn) {
  for (const int drawn : {0, 1}) {
    Item item;
    item.pages = drawn;
    item.dataFails = true;
    const RunOutput r = WriteItems("pdf", false, {item});
    EXPECT_EQ(r.code, kExitNoData) << drawn;
    EXPECT_EQ(r.err, "kalderun test: the data failed\n") << drawn;
    EXPECT_EQ(r.out.starts_with("%PDF"), drawn > 0) << drawn << ": " << r.out.size();
    if (drawn == 0) {
      EXPECT_EQ(r.out, "");
    }
  }
}

}  // namespace
}  // namespace kalderun::locate
