// Reads the port and wait events of a machine trace back as DAC writes and
// reads, so tests can state what the palette module did to the colour table.
#pragma once

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "palette/palette.h"
#include "platform/pc.h"

namespace palettetest {

struct Colour {
  int red, green, blue;
  bool operator==(const Colour&) const = default;
};

inline void PrintTo(const Colour& c, std::ostream* os) {
  *os << "(" << c.red << ", " << c.green << ", " << c.blue << ")";
}

// What the colour table shows for an entry, and what the store holds.
inline Colour dac(int entry) {
  platform::DacColour c = platform::dacEntry(entry);
  return {c.red, c.green, c.blue};
}

inline Colour current(int entry) {
  auto& p = palette::sharedPalette();
  return {p.currentRed[entry], p.currentGreen[entry], p.currentBlue[entry]};
}

inline Colour target(int entry) {
  auto& p = palette::sharedPalette();
  return {p.targetRed[entry], p.targetGreen[entry], p.targetBlue[entry]};
}

// A distinct colour per entry, all components within 0..63.
inline Colour sample(int entry) { return {entry * 4 + 3, 63 - entry * 4, (entry * 7) % 64}; }

struct Event {
  uint64_t time;
  std::string what;  // "out", "in", "wait", "int", ...
  int port = 0;      // out, in: the port; int: the interrupt number
  int value = 0;     // out, in: the byte; wait: the microseconds
};

inline std::vector<Event> eventsOf(const std::string& trace) {
  std::vector<Event> events;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    Event e;
    fields >> e.time >> e.what;
    if (e.what == "out" || e.what == "in") fields >> std::hex >> e.port >> e.value;
    if (e.what == "int") fields >> std::hex >> e.port;
    if (e.what == "wait") fields >> e.value;
    events.push_back(e);
  }
  return events;
}

// One complete DAC write: the index on 3C8h followed by three data writes.
struct DacWrite {
  int entry;
  Colour colour;
};

// The DAC writes in order, cut into steps by the wait requests (interrupt
// 15h): steps[k] is what was written before the k-th request.
struct FadeSteps {
  std::vector<std::vector<DacWrite>> steps;
  std::vector<DacWrite> afterLastWait;
  std::vector<uint64_t> malformed;  // times of index writes without their three data writes
};

inline FadeSteps stepsOf(const std::string& trace) {
  FadeSteps result;
  std::vector<Event> events = eventsOf(trace);
  std::vector<DacWrite> current;
  for (size_t i = 0; i < events.size(); ++i) {
    const Event& e = events[i];
    if (e.what == "int" && e.port == 0x15) {
      result.steps.push_back(current);
      current.clear();
      continue;
    }
    if (e.what != "out" || e.port != 0x3C8) continue;
    int data[3] = {};
    bool whole = i + 3 < events.size();
    for (int k = 0; whole && k < 3; ++k) {
      const Event& d = events[i + 1 + k];
      whole = d.what == "out" && d.port == 0x3C9;
      data[k] = d.value;
    }
    if (!whole) {
      result.malformed.push_back(e.time);
      continue;
    }
    current.push_back({e.value, {data[0], data[1], data[2]}});
    i += 3;
  }
  result.afterLastWait = current;
  return result;
}

}  // namespace palettetest
