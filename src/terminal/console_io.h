// The Linux virtual console's own services: the keyboard lock LEDs (the PC
// keyboard status byte), the PC speaker and the test whether the terminal
// is such a console. Elsewhere (a terminal emulator, ssh) none of them
// answers and the back end does without.
#pragma once

#include <cstdint>
#include <optional>

namespace kalderun {

// Linux console keyboard flags (LED_SCR, LED_NUM, LED_CAP) and the PC status
// byte bits for them (Scroll Lock 10h, Num Lock 20h, Caps Lock 40h).
std::uint8_t LedFlagsToPcBits(unsigned ledFlags);
unsigned PcBitsToLedFlags(std::uint8_t pcFlags);
// The PC status byte bits that the LED flags carry.
inline constexpr std::uint8_t kPcLockBits = 0x70;

// The PC timer's divisor for a tone: its clock of 1 193 180 Hz over the
// frequency, at most FFFFh; 0 (silence) for 0 Hz.
unsigned long ToneDivisor(unsigned hertz);

class LinuxConsole {
 public:
  // Asks `fd` whether it is a virtual console (KDGKBTYPE).
  explicit LinuxConsole(int fd);

  bool Present() const { return present_; }
  // The lock flags as PC status byte bits; nullopt where they cannot be
  // read.
  std::optional<std::uint8_t> ReadLocks() const;
  // Sets the lock flags from PC status byte bits, keeping the console's
  // default flags.
  void WriteLocks(std::uint8_t pcBits) const;
  // Starts a tone on the speaker; false where the speaker cannot be used.
  bool StartTone(unsigned hertz) const;
  void StopTone() const;
  // The descriptor the speaker is worked through, -1 without a console:
  // for a crash handler to silence it.
  int SpeakerFd() const { return present_ ? fd_ : -1; }

 private:
  int fd_ = -1;
  bool present_ = false;
};

}  // namespace kalderun
