// The host kit's key feed: the user's keys past the turntable, the key
// waits counted and told apart, the turntable's steps typed, and what the
// program waits for as it goes.
#include "host/kit/feed.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keyboard.h"
#include "support/machine.h"

namespace {

using host::KeyFeed;
using host::KeyWait;
using host::Waiting;
using platform::PcKey;

// The name must be one that namedKey knows, as its result is used unchecked.
PcKey named(const char* name) { return *platform::namedKey(name); }
PcKey typed(char c) { return {static_cast<uint8_t>(c), platform::scanCodeFor(static_cast<uint8_t>(c))}; }

// The keys in the buffer, taken out: characters, Enter as "|".
std::string drain() {
  // Besides telling what was typed, this empties the buffer, so that a later check sees only newer
  // keys. Only a key's first character is kept.
  std::string out;
  while (!platform::keyBufferEmpty()) {
    const std::string key = platform::readKey();
    out += key[0] == '\r' ? '|' : key[0];
  }
  return out;
}

TEST(KeyFeed, CountsKeyWaitsAndTellsThemApart) {
  testsupport::Machine machine;
  KeyFeed feed;
  EXPECT_EQ(feed.waiting(), Waiting::running);
  EXPECT_FALSE(feed.keysWaiting());

  // The answer is true only when the host should wait for a frame instead of a key, which takes a
  // turning turntable at a view.
  EXPECT_FALSE(feed.atKeyWait(KeyWait::other));  // a panel: any key
  EXPECT_EQ(feed.waiting(), Waiting::anyKey);
  EXPECT_EQ(feed.keyWaits(), 1);
  EXPECT_FALSE(feed.atKeyWait(KeyWait::other));
  EXPECT_EQ(feed.keyWaits(), 1) << "the same wait asked again";

  // A key handed over ends the wait at once, before the program has read it; the next atKeyWait
  // therefore counts as a new one.
  EXPECT_TRUE(feed.handOver(typed('x')));
  EXPECT_TRUE(feed.keysWaiting());
  EXPECT_FALSE(feed.inKeyWait());
  EXPECT_EQ(feed.waiting(), Waiting::running);
  drain();

  feed.atKeyWait(KeyWait::prompt);
  EXPECT_EQ(feed.waiting(), Waiting::prompt);
  EXPECT_EQ(feed.keyWaits(), 2);
  // The kind follows the latest call, but the count moves only when a key has come in between.
  feed.atKeyWait(KeyWait::view);
  EXPECT_EQ(feed.waiting(), Waiting::view);
  EXPECT_EQ(feed.keyWaits(), 2) << "no key ended the wait";
}

TEST(KeyFeed, TheTurntableKeepsItsKeysAndTypesItsSteps) {
  testsupport::Machine machine;
  KeyFeed feed;
  EXPECT_FALSE(feed.handOver(named("F9"))) << "F9 never reaches the program";
  EXPECT_FALSE(feed.turning()) << "not at a view";

  feed.atKeyWait(KeyWait::prompt);
  // The feed learns the angle from the keys that pass through it: 40 typed here is what the step
  // below goes on from.
  for (const PcKey& key : {typed('4'), typed('0'), named("Enter")}) EXPECT_TRUE(feed.handOver(key));
  EXPECT_EQ(drain(), "40|");
  EXPECT_FALSE(feed.atKeyWait(KeyWait::view)) << "not turning yet";
  EXPECT_FALSE(feed.typeStep());

  EXPECT_FALSE(feed.handOver(named("F9")));
  EXPECT_TRUE(feed.turning());
  EXPECT_FALSE(feed.keysWaiting());
  EXPECT_TRUE(feed.atKeyWait(KeyWait::view)) << "turning at a view: the host waits for a frame";
  EXPECT_TRUE(feed.typeStep());
  // The Space ends the view's key wait, then 40 + 10 and Enter answer the prompt that follows.
  EXPECT_EQ(drain(), " 50|");
  EXPECT_EQ(feed.stepsTyped(), 1u);
  EXPECT_EQ(feed.waiting(), Waiting::running);
  EXPECT_FALSE(feed.handOver(typed('7'))) << "while it turns, every key is the turntable's";
  EXPECT_FALSE(feed.keysWaiting());

  const int waits = feed.keyWaits();
  // An error stops the turning and counts as a key wait of its own, so the user's next key is not
  // swallowed as the turntable's.
  feed.errorShown();
  EXPECT_FALSE(feed.turning());
  EXPECT_EQ(feed.waiting(), Waiting::errorKey);
  EXPECT_EQ(feed.keyWaits(), waits + 1);
  EXPECT_TRUE(feed.handOver(typed('q'))) << "the next key is the user's";
  // Unlike other waits, the error's is not set back to running by a key; it lasts until ended()
  // gives the status.
  EXPECT_EQ(feed.waiting(), Waiting::errorKey);
  feed.ended(1);
  EXPECT_EQ(feed.waiting(), Waiting::ended);
  EXPECT_EQ(feed.status(), 1);
}

TEST(WaitingName, OneWordEach) {
  EXPECT_EQ(host::waitingName(Waiting::running), "running");
  EXPECT_EQ(host::waitingName(Waiting::anyKey), "any-key");
  EXPECT_EQ(host::waitingName(Waiting::prompt), "prompt");
  EXPECT_EQ(host::waitingName(Waiting::view), "view");
  EXPECT_EQ(host::waitingName(Waiting::errorKey), "error-key");
  EXPECT_EQ(host::waitingName(Waiting::ended), "ended");
}

}  // namespace
