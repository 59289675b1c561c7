// The whole program over the scripted platform: the bytes give the
// command-line parameters, VOR.DAT, AIRPORT.DAT and the keys, and RunProgram
// runs in virtual time until it ends or the keys run out.
//
// The input, in sections cut at the first three NUL bytes:
//   1. a line of flags (letters, below), then the parameters, one a line
//      (a last line without its line end counts too; an empty line is an
//      empty parameter);
//   2. the bytes of VOR.DAT;
//   3. the bytes of AIRPORT.DAT;
//   4. the keys, one PC code a byte (0 then a scan code for an extended
//      key), 0xFF for Ctrl-Break at that point (0,7Fh gives the key code
//      that 0xFF would: GetKey sets bit 7 of a scan code anyway).
// Flags: V / A the file is there with the bytes of its section; v / a it is
// listed but cannot be read; l the names are in lower case; = and a byte:
// the display-combination service answers that display code; m a
// monochrome VGA; without the service, b a monochrome equipment list, g and
// h an enhanced adapter with a colour or monochrome monitor; p the printer
// fails every write; n Num Lock is on at start-up; r AIRPORT.DAT is
// replaced by the bytes of VOR.DAT, or R removed, once the first target has
// been located.
// (A data file beyond the loaders' bounds takes 17 MB and milliseconds a
// run; the screen tests cover it.)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "calc/cp437.h"
#include "classic/program.h"
#include "fuzz_support.h"
#include "support/scripted_platform.h"

using namespace kalderun;

namespace {

struct Session {
  std::string flags;
  std::vector<std::string> args;
  std::string vor;
  std::string airport;
  std::vector<int> keys;
  bool breakInKeys = false;
  bool Has(char flag) const { return flags.find(flag) != std::string::npos; }
};

Session ReadSession(std::string_view bytes) {
  std::string_view parts[4];
  for (int i = 0; i < 3; ++i) {
    const std::size_t nul = bytes.find('\0');
    parts[i] = bytes.substr(0, nul);
    bytes = nul == std::string_view::npos ? std::string_view{} : bytes.substr(nul + 1);
  }
  parts[3] = bytes;

  Session s;
  std::string_view head = parts[0];
  const std::size_t end = head.find('\n');
  s.flags = head.substr(0, end);
  head = end == std::string_view::npos ? std::string_view{} : head.substr(end + 1);
  while (!head.empty()) {
    const std::size_t lf = head.find('\n');
    s.args.emplace_back(head.substr(0, lf));
    head = lf == std::string_view::npos ? std::string_view{} : head.substr(lf + 1);
  }
  s.vor = parts[1];
  s.airport = parts[2];
  for (const char c : parts[3]) {
    const auto code = static_cast<unsigned char>(c);
    s.keys.push_back(code == 0xFF ? test::kBreak : code);
    s.breakInKeys |= code == 0xFF;
  }
  return s;
}

// Tones counted, not recorded: a siren is 2411 of them.
class FuzzPlatform : public test::ScriptedPlatform {
 public:
  void StartTone(unsigned hertz) override {
    FUZZ_CHECK(hertz >= 100 && hertz <= 2500);
    ++tones_;
    sounding_ = true;
  }
  void StopTone() override { sounding_ = false; }
  std::uint64_t ToneCount() const { return tones_; }
  bool Sounding() const { return sounding_; }

 private:
  std::uint64_t tones_ = 0;
  bool sounding_ = false;
};

// Some parameter or key could have switched the printed record on.
bool PrintLogPossible(const Session& s) {
  for (const std::string& arg : s.args) {
    if (UpperStr(arg) == "P+") return true;
  }
  for (const int k : s.keys) {
    if (k == 'y' || k == 'Y') return true;
  }
  return false;
}

void CheckScreen(const TextScreen& screen) {
  FUZZ_CHECK(screen.CursorColumn() >= 1 && screen.CursorColumn() <= TextScreen::kColumns);
  FUZZ_CHECK(screen.CursorRow() >= 1 && screen.CursorRow() <= TextScreen::kRows);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Session s = ReadSession(std::string_view(reinterpret_cast<const char*>(data), size));

  FuzzPlatform pc;
  const std::string vorName = s.Has('l') ? "vor.dat" : "VOR.DAT";
  const std::string airportName = s.Has('l') ? "Airport.Dat" : "AIRPORT.DAT";
  if (s.Has('v')) {
    pc.SetUnreadable(vorName);
  } else if (s.Has('V')) {
    pc.SetFile(vorName, s.vor);
  }
  if (s.Has('a')) {
    pc.SetUnreadable(airportName);
  } else if (s.Has('A')) {
    pc.SetFile(airportName, s.airport);
  }
  if (s.Has('m')) pc.SetMonochromeVga();
  if (s.Has('b')) pc.SetVideoBios(VideoBios{std::nullopt, 0x0010, 0x0030});
  if (s.Has('g')) pc.SetVideoBios(VideoBios{std::nullopt, 0x0000, 0});
  if (s.Has('h')) pc.SetVideoBios(VideoBios{std::nullopt, 0x0100, 0});
  if (const std::size_t at = s.flags.find('='); at + 1 < s.flags.size()) {
    pc.SetVideoBios(VideoBios{static_cast<std::uint8_t>(s.flags[at + 1]), 0x0010, 0});
  }
  if (s.Has('p')) pc.FailPrinter();
  const std::uint8_t flagsAtStart = s.Has('n') ? 0x20 : 0x00;
  pc.SetKeyboardFlags(flagsAtStart);
  pc.SetArguments(s.args);
  pc.AddKeys(s.keys);

  bool changed = false;
  pc.OnKey([&](test::ScriptedPlatform& p, std::size_t) {
    CheckScreen(p.Screen());
    FUZZ_CHECK(p.KeyboardFlags() & 0x20);  // Num Lock on while the program runs
    FUZZ_CHECK(!pc.Sounding());            // no tone left on while waiting for a key
    if (!changed && pc.ToneCount() > 0 && (s.Has('r') || s.Has('R'))) {
      changed = true;
      if (s.Has('R')) {
        p.RemoveFile(airportName);
      } else {
        p.SetFile(airportName, s.vor);
      }
    }
  });

  int code = -1;
  std::string epilogue;
  bool runtimeError = false;
  bool ranOut = false;
  try {
    RunProgram(pc);
  } catch (const ProgramExit& e) {
    code = e.code;
    epilogue = e.epilogue;
  } catch (const RuntimeError& e) {
    runtimeError = true;
    code = e.number;
    FUZZ_CHECK(
        RuntimeErrorText(e).starts_with("Runtime error " + std::to_string(e.number) + " at "));
  } catch (const test::ScriptExhausted&) {
    ranOut = true;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "unexpected exception: %s\n", e.what());
    FUZZ_CHECK(false);
  } catch (...) {
    FUZZ_CHECK(false);
  }

  if (std::getenv("KALDERUN_FUZZ_SHOW") != nullptr) {
    // For reading an input by hand: how the run ended and what it left.
    std::fprintf(stderr, "%s %d after %zu of %zu keys, %llu ms\n%s\n-- printer:\n%s\n",
                 ranOut         ? "ran out"
                 : runtimeError ? "runtime error"
                                : "exit",
                 code, pc.KeysRead(), s.keys.size(),
                 static_cast<unsigned long long>(pc.ElapsedMs()), pc.Screen().Dump().c_str(),
                 Cp437ToUtf8(pc.Printer()).c_str());
  }

  CheckScreen(pc.Screen());
  if (runtimeError) {
    // The runtime errors this platform can raise, each only from its cause.
    const bool unreadable = s.Has('a') || s.Has('v');
    FUZZ_CHECK((code == error::kDeviceWriteFault && s.Has('p')) ||
               (code == error::kAccessDenied && unreadable) ||
               (code == error::kFileNotFound && changed && s.Has('R')));
  } else if (!ranOut) {
    if (code == 0) {
      FUZZ_CHECK(epilogue.empty());
    } else if (code == 1) {
      // A framed message.
      FUZZ_CHECK(epilogue.starts_with("\n\n     *****  ") && epilogue.ends_with("  *****\n\n\n"));
      FUZZ_CHECK(epilogue.size() > std::string_view("\n\n     *****    *****\n\n\n").size());
    } else {
      FUZZ_CHECK(code == 255 && s.breakInKeys && epilogue == "^C\n");
    }
    // Quit gives back the keyboard byte found at start-up.
    if (code != 255) FUZZ_CHECK(pc.KeyboardFlags() == flagsAtStart);
  }

  // The printed record: only when it was asked for, and UTF-8 as the
  // printer device writes it.
  if (!pc.Printer().empty()) {
    FUZZ_CHECK(PrintLogPossible(s) && !s.Has('p'));
    FUZZ_CHECK(fuzz::ValidUtf8(Cp437ToUtf8(pc.Printer())));
  }
  return 0;
}
