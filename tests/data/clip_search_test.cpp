/*
 * Checks text and pattern search over a single item's fields. The search state goes in as the last
 * hit and comes out as the next one, so repeated calls with the same state walk through the hits,
 * while an empty state starts afresh. Positions count from 1 and the far end lies one past the
 * match; a backward hit has Start and Stop swapped. Field numbers seen here are 1 for the label, 3
 * text, 4 bytes, 6 After and 7 URL.
 */
#include <gtest/gtest.h>

#include <string>

#include "clip_test_support.h"
#include "pattern/matcher_builder.h"

namespace vtq {
namespace {

using mtest::Engine;

struct Hit {
  bool Found;
  int Field, Start, Stop;
};

// State is updated in place, so the next call goes on from this hit unless the caller resets it.
Hit Search(const TClipItem& Item, const std::u16string& What, TClipSearchState& State, bool Backward, bool Wrapped,
        bool IgnoreCase, bool WholeWords) {
  const bool found = Item.FindText(What, State, Backward, Wrapped, IgnoreCase, WholeWords);
  return {found, State.Field, State.Start, State.Stop};
}

void ExpectHit(const Hit& h, bool Found, int Field, int Start, int Stop, const char* What) {
  EXPECT_EQ(h.Found, Found) << What;
  // After a miss the position is not compared, so the numbers passed with a false Found have no
  // effect.
  if (!Found) return;
  EXPECT_EQ(h.Field, Field) << What;
  EXPECT_EQ(h.Start, Start) << What;
  EXPECT_EQ(h.Stop, Stop) << What;
}

TEST(ClipSearch, ForwardBackwardWrappedAndWholeWords) {
  TClip clip;
  clip.Label = u"concat cat";
  TClipSearchState s;
  // In "concat cat" the match at 4 follows an "n" and is no whole word, leaving 8 to 11.
  ExpectHit(Search(clip, u"cat", s, false, false, false, true), true, 1, 8, 11, "whole word forward");
  s = {};
  ExpectHit(Search(clip, u"cat", s, false, false, false, false), true, 1, 4, 7, "plain forward");
  // Wrapped from p = 8: only occurrences beginning before 8 count, and the
  // one at 4 is no whole word.
  s = {1, 8, 11};
  ExpectHit(Search(clip, u"cat", s, false, true, false, true), false, 1, 8, 11, "wrapped");
  // A miss must leave the state where it was, so that a later search can still start from it.
  EXPECT_EQ(s.Field, 1);
  EXPECT_EQ(s.Stop, 11);
  // Forward again from the last occurrence finds nothing further.
  s = {1, 4, 7};
  ExpectHit(Search(clip, u"cat", s, false, false, false, false), true, 1, 8, 11, "next");
  ExpectHit(Search(clip, u"cat", s, false, false, false, false), false, 0, 0, 0, "after the last");

  TClip ab;
  ab.Label = u"ab ab";
  s = {};
  // The second "ab" covers characters 4 and 5; searching backward, Start is 6 and Stop is 4.
  ExpectHit(Search(ab, u"ab", s, true, false, false, false), true, 1, 6, 4, "backward");
  ExpectHit(Search(ab, u"ab", s, true, false, false, false), true, 1, 3, 1, "backward again");
  ExpectHit(Search(ab, u"ab", s, true, false, false, false), false, 0, 0, 0, "backward at the start");
  // Wrapped backward from p = 3: occurrences whose last character lies after 3.
  ExpectHit(Search(ab, u"AB", s, true, true, true, false), true, 1, 6, 4, "wrapped backward, case ignored");
}

TEST(ClipSearch, FieldsByKindAndWordCharacters) {
  TClip ba;
  ba.Kind = ckBeforeAfter;
  ba.Text = u"needle";
  TClipSearchState s;
  // For this kind Text is not searched, even though it holds the word.
  EXPECT_FALSE(ba.FindText(u"needle", s, false, false, false, false));
  ba.Url = u"x needle";
  EXPECT_TRUE(ba.FindText(u"needle", s, false, false, false, false));
  EXPECT_EQ(s.Field, 7);
  ba.After = u"needle";
  s = {};
  EXPECT_TRUE(ba.FindText(u"needle", s, false, false, false, false));
  EXPECT_EQ(s.Field, 6);
  s = {};
  // Both After and Url match now: forward reaches field 6 first, backward field 7.
  EXPECT_TRUE(ba.FindText(u"needle", s, true, false, false, false));
  EXPECT_EQ(s.Field, 7);

  // "_" joins words in bytes but not in strings (Pc is no word character).
  TClip text;
  text.Text = u"a_b";
  s = {};
  EXPECT_TRUE(text.FindText(u"b", s, false, false, false, true));
  EXPECT_EQ(s.Field, 3);
  EXPECT_EQ(s.Start, 3);
  TClip binary;
  binary.Kind = ckBinary;
  binary.Bytes = "a_b";
  s = {};
  EXPECT_FALSE(binary.FindText(u"b", s, false, false, false, true));
  EXPECT_TRUE(binary.FindText(u"B", s, false, false, true, false));
  EXPECT_EQ(s.Field, 4);
  EXPECT_EQ(s.Start, 3);
  EXPECT_EQ(s.Stop, 4);

  TClipFile file;
  file.Label = u"label";
  s = {};
  // A file's label is not searched, while that of an ordinary folder is.
  EXPECT_FALSE(file.FindText(u"label", s, false, false, false, false));
  TClipFolder folder(u"label");
  EXPECT_TRUE(folder.FindText(u"BEL", s, false, false, true, false));
  EXPECT_EQ(s.Start, 3);
}

TEST(ClipSearch, PatternSearch) {
  Engine empty;
  // This pattern can match nothing at all, so even an empty label gives a hit, from 1 to 1.
  empty.Use(mtest::Rep(mtest::Ch(u'q'), 0, 1));
  TClipFolder folder(u"x");
  folder.Label.clear();
  TClipSearchState s;
  EXPECT_TRUE(folder.FindRegex(empty.M, s, false));
  EXPECT_EQ(s.Field, 1);
  EXPECT_EQ(s.Start, 1);
  EXPECT_EQ(s.Stop, 1);

  Engine cat;
  cat.Use(mtest::Text(u"cat"));
  TClip clip;
  clip.Label = u"no";
  clip.Text = u"a cat, a cat";
  s = {};
  ASSERT_TRUE(clip.FindRegex(cat.M, s, false));
  EXPECT_EQ(s.Field, 3);
  EXPECT_EQ(s.Start, 3);
  EXPECT_EQ(s.Stop, 6);
  ASSERT_TRUE(clip.FindRegex(cat.M, s, false));
  EXPECT_EQ(s.Start, 10);
  EXPECT_EQ(s.Stop, 13);
  EXPECT_FALSE(clip.FindRegex(cat.M, s, false));
  // Wrapped: attempts before the last occurrence's start.
  ASSERT_TRUE(clip.FindRegex(cat.M, s, true));
  // The miss above left the state at 10, so the wrapped search finds the earlier "cat" at 3.
  EXPECT_EQ(s.Start, 3);
  TClip binary;
  binary.Kind = ckBinary;
  // The same matcher also runs over raw bytes, with positions counted as in text: "cat" starts at
  // byte 3.
  binary.Bytes = "xxcat";
  s = {};
  ASSERT_TRUE(binary.FindRegex(cat.M, s, false));
  EXPECT_EQ(s.Field, 4);
  EXPECT_EQ(s.Start, 3);
  EXPECT_EQ(s.Stop, 6);
}

}  // namespace
}  // namespace vtq
