// What a front end without any platform gets from the calculations alone
// (this level links nothing else): the data files read from their bytes,
// and for a target its chart, label, cell, drawing, nearest stations and
// airports within a radius, against the reviewed printed record of the
// Chicago example.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calc/choice.h"
#include "calc/cp437.h"
#include "calc/dat_tables.h"
#include "calc/grid.h"
#include "support/fixtures.h"

namespace kalderun {
namespace {

TEST(CalculationsAlone, ChicagoExampleAsTheRecordShowsIt) {
  const Result<std::vector<VorStation>> stations =
      ReadVorStations(test::ReadFixture("e2e/VOR.DAT"), true);
  ASSERT_TRUE(stations) << stations.reason();
  const Result<AirportTable> airports = ReadAirports(test::ReadFixture("e2e/AIRPORT.DAT"), true);
  ASSERT_TRUE(airports) << airports.reason();
  // An airport is spread over parallel arrays, and hit.entry below indexes the texts, so the
  // lengths have to agree.
  ASSERT_EQ(airports->texts.size(), airports->lat.size());
  const std::string record = test::ReadFixture("e2e/ord309_record.txt");
  // Needs a line break on both sides, so a line matches only as a whole and not as part of a
  // longer one.
  auto inRecord = [&record](const std::string& line) {
    return record.find("\n" + line + "\n") != std::string::npos;
  };

  const Real lat = 41 + 40.0 / 60;
  const Real lon = -(87 + 50.0 / 60);  // 87 50 W
  const std::optional<GridLocation> where = FindGrid(lat, lon);
  ASSERT_TRUE(where);
  // Chart numbers count from 1 and the array from 0.
  const SectionalChart& chart = kSectionalCharts[static_cast<std::size_t>(where->chart - 1)];
  EXPECT_TRUE(inRecord(std::string("Coordinates are located on the ") + chart.name +
                       " sectional, grid number " + where->gridLabel));
  EXPECT_EQ(where->rowIndex, 9);
  EXPECT_EQ(where->columnIndex, 20);
  // The drawing is in code page 437 and the record in UTF-8, so each line is converted before the
  // search and indented by 20 as printed.
  for (const std::string& line : MarkedDrawing(where->markLine, where->markColumn)) {
    EXPECT_TRUE(inRecord(std::string(20, ' ') + Cp437ToUtf8(line))) << Cp437ToUtf8(line);
  }

  // 60 is the number of nautical miles to one degree of arc, which makes the distances fit the NM
  // label.
  const std::vector<StationChoice> nearest = NearestStations(*stations, lat, lon, 60);
  ASSERT_EQ(nearest.size(), 3u);
  for (std::size_t i = 0; i < nearest.size(); ++i) {
    // A slot counts from 1, unlike hit.entry below, which is used as an index directly.
    const std::string line = VorReportLine(nearest[i].distance, nearest[i].bearing,
                                           (*stations)[nearest[i].slot - 1].name, "NM");
    // The label is 19 characters long, so the second and third stations are indented by 19 to line
    // up under the first.
    EXPECT_TRUE(inRecord((i == 0 ? "Target is located: " : std::string(19, ' ')) + line)) << line;
  }

  const std::vector<AirportHit> hits =
      AirportsWithinRadius(airports->lat, airports->lon, lat, lon, 60, 25);
  ASSERT_FALSE(hits.empty());
  for (const AirportHit& hit : hits) {
    const AirportTexts texts = airports->texts[hit.entry];
    const std::string line = AirportReportLine(hit.distance, "NM", texts.text1, texts.text2);
    EXPECT_TRUE(inRecord(line)) << line;
    EXPECT_GE(hit.bearing, 0);
    EXPECT_LE(hit.bearing, 360);
  }
  // Hits must stay in table order, and the strict comparison also rules out an airport listed
  // twice.
  for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].entry, hits[i].entry);
  // Finding every hit in the record doesn't show that none is missing. Counting the record's
  // airport lines by their unit and three spaces closes that gap.
  std::size_t airportLines = 0;
  for (std::size_t at = record.find(" NM   "); at != std::string::npos;
       at = record.find(" NM   ", at + 1)) {
    ++airportLines;
  }
  EXPECT_EQ(hits.size(), airportLines);
}

}  // namespace
}  // namespace kalderun
