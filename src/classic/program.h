// The program driver: start-up, the loop over targets, Quit, the credits
// screen and the start-up options.
#pragma once

#include <string>
#include <string_view>

#include "calc/grid.h"
#include "classic/console.h"
#include "classic/loaders.h"
#include "classic/parameters.h"
#include "pc/platform.h"

namespace kalderun {

// The state of one run, owned by RunProgram.
struct ProgramState {
  Settings settings;
  Target target;
  DataBox box;
  bool inDataBox = false;
  ClassicData data;
  std::uint8_t savedKeyboardFlags = 0;
};

// The program body; ends only by Platform::Exit (ProgramExit) or a
// RuntimeError.
[[noreturn]] void RunProgram(Platform& pc);
// A message is shown framed on the screen; `report` is its line for standard
// error ("kalderun: " and the message when not given).
[[noreturn]] void Quit(Platform& pc, const ProgramState& state, std::string_view message,
                       std::string report = {});
void ShowCredits(Platform& pc);
void SetUpOptions(Platform& pc, ProgramState& state);

}  // namespace kalderun
