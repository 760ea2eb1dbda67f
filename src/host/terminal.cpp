// The terminal host (terminal.h): the text cells as lines of UTF-8, with
// ANSI colour codes for the text mode's attributes.
#include "host/terminal.h"

#include <array>
#include <vector>

#include "platform/cp437.h"
#include "platform/display.h"

namespace host {
namespace {

// The text mode's colours 0..7 in ANSI order (CGA: black, blue, green, cyan,
// red, magenta, brown, light gray).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr uint8_t kPlainAttribute = 0x07;

std::string ansiAttribute(uint8_t attribute) {
  if (attribute == kPlainAttribute) return "\x1b[0m";
  const int foreground = attribute & 0x0F;
  const int background = (attribute >> 4) & 7;
  const int fg = (foreground < 8 ? 30 : 90) + kAnsiColour[foreground & 7];
  const int bg = 40 + kAnsiColour[background];
  return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

bool blankCell(int row, int column) {
  const uint8_t character = platform::textCellCharacter(row, column);
  const uint8_t background = (platform::textCellAttribute(row, column) >> 4) & 7;
  return (character == ' ' || character == 0 || character == 0xFF) && background == 0;
}

std::vector<std::string> colouredTextLines() {
  std::vector<std::string> lines;
  for (int row = 0; row < platform::kTextRows; ++row) {
    int end = platform::kTextColumns;
    while (end > 0 && blankCell(row, end - 1)) --end;
    std::string line;
    int current = kPlainAttribute;
    for (int column = 0; column < end; ++column) {
      const uint8_t attribute = platform::textCellAttribute(row, column);
      if (attribute != current) {
        line += ansiAttribute(attribute);
        current = attribute;
      }
      platform::appendUtf8(line, platform::cp437ToUnicode(platform::textCellCharacter(row, column)));
    }
    if (current != kPlainAttribute) line += "\x1b[0m";
    lines.push_back(line);
  }
  return lines;
}

}  // namespace

std::string textScreenForTerminal(bool colours) {
  // Colours belong to the text mode's cells; the graphics screen's text goes
  // out plain.
  std::vector<std::string> lines = colours && platform::screenMode() == 0 ? colouredTextLines() : platform::textLines();
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace host
