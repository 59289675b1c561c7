/*
 * Runs the program's console calls on a TextScreen and turns failures into runtime error numbers
 * and report lines. A typical drawing call takes a pending break, changes the screen value, then
 * notifies the back end through ScreenChanged. Ending the program is a throw, so a break unwinds
 * the caller before anything is drawn.
 */
#include "pc/platform.h"

#include <cerrno>

#include "calc/base.h"

namespace kalderun {

int ErrnoToRuntimeError(int errnoValue, bool writing) {
  switch (errnoValue) {
    case ENOENT:
      return error::kFileNotFound;
    case ENOTDIR:
      return error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return error::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return error::kAccessDenied;
    case ENOSPC:
      return error::kDiskWrite;
    default:
      // With no case of its own, the number follows the direction: EIO gives 101 when writing, 100
      // when reading.
      return writing ? error::kDiskWrite : error::kDiskRead;
  }
}

std::string RuntimeErrorText(const RuntimeError& e) {
  return "Runtime error " + std::to_string(e.number) + " at " + e.where + ".";
}

std::string RuntimeErrorCauseText(const RuntimeError& e) {
  if (e.subject.empty()) return {};
  return "kalderun: " + e.subject + ": " + (e.cause.empty() ? "failed" : e.cause);
}

void Platform::TakeBreak() {
  if (!BreakPending()) return;
  // Must come before Exit, which throws and so never returns here.
  DropPendingKeys();
  Exit(255, "^C\n");
}

void Platform::WriteText(std::string_view text) {
  TakeBreak();
  int bells = screen_.Write(text);
  ScreenChanged();
  // Rung after ScreenChanged, so the back end hears of the new text before the first bell.
  for (int i = 0; i < bells; ++i) RingBell();
}

void Platform::WriteLineEnd() {
  TakeBreak();
  screen_.LineEnd();
  ScreenChanged();
}

void Platform::ClearScreen() {
  TakeBreak();
  screen_.Clear();
  ScreenChanged();
}

void Platform::ClearToEndOfLine() {
  TakeBreak();
  screen_.ClearToEndOfLine();
  ScreenChanged();
}

void Platform::MoveCursor(int column, int row) {
  TakeBreak();
  screen_.MoveCursor(column, row);
  ScreenChanged();
}

void Platform::SetTextColour(int colour) {
  screen_.SetTextColour(colour);
}
void Platform::SetTextBackground(int colour) {
  screen_.SetTextBackground(colour);
}

void Platform::SetBlackAndWhiteMode() {
  TakeBreak();
  screen_.SetBlackAndWhiteMode();
  ScreenChanged();
}

void Platform::SetCursorShape(int start, int /*end*/) {
  screen_.SetCursorVisible((start & 0x20) == 0);
  ScreenChanged();
}

int Platform::ReadKeyCode() {
  TakeBreak();
  int code = NextKeyCode();
  // A break makes NextKeyCode return early with a meaningless code; this second check ends the
  // program before the caller can use it.
  TakeBreak();
  return code;
}

void Platform::WaitMs(unsigned milliseconds) {
  Sleep(milliseconds);
}

void Platform::Exit(int code, std::string epilogue, std::string report) {
  throw ProgramExit{code, std::move(epilogue), std::move(report)};
}

}  // namespace kalderun
