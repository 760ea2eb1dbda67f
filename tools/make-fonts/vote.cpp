// The vote stage (vote.h).
#include "vote.h"

namespace fontmaker {
namespace {

constexpr int kVotingRounds = 20;
constexpr int kVowelShare = 93;            // percent of the set's syllables
constexpr int kFirstConsonantShare = 90;
constexpr int kConsonantShare = 50;

// Per-pixel vote: lit where at least share (in percent) of the voters that
// see the pixel have it lit; `hidden` tells which pixels a voter does not see.
template <typename Hidden>
Glyph16 vote(const std::vector<int>& syllables, const std::vector<Glyph16>& source, Hidden hidden, int share) {
  Glyph16 g{};
  for (int p = 0; p < 256; ++p) {
    int lit = 0, voters = 0;
    for (int s : syllables) {
      if (hidden(s, p)) continue;
      ++voters;
      lit += pixel(source[s], p);
    }
    if (voters > 0 && lit * 100 >= share * voters) setPixel(g, p);
  }
  return g;
}



}  // namespace

// The letter glyphs voted from the syllables that use them.
HangulFont voteHangul(const std::vector<Glyph16>& source, const std::vector<bool>& everyday) {
  HangulFont font;
  const auto none = [](int, int) { return false; };

  // Vowels: the pixels nearly all syllables of the set share. Sets 0 and 2
  // serve only the initials ㄱ and ㅋ, so their common strokes survive too;
  // of those sets only the strokes that touch or lie next to the vowel as
  // sets 1 and 3 draw it stay (else a lone vowel shows a ghost ㄱ).
  for (int set : {1, 3, 0, 2}) {
    for (int v = 1; v <= kVowels; ++v) {
      std::vector<int> members;
      for (int s = 0; s < kSyllables; ++s) {
        const Syllable y = syllableOf(s);
        if (y.vowel == v && setsOf(y).vowel == set) members.push_back(s);
      }
      Glyph16 g = vote(members, source, none, kVowelShare);
      if (set == 0 || set == 2) g = componentsTouching(g, font.vowels[set + 1][v]);
      font.vowels[set][v] = g;
    }
  }
  // Initials and finals: a majority over the set's syllables, each syllable
  // blind where its vowel and its other consonant draw. The two consonants
  // hide each other, so they are voted on in turns until neither changes;
  // the first turn, with the other consonant still unknown, keeps only the
  // pixels nearly all syllables share.
  // Initial set 7 serves two shapes of vowel; the raised initial drawn before
  // the vowels with a long bottom stroke never runs into the bar below it.
  std::array<std::array<std::vector<int>, 20>, 8> initialVoters;
  std::array<std::array<std::vector<int>, 28>, 4> finalVoters;
  std::array<int, 20> raisedWanted{}, lowWanted{};
  for (int s = 0; s < kSyllables; ++s) {
    const Syllable y = syllableOf(s);
    if (setsOf(y).initial == 7 && everyday[s]) ++(raisedInitial(y) ? raisedWanted : lowWanted)[y.initial];
  }
  for (int s = 0; s < kSyllables; ++s) {
    const Syllable y = syllableOf(s);
    const Sets sets = setsOf(y);
    const bool raised = y.initial == kKeptRaised || raisedWanted[y.initial] >= lowWanted[y.initial];
    if (sets.initial != 7 || raisedInitial(y) == raised) initialVoters[sets.initial][y.initial].push_back(s);
    if (y.final != 0) finalVoters[sets.final][y.final].push_back(s);
  }
  const auto hiddenFromInitial = [&](int s, int p) {
    const Syllable y = syllableOf(s);
    const Sets sets = setsOf(y);
    return pixel(font.vowels[sets.vowel][y.vowel], p) || pixel(font.finals[sets.final][y.final], p);
  };
  const auto hiddenFromFinal = [&](int s, int p) {
    const Syllable y = syllableOf(s);
    const Sets sets = setsOf(y);
    return pixel(font.vowels[sets.vowel][y.vowel], p) || pixel(font.initials[sets.initial][y.initial], p);
  };
  for (int round = 0; round < kVotingRounds; ++round) {
    const HangulFont before = font;
    const int share = round == 0 ? kFirstConsonantShare : kConsonantShare;
    for (int set = 0; set < 8; ++set) {
      for (int i = 1; i <= kInitials; ++i) font.initials[set][i] = vote(initialVoters[set][i], source, hiddenFromInitial, share);
    }
    for (int set = 0; set < 4; ++set) {
      for (int f = 1; f <= kFinals; ++f) font.finals[set][f] = vote(finalVoters[set][f], source, hiddenFromFinal, share);
    }
    if (round > 0 && font.initials == before.initials && font.finals == before.finals) break;
  }

  return font;
}


}  // namespace fontmaker
