// Helpers shared by the kalderun-navdata tests: fixture files, scratch
// folders and running the built tool.
#pragma once

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "navdb/sha256.h"
#include "support/fixtures.h"
#include "support/ok.h"
#include "support/ordinary_user.h"
#include "support/temp_dir.h"

namespace kalderun::tool::test {

inline std::string ToolFixture(const std::string& name) {
  return std::string(KALDERUN_FIXTURES) + "/tool/" + name;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

using kalderun::test::CrLfLines;
using kalderun::test::Ok;
using kalderun::test::ReadFile;
using kalderun::test::TempDir;

// The SHA-256 of bytes in hex, as the tool records it.
inline std::string Sha256Hex(std::string_view bytes) {
  return navdb::Sha256Hex(bytes).value();
}

struct ToolRun {
  int exitCode = -1;  // -1 when the tool did not exit normally
  std::string out;
  std::string err;
};

// Runs the built kalderun-navdata with args; file_size_limit caps the size
// of any file it writes (RLIMIT_FSIZE); ordinary_user runs it as nobody
// when the tests run as root (see support/ordinary_user.h).
inline ToolRun RunTool(const std::vector<std::string>& args,
                       std::optional<rlim_t> fileSizeLimit = std::nullopt,
                       bool ordinaryUser = false) {
  TempDir capture;
  const std::string outPath = capture / "out";
  const std::string errPath = capture / "err";
  std::vector<std::string> argvStrings = {KALDERUN_NAVDATA_TOOL};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    const int outFd = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int errFd = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (outFd < 0 || errFd < 0) ::_exit(126);
    ::dup2(outFd, 1);
    ::dup2(errFd, 2);
    if (fileSizeLimit) {
      // The captured output lives in files opened already; the limit only
      // stops writes past it.
      const rlimit limit{*fileSizeLimit, *fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    if (ordinaryUser && !kalderun::test::BecomeOrdinaryUser()) ::_exit(125);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ToolRun run;
  int status = 0;
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.exitCode = WEXITSTATUS(status);
  }
  run.out = ReadFile(outPath);
  run.err = ReadFile(errPath);
  return run;
}

// The rows a query gives on the database at path, each value as text: NULL
// for null, reals with 17 digits, so that equal texts are equal values.
inline std::vector<std::vector<std::string>> DbRows(const std::string& path,
                                                    const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return {{"cannot open " + path}};
  }
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    rows.push_back({std::string("bad query: ") + sqlite3_errmsg(db)});
  }
  while (statement && sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      switch (sqlite3_column_type(statement, i)) {
        case SQLITE_NULL:
          row.push_back("NULL");
          break;
        case SQLITE_FLOAT: {
          char text[40];
          std::snprintf(text, sizeof text, "%.17g", sqlite3_column_double(statement, i));
          row.push_back(text);
          break;
        }
        default:
          row.push_back(reinterpret_cast<const char*>(sqlite3_column_text(statement, i)));
      }
    }
    rows.push_back(std::move(row));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// The built tool started in the background with the given environment
// variables set; its standard error is a pipe, its standard output goes to
// /dev/null.
struct Started {
  pid_t pid = -1;
  int errFd = -1;  // the tool's standard error
};
inline Started StartTool(const std::vector<std::string>& args,
                         const std::vector<std::pair<std::string, std::string>>& env) {
  std::vector<std::string> argvStrings = {KALDERUN_NAVDATA_TOOL};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);
  int fds[2];
  if (::pipe(fds) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fds[1], 2);
    ::close(fds[0]);
    ::close(fds[1]);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fds[1]);
  return {pid, fds[0]};
}

}  // namespace kalderun::tool::test
