// A platform for tests: keys come from a script, and the screen, the printer
// bytes, the tones, the bells, the keyboard byte and the virtual time spent
// are recorded. A script that runs out of keys throws ScriptExhausted, so a
// test fails instead of hanging.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/platform.h"

namespace kalderun::test {

struct ScriptExhausted {};

// Key script entries: PC key codes (0 then scan code for extended keys), or
// kBreak for Ctrl-Break at that point.
inline constexpr int kBreak = -1;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kBackspace = 8;

// Keys for a text: each character is its own code.
std::vector<int> Keys(std::string_view text);
// An extended key: 0 and the scan code.
std::vector<int> Extended(int scan);

struct ToneEvent {
  std::uint64_t timeMs;
  unsigned hertz;  // 0 for a stop
};

class ScriptedPlatform : public Platform {
 public:
  ScriptedPlatform();

  // ---- Set-up.
  void AddKeys(const std::vector<int>& keys);
  void AddKeys(std::string_view text) { AddKeys(Keys(text)); }
  void SetArguments(std::vector<std::string> args) { args_ = std::move(args); }
  // Each change of a file gives it a new identity.
  void SetFile(const std::string& name, std::string contents) {
    files_[name] = std::move(contents);
    ++versions_[name];
  }
  void RemoveFile(const std::string& name) {
    files_.erase(name);
    endless_.erase(name);
    ++versions_[name];
  }
  // A regular file with no end (a huge file): every read gets as many
  // copies of `fill` as it asks for.
  void SetEndlessFile(const std::string& name, char fill) {
    endless_[name] = fill;
    ++versions_[name];
  }
  // A file that is listed but cannot be opened for reading.
  void SetUnreadable(const std::string& name) {
    unreadable_[name] = true;
    ++versions_[name];
  }
  void SetVideoBios(VideoBios bios) { bios_ = bios; }
  // A colour VGA (class 6) or a monochrome VGA (class 5).
  void SetColourVga() { bios_ = VideoBios{0x08, 0x0010, 0}; }
  void SetMonochromeVga() { bios_ = VideoBios{0x07, 0x0010, 0}; }
  void SetKeyboardFlags(std::uint8_t flags) { keyboardFlags_ = flags; }
  // The printer fails every write from now on.
  void FailPrinter() { printerFails_ = true; }
  // Called before each key is handed out, with the number of keys read so
  // far; lets a test look at the screen at a point of the script.
  void OnKey(std::function<void(ScriptedPlatform&, std::size_t)> hook) { onKey_ = std::move(hook); }

  // ---- Results.
  const std::string& Printer() const { return printer_; }
  std::uint64_t ElapsedMs() const { return elapsedMs_; }
  int Bells() const { return bells_; }
  const std::vector<ToneEvent>& Tones() const { return tones_; }
  std::uint8_t KeyboardFlags() const { return keyboardFlags_; }
  std::size_t KeysLeft() const { return keys_.size() - nextKey_; }
  std::size_t KeysRead() const { return nextKey_; }
  std::uint64_t KeyboardFlagWrites() const { return flagWrites_; }
  // The screen at each Present(), in order.
  const std::vector<TextScreen>& Presented() const { return presented_; }
  // File reads so far, and the most bytes any one of them asked for.
  int FileReads() const { return fileReads_; }
  std::size_t LargestReadLimit() const { return largestReadLimit_; }

  // ---- Platform.
  std::uint8_t ReadKeyboardFlags() override { return keyboardFlags_; }
  void WriteKeyboardFlags(std::uint8_t flags) override {
    keyboardFlags_ = flags;
    ++flagWrites_;
  }
  VideoBios QueryVideoBios() override { return bios_; }
  void StartTone(unsigned hertz) override { tones_.push_back({elapsedMs_, hertz}); }
  void StopTone() override { tones_.push_back({elapsedMs_, 0}); }
  void PrinterWrite(std::string_view text) override;
  std::string ResolveFileName(std::string_view name) override;
  bool CanOpenForReading(const std::string& path) override;
  FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit) override;
  std::optional<FileIdentity> IdentifyFile(const std::string& path) override;
  const std::vector<std::string>& Arguments() const override { return args_; }
  void Present() override { presented_.push_back(screen_); }

 protected:
  int NextKeyCode() override;
  bool KeyCodeWaiting() override;
  void Sleep(unsigned milliseconds) override { elapsedMs_ += milliseconds; }
  void RingBell() override { ++bells_; }
  bool BreakPending() override;
  void DropPendingKeys() override { nextKey_ = keys_.size(); }

 private:
  std::vector<int> keys_;
  std::size_t nextKey_ = 0;
  std::vector<std::string> args_;
  std::map<std::string, std::string> files_;
  std::map<std::string, bool> unreadable_;
  std::map<std::string, char> endless_;
  std::map<std::string, std::uint64_t> versions_;
  int fileReads_ = 0;
  std::size_t largestReadLimit_ = 0;
  VideoBios bios_;
  std::uint8_t keyboardFlags_ = 0;
  std::uint64_t flagWrites_ = 0;
  bool printerFails_ = false;
  std::string printer_;
  std::uint64_t elapsedMs_ = 0;
  int bells_ = 0;
  std::vector<ToneEvent> tones_;
  std::vector<TextScreen> presented_;
  std::function<void(ScriptedPlatform&, std::size_t)> onKey_;
};

// Runs a body that ends the program; returns what ended it.
struct RunResult {
  int exitCode = -1;
  std::string epilogue;
  std::string report;   // ProgramExit's line for standard error
  bool ranOut = false;  // the script ran out of keys
};
RunResult RunUntilExit(const std::function<void()>& body);

}  // namespace kalderun::test
