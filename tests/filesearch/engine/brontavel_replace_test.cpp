// Replacing and deleting in files end to end over real folders: the bytes
// written (against sed -E), the records' positions in the loaded file and in
// the target, passes of separate terms, the delete rules, preview, backups
// that fail, read-only files, and undo.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_temp_storage.h"
#include "filesearch/engine/brontavel_undo.h"
#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/drives.h"
#include "platform/utf.h"
#include "platform/user_collation.h"
#include "regex/file_mask_compiler.h"
#include "settings/prefs_base.h"
#include "text/encodings.h"
#include "support/external_program.h"
#include "engine_run_fixture.h"

namespace vtq {
namespace {

namespace fs = std::filesystem;

// In place over the folder by default, with two workers.
class BrontavelReplaceTest : public testing_support::TEngineRunTest {
 protected:
  // A replace (or delete) action in place over the folder.
  void Action(TActionType Type, TSearchType SearchType, const std::u16string& Text, const std::u16string& Replacement) {
    // The base fixture's Action hands back the action it has just filled, and its target is set to
    // Same here. A test that wants another target, section type or delete rule sets it on
    // core_.Action after this call and before Run.
    TEngineRunTest::Action(Type, SearchType, Text, Replacement).TargetType = TTargetType::Same;
  }
  // Mode 1 writes the files; mode 0, used by the preview test, leaves them untouched. Tests whose
  // point is state carried from file to file pass one worker, so that the same worker handles them
  // all.
  void Run(uint8_t Mode = 1, int Workers = 2) { TEngineRunTest::Run(Mode, Workers); }
};

// End positions are exclusive. In "xax" the match covers 1 to 2 of the loaded text; its
// replacement is one character longer, so in the written "xbbx" it covers 1 to 3.
TEST_F(BrontavelReplaceTest, ReplacingKeepsLoadedAndTargetPositions) {
  File("f.txt", "xax");
  Action(TActionType::Replace, TSearchType::Literal, u"a", u"bb");
  Run();
  EXPECT_EQ(Read("f.txt"), "xbbx");
  TResultsFileSource* f = Source("f.txt");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Matches.size(), 1u);
  const TResultsMatch& m = *f->Matches[0];
  EXPECT_EQ(m.StartPos, 1);
  EXPECT_EQ(m.EndPos, 2);
  EXPECT_EQ(m.TargetStart, 1);
  EXPECT_EQ(m.TargetEnd, 3);
  EXPECT_EQ(m.ReplacementText, u"bb");
  ASSERT_NE(m.Target, nullptr);
  EXPECT_EQ(f->ErrorType, bqeNone);
  // Replaced in place: the target is the file itself, under its own path.
  EXPECT_EQ(m.Target->Path, f->Path);
  EXPECT_TRUE(f->TargetIsSameFile());
}

// Terms that are not concurrent run one after another, a pass for each. "ab" with a to b becomes
// "bb", and the second pass then turns both into "cc". Records still point into the text as it was
// loaded: with a to bb the second pass finds its last b at 2 in "bbb", which maps back to 1 to 2
// of "ab". In the growing case the last z sits at 7 in "zaaaaaaz" and maps back to 3.
TEST_F(BrontavelReplaceTest, LaterPassesReadTheEarlierOutputWithPositionsMappedBack) {
  struct TCase {
    const char* Name;
    std::string Bytes;
    std::vector<std::u16string> Terms, Replacements;
    std::string Written;
    // The last record's pass and its positions in the loaded file.
    int32_t LastPass, LastStart, LastEnd;
  } cases[] = {
      {"a to b, b to c", "ab", {u"a", u"b"}, {u"b", u"c"}, "cc", 1, 1, 2},
      {"a to bb, b to c", "ab", {u"a", u"b"}, {u"bb", u"c"}, "ccc", 1, 1, 2},
      {"growing then shrinking", "zaaz", {u"a", u"z"}, {u"aaa", u"y"}, "yaaaaaay", 1, 3, 4},
      {"utf-8 text", "é-a-é", {u"a", u"é"}, {u"ää", u"e"}, "e-ää-e", 1, 4, 5},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    File("p.txt", c.Bytes);
    // A list search takes its terms and replacements from the two vectors set below, paired by
    // index, so the single texts stay empty.
    Action(TActionType::Replace, TSearchType::LiteralList, u"", u"");
    core_.Action.SearchTexts = c.Terms;
    core_.Action.ReplacementTexts = c.Replacements;
    // With Concurrent set, the terms would be sought together in one pass, and the b written for a
    // would not be found again.
    core_.Action.Concurrent = false;
    Run();
    EXPECT_EQ(Read("p.txt"), c.Written);
    TResultsFileSource* f = Source("p.txt");
    ASSERT_NE(f, nullptr);
    ASSERT_FALSE(f->Matches.empty());
    const TResultsMatch& last = *f->Matches.back();
    // Passes count from zero, so 1 is the second term's.
    EXPECT_EQ(last.Pass, c.LastPass);
    // Positions count characters of the decoded text, not bytes: the last é of "é-a-é" is at 4,
    // though its first byte in the UTF-8 file is at 5.
    EXPECT_EQ(last.StartPos, c.LastStart);
    EXPECT_EQ(last.EndPos, c.LastEnd);
  }
}

// The search ignores case, so all four words match. Lower case, a leading capital and full
// capitals are carried over to "dog"; the mixed "cAt" fits none of these and comes out as plain
// "dog".
TEST_F(BrontavelReplaceTest, CaseAdaptiveReplacementCopiesTheMatchesCase) {
  File("c.txt", "cat Cat CAT cAt");
  Action(TActionType::Replace, TSearchType::Literal, u"cat", u"dog");
  core_.Action.CaseSensitive = false;
  core_.Action.CaseAdaptive = true;
  Run();
  EXPECT_EQ(Read("c.txt"), "dog Dog DOG dog");
}

// The replacement is written in the encoding of the file it goes into: ä becomes the two bytes C3
// A4 in the UTF-8 file and E4 00 in the UTF-16 one. The byte order mark must come out once and
// unchanged in both.
TEST_F(BrontavelReplaceTest, EncodingAndByteOrderMarkOfTheFileAreKept) {
  const std::string bom = "\xEF\xBB\xBF";
  File("bom.txt", bom + "caf\xC3\xA9 a");
  // The length is given because the text holds zero bytes, which would otherwise end it early. The
  // literal is split after FE because a hex escape swallows every hex digit that follows, and "a"
  // is one.
  File("le.txt", std::string("\xFF\xFE" "a\0b\0", 6));
  Action(TActionType::Replace, TSearchType::Literal, u"a", u"\u00e4");
  Run();
  EXPECT_EQ(Read("bom.txt"), bom + "c\xC3\xA4" "f\xC3\xA9 \xC3\xA4");
  EXPECT_EQ(Read("le.txt"), std::string("\xFF\xFE\xE4\0b\0", 6));
}

// sed -E is the oracle of plain replacements over a generated tree.
TEST_F(BrontavelReplaceTest, InPlaceReplacingMatchesSed) {
  // The fixed seed makes the same tree in each run, so a failure can be repeated.
  std::mt19937 random(98);
  const std::string alphabet = "abcd xy\n";
  std::vector<std::string> names;
  for (int i = 0; i < 12; ++i) {
    std::string text;
    // A length of zero is possible, so empty files can occur too.
    const int length = int(random() % 300);
    for (int k = 0; k < length; ++k) text += alphabet[random() % alphabet.size()];
    // Files 0, 3, 6 and 9 surely end in a line break; the others end as the random text does,
    // often in an unfinished last line.
    if (i % 3 == 0) text += "\n";
    const std::string name = (i % 2 ? "sub/" : "") + std::string("f") + std::to_string(i) + ".txt";
    File(name, text);
    names.push_back(name);
  }
  struct TCase {
    const char* Name;
    TSearchType Type;
    std::u16string Search, Replacement;
    // The sed command must say the same as Search and Replacement. None of the patterns can match
    // a line break, which is why sed, working line by line, is a fair measure for a search over
    // the whole file.
    std::string Sed;
  } cases[] = {
      {"literal", TSearchType::Literal, u"ab", u"XYZ", "s/ab/XYZ/g"},
      {"class with a backreference", TSearchType::Regex, u"([a-c])d", u"<\\1>", "s/([a-c])d/<\\1>/g"},
      {"repeated class", TSearchType::Regex, u"[xy]+", u"-", "s/[xy]+/-/g"},
  };
  // Whole files, then line by line.
  for (const TSectionType sections : {TSectionType::WholeFile, TSectionType::Line})
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + (sections == TSectionType::Line ? " by lines" : ""));
      std::map<std::string, std::string> expected;
      for (const std::string& n : names) {
        int status = 0;
        // The expected bytes have to be taken before Run, which overwrites the files sed reads.
        // The files are not written afresh between cases, so a case starts from what the one
        // before it left. The C locale makes sed treat the text as plain bytes.
        expected[n] = test::RunCapture("LC_ALL=C sed -E '" + c.Sed + "' '" + dir_ + "/" + n + "'", status);
        ASSERT_EQ(status, 0);
      }
      Action(TActionType::Replace, c.Type, c.Search, c.Replacement);
      core_.Action.Section.SectionType = sections;
      Run(1, 3);
      for (const std::string& n : names) EXPECT_EQ(Read(n), expected[n]) << n;
    }
}

// Duplicate deletes a match whose text was found before, Second deletes all matches after the
// first, and the two term rules look at which term matched instead of the text. In "x,y,x,X,Y" the
// case-sensitive Duplicate removes just the second x, since X and Y are new texts; without case
// they count as repeats and go too. Commas are never matched, so they show where something was
// deleted.
TEST_F(BrontavelReplaceTest, DeleteRulesKeepWhatTheyShould) {
  struct TCase {
    const char* Name;
    TDeleteType Delete;
    bool CaseSensitive;
    TSearchType Type;
    std::string Written;
  } cases[] = {
      {"all", TDeleteType::All, true, TSearchType::Regex, ",,,,"},
      {"duplicate", TDeleteType::Duplicate, true, TSearchType::Regex, "x,y,,X,Y"},
      {"duplicate without case", TDeleteType::Duplicate, false, TSearchType::Regex, "x,y,,,"},
      {"second", TDeleteType::Second, true, TSearchType::Regex, "x,,,,"},
      {"duplicateterm", TDeleteType::Duplicateterm, false, TSearchType::LiteralList, "x,y,,,"},
      {"secondterm", TDeleteType::Secondterm, true, TSearchType::LiteralList, "x,y,,X,Y"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    File("d.txt", "x,y,x,X,Y");
    File("e.txt", "x,y,x,X,Y");
    Action(TActionType::Delete, c.Type, u"[xyXY]", u"");
    if (c.Type == TSearchType::LiteralList) {
      // With case ignored, X is found by the term x and Y by the term y, so both are repeats of a
      // term. With case respected, X is a term of its own and has its first match, while Y is no
      // term at all and stays for that reason.
      core_.Action.SearchTexts = {u"x", u"y", u"X"};
      core_.Action.Concurrent = true;
    }
    core_.Action.CaseSensitive = c.CaseSensitive;
    core_.Action.DeleteType = c.Delete;
    Run(1, 1);
    // Every file starts afresh.
    EXPECT_EQ(Read("d.txt"), c.Written);
    // One worker handles both files with the same content. If what was seen in the first file were
    // carried into the second, the x and y kept there would be deleted here.
    EXPECT_EQ(Read("e.txt"), c.Written);
  }
}

// The texts already seen are remembered across the lines of a file, but not across files. The
// first line keeps its x and y; the x of line two and both letters of line three are repeats,
// which leaves an empty line and a line with just the space.
TEST_F(BrontavelReplaceTest, DeletingByLinesStartsAfreshInEveryFile) {
  File("l1.txt", "x y\nx\ny x\n");
  File("l2.txt", "x y\nx\ny x\n");
  Action(TActionType::Delete, TSearchType::Regex, u"[xy]", u"");
  core_.Action.Section.SectionType = TSectionType::Line;
  core_.Action.DeleteType = TDeleteType::Duplicate;
  Run(1, 1);
  EXPECT_EQ(Read("l1.txt"), "x y\n\n \n");
  EXPECT_EQ(Read("l2.txt"), "x y\n\n \n");
  ASSERT_NE(Source("l1.txt"), nullptr);
  // Matches the delete rule keeps are recorded as well: two on the first line, one on the second
  // and two on the third.
  EXPECT_EQ(Source("l1.txt")->Matches.size(), 5u);
}

// CopyModified writes copies of files with a match, CopyAll also of those without. "none" holds no
// a, so b.txt appears in the destination just in the second case.
TEST_F(BrontavelReplaceTest, CopiesGoToTheDestinationAndUndoRemovesThem) {
  struct TCase {
    TTargetType Type;
    bool CopiesUnchanged;
  } cases[] = {{TTargetType::CopyModified, false}, {TTargetType::CopyAll, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Type));
    // The folder has to go before the next case, or a copy left by an earlier one could pass for a
    // new one.
    fs::remove_all(root_ + "/out");
    File("a.txt", "one a");
    File("b.txt", "none");
    Action(TActionType::Replace, TSearchType::Literal, u"a", u"A");
    core_.Action.TargetType = c.Type;
    core_.Action.TargetDest = TTargetDest::SingleFolder;
    core_.Action.TargetLocation = U16(root_ + "/out");
    Run();
    EXPECT_EQ(Read("a.txt"), "one a");
    std::ifstream copied(root_ + "/out/a.txt");
    std::string line;
    std::getline(copied, line);
    EXPECT_EQ(line, "one A");
    EXPECT_EQ(fs::exists(root_ + "/out/b.txt"), c.CopiesUnchanged);
    std::unique_ptr<TUndoAction> undo = core_.TakeUndoAction();
    ASSERT_NE(undo, nullptr);
    // Undo counts the files the run made: the modified copy alone, or both copies. Undoing means
    // deleting them, as the sources were not touched.
    EXPECT_EQ(undo->Count(), c.CopiesUnchanged ? 2 : 1);
    undo->Undo();
    EXPECT_FALSE(fs::exists(root_ + "/out/a.txt"));
    EXPECT_FALSE(fs::exists(root_ + "/out/b.txt"));
    EXPECT_EQ(Read("a.txt"), "one a");
  }
}

// The terms are bytes, so the text arguments stay empty and positions are byte offsets. The first
// replacement grows the file by one byte; the second match, at 4 in the loaded file, therefore
// starts at 5 in the target and ends at 8.
TEST_F(BrontavelReplaceTest, HexReplacingWorksOnTheBytes) {
  File("b.bin", std::string("\x00\x01\x02\x03\x01\x02", 6));
  Action(TActionType::Replace, TSearchType::Hex, u"", u"");
  core_.Action.SearchBytes = std::string("\x01\x02", 2);
  core_.Action.ReplaceBytes = std::string("\xFF\xFE\xFD", 3);
  Run();
  EXPECT_EQ(Read("b.bin"), std::string("\x00\xFF\xFE\xFD\x03\xFF\xFE\xFD", 8));
  TResultsFileSource* f = Source("b.bin");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Matches.size(), 2u);
  EXPECT_EQ(f->Matches[1]->StartPos, 4);
  EXPECT_EQ(f->Matches[1]->TargetStart, 5);
  EXPECT_EQ(f->Matches[1]->TargetEnd, 8);
  EXPECT_EQ(f->Matches[1]->ReplacementBytes, std::string("\xFF\xFE\xFD", 3));
}

// Collecting writes just the found texts a, aa and aaa, with the chosen separator between them and
// not after the last. Header and footer stand directly against the first and last text, without a
// separator.
TEST_F(BrontavelReplaceTest, CollectedOutputGoesToTheFilesOwnTarget) {
  struct TCase {
    const char* Name;
    TCollectBetweenType Between;
    TLineBreakStyle Style;
    bool HeaderFooter;
    TSectionType Sections;
    std::string Written;
  } cases[] = {
      {"line break lf", TCollectBetweenType::LineBreak, TLineBreakStyle::Lf, true, TSectionType::WholeFile,
       "<a\naa\naaa>"},
      {"line break crlf", TCollectBetweenType::LineBreak, TLineBreakStyle::Crlf, false, TSectionType::WholeFile,
       "a\r\naa\r\naaa"},
      {"between text", TCollectBetweenType::All, TLineBreakStyle::Same, false, TSectionType::WholeFile, "a;aa;aaa"},
      {"none", TCollectBetweenType::None, TLineBreakStyle::Same, true, TSectionType::WholeFile, "<aaaaaa>"},
      {"by lines", TCollectBetweenType::All, TLineBreakStyle::Same, true, TSectionType::Line, "<a;aa;aaa>"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    fs::remove_all(root_ + "/out");
    File("c.txt", "a b\naa c aaa");
    Action(TActionType::Collect, TSearchType::Regex, u"a+", u"");
    core_.Action.TargetType = TTargetType::CopyModified;
    core_.Action.TargetLocation = U16(root_ + "/out");
    core_.Action.CollectBetweenType = c.Between;
    // This text is set in all cases but shows up just where the separator type is All; the line
    // break and None cases must leave it out.
    core_.Action.BetweenText = u";";
    core_.Action.TargetLineBreakStyle = c.Style;
    core_.Action.UseHeaderFooter = c.HeaderFooter;
    core_.Action.FileHeaderText = u"<";
    core_.Action.FileFooterText = u">";
    // Searching by lines must not restart the output at each line: the separator also joins a and
    // aa across the line break, and header and footer are written once for the file.
    core_.Action.Section.SectionType = c.Sections;
    Run();
    EXPECT_EQ(Read("c.txt"), "a b\naa c aaa");
    // Read as binary so that the CR LF pairs are compared as they were written.
    std::ifstream in(root_ + "/out/c.txt", std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), c.Written);
  }
}

// With ReplaceSections a line holding a match is treated as one unit, and its line break stays.
// "a1 a" has two matches but is replaced by a single "<a>", with $0 taken from a match. Duplicate
// compares whole sections: "a1 a" and "a2" differ, so both stay although the found text is the
// same. Second keeps the first matching line and empties "a2". Line b has no match and is never
// changed.
TEST_F(BrontavelReplaceTest, WholeSectionsAreReplacedOrDeletedOnce) {
  struct TCase {
    const char* Name;
    TActionType Type;
    TDeleteType Delete;
    std::string Written;
  } cases[] = {
      {"second keeps each file's first section", TActionType::Delete, TDeleteType::Second, "a1 a\nb\n\n"},
      {"duplicate keeps new sections", TActionType::Delete, TDeleteType::Duplicate, "a1 a\nb\na2\n"},
      {"all", TActionType::Delete, TDeleteType::All, "\nb\n\n"},
      {"replace", TActionType::Replace, TDeleteType::All, "<a>\nb\n<a>\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    File("s1.txt", "a1 a\nb\na2\n");
    File("s2.txt", "a1 a\nb\na2\n");
    Action(c.Type, TSearchType::Regex, u"a", u"<$0>");
    core_.Action.Section.SectionType = TSectionType::Line;
    core_.Action.Section.ReplaceSections = true;
    core_.Action.DeleteType = c.Delete;
    // One worker for both files, so that a first section remembered from s1.txt would show as a
    // missing line in s2.txt.
    Run(1, 1);
    EXPECT_EQ(Read("s1.txt"), c.Written);
    EXPECT_EQ(Read("s2.txt"), c.Written);
  }
}

// In UTF-7 the way a shifted run is closed depends on the character after it. Converting the found
// texts and commas piece by piece would close the run before the comma with a "-", where
// converting the joined text "ä,ää" needs none.
TEST_F(BrontavelReplaceTest, AStatefulTargetEncodingIsConvertedOnce) {
  fs::remove_all(root_ + "/out");
  File("j.txt", "\xC3\xA4 x \xC3\xA4\xC3\xA4");
  Action(TActionType::Collect, TSearchType::Regex, u"\u00e4+", u"");
  core_.Action.TargetType = TTargetType::CopyModified;
  core_.Action.TargetLocation = U16(root_ + "/out");
  core_.Action.TargetEncoding = EncodingFromIdentifier(u"utf7");
  core_.Action.CollectBetweenType = TCollectBetweenType::All;
  core_.Action.BetweenText = u",";
  Run();
  std::ifstream in(root_ + "/out/j.txt", std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  int status = 0;
  // Python encodes the joined text in one go and serves as the measure. The doubled backslashes
  // let the escapes reach Python, which turns them into ä itself, so the command line stays plain
  // ASCII.
  const std::string expected = test::RunCapture(
      "python3 -c \"import sys; sys.stdout.buffer.write('\\u00e4,\\u00e4\\u00e4'.encode('utf-7'))\"", status);
  ASSERT_EQ(status, 0);
  EXPECT_EQ(written.str(), expected);
}

// A preview fills in the records as if the text had been written: in "1 two 1" the second
// replacement would stand at 6 to 7. As nothing is written, the source has no target and there is
// no undo action to take.
TEST_F(BrontavelReplaceTest, PreviewWritesNothingAndKeepsReplacements) {
  File("p.txt", "one two one");
  Action(TActionType::Replace, TSearchType::Literal, u"one", u"1");
  Run(0);
  EXPECT_EQ(Read("p.txt"), "one two one");
  TResultsFileSource* f = Source("p.txt");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Matches.size(), 2u);
  EXPECT_EQ(f->Matches[1]->ReplacementText, u"1");
  EXPECT_EQ(f->Matches[1]->TargetStart, 6);
  EXPECT_EQ(f->Matches[1]->TargetEnd, 7);
  EXPECT_EQ(f->Target, nullptr);
  EXPECT_EQ(core_.TakeUndoAction(), nullptr);
}

TEST_F(BrontavelReplaceTest, FailedBackupAndReadOnlyFilesLeaveTheFileAlone) {
  File("ok.txt", "a");
  File("ro.txt", "a");
  // This must come after the file is made, since the mode then forbids writing to it.
  chmod((dir_ + "/ro.txt").c_str(), 0444);
  Action(TActionType::Replace, TSearchType::Literal, u"a", u"b");
  Run();
  EXPECT_EQ(Read("ok.txt"), "b");
  EXPECT_EQ(Read("ro.txt"), "a");
  ASSERT_NE(Source("ro.txt"), nullptr);
  // The failure is recorded on the file it concerns and does not keep ok.txt from being replaced
  // in the same run.
  EXPECT_EQ(Source("ro.txt")->ErrorType, bqeReadOnlyAttr);

  // A backup folder that cannot be made: a file stands in its way.
  std::ofstream(root_ + "/blocker") << "x";
  // The search is now for b, which the first run left in ok.txt; ro.txt still holds "a" and has no
  // match.
  Action(TActionType::Replace, TSearchType::Literal, u"b", u"c");
  core_.Action.BackupType = TBackupType::SingleBak;
  core_.Action.BackupDest = TBackupDest::SingleFolder;
  core_.Action.BackupLocation = U16(root_ + "/blocker/sub");
  Run();
  // The backup has to succeed before the target is written. When it fails the old bytes stay, so
  // there is never a changed file without the backup that was asked for.
  EXPECT_EQ(Read("ok.txt"), "b");
  ASSERT_NE(Source("ok.txt"), nullptr);
  EXPECT_EQ(Source("ok.txt")->ErrorType, bqeBackupFail);
}

TEST_F(BrontavelReplaceTest, ACompletedRunIsUndoneExactly) {
  File("u1.txt", "alpha beta");
  File("sub/u2.txt", "beta beta");
  File("none.txt", "gamma");
  // An unusual mode, so that a file put back with default permissions would be noticed.
  chmod((dir_ + "/u1.txt").c_str(), 0640);
  Action(TActionType::Replace, TSearchType::Literal, u"beta", u"BETA");
  // No backup folder is named, so the backups land next to their files with ".bak" added.
  core_.Action.BackupType = TBackupType::SingleBak;
  Run();
  EXPECT_EQ(Read("u1.txt"), "alpha BETA");
  EXPECT_EQ(Read("sub/u2.txt"), "BETA BETA");
  EXPECT_EQ(Read("u1.txt.bak"), "alpha beta");
  std::unique_ptr<TUndoAction> undo = core_.TakeUndoAction();
  ASSERT_NE(undo, nullptr);
  // The file without a match was not written and is not counted.
  EXPECT_EQ(undo->Count(), 2);
  undo->Undo();
  EXPECT_EQ(Read("u1.txt"), "alpha beta");
  EXPECT_EQ(Read("sub/u2.txt"), "beta beta");
  EXPECT_EQ(Read("none.txt"), "gamma");
  // Undo has to give back the permissions as well as the bytes: 0640 is read and write for the
  // owner and read for the group.
  EXPECT_EQ(fs::status(dir_ + "/u1.txt").permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Called last, when Undo has already put the old bytes back; from here on no backup is left.
  undo->WipeBackups();
  EXPECT_FALSE(fs::exists(dir_ + "/u1.txt.bak"));
  EXPECT_FALSE(fs::exists(dir_ + "/sub/u2.txt.bak"));
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// The order of the output follows the action's order and not the order in which workers finish, so
// the same order must give the same bytes with one worker and with three. The alphabetical orders
// go by file name. The total orders go by the number of matches, 3 in a.txt, 2 in b.txt and 1 in
// c.txt, so TotalInc begins with c.txt.
TEST_F(BrontavelReplaceTest, EveryFilesOutputGoesIntoTheSingleTargetInTheActionsOrder) {
  struct TCase {
    TTargetOrder Order;
    int Workers;
    bool HeaderFooter;
    std::string Written;
  } cases[] = {
      {TTargetOrder::AlphaInc, 3, false, "1\n1\n1\n2\n2\n3"},
      {TTargetOrder::AlphaInc, 1, false, "1\n1\n1\n2\n2\n3"},
      {TTargetOrder::AlphaDec, 3, false, "3\n2\n2\n1\n1\n1"},
      {TTargetOrder::TotalInc, 2, false, "3\n2\n2\n1\n1\n1"},
      {TTargetOrder::TotalDec, 3, true, "<<\n[1\n1\n1]\n[2\n2]\n[3]\n>>"},
  };
  File("a.txt", "x1 1 1");
  File("b.txt", "y2 2");
  File("c.txt", "z3");
  const std::string out = root_ + "/out.txt";
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Order));
    SCOPED_TRACE(c.Workers);
    fs::remove(out);
    Action(TActionType::Collect, TSearchType::Regex, u"[0-9]", u"");
    core_.Action.TargetType = TTargetType::Single;
    core_.Action.TargetLocation = U16(out);
    core_.Action.TargetOrder = c.Order;
    core_.Action.CollectBetweenType = TCollectBetweenType::LineBreak;
    core_.Action.TargetLineBreakStyle = TLineBreakStyle::Lf;
    core_.Action.UseHeaderFooter = c.HeaderFooter;
    // Nothing is put between the target's header and the first file, or between the last file and
    // the footer, so these texts bring their own line breaks. The file header and footer wrap each
    // file's part, and the chosen separator also stands between the parts: "[2\n2]\n[3]".
    core_.Action.TargetHeaderText = u"<<\n";
    core_.Action.TargetFooterText = u"\n>>";
    core_.Action.FileHeaderText = u"[";
    core_.Action.FileFooterText = u"]";
    Run(1, c.Workers);
    EXPECT_EQ(Read("a.txt"), "x1 1 1");
    std::ifstream in(out, std::ios::binary);
    std::stringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), c.Written);
  }
}

TEST_F(BrontavelReplaceTest, TheSingleTargetIsBackedUpAndUndoneOrLeftAloneWhenItsBackupFails) {
  File("a.txt", "x1");
  File("b.txt", "y2");
  const std::string out = root_ + "/out.txt";
  std::ofstream(out, std::ios::binary) << "old";
  Action(TActionType::Collect, TSearchType::Regex, u"[0-9]", u"");
  core_.Action.TargetType = TTargetType::Single;
  core_.Action.TargetLocation = U16(out);
  core_.Action.TargetOrder = TTargetOrder::AlphaInc;
  core_.Action.CollectBetweenType = TCollectBetweenType::All;
  core_.Action.BetweenText = u";";
  core_.Action.BackupType = TBackupType::SingleBak;
  Run(1, 2);
  std::ifstream in(out, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  // The separator text joins the outputs of the two files as well, as neither has more than one
  // match.
  EXPECT_EQ(written.str(), "1;2");
  std::ifstream bak(out + ".bak", std::ios::binary);
  std::stringstream old;
  old << bak.rdbuf();
  EXPECT_EQ(old.str(), "old");
  auto undo = core_.TakeUndoAction();
  ASSERT_NE(undo, nullptr);
  // Two files were searched but one target was written, and undo counts targets.
  EXPECT_EQ(undo->Count(), 1);
  // The backup's place is taken by a folder: the target stays as it was.
  fs::remove(out + ".bak");
  fs::create_directory(out + ".bak");
  std::ofstream(out, std::ios::binary) << "older";
  // The action is still the one set above; just the folder in the backup's place differs.
  Run(1, 2);
  std::ifstream again(out, std::ios::binary);
  std::stringstream kept;
  kept << again.rdbuf();
  EXPECT_EQ(kept.str(), "older");
  bool reported = false;
  // The failed target belongs to no single searched file, so the error is looked for in the
  // results' own error list.
  for (int32_t i = 0; i < core_.Results->GetErrorCount(); ++i)
    reported = reported || core_.Results->GetErrorTypes(i) == bqeBackupFail;
  EXPECT_TRUE(reported);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// Targets are grouped by the path they resolve to. x/f.txt and y/f.txt both give out/f.txt and are
// joined there in the action's order, "[1];[2]" or reversed. g.txt and F.txt have their targets to
// themselves and get no separator.
TEST_F(BrontavelReplaceTest, FilesWhoseNamedTargetsResolveToOnePathShareIt) {
  struct TCase {
    TTargetOrder Order;
    int Workers;
    std::string SharedBytes;
  } cases[] = {
      {TTargetOrder::AlphaDec, 3, "[2];[1]"},
      {TTargetOrder::AlphaInc, 2, "[1];[2]"},
      {TTargetOrder::AlphaInc, 1, "[1];[2]"},
  };
  File("x/f.txt", "x1");
  File("x/g.txt", "g3");
  File("y/f.txt", "y2");
  File("y/F.txt", "Y4");  // another name here: its own target
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.Order));
    // An f.txt left by the case before must not be there when the next one runs.
    fs::remove_all(root_ + "/out");
    fs::create_directories(root_ + "/out");
    Action(TActionType::Collect, TSearchType::Regex, u"[0-9]", u"");
    core_.Action.TargetType = TTargetType::Placeholders;
    core_.Action.TargetLocation = U16(root_ + "/out/%FILENAME%");
    core_.Action.TargetOrder = c.Order;
    core_.Action.CollectBetweenType = TCollectBetweenType::File;
    core_.Action.BetweenFilesText = u";";
    core_.Action.UseHeaderFooter = true;
    core_.Action.FileHeaderText = u"[";
    core_.Action.FileFooterText = u"]";
    Run(1, c.Workers);
    auto read = [&](const std::string& Name) {
      std::ifstream in(root_ + "/out/" + Name, std::ios::binary);
      std::stringstream s;
      s << in.rdbuf();
      return s.str();
    };
    EXPECT_EQ(read("f.txt"), c.SharedBytes);
    EXPECT_EQ(read("g.txt"), "[3]");
    EXPECT_EQ(read("F.txt"), "[4]");
    auto undo = core_.TakeUndoAction();
    ASSERT_NE(undo, nullptr);
    // Four files were searched, but the shared target counts once.
    EXPECT_EQ(undo->Count(), 3);
  }
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

// The outputs of the files are gathered first and the single target is written at the end, so an
// abort part way must leave the old target and make no backup of it.
TEST_F(BrontavelReplaceTest, AnAbortedRunWritesAndBacksUpNoSingleTarget) {
  File("a.txt", "x1");
  File("b.txt", "y2");
  const std::string out = root_ + "/out.txt";
  std::ofstream(out, std::ios::binary) << "old";
  Action(TActionType::Collect, TSearchType::Regex, u"[0-9]", u"");
  core_.Action.TargetType = TTargetType::Single;
  core_.Action.TargetLocation = U16(out);
  core_.Action.BackupType = TBackupType::SingleBak;
  // Aborting from inside the callback stops the run as soon as a file has been loaded, so it
  // cannot reach its end first.
  core_.OnFileLoaded = [this](bool) { core_.Abort(); };
  Run(1, 2);
  core_.OnFileLoaded = nullptr;
  std::ifstream in(out, std::ios::binary);
  std::stringstream kept;
  kept << in.rdbuf();
  EXPECT_EQ(kept.str(), "old");
  EXPECT_FALSE(fs::exists(out + ".bak"));
}

// ISO-2022-JP switches character sets with escapes, and text must end in ASCII again. Converting
// the files one by one would put an escape out and an escape back in between the two 本; the joined
// 日本本 needs neither.
TEST_F(BrontavelReplaceTest, AStatefulSingleTargetIsConvertedOnceAtTheEnd) {
  File("a.txt", "x\xE6\x97\xA5\xE6\x9C\xAC" "x");  // x日本x
  File("b.txt", "y\xE6\x9C\xAC" "y");              // y本y
  const std::string out = root_ + "/out.txt";
  Action(TActionType::Collect, TSearchType::Regex, u"[\u65E5\u672C]+", u"");
  core_.Action.TargetType = TTargetType::Single;
  core_.Action.TargetLocation = U16(out);
  core_.Action.TargetOrder = TTargetOrder::AlphaInc;
  core_.Action.TargetEncoding = enc2022Jp;
  core_.Action.CollectBetweenType = TCollectBetweenType::None;
  Run(1, 2);
  std::ifstream in(out, std::ios::binary);
  std::stringstream written;
  written << in.rdbuf();
  // One escape into the double-byte set and one out of it (python3's
  // iso2022_jp gives the same bytes for the joined text).
  EXPECT_EQ(written.str(), "\x1b$BF|K\\K\\\x1b(B");
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

TEST_F(BrontavelReplaceTest, ANamedTargetThatIsNoValidPathFailsItsFileAndTheRunGoesOn) {
  File("a.txt", "x1");
  Action(TActionType::Collect, TSearchType::Regex, u"[0-9]", u"");
  core_.Action.TargetType = TTargetType::Placeholders;
  core_.Action.TargetLocation = u"%FILENAME%";  // relative: refused, never resolved somewhere
  Run(1, 2);
  TResultsFileSource* f = Source("a.txt");
  ASSERT_NE(f, nullptr);
  // The placeholder gives a bare file name without a folder. The error is put on the file whose
  // target failed, and with nothing written there is nothing to undo.
  EXPECT_EQ(f->ErrorType, bqeInvalidTargetPlaceholders);
  EXPECT_EQ(Read("a.txt"), "x1");
  EXPECT_EQ(core_.TakeUndoAction(), nullptr);
}

}  // namespace
}  // namespace vtq
