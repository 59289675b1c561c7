// The option tables: a command joins the shared rows, a group it shares
// with another command (the area's) and rows of its own, and reads its
// command line through them.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "locate/options.h"
#include "pc/command_line.h"

namespace kalderun::locate {
namespace {

struct Scanned {
  SharedOptions shared;
  AreaOptions area;
  std::optional<std::string> aircraft;
  Result<std::vector<std::string>> words = Failure{"not scanned"};
};

// A command of the area's rows and one of its own, as another command
// than cells would make it.
Scanned Scan(const std::vector<std::string>& args) {
  Scanned scanned;
  const OptionTable table = JoinRows({SharedOptionRows(scanned.shared),
                                      AreaOptionRows(scanned.area),
                                      {Verbatim("--aircraft", scanned.aircraft)}});
  scanned.words = ScanOptions(args, table);
  return scanned;
}

TEST(OptionRows, AGroupJoinsAnotherCommandsTable) {
  const Scanned s = Scan({"--units=km", "--radius", "12.5", "41.5", "--quarters", "-87.5",
                          "--aircraft", "N123", "--route", "JOT; ORD", "-h"});
  ASSERT_TRUE(s.words.ok()) << s.words.reason();
  EXPECT_EQ(*s.words, (std::vector<std::string>{"41.5", "-87.5"}));
  EXPECT_EQ(s.shared.model.units.unitsPerDegree, kKilometres.unitsPerDegree);
  EXPECT_EQ(s.area.radius, 12.5);
  EXPECT_TRUE(s.area.quarters);
  EXPECT_EQ(s.area.route, "JOT; ORD");
  EXPECT_EQ(s.aircraft, "N123");
  EXPECT_TRUE(s.shared.help);
}

TEST(OptionRows, RefusalsAreSaidOneWay) {
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--radius", "0"},
       "bad value for --radius: '0' (a decimal number greater than 0, such as 20 or 2.5)"},
      {{"--width=-1"},
       "bad value for --width: '-1' (a decimal number greater than 0, such as 20 or 2.5)"},
      {{"--units", "parsecs"}, "bad value for --units: 'parsecs' (nm, sm or km)"},
      {{"--aircraft"}, "--aircraft needs a value"},
      {{"--quarters=yes"}, "--quarters takes no value"},
      {{"--jobs", "2"}, "unknown option --jobs"},
      {{"41.5", "--radius", "5", "--bogus=1"}, "unknown option --bogus"},
  };
  for (const auto& c : cases) {
    const Scanned s = Scan(c.args);
    ASSERT_FALSE(s.words.ok()) << c.args.front();
    EXPECT_EQ(s.words.reason(), c.reason);
  }
}

TEST(OptionRows, ANameInTwoRowsIsTheProgramsFault) {
  AreaOptions area;
  std::optional<std::string> radius;
  EXPECT_THROW(JoinRows({AreaOptionRows(area), {Verbatim("--radius", radius)}}), std::logic_error);
  SharedOptions shared;
  bool help = false;
  EXPECT_THROW(JoinRows({SharedOptionRows(shared), {Flag("-x", help).Or("-h")}}), std::logic_error);
}

}  // namespace
}  // namespace kalderun::locate
