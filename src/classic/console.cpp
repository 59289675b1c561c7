#include "classic/console.h"

#include <algorithm>

namespace kalderun {

int GetKey(Platform& pc) {
  int code = pc.ReadKeyCode();
  if (code != 0) return code;
  return pc.ReadKeyCode() | key::kExtended;
}

void SetCursorVisible(Platform& pc, bool visible) {
  // A full block from scan line 0 to 7, or start line with bit 5 set: hidden.
  pc.SetCursorShape(visible ? 0x00 : 0x20, 7);
}

int DetectDisplayClass(Platform& pc) {
  const VideoBios bios = pc.QueryVideoBios();
  if (bios.displayCombination) {
    switch (*bios.displayCombination) {
      case 0x00:
        return display::kNone;
      case 0x01:
        return display::kMonochromeAdapter;
      case 0x02:
        return display::kColourGraphics;
      case 0x04:
        return display::kEnhancedColour;
      case 0x05:
        return display::kEnhancedMono;
      case 0x07:
        return display::kVgaMono;
      case 0x08:
        return display::kVgaColour;
      case 0x0A:
        return display::kMultiColourColour;
      case 0x0B:
        return display::kMultiColourMono;
      case 0x0C:
        return display::kMultiColourColour;
      default:
        return display::kColourGraphics;
    }
  }
  if (bios.egaInfoBx == 0x0010) {
    // No enhanced adapter: initial video mode 80-column monochrome?
    return (bios.equipmentList & 0x30) == 0x30 ? display::kMonochromeAdapter
                                               : display::kColourGraphics;
  }
  return (bios.egaInfoBx >> 8) == 0 ? display::kEnhancedColour : display::kEnhancedMono;
}

bool IsColourClass(int displayClass) {
  return displayClass == display::kColourGraphics || displayClass == display::kEnhancedColour ||
         displayClass == display::kVgaColour;
}

std::string Spaces(int n) {
  return std::string(static_cast<std::size_t>(std::max(n, 0)), ' ');
}

bool FileExists(Platform& pc, std::string_view name) {
  // Present when it can be read: a read-only data file still counts.
  return pc.CanOpenForReading(pc.ResolveFileName(name));
}

void Siren(Platform& pc) {
  for (int sweep = 0; sweep < 10; ++sweep) {
    for (unsigned n = 250; n >= 10; --n) {
      pc.StartTone(n * 10);
      pc.WaitMs(1);
    }
  }
  pc.StopTone();
}

std::string ShowFramedMessage(Platform& pc, std::string_view message) {
  pc.SetTextColour(15);
  pc.SetTextBackground(0);
  pc.ClearScreen();
  const std::string line = "     *****  " + std::string(message) + "  *****";
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  pc.WriteText(line + "\a");
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  // The bell has rung already: the normal screen gets the text alone.
  return "\n\n" + line + "\n\n\n";
}

namespace {

constexpr char kBell[] = "\a";

// The entry loop shared by both fields. Returns true when it ended on
// Escape; `text` holds what was typed (at most 255 characters).
bool ReadField(Platform& pc, bool acceptPoint, std::string& text) {
  text.clear();
  for (;;) {
    const int k = GetKey(pc);
    if (k >= '0' && k <= '9') {
      if (text.size() < kTextBound) text += static_cast<char>(k);
      pc.WriteText(std::string(1, static_cast<char>(k)));  // echoed even when full
    } else if (k == '.' && acceptPoint) {
      if (text.find('.') != std::string::npos) {
        pc.WriteText(kBell);
      } else {
        if (text.size() < kTextBound) text += '.';
        pc.WriteText(".");
      }
    } else if (k == key::kBackspace || k == key::kDel) {
      if (text.empty()) {
        pc.WriteText(kBell);
      } else {
        text.pop_back();
        pc.WriteText("\b \b");
      }
    } else if (k == key::kEscape) {
      return true;
    } else if (k == key::kEnter) {
      return false;
    } else {
      pc.WriteText(kBell);
    }
  }
}

}  // namespace

bool ReadRealField(Platform& pc, Real& value) {
  std::string text;
  if (ReadField(pc, true, text)) text = "0.0";
  value = TextToReal(text);
  return text.find('.') != std::string::npos;
}

std::int32_t ReadIntegerField(Platform& pc) {
  std::string text;
  if (ReadField(pc, false, text)) return 0;
  std::int32_t value = 0;
  ParseInteger(text, value);  // 0 when empty or beyond the 32-bit range
  return value;
}

namespace {

struct CoordinateEntry {
  const char* screenPrompt;
  const char* printerPrompt;
  Real degreesLimit;
  bool limitIncluded;
};

constexpr CoordinateEntry kLatitude{" Enter LATITUDE:   Deg = ", "Enter LATITUDE:   Deg = ", 90,
                                    false};
constexpr CoordinateEntry kLongitude{" Enter LONGITUDE:  Deg = ", "Enter LONGITUDE:  Deg = ", 180,
                                     true};

// Degrees, then minutes and seconds unless a value with a point ends the
// coordinate early; an invalid entry rings the bell and is retyped whole on
// the same row.
Real EnterCoordinate(Platform& pc, const Settings& settings, const CoordinateEntry& entry) {
  Real degrees = 0;
  Real minutes = 0;
  Real seconds = 0;
  for (;;) {
    degrees = minutes = seconds = 0;
    pc.WriteText("\r");
    pc.ClearToEndOfLine();
    pc.WriteText(entry.screenPrompt);
    const bool degreesPoint = ReadRealField(pc, degrees);
    if (degrees != 0 && !degreesPoint) {
      pc.WriteText("  Min = ");
      if (!ReadRealField(pc, minutes)) {
        pc.WriteText("  Sec = ");
        ReadRealField(pc, seconds);
      }
    }
    const bool degreesValid = degrees >= 0 && (entry.limitIncluded ? degrees <= entry.degreesLimit
                                                                   : degrees < entry.degreesLimit);
    if (degreesValid && minutes >= 0 && minutes < 60 && seconds >= 0 && seconds < 60) break;
    pc.WriteText(kBell);
  }
  const Real value = (minutes / 60 + degrees) + seconds / 3600;
  pc.WriteLineEnd();
  if (settings.printLog && value > 0) {
    pc.PrinterWrite(std::string(entry.printerPrompt) + FormatFixed(degrees, 5, 2) + "  Min = " +
                    FormatFixed(minutes, 5, 2) + "  Sec = " + FormatFixed(seconds, 5, 2) + "\n");
  }
  return value;
}

}  // namespace

void EnterLatitude(Platform& pc, const Settings& settings, Target& target) {
  target.targetLat = EnterCoordinate(pc, settings, kLatitude);
  target.targetGiven = target.targetLat > 0;
}

void EnterLongitude(Platform& pc, const Settings& settings, Target& target) {
  // Typed west positive, as the screen asks it; kept east positive.
  const Real west = EnterCoordinate(pc, settings, kLongitude);
  target.targetLon = -west;
  target.targetGiven = west > 0;
}

void EnterTarget(Platform& pc, const Settings& settings, Target& target) {
  pc.ClearScreen();
  if (settings.printLog) pc.PrinterWrite("\n\n\n\n");
  pc.WriteLineEnd();
  pc.WriteLineEnd();
  EnterLatitude(pc, settings, target);
  if (target.targetGiven) EnterLongitude(pc, settings, target);
}

}  // namespace kalderun
