// What a run writes into targets other files share, end to end: the list of
// files with results, the unique matches over all files in each sort order
// (python3 counts them too), whole files merged into the single target or
// into targets named by placeholders or by their last match, and split
// pieces going to the files their matches name; and, per file, each file's
// own unique matches.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "engine_run_fixture.h"
#include "filesearch/model/data_formats.h"
#include "support/external_program.h"

namespace vtq {
namespace {

using testing_support::TEngineRunTest;

class SharedListsTest : public TEngineRunTest {};

const std::string kBom = "\xEF\xBB\xBF";

void SetBomWriting(TConfigDataFormats& Formats, bool Write) {
  Formats.DefaultFormat.WriteBOM = Write;
  Formats.DefaultFormat.KeepFileBOM = false;
}

TEST_F(SharedListsTest, FindWritesTheFilesWithResultsIntoTheSingleTarget) {
  File("a/f1.txt", "x1");
  File("b/f2.txt", "y1 1");
  File("c/f3.txt", "1");
  File("d/none.txt", "z");
  const std::string d = dir_ + "/";
  struct TCase {
    const char* Name;
    TPathPart Part;
    TTargetOrder Order;
    TCollectBetweenType Between;
    bool HeaderFooter;
    bool Bom;
    std::string Written;
  } cases[] = {
      {"names, one per line", TPathPart::Name, TTargetOrder::AlphaInc, TCollectBetweenType::None, false, false,
       "f1.txt\r\nf2.txt\r\nf3.txt"},
      {"relative, descending, lf", TPathPart::Relative, TTargetOrder::AlphaDec, TCollectBetweenType::LineBreak, false,
       false, "c/f3.txt\nb/f2.txt\na/f1.txt"},
      {"full, between text, header", TPathPart::Full, TTargetOrder::AlphaInc, TCollectBetweenType::All, true, false,
       "<<" + d + "a/f1.txt;" + d + "b/f2.txt;" + d + "c/f3.txt>>"},
      {"between files only: one per line", TPathPart::Anyname, TTargetOrder::AlphaInc, TCollectBetweenType::File,
       false, false, "f1.txt\r\nf2.txt\r\nf3.txt"},
      {"byte-order mark asked for", TPathPart::Name, TTargetOrder::None, TCollectBetweenType::LineBreak, false, true,
       kBom + "f1.txt\nf2.txt\nf3.txt"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearOut();
    TBrontavelAction& a = Action(TActionType::Find, TSearchType::Literal, u"1", u"");
    a.PathPart = c.Part;
    a.TargetType = TTargetType::Single;
    a.TargetLocation = OutPath("list.txt");
    a.TargetOrder = c.Order;
    a.CollectBetweenType = c.Between;
    a.BetweenText = u";";
    a.TargetLineBreakStyle = TLineBreakStyle::Lf;
    a.UseHeaderFooter = c.HeaderFooter;
    a.TargetHeaderText = u"<<";
    a.TargetFooterText = u">>";
    TConfigDataFormats formats;
    SetBomWriting(formats, c.Bom);
    // One worker takes the files in the tree's order ("none").
    Run(1, c.Order == TTargetOrder::None ? 1 : 3, &formats);
    EXPECT_EQ(Read("list.txt", true), c.Written);
    auto undo = core_.TakeUndoAction();
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->Count(), 1);
  }
  // Preview and a run without results write no list.
  ClearOut();
  Run(0, 2);
  EXPECT_EQ(Read("list.txt", true), "");
  core_.Action.SearchText = u"nowhere";
  Run(1, 2);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/out/list.txt"));
}

// python3 counts the words of the tree and sorts them as each order asks.
TEST_F(SharedListsTest, UniqueMatchesOverAllFilesAreWrittenInEachSortOrder) {
  const char* words[] = {"alpha", "beta", "gamma", "delta", "eps", "zeta", "eta", "theta", "iota", "kappa"};
  std::mt19937 random(98);
  for (int i = 0; i < 7; ++i) {
    std::string text;
    const int count = 5 + int(random() % 40);
    for (int k = 0; k < count; ++k) text += std::string(words[random() % 10]) + (k % 7 == 6 ? "\n" : " ");
    File((i % 2 ? "sub/w" : "w") + std::to_string(i) + ".txt", text);
  }
  struct TCase {
    TResultsSortMatchesOption Sort;
    const char* Oracle;
  } cases[] = {
      {TResultsSortMatchesOption::AlphaInc, "alpha inc"},
      {TResultsSortMatchesOption::AlphaDec, "alpha dec"},
      {TResultsSortMatchesOption::TotalInc, "total inc"},
      {TResultsSortMatchesOption::TotalDec, "total dec"},
      {TResultsSortMatchesOption::None, "total dec"},
  };
  // One line per order, in the table's order.
  const std::string script =
      "import collections,os,re,sys\n"
      "c=collections.Counter()\n"
      "for r,_,fs in os.walk(sys.argv[1]):\n"
      "  for f in fs: c.update(re.findall('[a-z]+',open(os.path.join(r,f),encoding='utf-8').read()))\n"
      "keys=sorted(c)\n"
      "inc=sorted(keys,key=lambda k:c[k])\n"
      "for l in (keys,keys[::-1],inc,inc[::-1],inc[::-1]): print(','.join(l))\n";
  int status = 0;
  std::istringstream oracle(test::RunCapture("python3 -c \"" + script + "\" '" + dir_ + "'", status));
  ASSERT_EQ(status, 0);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Oracle);
    std::string expected;
    std::getline(oracle, expected);
    ClearOut();
    TBrontavelAction& a = Action(TActionType::Collect, TSearchType::Regex, u"[a-z]+", u"");
    a.GroupMatches = true;
    a.GroupFiles = true;
    a.CollectSort = c.Sort;
    a.TargetType = TTargetType::Single;
    a.TargetLocation = OutPath("unique.txt");
    a.CollectBetweenType = TCollectBetweenType::All;
    a.BetweenText = u",";
    Run(1, 3);
    EXPECT_EQ(Read("unique.txt", true), expected);
  }
}

// Matches grouped per file: each file's own target gets its unique matches.
TEST_F(SharedListsTest, EachFilesUniqueMatchesGoToItsOwnTargetInEachSortOrder) {
  const char* words[] = {"red", "green", "blue", "cyan", "pink", "gold"};
  std::mt19937 random(1998);
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i) {
    std::string text;
    const int count = 4 + int(random() % 30);
    for (int k = 0; k < count; ++k) text += std::string(words[random() % 6]) + " ";
    names.push_back("g" + std::to_string(i) + ".txt");
    File(names.back(), text);
  }
  // Per file, one line per order.
  const std::string script =
      "import collections,re,sys\n"
      "for n in sys.argv[2:]:\n"
      "  c=collections.Counter(re.findall('[a-z]+',open(sys.argv[1]+'/'+n,encoding='utf-8').read()))\n"
      "  keys=sorted(c)\n"
      "  inc=sorted(keys[::-1],key=lambda k:c[k])\n"
      "  for l in (keys,keys[::-1],inc,inc[::-1]): print('<'+','.join(l)+'>')\n";
  std::string arguments;
  for (const std::string& name : names) arguments += " " + name;
  int status = 0;
  std::istringstream oracle(test::RunCapture("python3 -c \"" + script + "\" '" + dir_ + "'" + arguments, status));
  ASSERT_EQ(status, 0);
  std::map<std::pair<std::string, int>, std::string> expected;
  for (const std::string& name : names)
    for (int order = 0; order < 4; ++order) std::getline(oracle, expected[{name, order}]);
  const std::pair<TResultsSortMatchesOption, const char*> cases[] = {
      {TResultsSortMatchesOption::AlphaInc, "alpha inc"},
      {TResultsSortMatchesOption::AlphaDec, "alpha dec"},
      {TResultsSortMatchesOption::TotalInc, "total inc"},
      {TResultsSortMatchesOption::TotalDec, "total dec"},
  };
  for (int order = 0; order < 4; ++order) {
    const auto& [sort, label] = cases[order];
    SCOPED_TRACE(label);
    ClearOut();
    TBrontavelAction& a = Action(TActionType::Collect, TSearchType::Regex, u"[a-z]+", u"");
    a.GroupMatches = true;
    a.CollectSort = sort;
    a.TargetType = TTargetType::CopyModified;
    a.TargetLocation = Utf8ToUtf16(root_ + "/out");
    a.CollectBetweenType = TCollectBetweenType::All;
    a.BetweenText = u",";
    a.UseHeaderFooter = true;
    a.FileHeaderText = u"<";
    a.FileFooterText = u">";
    Run(1, 2);
    for (const std::string& name : names) {
      EXPECT_EQ(Read(name, true), (expected[{name, order}])) << name;
      // The written items point into the target.
      TResultsFileSource* f = Source(name);
      ASSERT_NE(f, nullptr);
      TResultsFileTarget* target = nullptr;
      for (TResultsFileTarget* t : core_.Results->Targets)
        if (t->Path == OutPath(name)) target = t;
      ASSERT_NE(target, nullptr);
      // The copy is the file's own target.
      EXPECT_EQ(target->Source, f);
      EXPECT_EQ(f->Target, target);
      ASSERT_EQ(target->GetCollectedCount(), f->GetUniqueAlphaCount());
      const TResultsUniqueMatch* first = target->GetCollected(0);
      EXPECT_EQ(first->Target, target);
      EXPECT_EQ(Read(name, true).substr(size_t(first->TargetStart), size_t(first->TargetEnd - first->TargetStart)),
                Utf16ToUtf8(first->Text));
    }
  }
}

TEST_F(SharedListsTest, MergeJoinsWholeFilesInTheirTargets) {
  File("a.txt", "A1 name=x\n");
  File("b.txt", "B2 name=y\n");
  File("c.txt", "C3 name=x\n");
  File("d.txt", "D\n");
  struct TCase {
    const char* Name;
    TTargetType Target;
    std::string Location, Replacement;
    bool HeaderFooter;
    // Output file and its bytes, in pairs.
    std::vector<std::pair<std::string, std::string>> Written;
  } cases[] = {
      {"single", TTargetType::Single, "all.txt", "", false,
       {{"all.txt", "A1 name=x\n|B2 name=y\n|C3 name=x\n"}}},
      {"single with file header and footer", TTargetType::Single, "all.txt", "", true,
       {{"all.txt", "[A1 name=x\n]|[B2 name=y\n]|[C3 name=x\n]"}}},
      {"named by the last match", TTargetType::Replacement, "", root_ + "/out/$1.txt", false,
       {{"x.txt", "A1 name=x\n|C3 name=x\n"}, {"y.txt", "B2 name=y\n"}}},
      {"named by placeholders", TTargetType::Placeholders, root_ + "/out/m.txt", "", false,
       {{"m.txt", "A1 name=x\n|B2 name=y\n|C3 name=x\n"}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearOut();
    TBrontavelAction& a = Action(TActionType::Merge, TSearchType::Regex, u"[0-9] name=(\\w+)",
                                 Utf8ToUtf16(c.Replacement));
    a.TargetType = c.Target;
    a.TargetLocation = c.Target == TTargetType::Single ? OutPath(c.Location) : Utf8ToUtf16(c.Location);
    a.TargetOrder = TTargetOrder::AlphaInc;
    a.CollectBetweenType = TCollectBetweenType::All;
    a.BetweenText = u"|";
    a.UseHeaderFooter = c.HeaderFooter;
    a.FileHeaderText = u"[";
    a.FileFooterText = u"]";
    Run(1, 3);
    for (const auto& [name, bytes] : c.Written) EXPECT_EQ(Read(name, true), bytes) << name;
    EXPECT_EQ(Read("a.txt"), "A1 name=x\n");
    auto undo = core_.TakeUndoAction();
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->Count(), int32_t(c.Written.size()));
  }
  // A name that is no valid path fails the file and writes nothing.
  ClearOut();
  TBrontavelAction& a = Action(TActionType::Merge, TSearchType::Regex, u"[0-9] name=(\\w+)", u"$1.txt");
  a.TargetType = TTargetType::Replacement;
  Run(1, 2);
  ASSERT_NE(Source("a.txt"), nullptr);
  EXPECT_EQ(Source("a.txt")->ErrorType, bqeInvalidTargetReplacement);
  EXPECT_EQ(Source("a.txt")->ErrorDetail, u"x.txt");
  EXPECT_EQ(Source("d.txt")->ErrorType, bqeNone);
  EXPECT_TRUE(std::filesystem::is_empty(root_ + "/out"));
  EXPECT_EQ(core_.TakeUndoAction(), nullptr);
}

TEST_F(SharedListsTest, SplitPiecesGoToTheFilesTheirMatchesName) {
  File("s1.txt", "id=a 1\n---\nid=b 2\n---\nid=a 3\n");
  File("s2.txt", "id=b 4\n---\nno id here\n");
  struct TCase {
    const char* Name;
    uint8_t Mode;
    std::u16string Replacement;
    bool Extra;
    std::vector<std::pair<std::string, std::string>> Written;
  } cases[] = {
      {"named by the replacement", 1, Utf8ToUtf16(root_ + "/out/$1.txt"), false,
       {{"a.txt", "id=a 1\n|id=a 3\n"}, {"b.txt", "id=b 2\n|id=b 4\n"}}},
      {"the extra part rewrites the name", 1, Utf8ToUtf16(root_ + "/out/$1.TXT"), true,
       {{"a.txt", "id=a 1\n|id=a 3\n"}, {"b.txt", "id=b 2\n|id=b 4\n"}}},
      {"no valid name: nothing", 1, u"$1.txt", false, {}},
      {"preview: nothing", 0, Utf8ToUtf16(root_ + "/out/$1.txt"), false, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearOut();
    TBrontavelAction& a = Action(TActionType::Split, TSearchType::Regex, u"id=(\\w+)", c.Replacement);
    a.TargetType = TTargetType::Replacement;
    a.TargetOrder = TTargetOrder::AlphaInc;
    a.Section.SectionType = TSectionType::Split;
    a.Section.SearchType = TSearchType::Regex;
    a.Section.SearchText = u"---\\n";
    a.CollectBetweenType = TCollectBetweenType::All;
    a.BetweenText = u"|";
    a.Extra.Enable = c.Extra;
    a.Extra.SearchType = TSearchType::Literal;
    a.Extra.CaseSensitive = true;
    a.Extra.SearchText = u"TXT";
    a.Extra.ReplacementText = u"txt";
    Run(c.Mode, 2);
    for (const auto& [name, bytes] : c.Written) EXPECT_EQ(Read(name, true), bytes) << name;
    if (c.Written.empty()) {
      EXPECT_TRUE(std::filesystem::is_empty(root_ + "/out"));
    }
    ASSERT_NE(Source("s1.txt"), nullptr);
    EXPECT_EQ(Source("s1.txt")->ErrorType, bqeNone);
    ASSERT_EQ(Source("s1.txt")->Matches.size(), 3u);
    if (c.Mode == 0) {
      EXPECT_EQ(Source("s1.txt")->Matches[1]->ReplacementText, Utf8ToUtf16(root_ + "/out/b.txt"));
    }
  }
}


}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// A written single target joins the results: its sources, the matches whose
// output it holds (placed on that output) and its node in the tree.
TEST_F(SharedListsTest, AWrittenSingleTargetJoinsTheResultsAndTheTree) {
  File("a.txt", "x1 22");
  File("b.txt", "y333");
  TBrontavelAction& a = Action(TActionType::Collect, TSearchType::Regex, u"[0-9]+", u"");
  a.TargetType = TTargetType::Single;
  // Inside the searched folder: written at the end, so not searched.
  a.TargetLocation = Utf8ToUtf16(dir_ + "/all.txt");
  a.TargetOrder = TTargetOrder::AlphaInc;
  a.CollectBetweenType = TCollectBetweenType::All;
  a.BetweenText = u";";
  Run(1, 2);
  const std::string written = Read("all.txt");
  EXPECT_EQ(written, "1;22;333");
  TResultsFileTarget* target = nullptr;
  for (TResultsFileTarget* t : core_.Results->Targets)
    if (t->Path == Utf8ToUtf16(dir_ + "/all.txt")) target = t;
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->Sources, nullptr);
  EXPECT_EQ(target->Sources->GetCount(), 2);
  ASSERT_EQ(target->GetReplacementsCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    const TResultsMatch* m = target->GetReplacements(i);
    EXPECT_EQ(m->Target, target);
    EXPECT_EQ(written.substr(size_t(m->TargetStart), size_t(m->TargetEnd - m->TargetStart)), Utf16ToUtf8(m->Text));
  }
  ASSERT_NE(target->FileNode, nullptr);
  EXPECT_EQ(target->FileNode->TargetResults, target);
  EXPECT_EQ(target->FileNode->GetFullPath(false), Utf8ToUtf16(dir_ + "/all.txt"));
}


}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// The extra part rewrites each replacement (and what "collect" writes), not
// the text around it; python3's re.sub with the same steps is the oracle.
TEST_F(SharedListsTest, TheExtraPartRewritesReplacementsAndCollectedOutput) {
  const std::string text = "a1 b2 c3 a4 x11\nq1a9";
  File("e.txt", text);
  int status = 0;
  std::istringstream oracle(test::RunCapture(
      "python3 -c \"import re,sys\n"
      "t=open(sys.argv[1],encoding='utf-8').read()\n"
      "f=lambda m: m.expand(r'\\2\\1').replace('1','one')\n"
      "print(re.sub(r'([a-z])([0-9])',f,t).replace('\\n','|'))\n"
      "print(';'.join(f(m) for m in re.finditer(r'([a-z])([0-9])',t)))\" '" + dir_ + "/e.txt'",
      status));
  ASSERT_EQ(status, 0);
  std::string replaced, collected;
  std::getline(oracle, replaced);
  std::getline(oracle, collected);
  for (TActionType type : {TActionType::Collect, TActionType::Replace}) {
    SCOPED_TRACE(int(type));
    ClearOut();
    File("e.txt", text);
    TBrontavelAction& a = Action(type, TSearchType::Regex, u"([a-z])([0-9])", u"$2$1");
    a.TargetType = TTargetType::CopyModified;
    a.TargetLocation = Utf8ToUtf16(root_ + "/out");
    a.CollectBetweenType = TCollectBetweenType::All;
    a.BetweenText = u";";
    a.Extra.Enable = true;
    a.Extra.SearchType = TSearchType::Literal;
    a.Extra.CaseSensitive = true;
    a.Extra.SearchText = u"1";
    a.Extra.ReplacementText = u"one";
    Run(1, 1);
    std::string written = Read("e.txt", true);
    std::replace(written.begin(), written.end(), '\n', '|');
    EXPECT_EQ(written, type == TActionType::Replace ? replaced : collected);
    // In preview the collected text is each match's replacement.
    Run(0, 1);
    TResultsFileSource* f = Source("e.txt");
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(f->Matches.empty());
    EXPECT_EQ(f->Matches[0]->ReplacementText, u"onea");
  }
}


}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// With the results' memory used up at once, later files keep only counts
// (quick execute keeps only counts from the start):
// the single target forgets the places of its matches (no record points at
// a freed match) and is still written whole.
TEST_F(SharedListsTest, UsedUpResultsMemoryLeavesTheSingleTargetWhole) {
  std::string expected;
  for (int i = 0; i < 6; ++i) {
    std::string text;
    for (int k = 0; k < 4000; ++k) text += "n" + std::to_string(i * 10000 + k) + " ";
    File("m" + std::to_string(i) + ".txt", text);
    for (int k = 0; k < 4000; ++k) expected += (expected.empty() ? "" : ";") + std::to_string(i * 10000 + k);
  }
  prefs_.ResultsMemoryUsage = 0;
  TBrontavelAction& a = Action(TActionType::Collect, TSearchType::Regex, u"[0-9]+", u"");
  a.TargetType = TTargetType::Single;
  a.TargetLocation = OutPath("all.txt");
  a.TargetOrder = TTargetOrder::AlphaInc;
  a.CollectBetweenType = TCollectBetweenType::All;
  a.BetweenText = u";";
  Run(1, 1);
  EXPECT_TRUE(core_.Results->OverBudget.load());
  const std::string written = Read("all.txt", true);
  EXPECT_EQ(written.size(), expected.size());
  const auto differ = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
  EXPECT_TRUE(differ.first == written.end() && differ.second == expected.end())
      << "differs at " << (differ.first - written.begin()) << ": "
      << written.substr(size_t(differ.first - written.begin()), 40);
  for (TResultsFileTarget* t : core_.Results->Targets)
    for (int32_t i = 0; i < t->GetReplacementsCount(); ++i) EXPECT_EQ(t->GetReplacements(i)->Target, t);
  EXPECT_EQ(core_.Results->TotalMatchCount, 24000);
  // Quick execute only counts from the start and writes the same target.
  prefs_.ResultsMemoryUsage = 100;
  ClearOut();
  Run(2, 3);
  EXPECT_EQ(Read("all.txt", true).size(), expected.size());
  EXPECT_TRUE(Read("all.txt", true) == expected);
}


}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// A file that ends without results (not every term found) leaves nothing in
// the single target, though its matches were written out as they came.
TEST_F(SharedListsTest, AFileWithoutEveryTermAddsNothingToTheSingleTarget) {
  File("both.txt", "cat dog cat");
  File("one.txt", "cat cat cat");
  TBrontavelAction& a = Action(TActionType::Collect, TSearchType::LiteralList, u"", u"");
  a.SearchTexts = {u"cat", u"dog"};
  a.Concurrent = true;
  a.FindAll = true;
  a.TargetType = TTargetType::Single;
  a.TargetLocation = OutPath("all.txt");
  a.TargetOrder = TTargetOrder::AlphaDec;
  a.CollectBetweenType = TCollectBetweenType::All;
  a.BetweenText = u",";
  Run(1, 2);
  EXPECT_EQ(Read("all.txt", true), "cat,dog,cat");
  ASSERT_NE(Source("one.txt"), nullptr);
  EXPECT_FALSE(Source("one.txt")->Matched);
}


}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// "find" in execute mode copies or moves each file with results whole; undo
// takes the copies away and brings the moved files back.
TEST_F(SharedListsTest, FindCopiesOrMovesTheFilesWithResults) {
  struct TCase {
    TTargetType Type;
    bool Moves;
    std::u16string Term;  // empty: every file is listed unopened
  } cases[] = {
      {TTargetType::CopyModified, false, u"keep"},
      {TTargetType::Move, true, u"keep"},
      {TTargetType::Move, true, u""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Type));
    ClearOut();
    File("k1.txt", "keep this");
    File("k2.txt", "and keep");
    File("other.txt", "nothing");
    TBrontavelAction& a = Action(TActionType::Find, TSearchType::Literal, c.Term, u"");
    a.TargetType = c.Type;
    a.TargetDest = TTargetDest::SingleFolder;
    a.TargetLocation = Utf8ToUtf16(root_ + "/out");
    Run(1, 2);
    const bool all = c.Term.empty();
    EXPECT_EQ(Read("k1.txt", true), "keep this");
    EXPECT_EQ(Read("k2.txt", true), "and keep");
    EXPECT_EQ(std::filesystem::exists(root_ + "/out/other.txt"), all);
    EXPECT_EQ(std::filesystem::exists(dir_ + "/k1.txt"), !c.Moves);
    EXPECT_EQ(std::filesystem::exists(dir_ + "/other.txt"), !(c.Moves && all));
    auto undo = core_.TakeUndoAction();
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->Count(), all ? 3 : 2);
    undo->Undo();
    EXPECT_EQ(Read("k1.txt"), "keep this");
    EXPECT_EQ(Read("other.txt"), "nothing");
    EXPECT_FALSE(std::filesystem::exists(root_ + "/out/k1.txt"));
    // Nothing is touched in preview.
    Run(0, 2);
    EXPECT_FALSE(std::filesystem::exists(root_ + "/out/k1.txt"));
  }
}


}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Matches grouped per file keep only those seen at least CollectMinimum
// times in the file; a file left without any writes nothing.
TEST_F(SharedListsTest, GroupedMatchesBelowTheMinimumAreNotWritten) {
  File("g.txt", "red red blue red green blue pink");
  File("h.txt", "red blue green");
  TBrontavelAction& a = Action(TActionType::Collect, TSearchType::Regex, u"[a-z]+", u"");
  a.GroupMatches = true;
  a.CollectSort = TResultsSortMatchesOption::AlphaInc;
  a.CollectMinimum = 2;
  a.TargetType = TTargetType::CopyModified;
  a.TargetLocation = Utf8ToUtf16(root_ + "/out");
  a.CollectBetweenType = TCollectBetweenType::All;
  a.BetweenText = u",";
  Run(1, 2);
  EXPECT_EQ(Read("g.txt", true), "blue,red");
  EXPECT_FALSE(std::filesystem::exists(root_ + "/out/h.txt"));
}


}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// "find" with the target "delete" removes each file with results only once
// its backup is on disk; undo brings every deleted file back with its bytes
// and mode. A file whose backup cannot be made, or a read-only one, stays.
TEST_F(SharedListsTest, FindDeletesTheFilesWithResultsOnlyAfterTheirBackup) {
  namespace fs = std::filesystem;
  struct TCase {
    const char* Name;
    TBackupType Backup;
    TBackupDest Dest;
    std::string Location;                  // below the root
    std::string Backup1;                   // where k1.txt's backup is, below the root
  } cases[] = {
      {"no backup type: kept beside as .bak", TBackupType::None, TBackupDest::SameFolder, "", "tree/k1.txt.bak"},
      {"single bak in a folder", TBackupType::SingleBak, TBackupDest::SingleFolder, "out", "out/k1.txt.bak"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ClearOut();
    File("k1.txt", "keep this");
    File("sub/k2.txt", "and keep");
    File("other.txt", "nothing");
    chmod((dir_ + "/k1.txt").c_str(), 0640);
    TBrontavelAction& a = Action(TActionType::Find, TSearchType::Literal, u"keep", u"");
    a.TargetType = TTargetType::Delete;
    a.BackupType = c.Backup;
    a.BackupDest = c.Dest;
    a.BackupLocation = Utf8ToUtf16(root_ + "/" + c.Location);
    // Preview touches nothing.
    Run(0, 2);
    EXPECT_EQ(Read("k1.txt"), "keep this");
    EXPECT_EQ(core_.TakeUndoAction(), nullptr);
    Run(1, 2);
    EXPECT_FALSE(fs::exists(dir_ + "/k1.txt"));
    EXPECT_FALSE(fs::exists(dir_ + "/sub/k2.txt"));
    EXPECT_EQ(Read("other.txt"), "nothing");
    // The deleted files leave the tree and its counts.
    auto node = [&](const std::string& Rel) {
      return Sel->FindNode(Utf8ToUtf16(dir_ + "/" + Rel), false, false, false, false, false);
    };
    EXPECT_EQ(node("k1.txt"), nullptr);
    EXPECT_EQ(node("sub/k2.txt"), nullptr);
    ASSERT_NE(node("other.txt"), nullptr);
    EXPECT_EQ(node("other.txt")->Parent->IncludedFiles, 1);
    std::ifstream in(root_ + "/" + c.Backup1, std::ios::binary);
    std::stringstream backup;
    backup << in.rdbuf();
    EXPECT_EQ(backup.str(), "keep this");
    ASSERT_NE(Source("k1.txt"), nullptr);
    EXPECT_EQ(Source("k1.txt")->ErrorType, bqeNone);
    auto undo = core_.TakeUndoAction();
    ASSERT_NE(undo, nullptr);
    ASSERT_EQ(undo->Count(), 2);
    undo->Undo();
    EXPECT_EQ(Read("k1.txt"), "keep this");
    EXPECT_EQ(Read("sub/k2.txt"), "and keep");
    EXPECT_EQ(fs::status(dir_ + "/k1.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    for (int32_t i = 0; i < undo->Count(); ++i)
      EXPECT_EQ(undo->GetUndoFiles(i)->Status, TUndoFileStatus::Undone) << i;
    fs::remove(root_ + "/" + c.Backup1);
    fs::remove(dir_ + "/sub/k2.txt.bak");
  }
}

TEST_F(SharedListsTest, FindLeavesAFileItCannotBackUpOrMayNotDelete) {
  namespace fs = std::filesystem;
  File("k1.txt", "keep this");
  File("ro.txt", "keep that");
  chmod((dir_ + "/ro.txt").c_str(), 0444);
  // The backup folder cannot be made: a file stands in its way.
  std::ofstream(root_ + "/blocker") << "x";
  TBrontavelAction& a = Action(TActionType::Find, TSearchType::Literal, u"keep", u"");
  a.TargetType = TTargetType::Delete;
  a.BackupType = TBackupType::SingleBak;
  a.BackupDest = TBackupDest::SingleFolder;
  a.BackupLocation = Utf8ToUtf16(root_ + "/blocker/sub");
  Run(1, 2);
  EXPECT_EQ(Read("k1.txt"), "keep this");
  EXPECT_EQ(Read("ro.txt"), "keep that");
  ASSERT_NE(Source("k1.txt"), nullptr);
  EXPECT_EQ(Source("k1.txt")->ErrorType, bqeBackupFail);
  ASSERT_NE(Source("ro.txt"), nullptr);
  EXPECT_EQ(Source("ro.txt")->ErrorType, bqeReadOnlyAttr);
  EXPECT_EQ(core_.TakeUndoAction(), nullptr);
}


}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// "search" and "collect" into targets named per match: what each match
// found goes into the file its output names, the parts of several source
// files joined in the action's order; undo takes the written files away.
TEST_F(SharedListsTest, MatchesGoIntoTheFilesTheirOutputNames) {
  const std::string out = root_ + "/out/";
  struct TCase {
    const char* Name;
    TActionType Type;
    std::u16string Pattern, Replacement;
    std::vector<std::pair<std::string, std::string>> Written;
  } cases[] = {
      {"collect named by the replacement", TActionType::Collect, u"k=(\\w)", Utf8ToUtf16(out + "$1.txt"),
       {{"x.txt", "k=x|k=x"}, {"y.txt", "k=y"}}},
      {"search named by the match", TActionType::Search, u"/\\S+/p\\.txt", u"", {{"p.txt", out + "p.txt"}}},
  };
  File("a.txt", "k=x k=y " + out + "p.txt\n");
  File("b.txt", "k=x\n");
  // Execute, and quick execute (matches only counted).
  for (uint8_t mode : {1, 2})
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    SCOPED_TRACE(int(mode));
    ClearOut();
    TBrontavelAction& a = Action(c.Type, TSearchType::Regex, c.Pattern, c.Replacement);
    a.TargetType = TTargetType::Replacement;
    a.TargetOrder = TTargetOrder::AlphaInc;
    a.CollectBetweenType = TCollectBetweenType::All;
    a.BetweenText = u"|";
    Run(mode, 2);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/out"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    std::vector<std::string> expected;
    for (const auto& [name, bytes] : c.Written) {
      EXPECT_EQ(Read(name, true), bytes) << name;
      expected.push_back(name);
    }
    EXPECT_EQ(names, expected);
    EXPECT_EQ(Read("a.txt"), "k=x k=y " + out + "p.txt\n");
    auto undo = core_.TakeUndoAction();
    ASSERT_NE(undo, nullptr);
    EXPECT_EQ(undo->Count(), int32_t(c.Written.size()));
    undo->Undo();
    EXPECT_TRUE(std::filesystem::is_empty(root_ + "/out"));
    // Preview writes nothing.
    Run(0, 2);
    EXPECT_TRUE(std::filesystem::is_empty(root_ + "/out"));
  }
  // A name that is no valid path fails its file, which writes nothing.
  ClearOut();
  TBrontavelAction& a = Action(TActionType::Collect, TSearchType::Regex, u"k=(\\w)", u"$1.txt");
  a.TargetType = TTargetType::Replacement;
  Run(1, 2);
  ASSERT_NE(Source("b.txt"), nullptr);
  EXPECT_EQ(Source("b.txt")->ErrorType, bqeInvalidTargetReplacement);
  EXPECT_EQ(Source("b.txt")->ErrorDetail, u"x.txt");
  EXPECT_TRUE(std::filesystem::is_empty(root_ + "/out"));
}


// Line sections that must hold every term are decided at their end: their
// matches wait, and those of an accepted section go into the files they
// name, also when they are only counted (quick execute); a section that lacks
// a term writes nothing.
TEST_F(SharedListsTest, MatchesOfSectionsDecidedLaterGoIntoTheFilesTheyName) {
  const std::string out = root_ + "/out/";
  File("a.txt", "k=x k=y\nk=x only\nk=y k=x k=x\n");
  for (uint8_t mode : {1, 2}) {
    SCOPED_TRACE(int(mode));
    ClearOut();
    TBrontavelAction& a = Action(TActionType::Collect, TSearchType::LiteralList, u"", u"");
    a.SearchTexts = {u"k=x", u"k=y"};
    a.ReplacementTexts = {Utf8ToUtf16(out + "x.txt"), Utf8ToUtf16(out + "y.txt")};
    a.Concurrent = true;
    a.TargetType = TTargetType::Replacement;
    a.TargetOrder = TTargetOrder::AlphaInc;
    a.CollectBetweenType = TCollectBetweenType::All;
    a.BetweenText = u"|";
    a.Section.SectionType = TSectionType::Line;
    a.Section.FindAll = true;
    Run(mode, 1);
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/out"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"x.txt", "y.txt"}));
    EXPECT_EQ(Read("x.txt", true), "k=x|k=x|k=x");
    EXPECT_EQ(Read("y.txt", true), "k=y|k=y");
  }
}

// Inverted line sections that are grouped: the lines without a match are
// written once each, as the unique list, and not also as they come.
TEST_F(SharedListsTest, GroupedInvertedSectionsWriteOnlyTheirUniqueList) {
  File("g.txt", "a\nx\nb\na\nx b\n");
  TBrontavelAction& a = Action(TActionType::Collect, TSearchType::Literal, u"x", u"");
  a.GroupMatches = true;
  a.CollectSort = TResultsSortMatchesOption::AlphaInc;
  a.TargetType = TTargetType::CopyModified;
  a.TargetLocation = Utf8ToUtf16(root_ + "/out");
  a.CollectBetweenType = TCollectBetweenType::All;
  a.BetweenText = u",";
  a.UseHeaderFooter = true;
  a.FileHeaderText = u"<";
  a.FileFooterText = u">";
  a.Section.SectionType = TSectionType::Line;
  a.Section.InvertResults = true;
  Run(1, 1);
  EXPECT_EQ(Read("g.txt", true), "<a,b>");
  ASSERT_NE(Source("g.txt"), nullptr);
  EXPECT_EQ(Source("g.txt")->GetUniqueAlphaCount(), 2);
  EXPECT_EQ(Source("g.txt")->ErrorType, bqeNone);
}

}  // namespace
}  // namespace vtq
