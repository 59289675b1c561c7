// The printer device "LPT1" as a text stream: a file (appended to, never
// truncated) or a command that receives the record on its standard input.
// Nothing is opened before the first write, so a run that prints nothing
// leaves nothing behind. Text is CP437 and arrives as UTF-8; every write goes
// straight through, so each line is on the device when the write returns.
// Any failure (open, write, a command that has gone away) throws
// RuntimeError 160 (device write fault).
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace kalderun {

class PrinterDevice {
 public:
  // `target`: a path, or "|" followed by a command line for /bin/sh -c.
  explicit PrinterDevice(std::string target);
  ~PrinterDevice();
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  // The configured target: KALDERUN_PRINTER when set and not empty, else the
  // file LPT1 in the current directory.
  static std::string TargetFromEnvironment();

  void Write(std::string_view cp437);
  // Closes the file, or closes the pipe and waits for the command to finish.
  // Safe to call more than once; a later Write opens the target again.
  void Close();

  const std::string& Target() const { return target_; }

 private:
  void Open();
  [[noreturn]] void Fail() const;

  std::string target_;
  int fd_ = -1;
  pid_t child_ = -1;
};

}  // namespace kalderun
