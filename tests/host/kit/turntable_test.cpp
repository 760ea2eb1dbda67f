// The turntable: the angles it types, the key stream of a turn (wrap at
// 360, the direction changed mid-turn, stopped and restarted, the speed),
// the keys it keeps, and how it tells a view's key wait from the prompt.
#include "host/kit/turntable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/driver.h"
#include "platform/keyboard.h"
#include "support/machine.h"

namespace {

using host::KeyWait;
using host::Turntable;
using platform::PcKey;

PcKey named(const char* name) { return *platform::namedKey(name); }
PcKey typed(char c) { return {static_cast<uint8_t>(c), platform::scanCodeFor(static_cast<uint8_t>(c))}; }

// The keys as text: characters as typed, Enter as "|".
std::string text(const std::vector<PcKey>& keys) {
  std::string out;
  for (const PcKey& key : keys) out += key.character == 0x0D ? '|' : static_cast<char>(key.character);
  return out;
}

// The program as the turntable meets it: the prompt takes an entry typed
// by the user, a view's key wait follows. Each frame at a view returns the
// keys typed then; when the turntable types, the program answers with the
// next view's key wait.
struct Program {
  Turntable turntable;

  void typeAtPrompt(const std::string& entry) {
    turntable.keyWait(KeyWait::prompt);
    for (const char c : entry) hand(c == '|' ? named("Enter") : typed(c));
  }
  void hand(const PcKey& key) {
    if (!turntable.keepsUserKey(key)) turntable.keyHandedOver(key);
  }
  void atView() { turntable.keyWait(KeyWait::view); }
  // `frames` frames at views; what was typed, one step a "/".
  std::string frames(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
      const std::vector<PcKey> keys = turntable.frameShown();
      if (keys.empty()) continue;
      out += (out.empty() ? "" : "/") + text(keys);
      atView();
    }
    return out;
  }
};

TEST(NextAngle, StepsOneSectorAndWrapsWithinTenTo360) {
  struct Case {
    int last, direction, next;
  };
  const Case cases[] = {
      {10, 1, 20},    {350, 1, 360},   {360, 1, 10},    {10, -1, 360},   {20, -1, 10},
      {45, 1, 50},    {45, -1, 30},    {5, 1, 10},      {5, -1, 350},    {365, 1, 10},
      {500, 1, 150},  {-10, -1, -20},  {-10, 1, -360},  {-360, -1, -10}, {-5, 1, -360},
      {-50, 1, -40},  {32767, 1, 10}, {-32768, -1, -20},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::nextAngle(c.last, c.direction), c.next) << c.last << " " << c.direction;
  }
}

TEST(StepKeys, AreSpaceTheDigitsAndEnter) {
  EXPECT_EQ(text(host::stepKeys(360)), " 360|");
  EXPECT_EQ(text(host::stepKeys(-20)), " -20|");
  EXPECT_EQ(host::stepKeys(10).back(), named("Enter"));
  EXPECT_EQ(host::stepKeys(10)[1], (PcKey{'1', 0x02}));
}

TEST(Turntable, TypesTheKeyStreamOfATurn) {
  // Each case: the entry typed at the prompt, then a script of frames and
  // user keys: a number n is n frames at the view, a name in braces a key,
  // "=entry" a key that ends the view and the entry typed at the prompt.
  struct Case {
    const char* what;
    std::string entry;
    std::vector<std::string> script;
    std::string typed;
  };
  const Case cases[] = {
      {"wraps at 360", "340|", {"{F9}", "4"}, " 350|/ 360|/ 10|/ 20|"},
      {"backwards wraps at 10", "30|", {"{F9}", "{Left}", "4"}, " 20|/ 10|/ 360|/ 350|"},
      {"direction changed mid-turn", "30|", {"{F9}", "2", "{Left}", "3"}, " 40|/ 50|/ 40|/ 30|/ 20|"},
      {"stopped and restarted", "350|", {"{F9}", "2", "{F9}", "3", "{F9}", "2"}, " 360|/ 10|/ 20|/ 30|"},
      {"slower: a step every third frame", "100|", {"{F9}", "{Down}", "{Down}", "9"}, " 110|/ 120|/ 130|"},
      {"never slower than 8 frames a step", "100|",
       {"{F9}", "{Down}", "{Down}", "{Down}", "{Down}", "{Down}", "{Down}", "{Down}", "{Down}", "9", "7"},
       " 110|/ 120|"},
      {"faster again, never beyond a step a frame", "100|", {"{F9}", "{Down}", "{Up}", "{Up}", "3"},
       " 110|/ 120|/ 130|"},
      {"from a typed angle that is no ten", "44.5|", {"{F9}", "2"}, " 50|/ 60|"},
      {"after Redo from start", "abc|40000|-20|", {"{F9}", "2"}, " -10|/ -360|"},
      {"the prompt's own editing", "12\b5\x1b" "70|", {"{F9}", "1"}, " 80|"},
      {"stopped, a new angle typed, restarted", "350|", {"{F9}", "1", "{F9}", "=100|", "{F9}", "2"},
       " 360|/ 110|/ 120|"},
  };
  for (const Case& c : cases) {
    Program program;
    program.typeAtPrompt(c.entry);
    program.atView();
    std::string stream;
    for (const std::string& item : c.script) {
      if (item.starts_with("=")) {
        program.hand(typed('x'));
        program.typeAtPrompt(item.substr(1));
        program.atView();
      } else if (item.starts_with("{")) {
        program.hand(named(item.substr(1, item.size() - 2).c_str()));
      } else {
        const std::string more = program.frames(std::stoi(item));
        if (!more.empty()) stream += (stream.empty() ? "" : "/") + more;
      }
    }
    EXPECT_EQ(stream, c.typed) << c.what;
  }
}

TEST(Turntable, TakesTheAngleFromKeysTypedAhead) {
  // All typed during the intro: its key waits take the first keys.
  for (const auto& [keys, angle] : std::vector<std::pair<std::string, int>>{
           {"xx10|", 10}, {"x 45.6|", 46}, {"xx12\b30|", 130}, {"xx-20|", -20}}) {
    Program program;
    program.turntable.keyWait(KeyWait::other);
    for (const char c : keys) program.hand(c == '|' ? named("Enter") : typed(c));
    program.atView();
    EXPECT_EQ(program.turntable.lastAngle(), angle) << keys;
  }
}

TEST(Turntable, FollowsThePromptsEntryAsTyped) {
  // Each case: keys typed at the prompt, the entry they leave.
  for (const auto& [keys, entry] : std::vector<std::pair<std::string, std::string>>{
           {"4", "4"}, {"45", "45"}, {"12\b5", "15"}, {"12\x1b" "7", "7"}, {"45|", ""}, {"abc|4", "4"}}) {
    Program program;
    program.typeAtPrompt(keys);
    if (!keys.ends_with('|')) program.turntable.keyWait(KeyWait::prompt);
    EXPECT_EQ(program.turntable.entry(), entry) << keys;
  }
  // At a view and in the intro there is none.
  Program program;
  program.typeAtPrompt("45|");
  program.atView();
  EXPECT_EQ(program.turntable.entry(), "");
  program.turntable.keyWait(KeyWait::other);
  program.hand(typed('4'));
  EXPECT_EQ(program.turntable.entry(), "");
}

TEST(Turntable, StartsOnlyAtAViewAndKeepsItsKeys) {
  Program program;
  // The intro's key waits and the prompt: F9 does nothing there, and stays
  // with the host all the same.
  program.turntable.keyWait(KeyWait::other);
  EXPECT_TRUE(program.turntable.keepsUserKey(named("F9")));
  EXPECT_FALSE(program.turntable.running());
  program.typeAtPrompt("1");
  EXPECT_TRUE(program.turntable.keepsUserKey(named("F9")));
  EXPECT_FALSE(program.turntable.running());
  program.typeAtPrompt("0|");
  program.atView();
  // Stopped, the arrows and every other key go to the program.
  EXPECT_FALSE(program.turntable.keepsUserKey(named("Left")));
  EXPECT_FALSE(program.turntable.keepsUserKey(typed('x')));
  EXPECT_TRUE(program.turntable.keepsUserKey(named("F9")));
  EXPECT_TRUE(program.turntable.running());
  EXPECT_TRUE(program.turntable.keepsUserKey(typed('x')));
  EXPECT_TRUE(program.turntable.keepsUserKey(named("Enter")));
  EXPECT_EQ(program.frames(1), " 20|");
}

TEST(Turntable, ShowsFramesOnlyAtAViewWhileItTurns) {
  Program program;
  program.typeAtPrompt("10|");
  program.atView();
  ASSERT_TRUE(program.turntable.toggle());
  EXPECT_TRUE(program.turntable.showsFrames());
  EXPECT_FALSE(program.turntable.frameShown().empty());
  // Typed: the program goes through the prompt and the wait message.
  EXPECT_FALSE(program.turntable.showsFrames());
  program.turntable.keyWait(KeyWait::view);
  EXPECT_TRUE(program.turntable.showsFrames());
  EXPECT_FALSE(program.turntable.toggle());
  program.turntable.keyHandedOver(typed('x'));
  EXPECT_TRUE(program.turntable.showsFrames());
}

TEST(Turntable, StartForStopsByItselfAtTheLastStep) {
  Program program;
  program.typeAtPrompt("10|");
  program.atView();
  ASSERT_TRUE(program.turntable.startFor(3));
  EXPECT_EQ(program.frames(10), " 20|/ 30|/ 40|");
  EXPECT_FALSE(program.turntable.running());
  EXPECT_EQ(program.turntable.stepsTyped(), 3);
  EXPECT_EQ(program.turntable.lastAngle(), 40);
}

// A host that notes where the program waits each time it is asked for a
// key, then types the next one.
class NotingHost : public testsupport::TestHost {
 public:
  void keyboardEmpty() override {
    waits.push_back(host::keyWaitNow());
    TestHost::keyboardEmpty();
  }
  std::vector<KeyWait> waits;
};

TEST(KeyWaitNow, TellsAViewFromThePromptByHowTheProgramReadsTheKeyboard) {
  testsupport::Machine machine;
  NotingHost noting;
  noting.keys = "x45\r ";
  platform::attachHost(noting);
  EXPECT_EQ(host::keyWaitNow(), KeyWait::none);
  // The intro's wait for any key, the prompt's entry, a view's key wait.
  while (platform::readKey().empty()) {
  }
  platform::inputNumber(driver::kPrompt);
  platform::waitKey();
  const std::vector<KeyWait> expected{KeyWait::other, KeyWait::prompt, KeyWait::prompt, KeyWait::prompt,
                                      KeyWait::view};
  EXPECT_EQ(noting.waits, expected);
  platform::attachHost(machine.host);
}

}  // namespace
