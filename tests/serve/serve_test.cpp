// `kalderun serve` end to end: a real server on a free loopback port, its
// answers held to the commands' own bytes, its refusals, hostile requests,
// many clients at once and its end by a signal.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "locate/formats.h"
#include "support/scoped_variable.h"
#include "support/server_process.h"
#include "support/temp_dir.h"

namespace kalderun::serve::test {
namespace {

using nlohmann::json;

// The path is built from the source directory, so it still holds for commands that are run in a
// temporary directory.
const std::string kData = KALDERUN_SOURCE_DIR "/data/navdata.sqlite";
// Requests and commands are given the same date, so an answer that depends on the date cannot
// differ merely because of when each was made.
const std::string kDate = "2027-01-03";

// One server is shared by all the tests of this fixture, so each must leave it able to answer the
// next. Tests that need other options, or that stop the server, start their own under other suite
// names.
class Serve : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    server_ = new ServerProcess({"--data", kData, "--web", KALDERUN_SOURCE_DIR "/web"});
  }
  static void TearDownTestSuite() {
    // The pointer is cleared as well as deleted, so that it never refers to a server that has
    // gone.
    delete server_;
    server_ = nullptr;
  }
  static ServerProcess* server_;
};
ServerProcess* Serve::server_ = nullptr;

// A request and the command line that answers it alike.
struct Same {
  std::string endpoint;  // "locate"
  std::string query;     // "target=JOT270015" (values encoded)
  std::string command;   // "locate JOT270015" (for bash, after "$KALDERUN")
};

// The command with --data, --date and --format after its name.
CommandRun Command(const Same& same, const std::string& format) {
  // The command is split at its first blank so that the common options go directly after the name.
  // They cannot go at the end: in "locate -- 41.6667 -87.8333" whatever follows "--" is no longer
  // an option. The command must contain a blank, since the second substr would otherwise start
  // past the end.
  const std::size_t blank = same.command.find(' ');
  return RunCommand("\"$KALDERUN\" " + same.command.substr(0, blank) + " --data " + kData +
                    " --date " + kDate + " --format " + format + same.command.substr(blank));
}

// A PDF and a flight plan name the second they were made in
// (/CreationDate (D:20270103081744Z), <created>2027-01-03T08:17:44Z</created>):
// two runs a second apart differ there only, and it is blanked.
std::string WithoutCreationTime(std::string bytes) {
  // Each mark is paired with the character that closes its value. A format that has neither mark
  // passes through unchanged, so every answer can be sent through here.
  for (const auto& [open, close] : {std::pair<std::string, char>{"/CreationDate (D:", ')'},
                                    std::pair<std::string, char>{"<created>", '<'}}) {
    const std::size_t at = bytes.find(open);
    if (at == std::string::npos) continue;
    const std::size_t from = at + open.size();
    const std::size_t end = bytes.find(close, from);
    // The time is overwritten with as many zeros as it had characters, so the sizes and all later
    // positions stay as they were. With no closing character nothing is changed.
    if (end != std::string::npos) bytes.replace(from, end - from, std::string(end - from, '0'));
  }
  return bytes;
}

// Declared here because the test of the warnings uses it ahead of its definition below.
std::string Reason(const std::string& err, const std::string& command);

// Where two answers differ, shown briefly; empty when they are the same.
std::string Difference(const std::string& served, const std::string& command) {
  if (served == command) return "";
  // Giving both ends makes the comparison stop at the shorter text. If one answer is the beginning
  // of the other, the place reported is the length of the shorter one.
  const auto [a, b] = std::mismatch(served.begin(), served.end(), command.begin(), command.end());
  const std::size_t at = static_cast<std::size_t>(a - served.begin());
  // The excerpt starts 40 characters before the difference, or at 0 when there are fewer; the
  // subtraction is unsigned and would wrap. For a difference at 100 it covers 60 to 139. The start
  // is never beyond either text, so both excerpts can be taken.
  const std::size_t from = at < 40 ? 0 : at - 40;
  return std::to_string(served.size()) + " bytes served, " + std::to_string(command.size()) +
         " from the command, first apart at " + std::to_string(at) + ": served \"" +
         served.substr(from, 80) + "\", command \"" + command.substr(from, 80) + "\"";
}

std::string Query(const Same& same, const std::string& format) {
  // The date and format are appended here, so a row's own query must not name them.
  return "/api/" + same.endpoint + "?" + same.query + "&date=" + kDate + "&format=" + format;
}

TEST_F(Serve, EveryFormatOfEveryCommandIsTheCommandsBytes) {
  const std::vector<Same> cases{
      {"locate", "target=JOT270015", "locate JOT270015"},
      {"cells", "target=JOT&radius=20", "cells --radius 20 JOT"},
      {"pattern", "kind=square&target=JOT&spacing=2&legs=8",
       "pattern square JOT --spacing 2 --legs 8"},
  };
  for (const Same& same : cases) {
    // The formats come from the program's own table, so one added there is compared here without a
    // change to this test.
    for (const locate::OutputFormat& format : locate::kFormats) {
      const std::string name(format.name);
      SCOPED_TRACE(same.command + " --format " + name);
      const CommandRun command = Command(same, name);
      // The command must succeed first: comparing with the output of a failed run would say
      // nothing about the server.
      ASSERT_EQ(command.code, 0) << command.err;
      const HttpReply reply = server_->Get(Query(same, name));
      ASSERT_EQ(reply.status, 200) << reply.body;
      // The comparison goes through the difference text because some formats are large or binary,
      // and a failure should print a short excerpt rather than both answers whole.
      EXPECT_EQ(Difference(WithoutCreationTime(reply.body), WithoutCreationTime(command.out)), "");
      EXPECT_EQ(reply.Header("Content-Type"), format.mediaType);
      EXPECT_EQ(reply.Header("Content-Disposition"), "attachment; filename=\"kalderun-" +
                                                         same.endpoint + "." +
                                                         std::string(format.extension) + "\"");
    }
  }
}

TEST_F(Serve, EveryAreaShapeAndOptionIsTheCommandsBytes) {
  // The rows show how a query maps to a command line. An empty value, as in "quarters=", stands
  // for an option that takes none, and a repeated "target" gives several positional words in their
  // order. The longitude -87.8333 needs "--" on the command line so as not to be taken for an
  // option, but nothing of the kind in the query.
  const std::vector<Same> cases{
      {"cells", "route=" + Encoded("41.5 -88; JOT; 41.3 -86.6") + "&width=3",
       "cells --route \"41.5 -88; JOT; 41.3 -86.6\" --width 3"},
      {"cells", "target=" + Encoded("ORD 309") + "&radius=8&quarters=&units=km&wgs84=",
       "cells --radius 8 \"ORD 309\" --quarters --units km --wgs84"},
      {"locate", "target=" + Encoded("41.6667 -87.8333") + "&radius=5&stations=1&airports=2",
       "locate 41.6667 -87.8333 --radius 5 --stations 1 --airports 2"},
      {"locate", "target=41.6667&target=-87.8333", "locate -- 41.6667 -87.8333"},
      {"pattern", "kind=sector&target=JOT&radius=3&first=90&speed=90",
       "pattern sector JOT --radius 3 --first 90 --speed 90"},
      {"pattern", "kind=parallel&target=" + Encoded("ORD 309B") + "&spacing=1&legs=ns&start=se",
       "pattern parallel \"ORD 309B\" --spacing 1 --legs ns --start se"},
  };
  for (const Same& same : cases) {
    for (const std::string format : {"json", "text"}) {
      SCOPED_TRACE(same.command + " --format " + format);
      const CommandRun command = Command(same, format);
      ASSERT_EQ(command.code, 0) << command.err;
      const HttpReply reply = server_->Get(Query(same, format));
      ASSERT_EQ(reply.status, 200) << reply.body;
      // Plain equality is enough here: neither of these two formats needs its creation time
      // blanked.
      EXPECT_EQ(reply.body, command.out);
    }
  }
}

// A percent-encoded text decoded.
std::string Decoded(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two more characters, so i + 2 must still be a valid index: "%41" at the very
    // end decodes to "A", while a cut-off "%4" is copied as it stands. A "+" is not turned into a
    // blank, which fits the encoding used for this header.
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

TEST_F(Serve, AnAnswersWarningsComeBesideIt) {
  // Neither side is given a date or a format, so this also holds the server's defaults to the
  // command's.
  const CommandRun command = RunCommand("\"$KALDERUN\" locate --data " + kData + " 51.5N 0.1W");
  ASSERT_EQ(command.code, 0);
  const HttpReply reply = server_->Get("/api/locate?target=" + Encoded("51.5N 0.1W"));
  EXPECT_EQ(reply.status, 200);
  EXPECT_EQ(reply.body, command.out);
  // Percent-encoded (as encodeURIComponent does): the command's line
  // without its name.
  const std::string decoded = Decoded(reply.Header("X-Kalderun-Messages"));
  EXPECT_EQ(decoded, Reason(command.err, "kalderun locate"));
  EXPECT_EQ(decoded.rfind("warning: the position is on no sectional chart", 0), 0u) << decoded;
  // Many are cut at a line, and say so: a header is no log.
  std::string targets;
  // Three hundred lines, each with a warning of its own, are more than the header may carry.
  for (int i = 0; i < 300; ++i) targets += "51.5N 0.1W\n";
  const std::string many =
      Decoded(server_->Post("/api/locate", targets).Header("X-Kalderun-Messages"));
  // The messages themselves may take 8192 bytes; the 40 more leave room for the closing line,
  // which is 25 bytes long.
  EXPECT_LE(many.size(), 8192u + 40);
  // Warnings about posted targets carry the number of their line, which a single target in the
  // query does not need.
  EXPECT_NE(many.find("line 11: warning"), std::string::npos) << many;
  // The closing line is 24 characters and a line end. Finding it whole at the very end shows that
  // the cut did not fall inside it.
  EXPECT_EQ(many.substr(many.size() - 25), "(more messages left out)\n");
}

TEST_F(Serve, PostedAreasAndTargetsAreTheCommandsBytes) {
  const kalderun::test::TempDir dir;
  const std::string area =
      R"({"type":"Polygon","coordinates":[[[-88.4,41.4],[-87.9,41.4],[-87.9,41.8],[-88.4,41.4]]]})";
  // The command reads the area from this file and the server receives the same text as the
  // request's body. The ring's last point repeats its first, as GeoJSON requires.
  dir.Write("search.geojson", area);
  dir.Write("targets.txt", "JOT270015\n# a comment\nORD 309\nnot a target\n41.5 -87.3\n");
  for (const std::string format : {"json", "csv", "geojson"}) {
    SCOPED_TRACE(format);
    const CommandRun cells = RunCommand("\"$KALDERUN\" cells --area search.geojson --data " +
                                            kData + " --date " + kDate + " --format " + format,
                                        dir.Path().string());
    ASSERT_EQ(cells.code, 0) << cells.err;
    const HttpReply posted =
        server_->Post("/api/cells?area=search.geojson&date=" + kDate + "&format=" + format, area);
    ASSERT_EQ(posted.status, 200) << posted.body;
    EXPECT_EQ(posted.body, cells.out);
  }
  // A file of targets, one failing: the answers given, and the failure's
  // reason beside them.
  const CommandRun locate = RunCommand("\"$KALDERUN\" locate --input targets.txt --data " + kData +
                                           " --date " + kDate + " --format json",
                                       dir.Path().string());
  // One bad target among good ones makes the command end with 1, and the server turns that into
  // status 400.
  ASSERT_EQ(locate.code, 1);
  const HttpReply posted =
      server_->Post("/api/locate?date=" + kDate + "&format=json", dir.Read("targets.txt"));
  EXPECT_EQ(posted.status, 400);
  EXPECT_NE(posted.body.find("line 4: not a position"), std::string::npos) << posted.body;
  // An area that is no area: the command's reason, naming the area.
  const HttpReply bad = server_->Post("/api/cells?area=mine.geojson", "{\"type\": 5}");
  EXPECT_EQ(bad.status, 400);
  // The reason begins with the name given in the query, so the sender can tell which area was
  // meant although no such file exists here.
  EXPECT_EQ(bad.body.rfind("mine.geojson: ", 0), 0u) << bad.body;
}

// The command's standard error as the server gives it: without the
// command's name before each line, and without the usage line.
std::string Reason(const std::string& err, const std::string& command) {
  std::string reason;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    std::string line = err.substr(start, end - start);
    start = end + 1;
    // The usage line explains the command line and would be of no help to someone sending a
    // request.
    if (line.rfind("Usage:", 0) == 0) continue;
    // The two further characters are the colon and the blank: "kalderun locate: warning: ..."
    // becomes "warning: ...". Lines without the name are kept as they are.
    if (line.rfind(command + ": ", 0) == 0) line.erase(0, command.size() + 2);
    reason += line + "\n";
  }
  return reason;
}

TEST_F(Serve, BadInputIsRefusedWithTheCommandsReason) {
  // The rows cover a bad position, a bad value, an unknown format, an unknown option, a missing or
  // negative radius, a route of one point, an unknown pattern kind and too many legs.
  const std::vector<Same> cases{
      {"locate", "target=nowhere", "locate nowhere"},
      {"locate", "target=JOT&units=furlongs", "locate JOT --units furlongs"},
      {"locate", "target=JOT&format=docx", "locate JOT --format docx"},
      {"locate", "target=JOT&frobnicate=1", "locate JOT --frobnicate=1"},
      {"cells", "target=JOT", "cells JOT"},
      {"cells", "target=JOT&radius=-2", "cells --radius -2 JOT"},
      {"cells", "route=JOT&width=3", "cells --route JOT --width 3"},
      {"pattern", "kind=zigzag&target=JOT", "pattern zigzag JOT"},
      {"pattern", "kind=square&target=JOT&spacing=2&legs=500",
       "pattern square JOT --spacing 2 --legs 500"},
  };
  for (const Same& same : cases) {
    SCOPED_TRACE(same.command);
    const CommandRun command = RunCommand("\"$KALDERUN\" " + same.command + " --data " + kData);
    // If the command accepted the input there would be no reason to compare the server's answer
    // with.
    ASSERT_NE(command.code, 0);
    const HttpReply reply = server_->Get("/api/" + same.endpoint + "?" + same.query);
    EXPECT_EQ(reply.status, 400);
    // The whole text is compared, not just its beginning, so the server can neither add to the
    // command's reason nor leave part of it out.
    EXPECT_EQ(reply.body, Reason(command.err, "kalderun " + same.endpoint));
  }
  // What would reach the server's own files or threads is not taken.
  for (const std::string query :
       {"target=JOT&data=/etc", "target=JOT&input=/etc/passwd", "target=JOT&output=/tmp/x",
        "target=JOT&jobs=64", "target=JOT&format=pdf&output=/tmp"}) {
    SCOPED_TRACE(query);
    const HttpReply reply = server_->Get("/api/locate?" + query);
    EXPECT_EQ(reply.status, 400);
    EXPECT_EQ(reply.body.rfind("the server does not take --", 0), 0u) << reply.body;
  }
  // In a GET there is no body to hold the area, and the name must not be opened as a path on the
  // server's machine.
  EXPECT_EQ(server_->Get("/api/cells?area=/etc/passwd").status, 400);
  EXPECT_EQ(server_->Get("/api/locate").status, 400);  // no target: not standard input
  EXPECT_EQ(server_->Get("/api/nothing").status, 404);
}

// Each gets a refusal, and the server answers the next request.
TEST_F(Serve, HostileRequestsAreRefusedAndTheServerGoesOn) {
  std::string tenMegabytes;
  // 10 << 20 is 10485760, the very length that the requests below declare.
  tenMegabytes.resize(std::size_t{10} << 20, 'x');
  const std::string manyHeaders = [] {
    std::string headers;
    // The 3000 lines come to 58890 bytes, far more than an ordinary request's headers.
    for (int i = 0; i < 3000; ++i) headers += "X-Filler-" + std::to_string(i) + ": yes\r\n";
    return headers;
  }();
  struct Hostile {
    std::string name;
    std::string bytes;
    // More than one status is allowed where a refusal may come from different stages, such as the
    // reading of the request or the lookup of the path.
    std::set<int> statuses;
  };
  // The two large bodies differ in what is sent: in the first the length is only declared, so the
  // refusal has to come from the header and not from counting bytes. The dot-dot rows try the path
  // plain, percent-encoded and beneath a directory that is really served.
  const std::vector<Hostile> cases{
      {"malformed request line", "GARBAGE\r\n\r\n", {400}},
      {"no version", "GET /api/charts\r\n\r\n", {400}},
      {"oversized headers", "GET /api/charts HTTP/1.1\r\n" + manyHeaders + "\r\n", {400, 431}},
      {"a body said to be 10 MB",
       "POST /api/cells HTTP/1.1\r\nContent-Length: 10485760\r\n\r\n",
       {413}},
      {"a 10 MB body",
       "POST /api/cells HTTP/1.1\r\nContent-Length: 10485760\r\n\r\n" + tenMegabytes,
       {413}},
      {"dot-dot", "GET /../../../../etc/passwd HTTP/1.1\r\nConnection: close\r\n\r\n", {400, 404}},
      {"encoded dot-dot",
       "GET /%2e%2e/%2e%2e/etc/passwd HTTP/1.1\r\nConnection: close\r\n\r\n",
       {400, 404}},
      {"dot-dot under a mount",
       "GET /lib/leaflet/../../../../../etc/passwd HTTP/1.1\r\nConnection: close\r\n\r\n",
       {400, 404}},
  };
  for (const Hostile& hostile : cases) {
    SCOPED_TRACE(hostile.name);
    // A request after the refused one on the same connection is never
    // read: the connection's bytes are no longer known to be requests.
    const HttpReply reply = server_->Send(hostile.bytes + "GET /api/charts HTTP/1.1\r\n\r\n");
    EXPECT_EQ(hostile.statuses.count(reply.status), 1u) << reply.status;
    // A second reply would mean that the appended request was read as one, although the bytes
    // before it had just been refused.
    EXPECT_EQ(reply.replies, 1);
    // On Unix systems the password file normally has a line for root, so this text in a body would
    // show that the file had been sent.
    EXPECT_EQ(reply.body.find("root:"), std::string::npos);
    EXPECT_EQ(reply.Header("Content-Security-Policy"), "default-src 'self'");
    // This goes out as a separate request, to show that the refusal ended one connection and not
    // the server.
    EXPECT_EQ(server_->Get("/api/locate?target=JOT270015").status, 200);
  }
}

TEST_F(Serve, ASlowClientIsCutOff) {
  // A byte every 300 ms: never idle long enough for a read to time out,
  // but the request takes longer than it may.
  const auto start = std::chrono::steady_clock::now();
  // The request is 155 bytes long, so at 300 ms each it would take about 46 seconds to send. An
  // answer within 25 seconds can therefore only come from a limit on the whole request.
  const HttpReply slow = server_->Send("GET /api/charts HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " +
                                           std::string(100, 'z') + "\r\n\r\n",
                                       30, 300);
  EXPECT_EQ(slow.status, 408);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(25));
  EXPECT_EQ(server_->Get("/api/locate?target=JOT270015").status, 200);
}

TEST_F(Serve, TwoHundredRequestsFromFiftyClientsAreAllAnswered) {
  const std::vector<Same> requests{
      {"locate", "target=JOT270015", "locate JOT270015"},
      {"locate", "target=" + Encoded("ORD 309"), "locate \"ORD 309\""},
      {"cells", "target=JOT&radius=15", "cells --radius 15 JOT"},
      {"pattern", "kind=sector&target=JOT&radius=3", "pattern sector JOT --radius 3"},
  };
  // The expected answers are made before any client starts, one command run for each kind of
  // request, so the threads only read them.
  std::vector<std::string> expected;
  for (const Same& same : requests) expected.push_back(Command(same, "json").out);
  // Counted atomically because all the clients add to it. The threads check nothing themselves;
  // the total alone is judged, after they have ended.
  std::atomic<int> same{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 50; ++c) {
    clients.emplace_back([&, c] {
      for (int r = 0; r < 4; ++r) {
        // Each client starts at a different kind and moves on by one, so its four requests cover
        // all four kinds. Client 6, for example, asks for 2, 3, 0 and 1, and different kinds are
        // being worked on at the same time.
        const std::size_t k = static_cast<std::size_t>(c + r) % requests.size();
        const HttpReply reply = server_->Get(Query(requests[k], "json"));
        if (reply.status == 200 && reply.body == expected[k]) ++same;
      }
    });
  }
  // All must be joined before the count is read and before the vectors they refer to go out of
  // scope.
  for (std::thread& client : clients) client.join();
  // 50 clients with 4 requests each make 200; a wrong body counts as a failure just as a wrong
  // status does.
  EXPECT_EQ(same.load(), 200);
}

TEST_F(Serve, TheBaseMapsLayers) {
  // The parser throws on text that is no JSON, so a broken answer fails the test here.
  const json charts = json::parse(server_->Get("/api/charts").body);
  ASSERT_EQ(charts["features"].size(), 37u);
  EXPECT_EQ(charts["features"][0]["geometry"]["type"], "Polygon");
  std::set<std::string> names;
  for (const json& f : charts["features"]) names.insert(f["properties"]["name"].get<std::string>());
  EXPECT_EQ(names.count("CHICAGO"), 1u);

  // Each cell's label is the one kalderun locate gives its centre.
  const HttpReply grid = server_->Get("/api/grid?bbox=-88.2,41.6,-87.9,41.9");
  ASSERT_EQ(grid.status, 200) << grid.body;
  EXPECT_EQ(grid.Header("Content-Type"), "application/geo+json");
  const json cells = json::parse(grid.body);
  ASSERT_EQ(cells["features"].size(), 4u);  // two rows by two columns
  for (const json& f : cells["features"]) {
    const json ring = f["geometry"]["coordinates"][0];
    // The ring starts along an edge that runs east to west or back: corners 0 and 1 differ in
    // longitude, corners 0 and 2 in latitude. Half of each sum is the centre, which is well inside
    // the cell, so rounding cannot move it into a neighbour.
    const double lon = (ring[0][0].get<double>() + ring[1][0].get<double>()) / 2;
    const double lat = (ring[0][1].get<double>() + ring[2][1].get<double>()) / 2;
    // The "--" is needed because the longitude is negative and would otherwise be read as an
    // option.
    const CommandRun locate = RunCommand("\"$KALDERUN\" locate --format json --data " + kData +
                                         " -- " + std::to_string(lat) + " " + std::to_string(lon));
    EXPECT_EQ(json::parse(locate.out)["label"], f["properties"]["label"]);
  }
  // A box over the whole country holds too many cells to list, and the refusal names the limit
  // instead of sending a shortened list.
  const HttpReply huge = server_->Get("/api/grid?bbox=-125,24,-66,50");
  EXPECT_EQ(huge.status, 400);
  EXPECT_NE(huge.body.find("more than 5000"), std::string::npos) << huge.body;
  // In turn: nothing, too few numbers, a south edge (42) above the north edge (41), words in place
  // of numbers, and one number too many.
  for (const std::string bad : {"", "1,2,3", "-88,42,-87,41", "a,b,c,d", "-88,41,-87,42,5"}) {
    EXPECT_EQ(server_->Get("/api/grid?bbox=" + bad).status, 400) << bad;
  }

  const json stations = json::parse(server_->Get("/api/stations").body);
  // The flag is needed because the checks inside the loop would all pass if the station were
  // missing from the list.
  bool joliet = false;
  for (const json& f : stations["features"]) {
    if (f["properties"]["ident"] == "JOT") {
      joliet = true;
      EXPECT_EQ(f["properties"]["name"], "JOLIET");
      EXPECT_DOUBLE_EQ(f["properties"]["frequency"].get<double>(), 112.3);
    }
  }
  EXPECT_TRUE(joliet);
  const json airports = json::parse(server_->Get("/api/airports?bbox=-87.8,41.7,-87.7,41.8").body);
  std::set<std::string> idents;
  for (const json& f : airports["features"]) {
    idents.insert(f["properties"]["ident"].get<std::string>());
    const double lon = f["geometry"]["coordinates"][0];
    // Every airport listed is checked, so one from outside the box fails the test even though the
    // expected one is there.
    EXPECT_TRUE(lon >= -87.8 && lon <= -87.7) << lon;
  }
  EXPECT_EQ(idents.count("MDW"), 1u);
  // Airports have a limit on the size of the box as well; the box is the one refused for the grid.
  EXPECT_EQ(server_->Get("/api/airports?bbox=-125,24,-66,50").status, 400);
}

TEST_F(Serve, ThePageAndLeafletFromItsOwnAddress) {
  const HttpReply page = server_->Get("/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.Header("Content-Security-Policy"), "default-src 'self'");
  const HttpReply leaflet = server_->Get("/lib/leaflet/leaflet.js");
  ASSERT_EQ(leaflet.status, 200);
  EXPECT_EQ(leaflet.Header("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(server_->Get("/lib/leaflet/leaflet.css").Header("Content-Type"),
            "text/css; charset=utf-8");
  // A missing page must carry the same policy as a found one, since a browser displays its body
  // too.
  const HttpReply missing = server_->Get("/no-such-file.html");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.Header("Content-Security-Policy"), "default-src 'self'");
}

TEST(ServeRun, SignalsEndItByTheSignalAndBadCommandLinesAreRefused) {
  // A new server is needed for each signal, as the first does not outlive its own.
  for (const int signal : {SIGTERM, SIGINT}) {
    ServerProcess server({"--data", kData});
    ASSERT_EQ(server.Get("/api/locate?target=JOT270015").status, 200);
    const int status = server.Stop(signal);
    // The raw wait status is examined: the process must die of the signal itself and not exit with
    // a code, so that whoever started it, such as a shell, can see why it ended.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), signal);
  }
  // Ports end at 65535, so 70000 is an error in the command line and gives 2. The missing data
  // file below gives 3, which lets a script tell the two apart.
  const CommandRun bad = RunCommand("\"$KALDERUN\" serve --port 70000");
  EXPECT_EQ(bad.code, 2);
  EXPECT_NE(bad.err.find("--port"), std::string::npos) << bad.err;
  const CommandRun noData = RunCommand("\"$KALDERUN\" serve --data /nonexistent/navdata.sqlite");
  EXPECT_EQ(noData.code, 3) << noData.err;
}

// The states' outlines of the base map are found with the data and are
// the file's bytes, each time asked.
TEST(ServeRun, TheStatesOutlinesAreTheDataFilesBytes) {
  // The variable must be set before the server is started, because a process receives its
  // environment when it is created.
  const kalderun::test::ScopedVariable data("KALDERUN_DATA", KALDERUN_SOURCE_DIR "/data");
  const ServerProcess server({"--data", kData});
  // Opened as binary so that no line end is altered and the comparison is of the file's true
  // bytes.
  std::ifstream file(KALDERUN_SOURCE_DIR "/data/us-states.geojson", std::ios::binary);
  const std::string outlines{std::istreambuf_iterator<char>(file), {}};
  // An unreadable file would give an empty text, and the comparison below would then prove nothing
  // about the outlines.
  ASSERT_FALSE(outlines.empty());
  for (int time = 0; time < 2; ++time) {
    const HttpReply states = server.Get("/data/us-states.geojson");
    ASSERT_EQ(states.status, 200) << states.body;
    EXPECT_EQ(states.Header("Content-Type"), "application/geo+json");
    // Tested as a condition so that a failure prints the short difference and not the whole
    // outlines twice.
    EXPECT_TRUE(states.body == outlines) << Difference(states.body, outlines);
  }
}

// Every network's address is none to open: the loopback address is printed
// (the line read here), the note of the other machines on standard error.
TEST(ServeRun, AWildcardBindPrintsTheLoopbackAddress) {
  ServerProcess server({"--data", kData, "--bind", "0.0.0.0"});
  EXPECT_EQ(server.Get("/api/locate?target=JOT270015").status, 200);
  EXPECT_NE(server.Errors().find("other machines open this machine's address, port " +
                                 std::to_string(server.Port())),
            std::string::npos)
      << server.Errors();
}

TEST(ServeRun, APortInUseIsRefused) {
  // The first server takes a free port and holds it to the end of the test, so the port is certain
  // to be in use when the second asks for it.
  ServerProcess first({"--data", kData});
  const CommandRun second =
      RunCommand("\"$KALDERUN\" serve --port " + std::to_string(first.Port()) + " --data " + kData);
  EXPECT_EQ(second.code, 2);
  EXPECT_NE(second.err.find("cannot listen"), std::string::npos) << second.err;
}

// Runs a Python script (no file of ours: the MBTiles are made as a planner's
// tools make them, through SQLite) in `dir` with `file` as its argument.
CommandRun Python(const kalderun::test::TempDir& dir, const std::string& script,
                  const std::string& file) {
  // Each call overwrites the same script file, so the script has to finish before the next is
  // written; the command is waited for, which ensures it.
  dir.Write("script.py", script);
  return RunCommand("python3 " + dir / "script.py" + " " + file);
}

// An MBTiles file made here: tiny PNG tiles of one pixel each (red, green,
// blue) at zoom 2, column 1, rows 3 and 0 as the file counts them (from
// the south), and at zoom 0; `metadata` the rows of its metadata table, as
// Python's pairs.
void WriteTiles(const kalderun::test::TempDir& dir, const std::string& file,
                const std::string& metadata) {
  // The script's text is interrupted once to insert the metadata rows, which must therefore be
  // valid Python tuples separated by commas. The PNGs are assembled by hand, with their lengths
  // and checksums, so that no imaging library is needed.
  const CommandRun made = Python(dir,
                                 R"(import sqlite3, struct, sys, zlib
def png(r, g, b):
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 1, 1, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(bytes([0, r, g, b]))) + chunk(b'IEND', b''))
db = sqlite3.connect(sys.argv[1])
db.executescript('CREATE TABLE metadata (name TEXT, value TEXT);'
                 'CREATE TABLE tiles (zoom_level INTEGER, tile_column INTEGER, tile_row INTEGER, tile_data BLOB);')
db.executemany('INSERT INTO metadata VALUES (?, ?)', [)" +
                                     metadata + R"(])
db.executemany('INSERT INTO tiles VALUES (?, ?, ?, ?)',
               [(2, 1, 3, png(255, 0, 0)), (2, 1, 0, png(0, 255, 0)), (0, 0, 0, png(0, 0, 255))])
db.commit()
)",
                                 file);
  ASSERT_EQ(made.code, 0) << made.err;
}

// Two lower-case digits for each byte, the form that Python's hex() gives, so the two texts can be
// compared directly.
std::string Hex(const std::string& bytes) {
  std::string hex;
  for (const char c : bytes) {
    // Without the cast a byte above 127 could be negative and index before the digits. The first
    // byte of a PNG, 0x89, gives 8 and 9.
    const auto byte = static_cast<unsigned char>(c);
    hex += "0123456789abcdef"[byte >> 4];
    hex += "0123456789abcdef"[byte & 15];
  }
  return hex;
}

// Requests count rows from the north and the file from the south. At zoom 2 there are four rows,
// so the file's row is 3 minus the one asked for: request 0 reads row 3 and request 3 reads row 0.
TEST(ServeTiles, TilesComeFromTheFileByRowsCountedFromTheNorth) {
  const kalderun::test::TempDir dir;
  const std::string file = dir / "sectional.mbtiles";
  WriteTiles(dir, file, R"(('format', 'png'), ('name', 'Chicago'), ('bounds', '-90,40,-85,44'),
                      ('minzoom', '0'), ('maxzoom', '2'))");
  // The file's own bytes of its rows 3 (north) and 0 (south) at zoom 2, column 1.
  const CommandRun rows = Python(dir, R"(import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
for row in (3, 0):
    print(db.execute('SELECT tile_data FROM tiles WHERE zoom_level = 2 AND tile_column = 1 '
                     'AND tile_row = ?', (row,)).fetchone()[0].hex())
)",
                                 file);
  ASSERT_EQ(rows.code, 0) << rows.err;
  const std::string north = rows.out.substr(0, rows.out.find('\n'));
  // The second line starts after the first and its line end. It is taken at the first one's
  // length, which relies on the two tiles being equally long.
  const std::string south = rows.out.substr(north.size() + 1, north.size());
  // If the two tiles were alike, a server that did not turn the rows round would pass as well.
  ASSERT_NE(north, south);

  ServerProcess server({"--data", kData, "--tiles", file});
  // The order in the path is zoom, column, row.
  const HttpReply top = server.Get("/tiles/2/1/0");
  ASSERT_EQ(top.status, 200) << top.body;
  EXPECT_EQ(Hex(top.body), north);
  EXPECT_EQ(top.Header("Content-Type"), "image/png");
  EXPECT_EQ(top.Header("Content-Security-Policy"), "default-src 'self'");
  // This header tells the browser to keep to the declared type and not to guess another from the
  // bytes.
  EXPECT_EQ(top.Header("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(Hex(server.Get("/tiles/2/1/3").body), south);
  EXPECT_EQ(server.Get("/tiles/0/0/0").status, 200);

  // Well-formed numbers without a tile give 404: an empty row or column, row 4 where zoom 2 ends
  // at 3, or zoom 31. Parts that are not plain digits give 400, among them a sign, an extension, a
  // trailing slash and a number too large for 32 bits. A path with only two parts gives 404.
  const struct {
    std::string path;
    int status;
  } refused[] = {
      {"/tiles/2/1/1", 404},
      {"/tiles/2/0/0", 404},
      {"/tiles/2/1/4", 404},
      {"/tiles/31/0/0", 404},
      {"/tiles/2/1", 404},
      {"/tiles/x/1/0", 400},
      {"/tiles/2/1/0.png", 400},
      {"/tiles/2/-1/0", 400},
      {"/tiles/2/+1/0", 400},
      {"/tiles/2/1/0/", 400},
      {"/tiles/99999999999/0/0", 400},
  };
  for (const auto& [path, status] : refused) {
    const HttpReply reply = server.Get(path);
    EXPECT_EQ(reply.status, status) << path << ": " << reply.body;
    EXPECT_EQ(reply.Header("Content-Security-Policy"), "default-src 'self'") << path;
  }

  const json meta = json::parse(server.Get("/api/tiles").body);
  EXPECT_EQ(meta["tiles"], true);
  EXPECT_EQ(meta["format"], "png");
  EXPECT_EQ(meta["name"], "Chicago");
  EXPECT_EQ(meta["minzoom"], 0);
  EXPECT_EQ(meta["maxzoom"], 2);
  // The file holds the bounds as one text with commas; the answer must give them as a list of four
  // numbers, in the same order.
  EXPECT_EQ(meta["bounds"], json::parse("[-90, 40, -85, 44]"));

  // Without --tiles: none, and no tile.
  const ServerProcess plain({"--data", kData});
  // The whole object is compared, so without a tile file no name, format or zoom may appear beside
  // the "false".
  EXPECT_EQ(json::parse(plain.Get("/api/tiles").body), json::parse(R"({"tiles":false})"));
  EXPECT_EQ(plain.Get("/tiles/2/1/0").status, 404);
}

TEST(ServeTiles, AFileThatIsNoMbtilesIsRefusedAtStart) {
  const kalderun::test::TempDir dir;
  dir.Write("junk.mbtiles", "not a database at all, only text\n");
  // Both of these are proper files with tiles in them, and only the metadata differ: one names no
  // format, the other a format that is not an image.
  WriteTiles(dir, dir / "noformat.mbtiles", "('name', 'x')");
  WriteTiles(dir, dir / "vector.mbtiles", "('format', 'pbf')");
  // Here the database has a metadata table but no tiles table, so it is refused as no MBTiles
  // file, just like the plain text.
  const CommandRun table =
      Python(dir,
             "import sqlite3, sys\nsqlite3.connect(sys.argv[1]).execute('CREATE TABLE metadata "
             "(name, value)')\n",
             dir / "notiles.mbtiles");
  ASSERT_EQ(table.code, 0) << table.err;
  const struct {
    std::string file;
    std::string reason;
  } cases[] = {
      {"missing.mbtiles", "missing.mbtiles"},  {"junk.mbtiles", "no MBTiles file"},
      {"noformat.mbtiles", "names no format"}, {"vector.mbtiles", "pbf"},
      {"notiles.mbtiles", "no MBTiles file"},
  };
  for (const auto& [file, reason] : cases) {
    const CommandRun run =
        RunCommand("\"$KALDERUN\" serve --port 0 --data " + kData + " --tiles " + dir / file);
    // A tile file that cannot be used ends the command with 3, as a missing navigation database
    // does, and not with the 2 given for a bad port.
    EXPECT_EQ(run.code, 3) << file << ": " << run.err;
    EXPECT_NE(run.err.find(reason), std::string::npos) << file << ": " << run.err;
    // The address is printed on standard output, so an empty output shows that the file was
    // refused before any address was announced.
    EXPECT_TRUE(run.out.empty()) << file << ": " << run.out;
  }
}

}  // namespace
}  // namespace kalderun::serve::test
