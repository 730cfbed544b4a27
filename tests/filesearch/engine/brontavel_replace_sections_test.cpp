// Replacing and deleting inside sections that are decided as a whole, by
// lines against sed: only lines holding every term are rewritten (the
// section's FindAll), only lines without a match are replaced (InvertResults),
// terms one after the other each read the line the earlier left; rejected
// lines reach the file unchanged and leave no matches behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine_run_fixture.h"
#include "support/external_program.h"

namespace vtq {
namespace {

using testing_support::TEngineRunTest;

class ReplaceSectionsTest : public TEngineRunTest {
 protected:
  // Random lines of a, b and fillers, some without either letter.
  std::string Lines(uint32_t Seed) {
    std::mt19937 random(Seed);
    const std::string alphabet = "ab xyab";
    std::string text;
    for (int line = 0; line < 40; ++line) {
      const int length = int(random() % 9);
      for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
      text += "\n";
    }
    return text;
  }
  std::string Sed(const std::string& Script, const std::string& Rel) {
    int status = 0;
    const std::string out = test::RunCapture("sed -E '" + Script + "' '" + dir_ + "/" + Rel + "'", status);
    EXPECT_EQ(status, 0);
    return out;
  }
};

TEST_F(ReplaceSectionsTest, LinesAreRewrittenAsSedRewritesThem) {
  struct TCase {
    const char* Name;
    TActionType Type;
    std::vector<std::u16string> Terms, Replacements;
    bool Concurrent, FindAll, Invert, ReplaceSections;
    const char* Sed;
  } cases[] = {
      {"lines holding both terms, one pass", TActionType::Replace, {u"a", u"b"}, {u"A", u"B"}, true, true, false,
       false, "/a/{/b/{s/a/A/g;s/b/B/g}}"},
      {"lines holding both terms, a pass per term", TActionType::Replace, {u"a", u"b"}, {u"A", u"B"}, false, true,
       false, false, "/a/{/b/{s/a/A/g;s/b/B/g}}"},
      {"terms one after the other", TActionType::Replace, {u"a", u"b"}, {u"b", u"cc"}, false, false, false, false,
       "s/a/b/g;s/b/cc/g"},
      {"deleting in lines holding both", TActionType::Delete, {u"a", u"b"}, {u"", u""}, true, true, false, false,
       "/a/{/b/{s/[ab]//g}}"},
      {"lines without a match replaced whole", TActionType::Replace, {u"a", u"b"}, {u"-", u"-"}, true, false, true,
       false, "/[ab]/!s/.+/-/"},
      {"lines holding both replaced whole", TActionType::Replace, {u"a", u"b"}, {u"=", u"="}, true, true, false, true,
       "/a/{/b/s/.+/=/}"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    File("l1.txt", Lines(1));
    File("sub/l2.txt", Lines(2));
    const std::string expected1 = Sed(c.Sed, "l1.txt"), expected2 = Sed(c.Sed, "sub/l2.txt");
    TBrontavelAction& a = Action(c.Type, TSearchType::LiteralList, u"", u"");
    a.SearchTexts = c.Terms;
    a.ReplacementTexts = c.Replacements;
    // Sections replaced whole take the one replacement of the action.
    a.ReplacementText = c.Replacements[0];
    a.Concurrent = c.Concurrent;
    a.DeleteType = TDeleteType::All;
    a.TargetType = TTargetType::Same;
    a.Section.SectionType = TSectionType::Line;
    a.Section.FindAll = c.FindAll;
    a.Section.InvertResults = c.Invert;
    a.Section.ReplaceSections = c.ReplaceSections;
    Run(1, 2);
    EXPECT_EQ(Read("l1.txt"), expected1);
    EXPECT_EQ(Read("sub/l2.txt"), expected2);
    // Every kept match of the last pass points at its replacement in the
    // written file (a later pass may rewrite an earlier one's).
    TResultsFileSource* f = Source("l1.txt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->ErrorType, bqeNone);
    const std::u16string written = Utf8ToUtf16(Read("l1.txt"));
    int32_t lastPass = 0;
    for (const auto& m : f->Matches) lastPass = std::max(lastPass, m->Pass);
    for (const auto& m : f->Matches) {
      if (m->Pass != lastPass) continue;
      ASSERT_LE(m->TargetStart, m->TargetEnd);
      ASSERT_LE(size_t(m->TargetEnd), written.size());
      EXPECT_EQ(written.substr(size_t(m->TargetStart), size_t(m->TargetEnd - m->TargetStart)), m->ReplacementText);
    }
  }
}

TEST_F(ReplaceSectionsTest, RejectedLinesKeepNoMatchesAndLaterPassesMapBack) {
  File("r.txt", "a only\nb a\nab\n");
  TBrontavelAction& a = Action(TActionType::Replace, TSearchType::LiteralList, u"", u"");
  a.SearchTexts = {u"a", u"b"};
  a.ReplacementTexts = {u"xx", u"c"};
  a.Concurrent = false;
  a.TargetType = TTargetType::Same;
  a.Section.SectionType = TSectionType::Line;
  a.Section.FindAll = true;
  Run(1, 1);
  // Line 1 lacks b: unchanged. Line 2: a -> xx, then b -> c. Line 3 likewise.
  EXPECT_EQ(Read("r.txt"), "a only\nc xx\nxxc\n");
  TResultsFileSource* f = Source("r.txt");
  ASSERT_NE(f, nullptr);
  // Nothing of line 1 (offsets 0 to 6) stays in the results.
  for (const auto& m : f->Matches) EXPECT_GE(m->StartPos, 7);
  // Line 3 "ab" at 11: the second pass finds b at 2 of "xxb", which was at
  // 12 as loaded; it lands at 2 of "xxc" in the target's line.
  ASSERT_EQ(f->Matches.size(), 4u);
  const auto& last = f->Matches[3];
  EXPECT_EQ(last->Pass, 1);
  EXPECT_EQ(last->StartPos, 12);
  EXPECT_EQ(last->EndPos, 13);
  EXPECT_EQ(last->TargetStart, 14);
  EXPECT_EQ(last->TargetEnd, 15);
  EXPECT_EQ(f->Matches[2]->StartPos, 11);
  EXPECT_EQ(f->Matches[2]->TargetStart, 12);
  EXPECT_EQ(f->Matches[2]->TargetEnd, 14);
  // In preview nothing is written and the records are the same.
  File("r.txt", "a only\nb a\nab\n");
  Run(0, 1);
  EXPECT_EQ(Read("r.txt"), "a only\nb a\nab\n");
  f = Source("r.txt");
  ASSERT_NE(f, nullptr);
  for (const auto& m : f->Matches) EXPECT_GE(m->StartPos, 7);
}

// A group the section regex names is one group for every regex of the run
// when another part names it: the search part's replacement inserts what the
// section captured, in every worker (each has its own copy of the groups).
TEST_F(ReplaceSectionsTest, ReplacementsInsertTheGroupsTheSectionRegexNames) {
  struct TCase {
    const char* Name;
    bool Invert;
    std::u16string Search, Replacement;
    std::string Data, Expected;
  } cases[] = {
      {"the search's replacement", false, u"\\d+", u"<${key}>", "ab=1 cd=22 e=3x\n", "ab=<ab> cd=<cd> e=<e>x\n"},
      {"the common replacement of sections without a match", true, u"\\d", u"[${key}]", "ab=1 cd=x e=y\n",
       "ab=1 [cd] [e]\n"},
      // Named only within its own regex, a group keeps its number.
      {"a named group 1 by its number", false, u"(?<d>\\d)\\1", u"[$1]", "ab=11 cd=2\n", "ab=[1] cd=2\n"},
  };
  core_.CompileOptions.ReplaceFlavor = rrfDotNET11;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (int i = 0; i < 6; ++i) File("f" + std::to_string(i) + ".txt", c.Data);
    TBrontavelAction& a = Action(TActionType::Replace, TSearchType::Regex, c.Search, c.Replacement);
    a.TargetType = TTargetType::Same;
    a.Section.SectionType = TSectionType::Section;
    a.Section.SearchType = TSearchType::Regex;
    a.Section.SearchText = u"(?<key>[a-z]+)=\\w+";
    a.Section.CaseSensitive = true;
    a.Section.InvertResults = c.Invert;
    Run(1, 3);
    for (int i = 0; i < 6; ++i) {
      const std::string name = "f" + std::to_string(i) + ".txt";
      EXPECT_EQ(Read(name), c.Expected) << name;
      ASSERT_NE(Source(name), nullptr);
      EXPECT_EQ(Source(name)->ErrorType, bqeNone);
    }
  }
}

}  // namespace
}  // namespace vtq
