// The services of the PC that the program uses: the text console, the
// keyboard, the BIOS video answers, the speaker and clock, the printer
// device, files and the process. The console rules live here, over a
// TextScreen value; a back end supplies the rest (the terminal for the real
// program, a scripted one for tests).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/text_screen.h"

namespace kalderun {

// Ends the program: thrown by Platform::Exit, caught by main() (and the test
// harness) after every frame has unwound. The epilogue is CP437 text that is
// shown on the normal screen once the full screen has been left ('\n' ends
// a line); the report, when there is one, is a line for standard error
// (without its end) that names the cause.
struct ProgramExit {
  ProgramExit(int exitCode, std::string epilogueText = {}, std::string reportLine = {})
      : code(exitCode), epilogue(std::move(epilogueText)), report(std::move(reportLine)) {}
  int code = 0;
  std::string epilogue;
  std::string report;
};

// A failing console, printer or file operation: "Runtime error N at WHERE."
// and exit code N (low 8 bits). `subject` is the file or device that failed
// and `cause` the system's reason ("LPT1", "Permission denied"); both are
// empty when a line of its own already says why (a printer command).
struct RuntimeError {
  RuntimeError(int errorNumber, std::string location, std::string failed = {},
               std::string reason = {})
      : number(errorNumber),
        where(std::move(location)),
        subject(std::move(failed)),
        cause(std::move(reason)) {}
  int number = 0;
  std::string where;
  std::string subject;
  std::string cause;
};

// Error numbers of the runtime's report.
namespace error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kDiskRead = 100;
inline constexpr int kDiskWrite = 101;
inline constexpr int kDeviceWriteFault = 160;
}  // namespace error

// The first bytes of a file, up to a limit.
struct FilePrefix {
  std::string bytes;
  bool complete = true;  // false when the file holds more than `bytes`
};

// What tells one state of a file from another: a file whose identity is
// unchanged has not been replaced, rewritten or had its permissions changed.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint64_t size = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t statusChangedNs = 0;  // a change of permissions counts too
  bool operator==(const FileIdentity&) const = default;
};

// Maps an errno value of a failed open/read/write to the runtime's number.
int ErrnoToRuntimeError(int errnoValue, bool writing);

// The line of the runtime's report, without a line end.
std::string RuntimeErrorText(const RuntimeError& error);

// The line that names what failed and why ("kalderun: LPT1: Permission
// denied"), without a line end; empty when the error names no subject.
std::string RuntimeErrorCauseText(const RuntimeError& error);

// Answers of the BIOS video services that DetectDisplayClass asks.
struct VideoBios {
  // Display-combination service (1Ah/00h): the active display code in BL, or
  // nullopt when the service does not answer (AL is not 1Ah).
  std::optional<std::uint8_t> displayCombination;
  // EGA information service (12h, BL = 10h): BX as it comes back
  // (0x0010 unchanged means no enhanced adapter; BH = 0 colour monitor).
  std::uint16_t egaInfoBx = 0x0010;
  // Equipment list word (interrupt 11h).
  std::uint16_t equipmentList = 0;
};

class Platform {
 public:
  virtual ~Platform() = default;

  // ---- Console. Each operation first takes a pending break (Ctrl-Break).
  void WriteText(std::string_view cp437);
  void WriteLineEnd();
  void ClearScreen();
  void ClearToEndOfLine();
  void MoveCursor(int column, int row);
  void SetTextColour(int colour);
  void SetTextBackground(int colour);
  void SetBlackAndWhiteMode();
  // BIOS cursor shape: start line with bit 5 set hides the cursor.
  void SetCursorShape(int start, int end);
  const TextScreen& Screen() const { return screen_; }
  // Shows what is drawn so far now, rather than at the next wait or key
  // read (a back end may draw lazily).
  virtual void Present() {}

  // ---- Keyboard. An extended key arrives as 0, then its scan code.
  int ReadKeyCode();
  // The BIOS keyboard status byte (bit 5 Num Lock).
  virtual std::uint8_t ReadKeyboardFlags() = 0;
  virtual void WriteKeyboardFlags(std::uint8_t flags) = 0;

  // ---- BIOS video services.
  virtual VideoBios QueryVideoBios() = 0;

  // ---- Speaker and clock.
  virtual void StartTone(unsigned hertz) = 0;
  virtual void StopTone() = 0;
  void WaitMs(unsigned milliseconds);

  // ---- Printer device "LPT1", a text stream. '\n' ends a line. Nothing is
  // created before the first write; a failing write throws RuntimeError 160.
  virtual void PrinterWrite(std::string_view cp437) = 0;
  // The end of a target's pass: a printer that prints a job per target ends
  // the job here when no form feed has ended it.
  virtual void PrinterEndOfTarget() {}

  // ---- Data files: the current directory first, then the data folders.
  // The name to open: the exact name if it exists in the current directory,
  // else the one entry there whose name matches without regard to case, else
  // the file found in the data folders (for the real back end, the search of
  // pc/data_path.h), else the name itself.
  virtual std::string ResolveFileName(std::string_view name) = 0;
  // True when the path names a readable regular file (or a link to one): a
  // directory, FIFO, device or socket counts as absent. Never throws.
  virtual bool CanOpenForReading(const std::string& path) = 0;
  // At most `limit` bytes from the start of the file, never more, however
  // large it is. A failing open or read throws RuntimeError naming the path
  // and the reason.
  virtual FilePrefix ReadFilePrefix(const std::string& path, std::size_t limit) = 0;
  // The file's identity now; nullopt when it cannot be examined. Never throws.
  virtual std::optional<FileIdentity> IdentifyFile(const std::string& path) = 0;

  // ---- Process.
  // The command-line parameters, without the program name.
  virtual const std::vector<std::string>& Arguments() const = 0;
  // Ends the program with the exit code; the epilogue is shown on the normal
  // screen after the full screen is left, the report on standard error.
  [[noreturn]] void Exit(int code, std::string epilogue = {}, std::string report = {});

 protected:
  // Back-end hooks.
  // Blocks for one code; returns early (any value) when a break arrives.
  virtual int NextKeyCode() = 0;
  virtual bool KeyCodeWaiting() = 0;  // without removing it
  // Waits on the steady clock; may return early when a break arrives.
  virtual void Sleep(unsigned milliseconds) = 0;
  virtual void RingBell() = 0;      // code 7 written to the console
  virtual bool BreakPending() = 0;  // Ctrl-Break since the last check
  virtual void DropPendingKeys() = 0;
  // Called after every console change; a back end may draw at once or later.
  virtual void ScreenChanged() {}

  // Ends the program as Ctrl-Break does when a break is pending.
  void TakeBreak();

  TextScreen screen_;
};

}  // namespace kalderun
