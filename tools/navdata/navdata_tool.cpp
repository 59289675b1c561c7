#include "navdata_tool.h"

#include <new>
#include <ostream>

#include "paths.h"

namespace kalderun::tool {

namespace {

constexpr const char* kProgram = "kalderun-navdata";

// Records the program can load: its counts are 16-bit.
constexpr std::size_t kMaxRecords = 65535;

}  // namespace

int RunNavdataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::function<void()>& before_rename) {
  try {
    const Options options = ParseOptions(args);
    if (options.help || options.version) {
      if (options.help) {
        out << HelpText();
      } else {
        out << kProgram << ' ' << KALDERUN_VERSION << '\n';
      }
      out.flush();
      if (!out) throw ToolError(kExitWrite, "cannot write to standard output");
      return kExitOk;
    }
    const std::string navaids = ReadFile(options.navaids_path);
    const std::string airports = ReadFile(options.airports_path);
    const Conversion conversion =
        Convert(navaids, airports, options.selection, options.navaids_path, options.airports_path);
    const std::string summary = Summary(conversion);
    const auto refuse = [&](const std::string& why) {
      err << kProgram << ": " << summary << '\n';
      throw ToolError(kExitNoResult, why + "; nothing written");
    };
    if (conversion.vor.kept == 0) refuse("no station kept");
    if (conversion.airports.kept == 0) refuse("no airport kept");
    if (conversion.vor.kept > kMaxRecords || conversion.airports.kept > kMaxRecords) {
      refuse("more than " + std::to_string(kMaxRecords) + " lines for one file");
    }
    WriteFilesAtomically({{PathIn(options.output_dir, "VOR.DAT"), conversion.vor.bytes},
                          {PathIn(options.output_dir, "AIRPORT.DAT"), conversion.airports.bytes}},
                         before_rename);
    err << kProgram << ": " << summary << '\n';
    return kExitOk;
  } catch (const ToolError& error) {
    err << kProgram << ": " << error.what() << '\n';
    if (error.code == kExitUsage) err << "Try '" << kProgram << " --help'.\n";
    return error.code;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return kExitInput;
  }
}

}  // namespace kalderun::tool
