#include "navdata_tool.h"

#include <sys/stat.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <new>
#include <optional>
#include <ostream>

#include "calc/base.h"
#include "calc/calendar.h"
#include "calc/dat_tables.h"
#include "change_report.h"
#include "database.h"
#include "navdb/schema.h"
#include "navdb/sha256.h"
#include "output_files.h"
#include "paths.h"

namespace kalderun::tool {

namespace {

constexpr const char* kProgram = "kalderun-navdata";

// The current time, ISO 8601 UTC.
std::string UtcNow() {
  return UtcTimeOfUnixTime(std::time(nullptr));
}

// The file at path when it is a readable regular file.
std::optional<std::string> ReadIfThere(const std::string& path) {
  struct stat st {};
  // A missing, special or unreadable file gives nullopt and no failure: the old DAT file serves
  // only for comparison.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  ToolResult<std::string> read = ReadFile(path);
  if (!read) return std::nullopt;
  return std::move(*read);
}

// Each line of a text with its control characters escaped (EscapeControls),
// its line ends kept.
std::string EscapeLines(const std::string& text) {
  std::string out;
  std::size_t start = 0;
  while (start < text.size()) {
    // The last line may lack its line end; `end` is then the text's size, no line end is added and
    // the loop stops.
    const std::size_t end = std::min(text.find('\n', start), text.size());
    // The line ends are control characters too, so the text is split at them and only what lies
    // between is escaped.
    out += EscapeControls(std::string_view(text).substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// The answer to --help or --version.
ToolResult<Done> AnswerHelpOrVersion(const Options& options, std::ostream& out) {
  if (options.help) {
    out << HelpText();
  } else {
    out << kProgram << ' ' << KALDERUN_VERSION << '\n';
  }
  out.flush();
  if (!out) return ToolFailure{kExitWrite, "cannot write to standard output"};
  return Done{};
}

// One run at a time writes into a folder, and it first puts right what an
// interrupted one left there; the lock is held until the run ends. A dry
// run takes no lock and only says that a switch was interrupted.
ToolResult<std::optional<FolderLock>> TakeFolder(const Options& options, std::ostream& err) {
  if (options.dryRun) {
    if (struct stat held{};
        ::lstat(PathIn(options.outputDir, kSwitchFileName).c_str(), &held) == 0) {
      err << kProgram << ": " << EscapeControls(options.outputDir.empty() ? "." : options.outputDir)
          << " holds an interrupted switch of its files; the next run that writes completes it\n";
    }
    return std::optional<FolderLock>();
  }
  // A folder of one's own (~/.local/share/kalderun) may not be there yet.
  // "" is the current folder (PathIn), there already.
  std::error_code made;
  if (!options.outputDir.empty()) std::filesystem::create_directories(options.outputDir, made);
  if (made) {
    return ToolFailure{kExitWrite, "cannot create the folder " + options.outputDir + ": " +
                                       made.message() + "; nothing written"};
  }
  ToolResult<FolderLock> locked = FolderLock::Take(options.outputDir);
  if (!locked) return locked.error();
  const ToolResult<std::string> recovered =
      RecoverFolder(options.outputDir, {"VOR.DAT", "AIRPORT.DAT", std::string(navdb::kFileName)});
  if (!recovered) return recovered.error();
  if (!recovered->empty()) err << kProgram << ": " << EscapeControls(*recovered) << '\n';
  return std::optional<FolderLock>(std::move(*locked));
}

// The two source files' bytes: stations from NASR when its table is given,
// or lies in the input folder and no navaids file is named.
struct SourceFiles {
  bool nasr = false;
  std::string stationsPath;
  std::string stations;
  std::string airports;

  Sources View(const Options& options) const {
    Sources sources;
    sources.airports = {airports, options.airportsPath};
    if (nasr) {
      sources.nasr = CsvSource{stations, stationsPath};
    } else {
      sources.navaids = {stations, stationsPath};
    }
    return sources;
  }
};

ToolResult<SourceFiles> ReadSources(const Options& options) {
  SourceFiles files;
  struct stat st {};
  files.nasr =
      options.nasrGiven || (!options.navaidsGiven && ::stat(options.nasrPath.c_str(), &st) == 0);
  files.stationsPath = files.nasr ? options.nasrPath : options.navaidsPath;
  ToolResult<std::string> stations = ReadFile(files.stationsPath);
  if (!stations) return stations.error();
  ToolResult<std::string> airports = ReadFile(options.airportsPath);
  if (!airports) return airports.error();
  files.stations = std::move(*stations);
  files.airports = std::move(*airports);
  return files;
}

// Where the three files go.
struct OutputPaths {
  std::string vor;
  std::string airports;
  std::string database;
};

// Whether what the sources gave may be written over what the folder
// holds: something kept for each file, within a file's lines, and no
// database of a newer schema. The failure's reason ends "nothing
// written", the summary said first.
ToolResult<Done> CheckWritable(const Conversion& conversion, const OutputPaths& paths,
                               const std::string& summary, std::ostream& err) {
  const auto refuse = [&](int code, const std::string& why) {
    err << kProgram << ": " << summary << '\n';
    return ToolFailure{code, why + "; nothing written"};
  };
  if (conversion.vor.kept == 0) return refuse(kExitNoResult, "no station kept");
  if (conversion.airports.kept == 0) return refuse(kExitNoResult, "no airport kept");
  if (conversion.vor.kept > kMaxRecords || conversion.airports.kept > kMaxRecords) {
    return refuse(kExitNoResult,
                  "more than " + std::to_string(kMaxRecords) + " lines for one file");
  }
  const ToolResult<std::optional<int>> version = DatabaseVersion(paths.database);
  if (!version) return refuse(version.error().code, version.reason());
  if (*version && **version > navdb::kSchemaVersion) {
    return refuse(kExitRefused, paths.database + " has schema version " +
                                    std::to_string(**version) + ", newer than the version " +
                                    std::to_string(navdb::kSchemaVersion) + " this tool writes");
  }
  return Done{};
}

// The database's record of where its data came from, with the sums of
// the sources and of the DAT files.
ToolResult<DatabaseInfo> Provenance(const Options& options, const SourceFiles& files,
                                    const Conversion& conversion) {
  DatabaseInfo info;
  info.toolVersion = KALDERUN_VERSION;
  info.created = UtcNow();
  info.stationsSource =
      std::string(files.nasr ? "FAA NASR " : "OurAirports ") + BaseName(files.stationsPath);
  info.stationsCycle = files.nasr ? conversion.stationsCycle : options.airportsDate;
  info.airportsSource = "OurAirports " + BaseName(options.airportsPath);
  info.airportsSnapshot = options.airportsDate;
  const std::pair<std::string_view, std::string*> sums[] = {
      {files.stations, &info.stationsSha256},
      {files.airports, &info.airportsSha256},
      {conversion.vor.bytes, &info.vorDatSha256},
      {conversion.airports.bytes, &info.airportDatSha256}};
  for (const auto& [bytes, sum] : sums) {
    Result<std::string> hex = navdb::Sha256Hex(bytes);
    if (!hex) return ToolFailure{kExitInput, hex.reason()};
    *sum = std::move(*hex);
  }
  return info;
}

// The database built and the three files switched in together.
ToolResult<Done> WriteFolder(const Options& options, const SourceFiles& files,
                             const Conversion& conversion, const OutputPaths& paths,
                             ProgressMeter& progress, const std::function<void()>& beforeRename) {
  const ToolResult<DatabaseInfo> info = Provenance(options, files, conversion);
  if (!info) return info.error();
  const ToolResult<std::string> database = BuildDatabase(conversion, *info, &progress);
  progress.End();
  if (!database) return database.error();
  const ToolResult<Done> written =
      WriteFilesAtomically({{paths.vor, conversion.vor.bytes},
                            {paths.airports, conversion.airports.bytes},
                            {paths.database, *database}},
                           beforeRename);
  if (!written) return written;
  return RemoveOldLogs(paths.database);
}

// The tool's run, its failure handed back for RunNavdataTool to print:
// the options, the folder taken, the sources read and converted, the
// checks, the files written (not on a dry run), the change report.
ToolResult<Done> Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::function<void()>& beforeRename, int progressFd) {
  const ToolResult<Options> parsed = ParseOptions(args);
  if (!parsed) return parsed.error();
  const Options& options = *parsed;
  if (options.help || options.version) return AnswerHelpOrVersion(options, out);
  const ToolResult<std::optional<FolderLock>> lock = TakeFolder(options, err);
  if (!lock) return lock.error();
  const ToolResult<SourceFiles> files = ReadSources(options);
  if (!files) return files.error();

  // Standard output holds nothing until the end: the line shows whatever it is.
  ProgressMeter progress(progressFd, progressFd >= 0 ? options.progress : ProgressChoice::kOff,
                         false, kProgram);
  const ToolResult<Conversion> converted =
      Convert(files->View(options), options.selection, &progress);
  progress.Clear();
  if (!converted) return converted.error();
  const Conversion& conversion = *converted;
  const std::string summary = Summary(conversion);
  for (const std::string& ident : conversion.longIdents) {
    err << kProgram << ": station " << EscapeControls(ident)
        << " refused: VOR.DAT holds identifiers of at most three characters\n";
  }
  const OutputPaths paths{PathIn(options.outputDir, "VOR.DAT"),
                          PathIn(options.outputDir, "AIRPORT.DAT"),
                          PathIn(options.outputDir, std::string(navdb::kFileName))};
  if (const ToolResult<Done> writable = CheckWritable(conversion, paths, summary, err); !writable) {
    return writable;
  }
  const ChangeReport changes =
      CompareWithOld(ReadIfThere(paths.vor), conversion.vor.bytes, ReadIfThere(paths.airports),
                     conversion.airports.bytes);
  // The database is made only to be written: a dry run compares the DAT
  // files alone.
  if (!options.dryRun) {
    const ToolResult<Done> written =
        WriteFolder(options, *files, conversion, paths, progress, beforeRename);
    if (!written) return written;
  }
  out << EscapeLines(ChangeReportText(changes));
  out.flush();
  err << kProgram << ": " << summary << '\n';
  // The change report is what a dry run is for; a lost one is a failure.
  if (!out) {
    return ToolFailure{kExitWrite,
                       std::string("cannot write the change report to standard output") +
                           (options.dryRun ? "" : "; the three files were written")};
  }
  if (options.dryRun) err << kProgram << ": dry run, nothing written\n";
  return Done{};
}

}  // namespace

int RunNavdataTool(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const std::function<void()>& beforeRename, int progressFd) {
  try {
    const ToolResult<Done> done = Run(args, out, err, beforeRename, progressFd);
    if (done) return kExitOk;
    const ToolFailure& failure = done.error();
    err << kProgram << ": " << EscapeControls(failure.reason) << '\n';
    if (failure.code == kExitUsage) err << "Try '" << kProgram << " --help'.\n";
    return failure.code;
  } catch (const std::bad_alloc&) {
    err << kProgram << ": out of memory\n";
    return kExitNoMemory;
  }
}

}  // namespace kalderun::tool
