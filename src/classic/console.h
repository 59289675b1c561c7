// Console and keyboard services used everywhere, the numeric entry fields,
// and the entry of a target's coordinates. Also the settings and target
// state that every screen reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "calc/base.h"
#include "calc/geodesy.h"
#include "pc/platform.h"

namespace kalderun {

// Settings fixed at start-up, read by every screen and report.
struct Settings {
  bool colourDisplay = false;
  bool printLog = false;
  std::string unitLabel = "NM";                         // unit letter N, S or K followed by M
  Real unitsPerDegree = kNauticalMiles.unitsPerDegree;  // or statute miles, kilometres
  std::uint16_t searchRadius = 0;
};

// The target just entered (decimal degrees, north and east positive).
struct Target {
  Real targetLat = 0;
  Real targetLon = 0;        // east positive (typed west positive)
  bool targetGiven = false;  // the last coordinate entered was above 0
};

// Key codes as GetKey returns them.
namespace key {
inline constexpr int kBackspace = 8;
inline constexpr int kEnter = 13;
inline constexpr int kEscape = 27;
inline constexpr int kDel = 127;
inline constexpr int kExtended = 0x80;  // OR'ed onto an extended key's scan code
}  // namespace key

// Display classes as DetectDisplayClass reports them.
namespace display {
inline constexpr int kNone = 0;
inline constexpr int kMonochromeAdapter = 1;
inline constexpr int kColourGraphics = 2;
inline constexpr int kEnhancedMono = 3;
inline constexpr int kEnhancedColour = 4;
inline constexpr int kVgaMono = 5;
inline constexpr int kVgaColour = 6;
inline constexpr int kMultiColourMono = 7;
inline constexpr int kMultiColourColour = 8;
}  // namespace display

// One key: an ordinary key's code, or an extended key's scan code | 80h.
int GetKey(Platform& pc);
void SetCursorVisible(Platform& pc, bool visible);
int DetectDisplayClass(Platform& pc);
// The display classes that count as colour: 2, 4 and 6.
bool IsColourClass(int displayClass);
std::string Spaces(int n);
// True when the named file (looked up as the platform resolves names) can be
// opened for reading. Never fails.
bool FileExists(Platform& pc, std::string_view name);
// Ten falling sweeps from 2500 Hz to 100 Hz, 1 ms a step (about 2.4 s).
void Siren(Platform& pc);

// Clears the screen in white on black and shows the message framed by
// asterisks, with the bell. Returns the same lines as text for the normal
// screen, shown once the program has left the full screen (without the
// bell, which rings once).
std::string ShowFramedMessage(Platform& pc, std::string_view message);

// Numeric entry fields at the cursor. ReadRealField returns whether the text
// typed holds a decimal point (Escape gives value 0 and true).
bool ReadRealField(Platform& pc, Real& value);
// Escape gives 0; Enter the value typed (0 when empty or out of 32-bit range).
std::int32_t ReadIntegerField(Platform& pc);

// The entry screen for one target: latitude on row 3, longitude on row 4.
void EnterTarget(Platform& pc, const Settings& settings, Target& target);
void EnterLatitude(Platform& pc, const Settings& settings, Target& target);
void EnterLongitude(Platform& pc, const Settings& settings, Target& target);

}  // namespace kalderun
