// The printer device "LPT1" as a text stream. Text is CP437 and arrives as
// UTF-8, each code as the glyph the screen shows for it (a DAT file's ESC
// as U+2190), line feeds and form feeds excepted (Cp437RecordToUtf8).
//
// A file, FIFO or character device: opened at the first write (a FIFO
// without a reader waits for one), appended to and never truncated; every
// write goes straight through, so each line is on the device when the write
// returns.
//
// A command ("|lp"): run by /bin/sh -c, one job per target. The command is
// started at the first line of a target's record and its input is closed
// at the form feed that ends the record, or at EndOfTarget for a record
// without one, or at Close; the device then waits for the command to end,
// so each job has printed before the program goes on. Line ends that begin
// a job wait for its first text: a record that is nothing but line ends (a
// target ended at once by a zero coordinate) starts no job. The command's
// standard output goes to /dev/null and its standard error is kept for
// Errors(), to be shown once the program has left the screen.
//
// Failures throw RuntimeError 160 (device write fault): the target cannot
// be opened or written (the error names it and the system's reason), or a
// command cannot be started, stops reading, or ends with a status other
// than 0 (said in Errors()). Nothing is opened
// before the first write, so a run that prints nothing leaves nothing
// behind.
//
// The device may have to wait: for a FIFO's reader, for a full pipe to take
// more, for a command to end. It waits through a Waiter, which lets the
// program take its signals meanwhile.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace kalderun {

class PrinterDevice {
 public:
  class Waiter {
   public:
    virtual ~Waiter() = default;
    // Waits until `fd` is ready for `events` (as poll), `timeout_ms` has
    // passed (-1: no limit) or a signal has arrived; fd -1 waits for time
    // and signals only. May throw to end the program.
    virtual void Wait(int fd, short events, int timeoutMs) = 0;
  };

  // `target`: a path, or "|" followed by a command line for /bin/sh -c.
  // Without a waiter, waits are plain polls.
  explicit PrinterDevice(std::string target, Waiter* waiter = nullptr);
  ~PrinterDevice();  // abandons a job (see Abandon)
  PrinterDevice(const PrinterDevice&) = delete;
  PrinterDevice& operator=(const PrinterDevice&) = delete;

  // The configured target: KALDERUN_PRINTER when set and not empty, else the
  // file LPT1 in the current directory.
  static std::string TargetFromEnvironment();

  void Write(std::string_view cp437);
  // The end of a target's pass: a command's job ends here if no form feed
  // ended it.
  void EndOfTarget();
  // Ends a command's job (waiting for it) and closes the target. Safe to
  // call more than once; a later Write opens the target again.
  void Close();
  // Closes without waiting: a running command finishes on its own.
  void Abandon();

  // What the commands wrote on their standard error, then a line for a
  // command that failed; empty when there is nothing.
  std::string Errors() const;

 private:
  bool IsCommand() const { return !target_.empty() && target_[0] == '|'; }
  void OpenFile();
  void StartJob();
  void WriteToJob(std::string_view cp437);
  void EndJob();
  void WriteAll(const std::string& bytes);
  int WaitForCommand();
  void Wait(int fd, short events, int timeoutMs);
  // Throws RuntimeError 160; `cause` is the system's reason for a file or
  // device.
  [[noreturn]] void Fail(const std::string& cause = {});
  // A line for Errors(): "kalderun: printer command 'CMD' WHAT".
  void NoteCommandFailure(const std::string& what);

  std::string target_;
  Waiter* waiter_;
  int fd_ = -1;
  // A command's job.
  pid_t child_ = -1;
  int childFd_ = -1;      // a pidfd: readable once the command has ended
  std::string held_;      // line ends waiting for the job's first text
  int errorsFd_ = -1;     // the commands' standard error
  std::string failures_;  // lines about commands that failed
};

}  // namespace kalderun
