/*
 * Checks the conversion between Linux keyboard LED flags and the PC's lock bits, the timer divisor
 * for a tone, and the answers of a LinuxConsole whose descriptor is no console.
 */
#include <gtest/gtest.h>
#include <linux/kd.h>
#include <unistd.h>

#include "terminal/console_io.h"

namespace kalderun {
namespace {

TEST(TerminalConsole, LedFlagsAndStatusByte) {
  EXPECT_EQ(LedFlagsToPcBits(LED_NUM), 0x20);
  EXPECT_EQ(LedFlagsToPcBits(LED_CAP), 0x40);
  EXPECT_EQ(LedFlagsToPcBits(LED_SCR), 0x10);
  EXPECT_EQ(PcBitsToLedFlags(0x20), static_cast<unsigned>(LED_NUM));
  // Shift and Insert states have no LED.
  EXPECT_EQ(PcBitsToLedFlags(0x8F), 0u);
  // The eight values are all combinations of three LEDs. Each must survive the way there and back
  // and set no bit outside kPcLockBits.
  for (unsigned led = 0; led < 8; ++led) {
    EXPECT_EQ(PcBitsToLedFlags(LedFlagsToPcBits(led)), led) << led;
    EXPECT_EQ(LedFlagsToPcBits(led) & ~kPcLockBits, 0) << led;
  }
}

TEST(TerminalConsole, ToneDivisor) {
  // Frequency 0 gives 0 instead of a division by zero. Otherwise 1193180 is divided and the
  // fraction dropped: 1193180 / 2500 = 477.27 gives 477. For 10 Hz the quotient 119318 exceeds 16
  // bits and is held at 0xFFFF.
  EXPECT_EQ(ToneDivisor(0), 0ul);
  EXPECT_EQ(ToneDivisor(1000), 1193ul);
  EXPECT_EQ(ToneDivisor(2500), 477ul);
  EXPECT_EQ(ToneDivisor(10), 0xFFFFul);  // the timer's longest period
  EXPECT_EQ(ToneDivisor(1193180), 1ul);
}

// Not a console (a pipe): asked nothing, answers nothing.
TEST(TerminalConsole, ElsewhereNoneAnswers) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const LinuxConsole console(fds[0]);
  EXPECT_FALSE(console.Present());
  EXPECT_FALSE(console.ReadLocks().has_value());
  EXPECT_FALSE(console.StartTone(440));
  EXPECT_EQ(console.SpeakerFd(), -1);
  ::close(fds[0]);
  ::close(fds[1]);
}

}  // namespace
}  // namespace kalderun
