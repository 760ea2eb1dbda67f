// The module PALETTE (palette.h): the shared store of 16 colours, the DAC
// reached through its ports one entry at a time, palette files and fades.
// A palette file that is missing or short fails as the file services do.
#include "palette/palette.h"

#include <array>
#include <utility>

#include "delay/delay.h"
#include "platform/files.h"
#include "platform/integer.h"
#include "platform/pc.h"

namespace palette {

namespace {

constexpr int16_t kFirstEntry = 0;
constexpr int16_t kLastEntry = 15;

constexpr int16_t kDacReadIndex = 0x3C7;
constexpr int16_t kDacWriteIndex = 0x3C8;
constexpr int16_t kDacData = 0x3C9;
constexpr int16_t kCrtcIndex = 0x3D4;
constexpr int16_t kCrtcData = 0x3D5;
constexpr int16_t kStartAddressHigh = 0x0C;
constexpr int16_t kStartAddressLow = 0x0D;

constexpr int16_t kFullBrightness = 63;
constexpr float kBrightnessScale = 63.0f;
constexpr int16_t kWalkingSteps = 63;

// The gray weights are the single-precision numbers, not the decimal
// fractions: (63, 18, 18) weighs slightly above 31.5 with them.
constexpr float kRedWeight = 0.3f;
constexpr float kGreenWeight = 0.59f;
constexpr float kBlueWeight = 0.11f;

SharedPalette store;

// v * level / 63, rounded half to even.
int16_t scaled(int16_t v, int16_t level) {
  return platform::toInt16(static_cast<double>(v) * level / double{kBrightnessScale});
}

// scaled() for components and levels of 0..63, each worked out by it once: a
// fade asks for the same few hundred of them step after step, and the
// division and rounding were most of its time.
constexpr uint8_t kNotYetScaled = 0xFF;
std::array<std::array<uint8_t, 64>, 64> knownScaled = [] {
  std::array<std::array<uint8_t, 64>, 64> table{};
  for (auto& row : table) row.fill(kNotYetScaled);
  return table;
}();

int16_t scaledOften(int16_t v, int16_t level) {
  if (v < 0 || v > kFullBrightness || level < 0 || level > kFullBrightness) return scaled(v, level);
  uint8_t& known = knownScaled[static_cast<size_t>(v)][static_cast<size_t>(level)];
  if (known == kNotYetScaled) known = static_cast<uint8_t>(scaled(v, level));
  return known;
}

// The DAC colours of entries 0..15 into the target arrays.
void saveDacIntoTargets() {
  for (int16_t entry = kFirstEntry; entry <= kLastEntry; ++entry) {
    readDacEntry(entry, store.targetRed, store.targetGreen, store.targetBlue);
  }
}

}  // namespace

void createSharedPalette() {
  store.currentRed = Intensities(kFirstEntry, kLastEntry);
  store.currentGreen = Intensities(kFirstEntry, kLastEntry);
  store.currentBlue = Intensities(kFirstEntry, kLastEntry);
  store.targetRed = Intensities(kFirstEntry, kLastEntry);
  store.targetGreen = Intensities(kFirstEntry, kLastEntry);
  store.targetBlue = Intensities(kFirstEntry, kLastEntry);
}

SharedPalette& sharedPalette() { return store; }

void writeDacEntry(int16_t entry, int16_t red, int16_t green, int16_t blue) {
  platform::portOut(kDacWriteIndex, entry);
  platform::portOut(kDacData, red);
  platform::portOut(kDacData, green);
  platform::portOut(kDacData, blue);
}

void readDacEntry(int16_t entry, Intensities& red, Intensities& green, Intensities& blue) {
  platform::portOut(kDacReadIndex, entry);
  // Each byte is read before its element is looked up, so a bad entry fails
  // with its red byte already read.
  red[entry] = platform::portIn(kDacData);
  green[entry] = platform::portIn(kDacData);
  blue[entry] = platform::portIn(kDacData);
}

void setPaletteBrightness(int16_t level) {
  for (int16_t entry = kFirstEntry; entry <= kLastEntry; ++entry) {
    writeDacEntry(entry, scaledOften(store.currentRed[entry], level), scaledOften(store.currentGreen[entry], level),
                  scaledOften(store.currentBlue[entry], level));
  }
}

void readDacRange(int16_t& first, int16_t& last) {
  if (first > last) std::swap(first, last);
  // An entry past 15 fails before the counter could wrap.
  for (int16_t entry = first; entry <= last; ++entry) {
    readDacEntry(entry, store.currentRed, store.currentGreen, store.currentBlue);
  }
}

void loadPaletteFile(std::string_view fileName) {
  int16_t number = platform::freeFileNumber();
  platform::openFile(fileName, 'I', number);
  for (int16_t entry = kFirstEntry; entry <= kLastEntry; ++entry) {
    int16_t red = platform::readFileNumber(number);
    int16_t green = platform::readFileNumber(number);
    int16_t blue = platform::readFileNumber(number);
    store.currentRed[entry] = red;
    store.currentGreen[entry] = green;
    store.currentBlue[entry] = blue;
  }
  platform::closeFile(number);
}

void setCurrentColor(int16_t entry, int16_t red, int16_t green, int16_t blue, int16_t apply) {
  store.currentRed[entry] = red;
  store.currentGreen[entry] = green;
  store.currentBlue[entry] = blue;
  if (apply == 1) writeDacEntry(entry, red, green, blue);
}

void setTargetColor(int16_t entry, int16_t red, int16_t green, int16_t blue) {
  store.targetRed[entry] = red;
  store.targetGreen[entry] = green;
  store.targetBlue[entry] = blue;
}

void nudgeDisplayStart() {
  constexpr int16_t kThreeScanLines = 240;
  platform::portOut(kCrtcIndex, kStartAddressHigh);
  platform::portOut(kCrtcData, 0);
  platform::portOut(kCrtcIndex, kStartAddressLow);
  platform::portOut(kCrtcData, kThreeScanLines);
  platform::portOut(kCrtcIndex, kStartAddressHigh);
  platform::portOut(kCrtcData, 0);
  platform::portOut(kCrtcIndex, kStartAddressLow);
  platform::portOut(kCrtcData, 0);
}

void fadeIn(int16_t stepDelay) {
  for (int16_t level = 0; level <= kFullBrightness; ++level) {
    setPaletteBrightness(level);
    delay::waitMicroseconds(stepDelay);
  }
}

void fadeOut(int16_t stepDelay) {
  for (int16_t level = kFullBrightness; level >= 0; --level) {
    setPaletteBrightness(level);
    delay::waitMicroseconds(stepDelay);
  }
}

void stepToward(int16_t& component, int16_t goal) {
  if (component < goal) component = platform::add16(component, 1);
  if (component > goal) component = platform::sub16(component, 1);
}

void fadeToTintedGray(int16_t redLevel, int16_t greenLevel, int16_t blueLevel, int16_t stepDelay) {
  saveDacIntoTargets();
  for (int16_t step = 1; step <= kWalkingSteps; ++step) {
    for (int16_t entry = kFirstEntry; entry <= kLastEntry; ++entry) {
      // Exact in double: the only rounding before the last is the division.
      double gray = static_cast<double>(store.targetRed[entry]) * double{kRedWeight} +
                    static_cast<double>(store.targetGreen[entry]) * double{kGreenWeight} +
                    static_cast<double>(store.targetBlue[entry]) * double{kBlueWeight};
      int16_t goalRed = platform::toInt16(gray * redLevel / double{kBrightnessScale});
      int16_t goalGreen = platform::toInt16(gray * greenLevel / double{kBrightnessScale});
      int16_t goalBlue = platform::toInt16(gray * blueLevel / double{kBrightnessScale});
      stepToward(store.currentRed[entry], goalRed);
      stepToward(store.currentGreen[entry], goalGreen);
      stepToward(store.currentBlue[entry], goalBlue);
      writeDacEntry(entry, store.currentRed[entry], store.currentGreen[entry], store.currentBlue[entry]);
    }
    delay::waitMicroseconds(stepDelay);
  }
}

void fadeToColor(int16_t red, int16_t green, int16_t blue, int16_t stepDelay) {
  saveDacIntoTargets();
  for (int16_t step = 1; step <= kWalkingSteps; ++step) {
    for (int16_t entry = kFirstEntry; entry <= kLastEntry; ++entry) {
      stepToward(store.currentRed[entry], red);
      stepToward(store.currentGreen[entry], green);
      stepToward(store.currentBlue[entry], blue);
      writeDacEntry(entry, store.currentRed[entry], store.currentGreen[entry], store.currentBlue[entry]);
    }
    delay::waitMicroseconds(stepDelay);
  }
}

void fadeToTarget(int16_t stepDelay) {
  for (int16_t step = 1; step <= kWalkingSteps; ++step) {
    for (int16_t entry = kFirstEntry; entry <= kLastEntry; ++entry) {
      stepToward(store.currentRed[entry], store.targetRed[entry]);
      stepToward(store.currentGreen[entry], store.targetGreen[entry]);
      stepToward(store.currentBlue[entry], store.targetBlue[entry]);
      writeDacEntry(entry, store.currentRed[entry], store.currentGreen[entry], store.currentBlue[entry]);
    }
    delay::waitMicroseconds(stepDelay);
  }
}

}  // namespace palette
