// The program: start-up, the viewer's prompt loop and the way out.
//
// runProgram is the whole program as the machine runs it (see platform's
// runProgram): it creates the module arrays, fills the composition tables,
// plays the intro, asks for angles until 0 and ends through the closing
// screen. It never returns normally; the end unwinds as platform::ProgramEnd.
#pragma once

#include <cstdint>
#include <string_view>

namespace driver {

// The prompt, with each degree sign as byte F8h.
inline constexpr std::string_view kPrompt = "INPUT ANGLE(0\xF8 TO 360\xF8) TEN STEP [end:0\xF8]";
// The wait message: 28 characters and 20 blanks that cover the prompt line.
inline constexpr std::string_view kWaitMessage = "NOW SORTING... Please, wait!                    ";

// The composition tables as the main module holds them: jamoIndexMap (3 x 32),
// vowelSetByInitial (2 x 20), setsByVowel (3 x 22), row by row.
extern const std::string_view kCompositionTableText;

// viewSteps for a typed angle: typedAngle / 10, rounded down.
int16_t viewStepsFor(int16_t typedAngle);

void startUp();
void runViewer();
void runProgram();

}  // namespace driver
