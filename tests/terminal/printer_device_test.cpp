#include "platform/printer_device.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace kalderun {
namespace {

using test::TempDir;

TEST(PrinterDevice, TargetFromEnvironment) {
  ::unsetenv("KALDERUN_PRINTER");
  EXPECT_EQ(PrinterDevice::TargetFromEnvironment(), "LPT1");
  ::setenv("KALDERUN_PRINTER", "", 1);
  EXPECT_EQ(PrinterDevice::TargetFromEnvironment(), "LPT1");
  ::setenv("KALDERUN_PRINTER", "|lp -d desk", 1);
  EXPECT_EQ(PrinterDevice::TargetFromEnvironment(), "|lp -d desk");
  ::unsetenv("KALDERUN_PRINTER");
}

TEST(PrinterDevice, NothingCreatedWithoutAWrite) {
  TempDir dir;
  {
    PrinterDevice printer(dir / "LPT1");
    printer.Write("");
    printer.Close();
  }
  EXPECT_FALSE(dir.Exists("LPT1"));
}

TEST(PrinterDevice, AppendsToAnEarlierRecordLineByLine) {
  TempDir dir;
  dir.Write("LPT1", "earlier record\n");
  PrinterDevice printer(dir / "LPT1");
  printer.Write("Enter LATITUDE:   Deg = 41.00\n");
  // On the device as soon as the line is ended, while the stream is open.
  EXPECT_EQ(dir.Read("LPT1"), "earlier record\nEnter LATITUDE:   Deg = 41.00\n");
  printer.Write("\f");
  printer.Close();
  EXPECT_EQ(dir.Read("LPT1"), "earlier record\nEnter LATITUDE:   Deg = 41.00\n\f");
}

TEST(PrinterDevice, Cp437ArrivesAsUtf8) {
  TempDir dir;
  PrinterDevice printer(dir / "LPT1");
  printer.Write(
      "\xC9\xCD\xBB\n\xBA"
      "X\xB3\xBA\n\xF8\n");
  printer.Close();
  EXPECT_EQ(dir.Read("LPT1"), "╔═╗\n║X│║\n°\n");
}

TEST(PrinterDevice, DirectoryAsTargetIsADeviceWriteFault) {
  TempDir dir;
  PrinterDevice printer(dir.Path().string());
  try {
    printer.Write("line\n");
    FAIL() << "no error";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number, error::kDeviceWriteFault);
    EXPECT_EQ(RuntimeErrorText(e), "Runtime error 160 at PrinterDevice.");
  }
}

TEST(PrinterDevice, MissingFolderIsADeviceWriteFault) {
  TempDir dir;
  PrinterDevice printer(dir / "no-such-folder/LPT1");
  EXPECT_THROW(printer.Write("x\n"), RuntimeError);
}

TEST(PrinterDevice, CommandReceivesTheRecord) {
  TempDir dir;
  PrinterDevice printer("|cat > '" + (dir / "out.txt") + "'");
  printer.Write("first line\n");
  printer.Write("\xC4\xC4\n\f");
  // Closing waits for the command to finish.
  printer.Close();
  EXPECT_EQ(dir.Read("out.txt"), "first line\n──\n\f");
}

TEST(PrinterDevice, CommandThatStopsReadingIsADeviceWriteFault) {
  PrinterDevice printer("|exit 0");
  const std::string chunk(4096, 'x');
  int number = 0;
  // Writes fill the pipe until the command is gone; then EPIPE, not SIGPIPE.
  for (int i = 0; i < 1000 && number == 0; ++i) {
    try {
      printer.Write(chunk);
    } catch (const RuntimeError& e) {
      number = e.number;
    }
  }
  EXPECT_EQ(number, error::kDeviceWriteFault);
}

}  // namespace
}  // namespace kalderun
