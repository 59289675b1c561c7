// A route longer than a unit takes, through the flight-plan and GPX
// writers: refused when the file may not be split, else cut into numbered
// files that each validate and each start where the last one ended.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "output/map_writer.h"
#include "support/xml_texts.h"

namespace kalderun::output {
namespace {

// True when `text` validates against the schema at `path`.
bool Valid(const std::string& text, const char* path) {
  // The parser context is only needed until the schema is built, so it is freed before the null
  // check and no return path leaks it.
  xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path);
  xmlSchemaPtr schema = xmlSchemaParse(parser);
  xmlSchemaFreeParserCtxt(parser);
  // A schema that cannot be loaded gives the same false as an invalid document, so a wrong schema
  // path shows up as a failed validation.
  if (schema == nullptr) return false;
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "part.xml", nullptr,
                                XML_PARSE_NONET);
  bool valid = false;
  if (doc != nullptr) {
    xmlSchemaValidCtxtPtr check = xmlSchemaNewValidCtxt(schema);
    // Zero is the only result that means valid: positive values are validation errors and -1 is an
    // internal failure.
    valid = xmlSchemaValidateDoc(check, doc) == 0;
    xmlSchemaFreeValidCtxt(check);
    xmlFreeDoc(doc);
  }
  xmlSchemaFree(schema);
  return valid;
}

// The texts at an XPath, with prefix p bound to `ns`.
std::vector<std::string> Texts(const std::string& text, const char* ns, const char* path) {
  std::vector<std::string> values;
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), "part.xml", nullptr,
                                XML_PARSE_NONET);
  // Text that is not well-formed XML gives an empty list, the same as a path that matches nothing,
  // so callers check the size or emptiness of the result.
  if (doc == nullptr) return values;
  xmlXPathContextPtr xpath = xmlXPathNewContext(doc);
  // XPath 1.0 has no default namespace: an unprefixed name would match only elements in no
  // namespace, which is why the paths in kSplits carry p: on each step.
  xmlXPathRegisterNs(xpath, BAD_CAST "p", BAD_CAST ns);
  values = test::NodeTexts(xpath, path);
  xmlXPathFreeContext(xpath);
  xmlFreeDoc(doc);
  return values;
}

// A route of `count` points named P1.. along a parallel.
MapRoute LongRoute(std::size_t count) {
  MapRoute route;
  route.name = "parallel ORD 309";
  route.description = "parallel search pattern, ORD 309";
  for (std::size_t i = 0; i < count; ++i) {
    MapRoutePoint point;
    // Names count from 1 and are unique within a route, so a lost, repeated or reordered point
    // shows up by name alone.
    point.name = "P" + std::to_string(i + 1);
    point.description = "point " + std::to_string(i + 1);
    point.lat = 41.5;
    point.lon = -88 + 0.001 * static_cast<double>(i);
    route.points.push_back(point);
  }
  return route;
}

// One output format under test, with what is needed to write it, validate it and read its points
// back.
struct Split {
  const char* format;
  MapFormat map;
  const char* schema;
  const char* ns;
  const char* routePath;  // the route points' names
};

const Split kSplits[] = {
    {"fpl", MapFormat::kFpl, KALDERUN_FPL_SCHEMA, "http://www8.garmin.com/xmlschemas/FlightPlan/v1",
     "/p:flight-plan/p:route/p:route-point/p:waypoint-identifier"},
    {"gpx", MapFormat::kGpx, KALDERUN_GPX_SCHEMA, "http://www.topografix.com/GPX/1/1",
     "/p:gpx/p:rte/p:rtept/p:name"},
};

TEST(RouteSplit, RefusedWithoutPartsAndWholeAtTheLimit) {
  for (const Split& s : kSplits) {
    // The limit itself must pass and one point more must fail, which pins the boundary from both
    // sides.
    for (const std::size_t count : {kMostRoutePoints, kMostRoutePoints + 1}) {
      const std::unique_ptr<MapWriter> writer = std::move(*NewMapWriter(s.map));
      std::string text;
      writer->Begin(text);
      const Result<Done> route = writer->Route(LongRoute(count), text);
      const bool taken = route.ok();
      // The reason is read only on failure.
      const std::string why = taken ? "" : route.reason();
      EXPECT_EQ(taken, count <= kMostRoutePoints) << s.format << " " << count;
      EXPECT_EQ(writer->TooLarge(), !taken) << s.format;
      if (!taken) {
        EXPECT_NE(why.find("--output"), std::string::npos) << why;
        continue;
      }
      writer->End(text, [] {});
      EXPECT_TRUE(Valid(text, s.schema)) << s.format << "\n" << text;
      EXPECT_EQ(Texts(text, s.ns, s.routePath).size(), count) << s.format;
    }
  }
}

TEST(RouteSplit, PartsEachValidAndJoined) {
  // 299 points a part after the first's 300: 301 makes two, 599 two, 600 three.
  for (const Split& s : kSplits) {
    for (const auto& [count, parts] : std::vector<std::pair<std::size_t, std::size_t>>{
             {301, 2}, {599, 2}, {600, 3}, {1000, 4}}) {
      std::map<int, std::string> files;
      std::vector<int> ended;
      const std::unique_ptr<MapWriter> writer =
          std::move(*NewMapWriter(s.map, [&](int number, std::string_view bytes, bool end) {
            // A part may arrive in several calls, so its bytes are appended under its number.
            files[number] += bytes;
            if (end) ended.push_back(number);
            return true;
          }));
      std::string text;
      writer->Begin(text);
      const Result<Done> taken = writer->Route(LongRoute(count), text);
      ASSERT_TRUE(taken.ok()) << taken.reason();
      writer->End(text, [] {});
      // With a sink given, the output goes there and the caller's string stays empty.
      EXPECT_EQ(text, "") << s.format;
      ASSERT_EQ(files.size(), parts) << s.format << " " << count;
      std::vector<int> numbers;
      for (std::size_t i = 1; i <= parts; ++i) numbers.push_back(static_cast<int>(i));
      // Comparing with 1..parts checks that each part is ended exactly once and in rising order.
      EXPECT_EQ(ended, numbers) << s.format;
      std::vector<std::string> joined;
      // The map iterates by part number, so the parts are joined in route order.
      for (const auto& [number, file] : files) {
        EXPECT_TRUE(Valid(file, s.schema)) << s.format << " part " << number;
        const std::vector<std::string> route = Texts(file, s.ns, s.routePath);
        EXPECT_LE(route.size(), kMostRoutePoints);
        if (!joined.empty()) {
          ASSERT_FALSE(route.empty());
          EXPECT_EQ(route.front(), joined.back()) << s.format << " part " << number;
          // The shared point is dropped once so that it counts a single time. For 301 points, part
          // 1 holds P1 to P300 and part 2 holds P300 and P301: 300 - 1 + 2 = 301.
          joined.pop_back();
        }
        joined.insert(joined.end(), route.begin(), route.end());
      }
      // This must stop the test on a mismatch, because the loop below indexes joined up to count.
      ASSERT_EQ(joined.size(), count) << s.format;
      for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(joined[i], "P" + std::to_string(i + 1));
    }
  }
}

TEST(RouteSplit, AtMostNinetyEightPlans) {
  // 98 plans hold 300 + 97 * 299 points; a flight plan's index stops at 98.
  constexpr std::size_t kMost = 300 + 97 * 299;
  // kMost is 29303, which fills 98 parts exactly; point 29304 would need a 99th. The sink discards
  // the bytes, since only acceptance or refusal is checked here.
  for (const std::size_t count : {kMost, kMost + 1}) {
    const std::unique_ptr<MapWriter> writer =
        std::move(*NewMapWriter(MapFormat::kFpl, [](int, std::string_view, bool) { return true; }));
    std::string text;
    writer->Begin(text);
    const Result<Done> route = writer->Route(LongRoute(count), text);
    const bool taken = route.ok();
    const std::string why = taken ? "" : route.reason();
    EXPECT_EQ(taken, count == kMost) << count;
    EXPECT_EQ(writer->TooLarge(), !taken);
    if (!taken) {
      EXPECT_NE(why.find("98"), std::string::npos) << why;
    }
  }
}

}  // namespace
}  // namespace kalderun::output
