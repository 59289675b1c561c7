/*
 * Works the keyboard locks and the speaker of a Linux console through ioctl calls on a borrowed
 * descriptor, which is never closed here. The constructor probes the descriptor once, and the
 * other calls do nothing on a terminal that failed the probe.
 */
#include "terminal/console_io.h"

#include <linux/kd.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace kalderun {

namespace {
constexpr unsigned long kTimerHz = 1193180;
}  // namespace

std::uint8_t LedFlagsToPcBits(unsigned ledFlags) {
  std::uint8_t pc = 0;
  if (ledFlags & LED_SCR) pc |= 0x10;
  if (ledFlags & LED_NUM) pc |= 0x20;
  if (ledFlags & LED_CAP) pc |= 0x40;
  return pc;
}

unsigned PcBitsToLedFlags(std::uint8_t pcFlags) {
  unsigned led = 0;
  if (pcFlags & 0x10) led |= LED_SCR;
  if (pcFlags & 0x20) led |= LED_NUM;
  if (pcFlags & 0x40) led |= LED_CAP;
  return led;
}

// 440 Hz gives 2711; 18 Hz and below would exceed 16 bits and are held at FFFFh.
unsigned long ToneDivisor(unsigned hertz) {
  if (hertz == 0) return 0;
  return std::min<unsigned long>(kTimerHz / hertz, 0xFFFF);
}

LinuxConsole::LinuxConsole(int fd) : fd_(fd) {
  int type = 0;
  present_ = ::ioctl(fd_, KDGKBTYPE, &type) == 0;
}

std::optional<std::uint8_t> LinuxConsole::ReadLocks() const {
  char led = 0;
  if (!present_ || ::ioctl(fd_, KDGKBLED, &led) != 0) return std::nullopt;
  return LedFlagsToPcBits(static_cast<unsigned>(led) & 0x07);
}

// The set call replaces the default flags too, so they are read first; if that fails, nothing is
// written.
void LinuxConsole::WriteLocks(std::uint8_t pcBits) const {
  char led = 0;
  if (!present_ || ::ioctl(fd_, KDGKBLED, &led) != 0) return;
  // The next nibble holds the default flags: kept as they are.
  const unsigned long value = (static_cast<unsigned long>(led) & 0x70) | PcBitsToLedFlags(pcBits);
  ::ioctl(fd_, KDSKBLED, value);
}

bool LinuxConsole::StartTone(unsigned hertz) const {
  // Zero hertz is refused because a divisor of 0 would stop the sound.
  return present_ && hertz > 0 && ::ioctl(fd_, KIOCSOUND, ToneDivisor(hertz)) == 0;
}

void LinuxConsole::StopTone() const {
  if (present_) ::ioctl(fd_, KIOCSOUND, 0UL);
}

}  // namespace kalderun
