/*
 * Plays a key script and an in-memory set of files to the code under test, and turns the way a run
 * ends into a value. Reading, polling and the break check share one position in the script, and a
 * break marker stays at the front until the break check steps past it. File calls look in three
 * tables, for contents, endless fill and unreadable marks, while a version counter kept for each
 * name makes a change visible.
 */
#include "support/scripted_platform.h"

#include <algorithm>

#include "calc/base.h"

namespace kalderun::test {

std::vector<int> Keys(std::string_view text) {
  std::vector<int> keys;
  // Without the cast a signed char 0xFF would become -1, which is kBreak.
  for (char c : text) keys.push_back(static_cast<unsigned char>(c));
  return keys;
}

std::vector<int> Extended(int scan) {
  return {0, scan};
}

ScriptedPlatform::ScriptedPlatform() {
  SetColourVga();
}

void ScriptedPlatform::AddKeys(const std::vector<int>& keys) {
  keys_.insert(keys_.end(), keys.begin(), keys.end());
}

int ScriptedPlatform::NextKeyCode() {
  // The hook runs before the end check, so it can still add keys when the script has run out.
  if (onKey_) onKey_(*this, nextKey_);
  if (nextKey_ >= keys_.size()) throw ScriptExhausted{};
  int key = keys_[nextKey_];
  // The marker is not consumed here: reading again before BreakPending gives 0 again.
  if (key == kBreak) return 0;  // the break is taken right after
  ++nextKey_;
  return key;
}

bool ScriptedPlatform::KeyCodeWaiting() {
  // A break at the front hides the keys behind it until BreakPending takes it.
  return nextKey_ < keys_.size() && keys_[nextKey_] != kBreak;
}

bool ScriptedPlatform::BreakPending() {
  if (nextKey_ < keys_.size() && keys_[nextKey_] == kBreak) {
    ++nextKey_;
    return true;
  }
  return false;
}

void ScriptedPlatform::PrinterWrite(std::string_view text) {
  // Thrown before the append, so printer_ keeps just what was written before the failure.
  if (printerFails_) throw RuntimeError{error::kDeviceWriteFault, "PrinterDevice"};
  printer_.append(text);
}

std::string ScriptedPlatform::ResolveFileName(std::string_view name) {
  std::string exact(name);
  // An exact name wins over one differing in case. Unreadable files resolve too, so their failure
  // comes at the read.
  if (files_.count(exact) || endless_.count(exact) || unreadable_.count(exact)) return exact;
  std::vector<std::string> entries;
  for (const auto& [file, contents] : files_) entries.push_back(file);
  for (const auto& [file, fill] : endless_) entries.push_back(file);
  for (const auto& [file, flag] : unreadable_) {
    if (!files_.count(file)) entries.push_back(file);
  }
  // With no match the name comes back as asked, and a later read fails naming it.
  return UniqueNameIgnoringCase(name, entries).value_or(exact);
}

bool ScriptedPlatform::CanOpenForReading(const std::string& path) {
  return (files_.count(path) || endless_.count(path)) && !unreadable_.count(path);
}

FilePrefix ScriptedPlatform::ReadFilePrefix(const std::string& path, std::size_t limit) {
  // Counted before the checks, so failed reads count as well.
  ++fileReads_;
  largestReadLimit_ = std::max(largestReadLimit_, limit);
  if (unreadable_.count(path)) throw RuntimeError{error::kAccessDenied, path};
  if (auto endless = endless_.find(path); endless != endless_.end()) {
    return FilePrefix{std::string(limit, endless->second), false};
  }
  auto it = files_.find(path);
  if (it == files_.end()) throw RuntimeError{error::kFileNotFound, path};
  // A file of exactly limit bytes is whole: 10 bytes at limit 10 give true, at limit 9 nine bytes
  // and false.
  if (it->second.size() <= limit) return FilePrefix{it->second, true};
  return FilePrefix{it->second.substr(0, limit), false};
}

std::optional<FileIdentity> ScriptedPlatform::IdentifyFile(const std::string& path) {
  const bool exists = files_.count(path) || endless_.count(path) || unreadable_.count(path);
  if (!exists) return std::nullopt;
  FileIdentity identity;
  identity.inode = std::hash<std::string>{}(path);
  identity.size = files_.count(path) ? files_.at(path).size() : 0;
  // The counter stands in for a time, so new contents of the same length still change the
  // identity.
  identity.modifiedNs = static_cast<std::int64_t>(versions_[path]);
  return identity;
}

// A body that returns normally leaves exitCode at -1; exceptions other than these three pass
// through.
RunResult RunUntilExit(const std::function<void()>& body) {
  RunResult result;
  try {
    body();
  } catch (const ProgramExit& e) {
    result.exitCode = e.code;
    result.epilogue = e.epilogue;
    result.report = e.report;
  } catch (const RuntimeError& e) {
    result.exitCode = e.number & 0xFF;
    result.epilogue = RuntimeErrorText(e);
  } catch (const ScriptExhausted&) {
    result.ranOut = true;
  }
  return result;
}

}  // namespace kalderun::test
