#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "navigator_fixture.h"

namespace vtq::test {
namespace {

// One node per word over a text long enough that a parse takes a while.
class NavigatorThreads : public NavigatorTest {
 protected:
  void SetUp() override {
    TFileNavigatorLayout* top = b.Layout(u"top");
    TFileNavigatorElement* word = b.Element(top, u"(?<w>\\w+)");
    b.Compile();
    word->NodeTemplate = b.Template(u"${w}", u"w");
    word->NodeTemplate->FoldRange = true;
    std::string s;
    for (int i = 0; i < 20000; ++i) s += "word" + std::to_string(i % 97) + " ";
    long_text_ = s;
  }

  void Start(TKVEditorData* text) {
    nav.StartParse(text, 2, [this] {
      ++parsed;
      EXPECT_NE(nav.ParsedData, nullptr);
      result = nav.TakeParsedData();
    });
  }

  static void SleepMicros(std::mt19937& rng, int upTo) {
    std::this_thread::sleep_for(std::chrono::microseconds(rng() % uint32_t(upTo)));
  }

  std::string long_text_;
};

TEST_F(NavigatorThreads, AnEditAbandonsTheParse) {
  std::mt19937 rng(46);
  TKVEditorData* text = Text(long_text_);
  for (int round = 0; round < 12; ++round) {
    Start(text);
    SleepMicros(rng, 3000);
    PosKVEdit at = text->PosAt(int32_t(rng() % uint32_t(text->Size)));
    text->InsertStringAt(at, u"zz");
    // The parser saw the pause request before the edit went ahead.
    EXPECT_FALSE(nav.IsParsing()) << round;
    nav.WaitForParses();
    EXPECT_EQ(parsed, 0) << round;
  }
  // Afterwards a parse runs to its end.
  ASSERT_TRUE(ParseText(text));
  EXPECT_GT(result->RangeCount(), 19000);
  EXPECT_EQ(parsed, 1);
}

TEST_F(NavigatorThreads, ANewParseWaitsForAnAbandonedOne) {
  TKVEditorData* text = Text(long_text_);
  for (int round = 0; round < 6; ++round) {
    Start(text);
    PosKVEdit at = text->PosAt(0);
    text->InsertStringAt(at, u"a");
    // No wait here: StartParse itself lets the abandoned parse end first.
    Start(text);
    nav.WaitForParses();
    ASSERT_EQ(parsed, round + 1);
    EXPECT_EQ(result->RangeCount(), 20000);
    EXPECT_EQ(result->Ranges(0)->Stop, 6 + round);  // "a...aword0"
  }
}

TEST_F(NavigatorThreads, CancelParseWaitsAndHandsNothingOver) {
  std::mt19937 rng(47);
  TKVEditorData* text = Text(long_text_);
  for (int round = 0; round < 12; ++round) {
    Start(text);
    SleepMicros(rng, round < 6 ? 3000 : 300000);  // the later ones may have finished
    nav.CancelParse();
    EXPECT_FALSE(nav.IsParsing());
    EXPECT_EQ(nav.GetParserThread(), nullptr);
    nav.WaitForParses();
  }
  EXPECT_EQ(parsed, 0);
  EXPECT_EQ(nav.ParsedData, nullptr);
}

TEST_F(NavigatorThreads, AParseThatEndsHandsItsOutlineOverOnce) {
  TKVEditorData* text = Text("one two three");
  for (int round = 0; round < 20; ++round) ASSERT_TRUE(ParseText(text)) << round;
  EXPECT_EQ(parsed, 20);
  EXPECT_EQ(Outline(result.get()), "one(0,3) two(4,7) three(8,13)");
  EXPECT_EQ(Folding(), "(0,3)(4,7)(8,13)");
}

TEST_F(NavigatorThreads, EditsFromAnotherThreadAtRandomMoments) {
  std::mt19937 rng(48);
  TKVEditorData* text = Text(long_text_);
  std::atomic<bool> edited{false};
  for (int round = 0; round < 8; ++round) {
    edited = false;
    nav.StartParse(text, 2, [&] {
      // An outline comes only for the text as it was parsed.
      EXPECT_FALSE(edited.load());
      ++parsed;
      result = nav.TakeParsedData();
    });
    const uint32_t delay = rng() % (round < 4 ? 3000 : 600000), place = rng();
    std::thread editor([&] {
      std::this_thread::sleep_for(std::chrono::microseconds(delay));
      PosKVEdit at = text->PosAt(int32_t(place % uint32_t(text->Size)));
      text->DeleteAt(at, at.Offset + 1);
      edited = true;
    });
    // The main thread keeps running synchronised calls meanwhile.
    while (!editor.joinable() || nav.IsParsing()) CheckSynchronize();
    editor.join();
    nav.WaitForParses();
  }
  EXPECT_LE(parsed, 8);
}

}  // namespace
}  // namespace vtq::test
