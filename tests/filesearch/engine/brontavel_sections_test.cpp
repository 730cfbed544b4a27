// The section search end to end over real files: how lines, line-break
// pieces, split pieces, matched and captured sections are cut and numbered,
// what each section yields (inverted, all terms, whole sections), the
// contexts of several passes, and GNU grep as the oracle for line numbers
// and extra lines.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "context_serializer.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "platform/user_collation.h"
#include "regex/file_mask_compiler.h"
#include "support/external_program.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// Runs the section search over small files in a fresh temporary folder and compares the matches,
// contexts, counts and errors that the engine records. A test writes its files, fills in the
// core's action, starts a run and then reads the outcome through the core's results. The core is
// shared by the runs of one test, so the action is cleared before it is filled in anew and the
// file source is fetched again after a run. Several tests loop over a table of cases, and the last
// one checks line numbers against grep.
class SectionRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SetUserCollation("C.UTF-8"));
    InstallFileMaskRegexCompiler();
    // mkdtemp writes the final name into this buffer, so it has to be a writable array and not a
    // pointer to a literal.
    char templ[] = "/tmp/vtq_sections_XXXXXX";
    ASSERT_NE(mkdtemp(templ), nullptr);
    // Symbolic links are resolved here because Named compares full paths as strings; where /tmp is
    // a link, the engine's paths could otherwise differ from dir_.
    dir_ = fs::canonical(templ).string();
    // The temporary folder is presented as the mount point of a made-up drive, so FindNode can
    // reach it without depending on the machine's real mounts.
    provider_ = std::make_unique<TMountTableDrives>(std::vector<TMountEntry>{{u"/dev/fake", U16(dir_), "ext4"}});
    SetDriveProvider(provider_.get());
    core_.CompileOptions.RegexFlavor = rfPerl522;
  }
  // Takes things down from user to used: the run has to end before its results go, the results go
  // before the selection they were built from, and the global drive provider is unset while
  // provider_ still exists.
  void TearDown() override {
    core_.WaitUntilFinished();
    core_.Results.reset();
    sel_.reset();
    SetDriveProvider(nullptr);
    SetUserCollation("");
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of the teardown.
    fs::remove_all(dir_, ec);
  }
  // Binary mode and the string's own length keep CR LF and embedded zero bytes as given. The
  // temporary stream closes at the end of the statement, so the bytes are written before a
  // following Run. A file of the same name is replaced.
  void File(const std::string& Rel, const std::string& Bytes) {
    std::ofstream(dir_ + "/" + Rel, std::ios::binary) << Bytes;
  }
  // With the default empty Keep no file name compares equal, so the folder is emptied.
  void Clear(const std::string& Keep = "") {
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().filename() != Keep) fs::remove(e.path());
  }
  // A "search" of one regex term, preview, no target.
  TBrontavelAction& Action(TSearchType Type, const std::u16string& Text, TActionType ActionType = TActionType::Search) {
    // This is the core's own action, not a copy: what a test changes through the returned
    // reference applies to the next Run, and to later ones until Action is called again.
    TBrontavelAction& a = core_.Action;
    a.Clear();
    a.ActionType = ActionType;
    a.SearchType = Type;
    a.SearchText = Text;
    a.CaseSensitive = true;
    a.TargetType = TTargetType::None;
    return a;
  }
  // For tests that expect no file to fail. A test that provokes errors calls RunAllowingErrors and
  // checks the error list itself.
  void Run(uint8_t Mode = 0) {
    RunAllowingErrors(Mode);
    ASSERT_EQ(core_.Results->GetErrorCount(), 0);
  }
  void RunAllowingErrors(uint8_t Mode = 0) {
    // A new selection is built for each run, so files written or removed since the last run are
    // taken into account.
    sel_ = std::make_unique<TBrontavelFileSelection>(true);
    sel_->IncludeFileItems = true;
    sel_->MasksPerFolder = true;
    TFSFolder* drive = sel_->FindNode(U16(dir_), true, false, false, false, true);
    ASSERT_NE(drive, nullptr);
    drive->Mark = TFSMark::Recurse;
    // The totals are computed after the mark is set, since they depend on what is marked.
    drive->UpdateTotals(true, true, false);
    core_.SetFileSelection(sel_.get());
    // The memory limit below is a member of Results, so it is set after Prepare and before Execute
    // starts the search.
    core_.Prepare();
    if (FullMemory) core_.Results->ResultsMemoryUsage = 0;  // full at the first measurement
    core_.Threads = {1, false, false};
    core_.Execute(Mode);
    // Execute hands the work to threads; without this wait the tests would read results that are
    // still being filled.
    core_.WaitUntilFinished();
  }
  // Uses EXPECT because gtest's ASSERT macros need a function returning void. With any count but
  // one the caller gets nullptr, which NumberedMatches accepts and most tests catch with
  // ASSERT_NE.
  TResultsFileSource* Only() {
    EXPECT_EQ(core_.Results->Files.GetCount(), 1);
    return core_.Results->Files.GetCount() == 1 ? core_.Results->Files.GetFiles(0) : nullptr;
  }
  TResultsFileSource* Named(const std::string& Rel) {
    for (TResultsFileSource* f : core_.Results->Files)
      if (Utf16ToUtf8(f->Path) == dir_ + "/" + Rel) return f;
    // The grep test takes a missing source for a file without lines, to be compared with an empty
    // grep result.
    return nullptr;
  }
  // Each match as "<number of its first context>:<text>".
  static std::vector<std::string> NumberedMatches(const TResultsFileSource* F) {
    std::vector<std::string> out;
    // A null source gives an empty list, so a failed Only shows up as a mismatch and not as a
    // crash.
    if (!F) return out;
    // A match without any context gets "-" in place of a number.
    for (const auto& m : F->Matches)
      out.push_back((m->FirstContext ? std::to_string(m->FirstContext->LineNumber) : "-") + ":" +
                    Utf16ToUtf8(m->Text));
    return out;
  }

  // Has to be set before Run, which passes it on as a memory limit of zero.
  bool FullMemory = false;
  std::string dir_;
  std::unique_ptr<TMountTableDrives> provider_;
  std::unique_ptr<TBrontavelFileSelection> sel_;
  // Declared last and so destroyed first, before the selection and the drive provider it was
  // given.
  TBrontavelCore core_;
};

// Every section becomes one match (a term that never matches, inverted), so
// that the sections read as the matches' texts with their section numbers.
TEST_F(SectionRunTest, SectionsAreCutAndNumbered) {
  struct TCase {
    const char* Name;
    TSectionType Type;
    TSearchType TermType;
    // Used by the types that cut with a term. In "12;;34;" the matches are "12;", ";" and "34;":
    // group 1 last holds 2, nothing and 4, so the sections are 1:2 and 2:4. In "ab 12 cd" the
    // empty matches of x* between the words take no number, so cd is section 2.
    std::u16string Term;
    // The UTF-16 case passes its length, 2 bytes of mark plus 8 units of 2 bytes, because the text
    // holds zero bytes. Its literal is broken after \xFE so that the following "a" is not read as
    // another hex digit.
    std::string Data;
    std::vector<std::string> Expected;
  } cases[] = {
      {"lines: an empty line is no section but counts", TSectionType::Line, TSearchType::Literal, u"",
       "ab\r\n\r\ncd", {"1:ab", "3:cd"}},
      {"lines of UTF-16 text", TSectionType::Line, TSearchType::Literal, u"",
       std::string("\xFF\xFE" "a\0b\0\r\0\n\0\r\0\n\0c\0d\0", 18), {"1:ab", "3:cd"}},
      {"line breaks: each line with its break, the break alone", TSectionType::LineBreaks, TSearchType::Literal, u"",
       "ab\r\n\r\ncd", {"1:ab\r\n", "2:\r\n", "3:cd"}},
      {"every line break counts, CR LF once", TSectionType::Line, TSearchType::Literal, u"",
       "a\nb\vc\fd\re\r\nf\xC2\x85g\xE2\x80\xA8h", {"1:a", "2:b", "3:c", "4:d", "5:e", "6:f", "7:g", "8:h"}},
      {"split: empty pieces get no number", TSectionType::Split, TSearchType::Regex, u",", "a,b,,d",
       {"1:a", "2:b", "3:d"}},
      {"section: each non-empty match", TSectionType::Section, TSearchType::Regex, u"[a-z]+|x*", "ab 12 cd",
       {"1:ab", "2:cd"}},
      {"section collect: the last capture of group 1, none without it", TSectionType::SectionCollect,
       TSearchType::Regex, u"(?:(\\d)+)?;", "12;;34;", {"1:2", "2:4"}},
      {"section collect: a named group 1 (shared by name) all the same", TSectionType::SectionCollect,
       TSearchType::Regex, u"(?:(?<n>\\d)+)?;(x)?", "12;;34;", {"1:2", "2:4"}},
  };
  for (const TCase& c : cases) {
    Clear();
    File("a.txt", c.Data);
    TBrontavelAction& a = Action(TSearchType::Literal, u"never-there");
    a.Section.SectionType = c.Type;
    a.Section.SearchType = c.TermType;
    a.Section.SearchText = c.Term;
    a.Section.CaseSensitive = true;
    a.Section.InvertResults = true;
    // With section contexts the LineNumber read by NumberedMatches is the section's number:
    // "a,b,,d" is a single line, yet its pieces come out as 1, 2 and 3.
    a.Context.ContextType = TContextType::Section;
    a.Context.Numbering = true;
    Run();
    EXPECT_EQ(NumberedMatches(Only()), c.Expected) << c.Name;
  }
}

TEST_F(SectionRunTest, SectionDecisions) {
  struct TCase {
    const char* Name;
    bool Invert, FindAll, ReplaceSections;
    std::vector<std::u16string> Terms;
    std::string Data;
    std::vector<std::string> Expected;
    std::vector<int64_t> TermCounts;
  } cases[] = {
      {"inverted: the sections without a match, whole", true, false, false, {u"x"}, "x1\nfoo\nax\nbar",
       {"2:foo", "4:bar"}, {2}},
      {"all terms: a section with only the first yields nothing and gives its count back", false, true, false,
       {u"a", u"b"}, "a b\na\nb a\nb", {"1:a", "3:a", "1:b", "3:b"}, {2, 2}},
      {"all terms inverted: the sections that lack a term, whole", true, true, false, {u"a", u"b"},
       "a b\na\nb a\nc", {"2:a", "4:c"}, {1, 0}},
      {"whole sections: the match widened to its section", false, false, true, {u"bar"}, "foo bar\nbaz\nbar",
       {"1:foo bar", "3:bar"}, {2}},
  };
  // Each case runs with the terms searched together and one after the other; both ways have to
  // give the same matches and counts.
  for (const TCase& c : cases)
  for (bool concurrent : {true, false}) {
    Clear();
    File("a.txt", c.Data);
    TBrontavelAction& a = Action(TSearchType::LiteralList, u"");
    a.SearchTexts = c.Terms;
    a.Concurrent = concurrent;
    a.Section.SectionType = TSectionType::Line;
    a.Section.InvertResults = c.Invert;
    a.Section.FindAll = c.FindAll;
    a.Section.ReplaceSections = c.ReplaceSections;
    a.Context.ContextType = TContextType::Line;
    a.Context.Numbering = true;
    Run();
    TResultsFileSource* f = Only();
    std::vector<std::string> got = NumberedMatches(f);
    // Matches are listed by position; list them by term for the table.
    if (c.FindAll && !c.Invert) {
      std::vector<std::string> byTerm;
      for (int32_t t = 0; t < 2; ++t)
        for (const auto& m : f->Matches)
          if (m->TermIndex == t) byTerm.push_back(std::to_string(m->FirstContext->LineNumber) + ":" + Utf16ToUtf8(m->Text));
      got = byTerm;
    }
    EXPECT_EQ(got, c.Expected) << c.Name << " concurrent " << concurrent;
    for (size_t t = 0; t < c.TermCounts.size(); ++t)
      EXPECT_EQ(core_.TermCount(int32_t(t)), c.TermCounts[t]) << c.Name << " term " << t << " concurrent " << concurrent;
    EXPECT_TRUE(f->Matched) << c.Name;
  }
}

TEST_F(SectionRunTest, FindStopsAtTheSectionThatDecides) {
  struct TCase {
    const char* Name;
    bool Invert, FindAll;
    std::vector<std::u16string> Terms;
    std::string Data;
    bool Listed;
    int64_t FirstTermCount;
  } cases[] = {
      {"the first section with a match lists the file", false, false, {u"x"}, "a\nx\nx\nx", true, 1},
      {"all terms: listed once both were seen", false, true, {u"x", u"y"}, "x\ny\nx y\nx\ny", true, 1},
      {"all terms in one section each: taken back, not listed", false, true, {u"x", u"y"}, "x\ny\nx", false, 0},
      {"inverted: a match decides against the file at once", true, false, {u"x"}, "a\nx\nx", false, 1},
      {"inverted: no match lists the file at its end", true, false, {u"x"}, "a\nb", true, 0},
  };
  for (const TCase& c : cases) {
    Clear();
    File("a.txt", c.Data);
    TBrontavelAction& a = Action(TSearchType::LiteralList, u"", TActionType::Find);
    a.SearchTexts = c.Terms;
    a.Concurrent = false;
    a.FindAll = c.FindAll;
    // This flag demands both terms within one section: "x\ny\nx" holds both terms in the file, but
    // no line has the two together, so the file is not listed.
    a.Section.FindAll = c.FindAll;
    a.Section.SectionType = TSectionType::Line;
    a.Section.InvertResults = c.Invert;
    Run();
    TResultsFileSource* f = Only();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->Matched, c.Listed) << c.Name;
    EXPECT_EQ(core_.TermCount(0), c.FirstTermCount) << c.Name;
  }
}

// Two terms searched one after the other share the contexts: a line that
// holds both is one context, found again by the second pass.
TEST_F(SectionRunTest, LaterPassesShareTheLineContexts) {
  // The same text is searched as a whole and in line sections; the contexts must agree except for
  // their line breaks.
  for (bool sections : {false, true}) {
    Clear();
    File("a.txt", "zero\naa bb\ncc\nbb\n");
    TBrontavelAction& a = Action(TSearchType::LiteralList, u"");
    a.SearchTexts = {u"aa", u"bb"};
    a.Concurrent = false;
    a.Context.ContextType = TContextType::Line;
    a.Context.Numbering = true;
    a.Context.ExtraBefore = 1;
    if (sections) a.Section.SectionType = TSectionType::Line;
    Run();
    TResultsFileSource* f = Only();
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(f->Matches.size(), 3u);
    const TResultsMatch* aa = f->Matches[0].get();
    const TResultsMatch* bb = f->Matches[1].get();
    EXPECT_EQ(aa->FirstContext, bb->FirstContext) << sections;
    EXPECT_EQ(bb->FirstContext->LineNumber, 2u);
    EXPECT_EQ(bb->Pass, 0);
    EXPECT_EQ(bb->FirstContext->Pass, 0);
    // A context from the whole file includes its line break, while in a line section it ends where
    // the section's text ends.
    const std::string nl = sections ? "" : "\\n";
    EXPECT_EQ(test::DescribeContexts(*f),
              (std::vector<std::string>{"1:'zero" + nl + "'", "2:'aa bb" + nl + "'", "3:'cc" + nl + "'",
                                        "4:'bb" + nl + "'"}))
        << sections;
  }
}

TEST_F(SectionRunTest, SectionMatchesInCharactersCollectedAndPruned) {
  // Positions count characters of the UTF-8 text; "collect" keeps its
  // output as the match's replacement in preview.
  File("a.txt", "\xC3\xA9t\xC3\xA9\nnaive caf\xC3\xA9\n");
  TBrontavelAction& a = Action(TSearchType::Regex, u"caf.", TActionType::Collect);
  a.Section.SectionType = TSectionType::Line;
  a.Context.ContextType = TContextType::Line;
  a.Context.Numbering = true;
  Run();
  TResultsFileSource* f = Only();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Matches.size(), 1u);
  // The first line takes 3 characters and its break 1, then "naive " takes 6, so the match starts
  // at 10 and, being 4 long, ends at 14. Counted in bytes the start would be 12.
  EXPECT_EQ(f->Matches[0]->StartPos, 10);
  EXPECT_EQ(f->Matches[0]->EndPos, 14);
  EXPECT_EQ(f->Matches[0]->ReplacementText, u"caf\u00E9");
  // Counted from 1 within the context: six characters of "naive " come before the match.
  EXPECT_EQ(f->Matches[0]->ContextStart, 7);
  EXPECT_EQ(test::DescribeMatch(*f->Matches[0]), "F2:'naive caf\xC3\xA9' N- A-");

  // Collected whole sections (inverted) in the target's line breaks.
  Clear();
  // Splitting at ";" gives "k1\r\nk2", which holds a k and is dropped by the inversion, and
  // "\nzz\r\nz", which is kept. Nothing follows the last semicolon, so there is no third section.
  File("c.txt", "k1\r\nk2;\nzz\r\nz;");
  TBrontavelAction& whole = Action(TSearchType::Literal, u"k", TActionType::Collect);
  whole.Section.SectionType = TSectionType::Split;
  whole.Section.SearchType = TSearchType::Literal;
  whole.Section.SearchText = u";";
  whole.Section.InvertResults = true;
  whole.TargetLineBreakStyle = TLineBreakStyle::Lf;
  Run();
  f = Only();
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Matches.size(), 1u);
  // Text keeps the CR LF found in the file; the conversion to LF shows in the replacement alone.
  EXPECT_EQ(f->Matches[0]->Text, u"\nzz\r\nz");
  EXPECT_EQ(f->Matches[0]->ReplacementText, u"\nzz\nz");

  // A section rejected for a missing term leaves no contexts behind.
  Clear();
  File("b.txt", "a b\na\nb a\n");
  TBrontavelAction& all = Action(TSearchType::LiteralList, u"");
  all.SearchTexts = {u"a", u"b"};
  all.Section.SectionType = TSectionType::Line;
  all.Section.FindAll = true;
  all.Context.ContextType = TContextType::Line;
  all.Context.Numbering = true;
  Run();
  f = Only();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(test::DescribeContexts(*f), (std::vector<std::string>{"1:'a b'", "3:'b a'"}));
  EXPECT_EQ(f->MatchCount, 4);
}

TEST_F(SectionRunTest, QuickModeCountsAndLinesModeShowsTheSectionsLines) {
  File("a.txt", "one\ntwo x;\nthree\nfour;five x\nsev\n");
  TBrontavelAction& a = Action(TSearchType::Literal, u"x");
  a.Section.SectionType = TSectionType::Split;
  a.Section.SearchType = TSearchType::Literal;
  a.Section.SearchText = u";";
  a.Context.ContextType = TContextType::Section;
  a.Context.Extra = TContextExtra::Lines;
  a.Context.Numbering = true;
  a.Context.ExtraAfter = 1;
  Run();
  TResultsFileSource* f = Only();
  ASSERT_NE(f, nullptr);
  // The first section holds lines 1 and 2, the second lines 2 to 4 (it
  // begins after the semicolon), the third lines 4 and 5.
  EXPECT_EQ(test::DescribeMatches(*f),
            (std::vector<std::string>{"F2:'two x;\\n' N1:'one\\n' A3:'three\\n'",
                                      "F4:'four;five x\\n' N- A5:'sev\\n'"}));
  // Repeats the same action in the mode that just counts: the two matches remain as a number,
  // without match or context records.
  Run(2);
  f = Only();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->MatchCount, 2);
  EXPECT_TRUE(f->Matches.empty());
  EXPECT_TRUE(f->Contexts.empty());
  EXPECT_TRUE(f->Matched);
}

// Sections cut by a term with "line" contexts: the lines after the last
// match come when the section term is done.
TEST_F(SectionRunTest, LineContextsOfSplitSectionsGetTheirLinesAfter) {
  File("a.txt", "a;b\nc x;d\ne\nf\n");
  TBrontavelAction& a = Action(TSearchType::Literal, u"x");
  a.Section.SectionType = TSectionType::Split;
  a.Section.SearchType = TSearchType::Literal;
  a.Section.SearchText = u";";
  a.Context.ContextType = TContextType::Line;
  a.Context.Numbering = true;
  a.Context.ExtraBefore = 1;
  a.Context.ExtraAfter = 2;
  Run();
  TResultsFileSource* f = Only();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(test::DescribeMatches(*f), (std::vector<std::string>{"F2:'c x;d\\n' N1:'a;b\\n' A4:'f\\n'"}));
  EXPECT_EQ(f->Matches[0]->Section, 0);
}

// Two terms one after the other inside each section: the second pass finds
// its lines again, though the first read past them.
TEST_F(SectionRunTest, LaterPassesInsideASectionFindTheirContexts) {
  File("a.txt", "bb\naa\n;cc\nbb aa\n;bb\n");
  for (TContextExtra extra : {TContextExtra::Context, TContextExtra::Lines}) {
    TBrontavelAction& a = Action(TSearchType::LiteralList, u"");
    a.SearchTexts = {u"aa", u"bb"};
    a.Concurrent = false;
    a.Section.SectionType = TSectionType::Split;
    a.Section.SearchType = TSearchType::Literal;
    a.Section.SearchText = u";";
    // Records of size 1 shown through their lines must come out the same as plain line contexts,
    // so one expected list serves both rounds.
    a.Context.ContextType = extra == TContextExtra::Lines ? TContextType::Record : TContextType::Line;
    a.Context.RecordSize = 1;
    a.Context.Extra = extra;
    a.Context.Numbering = true;
    a.Context.ExtraAfter = 1;
    Run();
    TResultsFileSource* f = Only();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(test::DescribeMatches(*f),
              (std::vector<std::string>{"F1:'bb\\n' N- A2:'aa\\n'", "F2:'aa\\n' N- A3:';cc\\n'",
                                        "F4:'bb aa\\n' N- A5:';bb\\n'", "F4:'bb aa\\n' N- A5:';bb\\n'",
                                        "F5:';bb\\n' N- A-"}))
        << int(extra);
  }
}

// The results memory runs full at the 65,535th match: the details recorded
// so far go, the contexts waiting for lines after them too, and the rest is
// counted.
TEST_F(SectionRunTest, FullResultsMemoryDropsTheWaitingContexts) {
  std::string text;
  // 34000 lines with two matches each make 68000, enough to pass the 65,535th match at which
  // memory is measured and still leave matches to be counted afterwards.
  for (int i = 0; i < 34000; ++i) text += "x y\n";
  File("many.txt", text);
  FullMemory = true;
  // Covers matches taken directly from the whole file and matches that depend on a line section
  // holding both terms.
  for (auto [type, findAll] : {std::pair{TSectionType::WholeFile, false}, std::pair{TSectionType::Line, true}}) {
    {
      TBrontavelAction& a = Action(TSearchType::LiteralList, u"");
      a.SearchTexts = {u"x", u"y"};
      a.Section.SectionType = type;
      a.Section.FindAll = findAll;
      a.Context.ContextType = TContextType::Line;
      a.Context.Numbering = true;
      a.Context.ExtraBefore = 1;
      a.Context.ExtraAfter = 2;
      Run();
      TResultsFileSource* f = Only();
      ASSERT_NE(f, nullptr);
      EXPECT_TRUE(f->Matched);
      EXPECT_EQ(f->MatchCount, 68000);
      EXPECT_EQ(f->Matches.size(), 0u);
    }
  }
}

TEST_F(SectionRunTest, StoppedTermsEndTheRunWithTheirPart) {
  // The backreference to an empty capture keeps every start alive.
  const std::u16string bad = u"()(a*)*\\1b";
  struct TCase {
    const char* Name;
    // Selects which one of the three terms is the pattern that gives up, and with it the expected
    // error type.
    int Part;  // 0 section term, 1 search term in sections, 2 context term
    TBrontavelErrorType Expected;
  } cases[] = {
      {"section term", 0, bqeRegexTooComplexSection},
      {"search term inside sections", 1, bqeRegexTooComplexSearch},
      {"context term", 2, bqeRegexTooComplexContext},
  };
  // Each line holds the "b" every match needs, after the run where the
  // search stops.
  File("bad.txt", std::string(30, 'a') + " xb\n" + std::string(30, 'a') + " xb");
  for (const TCase& c : cases) {
    // Outside part 1 the search term is a plain "a", which is found in the file, so the error has
    // to come from the section or context term.
    TBrontavelAction& a = Action(TSearchType::Regex, c.Part == 1 ? bad : u"a");
    a.Section.SectionType = c.Part == 0 ? TSectionType::Section : TSectionType::Line;
    a.Section.SearchType = TSearchType::Regex;
    // Set for each case but of use in part 0 alone, since line sections are not cut by a term.
    a.Section.SearchText = bad;
    if (c.Part == 2) {
      a.Context.ContextType = TContextType::Search;
      a.Context.SearchType = TSearchType::Regex;
      a.Context.SearchText = bad;
    }
    RunAllowingErrors();
    // The pattern could give up on both lines of the file, yet one error is expected, because the
    // first ends the run.
    ASSERT_EQ(core_.Results->GetErrorCount(), 1) << c.Name;
    EXPECT_EQ(core_.Results->GetErrorTypes(0), c.Expected) << c.Name;
    EXPECT_EQ(Utf16ToUtf8(core_.Results->GetErrorDetails(0)), dir_ + "/bad.txt") << c.Name;
  }
}

// Generated LF files of short non-empty lines: the line numbers of sections
// with matches equal grep -n, those without grep -vn, and the lines recorded
// as contexts with b lines before and a after what grep -n -B b -A a prints.
TEST_F(SectionRunTest, LineNumbersAndExtraLinesEqualGnuGrep) {
  if (!test::HasProgram("grep")) GTEST_SKIP() << "no grep";
  // A fixed seed generates the same files on each run, so a mismatch can be reproduced.
  std::mt19937 rng(108);
  const char* words[] = {"alpha", "beta", "gamma", "needle", "x9", "fin", "hay"};
  for (int i = 0; i < 6; ++i) {
    std::string text;
    const int lines = 5 + int(rng() % 40);
    for (int l = 0; l < lines; ++l) {
      const int n = 1 + int(rng() % 3);
      for (int w = 0; w < n; ++w) text += std::string(words[rng() % 7]) + (w + 1 < n ? " " : "");
      text += "\n";
    }
    File("f" + std::to_string(i) + ".txt", text);
  }
  // Returns the line numbers grep prints for one file. Its status is not checked, as grep also
  // ends with a nonzero status when no line matches; the set is then empty.
  auto grep = [&](const std::string& Options, const std::string& Name) {
    int status = 0;
    const std::string out =
        test::RunCapture("cd '" + dir_ + "' && LC_ALL=C grep " + Options + " -E -e 'needle|x9' " + Name, status);
    std::set<uint32_t> numbers;
    size_t pos = 0;
    while (pos < out.size()) {
      size_t end = out.find('\n', pos);
      if (end == std::string::npos) end = out.size();
      const std::string line = out.substr(pos, end - pos);
      // Matching lines start like "12:" and extra lines like "12-"; stoul stops at either sign.
      // The "--" between groups starts with no digit and is skipped.
      if (!line.empty() && isdigit(static_cast<unsigned char>(line[0]))) numbers.insert(uint32_t(std::stoul(line)));
      pos = end + 1;
    }
    return numbers;
  };
  auto configure = [&](bool Sections, bool Invert, int32_t Before, int32_t After) {
    TBrontavelAction& a = Action(TSearchType::Regex, u"needle|x9");
    if (Sections) a.Section.SectionType = TSectionType::Line;
    a.Section.InvertResults = Invert;
    a.Context.ContextType = TContextType::Line;
    a.Context.Numbering = true;
    a.Context.ExtraBefore = Before;
    a.Context.ExtraAfter = After;
  };
  for (bool invert : {false, true}) {
    configure(true, invert, 0, 0);
    Run();
    for (int i = 0; i < 6; ++i) {
      const std::string name = "f" + std::to_string(i) + ".txt";
      // A set, because a line with two matches gives two entries here but is printed once by grep.
      std::set<uint32_t> got;
      if (TResultsFileSource* f = Named(name))
        for (const auto& m : f->Matches) got.insert(m->FirstContext->LineNumber);
      EXPECT_EQ(got, grep(invert ? "-vn" : "-n", name)) << name << " invert " << invert;
    }
  }
  const std::pair<int, int> extras[] = {{1, 0}, {0, 2}, {2, 1}, {3, 3}};
  // The same extra lines are expected with and without line sections, so extra lines have to reach
  // past the section of their match.
  for (bool sections : {false, true})
    for (auto [before, after] : extras) {
      configure(sections, false, before, after);
      Run();
      for (int i = 0; i < 6; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        std::set<uint32_t> got;
        if (TResultsFileSource* f = Named(name))
          for (const auto& c : f->Contexts) got.insert(c->LineNumber);
        EXPECT_EQ(got, grep("-n -B " + std::to_string(before) + " -A " + std::to_string(after), name))
            << name << " sections " << sections << " -B " << before << " -A " << after;
      }
    }
}

}  // namespace
}  // namespace vtq
