// The whole program over 1 000 targets and the data bundled before the FAA
// stations (a frozen copy beside the records), against the screens and
// printed records of an earlier, plainly written version of it
// (tests/fixtures/equivalence). Every key read (each page pause and each
// continue prompt) gives one record: a digest of the whole screen (codes,
// colours, cursor) and of the printed bytes since the last record. With
// KALDERUN_RECORD_EQUIVALENCE=DIR set the test writes the records to DIR
// instead of comparing them.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "calc/cp437.h"
#include "classic/program.h"
#include "support/fixtures.h"
#include "support/scripted_platform.h"

namespace kalderun {
namespace {

using test::RunUntilExit;
using test::ScriptedPlatform;

using test::ReadSourceFile;

// FNV-1a, 64 bits.
class Digest {
 public:
  void Add(std::string_view bytes) {
    for (char c : bytes) Byte(static_cast<unsigned char>(c));
  }
  void Add(int value) {
    for (int shift = 0; shift < 32; shift += 8) Byte(static_cast<unsigned char>(value >> shift));
  }
  std::string Hex() const {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash_));
    return text;
  }

 private:
  void Byte(unsigned char b) {
    hash_ ^= b;
    hash_ *= 0x100000001b3ULL;
  }
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::string ScreenDigest(const TextScreen& screen) {
  Digest d;
  for (int row = 1; row <= TextScreen::kRows; ++row) {
    for (int column = 1; column <= TextScreen::kColumns; ++column) {
      const Cell& cell = screen.At(column, row);
      d.Add(cell.code);
      d.Add(cell.attr);
      d.Add(cell.plain ? 1 : 0);
    }
  }
  d.Add(screen.CursorColumn());
  d.Add(screen.CursorRow());
  d.Add(screen.CursorVisible() ? 1 : 0);
  return d.Hex();
}

// No tones kept: a thousand sirens would fill memory for nothing.
class QuietPlatform : public ScriptedPlatform {
 public:
  void StartTone(unsigned) override {}
  void StopTone() override {}
};

struct RunCase {
  const char* name;
  std::vector<std::string> arguments;
  bool colour;
  std::size_t targets;  // the first this many of the 1 000
};

// One line per key read: target number (from 1), screen digest, printer
// digest. Also the screen and printed text of the first difference.
std::vector<std::string> RecordRun(const RunCase& run, const std::vector<std::string>& targets,
                                   const std::vector<std::string>* expected,
                                   std::string& firstDiff) {
  QuietPlatform pc;
  if (!run.colour) pc.SetMonochromeVga();
  pc.SetArguments(run.arguments);
  pc.SetFile("VOR.DAT", ReadSourceFile("tests/fixtures/equivalence/VOR.DAT"));
  pc.SetFile("AIRPORT.DAT", ReadSourceFile("tests/fixtures/equivalence/AIRPORT.DAT"));
  std::vector<std::string> records;
  std::size_t next = 0;  // the next target to type
  std::size_t printed = 0;
  auto typeTarget = [&] {
    std::istringstream fields(targets[next++]);
    std::string lat, lon;
    fields >> lat >> lon;
    pc.AddKeys(lat + "\r" + lon + "\r");
  };
  typeTarget();
  pc.OnKey([&](ScriptedPlatform& p, std::size_t) {
    if (p.KeysLeft() != 0) return;
    // A page pause or the continue prompt: one record, then its key.
    const std::string text = p.Printer().substr(printed);
    printed = p.Printer().size();
    Digest printerDigest;
    printerDigest.Add(text);
    const std::string record =
        std::to_string(next) + " " + ScreenDigest(p.Screen()) + " " + printerDigest.Hex();
    if (expected != nullptr && firstDiff.empty() &&
        (records.size() >= expected->size() || (*expected)[records.size()] != record)) {
      firstDiff = "record " + std::to_string(records.size() + 1) + ": " + record + "\n" +
                  p.Screen().Dump() + "printed:\n" + Cp437ToUtf8(text);
    }
    records.push_back(record);
    const bool continuePrompt = p.Screen().RowText(24).find("(ESC to exit)") != std::string::npos;
    if (!continuePrompt) {
      p.AddKeys("x");
    } else if (next < run.targets) {
      p.AddKeys("x");
      typeTarget();
    } else {
      p.AddKeys("\x1b");
    }
  });
  const test::RunResult result = RunUntilExit([&] { RunProgram(pc); });
  EXPECT_EQ(result.exitCode, 0) << run.name << ": " << result.epilogue;
  EXPECT_FALSE(result.ranOut) << run.name;
  EXPECT_EQ(next, run.targets) << run.name;
  return records;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(Equivalence, ThousandTargetsAsTheEarlierVersionShowedThem) {
  const std::vector<std::string> targets = Lines(ReadSourceFile("tests/fixtures/targets_1000.txt"));
  ASSERT_EQ(targets.size(), 1000u);
  const RunCase runs[] = {
      {"nm25", {"N", "25", "P+"}, true, 1000},
      {"km40_mono", {"k", "40", "p+"}, false, 1000},
      {"sm99", {"S", "99", "P+"}, true, 200},
  };
  const char* recordTo = std::getenv("KALDERUN_RECORD_EQUIVALENCE");
  for (const RunCase& run : runs) {
    const std::string fixture = "tests/fixtures/equivalence/" + std::string(run.name) + ".txt";
    if (recordTo != nullptr) {
      std::string unused;
      const std::vector<std::string> records = RecordRun(run, targets, nullptr, unused);
      std::ofstream out(std::string(recordTo) + "/" + run.name + ".txt");
      for (const std::string& record : records) out << record << "\n";
      continue;
    }
    const std::vector<std::string> expected = Lines(ReadSourceFile(fixture));
    ASSERT_GT(expected.size(), run.targets) << run.name;
    std::string firstDiff;
    const std::vector<std::string> records = RecordRun(run, targets, &expected, firstDiff);
    EXPECT_EQ(records.size(), expected.size()) << run.name;
    if (!firstDiff.empty()) ADD_FAILURE() << run.name << ": first difference at " << firstDiff;
  }
}

}  // namespace
}  // namespace kalderun
