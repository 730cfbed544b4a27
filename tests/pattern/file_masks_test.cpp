/*
 * Drives the file-mask classes from mask text to match result, and checks the path matcher and the
 * splitter used by regex-mask compilers. A mask list is parsed into at most two patterns, one
 * tried on the bare name and one on the whole path, and a mask goes to the second when it contains
 * a separator. Lists are either given whole to the constructor or SetMasks, or collected by Reset,
 * one Parse per list, then BuildMatchers, with a data pointer per list telling afterwards which
 * one matched. Some tests look inside the token chains, because a wrongly joined alternative may
 * still match simple names. Parsers belong to threads and the regex compiler factory is shared, so
 * tests that touch them free or reset them.
 */
#include "pattern/file_masks.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pattern/messages.h"
#include "pattern_builder.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {
namespace {

std::u16string U(const char* s) { return Utf8ToUtf16(s); }

// One mask list tried on a file name and a full path.
struct MatchCase {
  const char* masks;
  const char* name;
  // Empty in rows that exercise name masks alone; a mask with a separator then has nothing to
  // match.
  const char* path;
  bool expected;
};

class WildcardMaskMatch : public testing::TestWithParam<MatchCase> {};

TEST_P(WildcardMaskMatch, NameThenPath) {
  const MatchCase& c = GetParam();
  // The flag picks the syntax: false parses wildcards, true hands the text to the installed
  // regex-mask compiler.
  TFileMasks masks(U(c.masks), false);
  ASSERT_TRUE(masks.Valid) << Utf16ToUtf8(masks.ErrorText);
  ASSERT_TRUE(masks.HasMasks());
  // Matches takes the path first and the name second, the reverse of the field order in MatchCase.
  EXPECT_EQ(masks.Matches(U(c.path), U(c.name)), c.expected)
      << "masks '" << c.masks << "' name '" << c.name << "' path '" << c.path << "'";
}

// Both patterns must cover their whole subject, so "src\*.cpp" accepts "src/x.cpp" but not
// "C:\src\x.cpp". A mask with a separator is never tried on the name: "src\*.cpp" with name
// "src\x.cpp" and an empty path fails. An empty quoted part ends the skipping of leading spaces,
// which is why the list made of two quotes, two spaces, y and two spaces matches "  y" and not
// "y".
INSTANTIATE_TEST_SUITE_P(
    FileMasks, WildcardMaskMatch,
    testing::Values(
        // Two masks, each covering the whole name, caseless.
        MatchCase{"*.txt; *.doc", "a.txt", "", true}, MatchCase{"*.txt; *.doc", "B.DOC", "", true},
        MatchCase{"*.txt; *.doc", "a.txt.bak", "", false}, MatchCase{"*.txt; *.doc", "atxt", "", false},
        MatchCase{"*.txt; *.doc", "x.txt", "", true},
        // Leading spaces of a mask are skipped, trailing ones dropped, inner ones kept.
        MatchCase{"  *.txt  ", "x.txt", "", true}, MatchCase{"  *.txt  ", "x.txt ", "", false},
        MatchCase{"my file.txt", "my file.txt", "", true}, MatchCase{"my file.txt", "myfile.txt", "", false},
        // "?" is zero or one character, "*" any number.
        MatchCase{"a?c", "ac", "", true}, MatchCase{"a?c", "abc", "", true}, MatchCase{"a?c", "abbc", "", false},
        MatchCase{"*.tx?", "a.tx", "", true}, MatchCase{"?", "a", "", true}, MatchCase{"?", "ab", "", false},
        MatchCase{"*", "anything at all", "", true}, MatchCase{"README", "readme", "", true},
        MatchCase{"ÄRGER*.TXT", "ärger1.txt", "", true}, MatchCase{"[ä-ö]x", "Öx", "", true},
        MatchCase{"Straße", "STRASSE", "", false},
        // Separators between masks, empty masks skipped, line breaks.
        MatchCase{"a,b;c:d", "c", "", true}, MatchCase{"a,b;c:d", "d", "", true},
        MatchCase{"a,b;c:d", "c:d", "", false}, MatchCase{";;*.txt;;", "x.txt", "", true},
        MatchCase{"a\nb", "b", "", true}, MatchCase{"a\r\n\r\nb", "a", "", true},
        MatchCase{"a\r\nb", "a\r\nb", "", false},
        // Quoted parts keep separators and spaces; a line break ends the quote.
        MatchCase{"\"a;b.txt\"", "a;b.txt", "", true}, MatchCase{"\"a;b.txt\"", "b.txt", "", false},
        MatchCase{"\"x \"", "x ", "", true}, MatchCase{"\"x \"", "x", "", false},
        MatchCase{"\" x\"", " x", "", true}, MatchCase{"\"a\nb;c", "c", "", true},
        MatchCase{"\"\"  y  ", "  y", "", true}, MatchCase{"\"\"  y  ", "y", "", false},
        // Classes.
        MatchCase{"[!a]*", "bcd", "", true}, MatchCase{"[!a]*", "abc", "", false},
        MatchCase{"[!a]*", "Abc", "", false}, MatchCase{"[a-c]x", "Bx", "", true},
        MatchCase{"[]a]", "]", "", true}, MatchCase{"[a-]", "-", "", true},
        // Path masks are tried on the whole path; either separator matches.
        MatchCase{"src\\*.cpp", "x.cpp", "src/x.cpp", true}, MatchCase{"src\\*.cpp", "x.cpp", "src\\x.cpp", true},
        MatchCase{"src/*.cpp", "x.cpp", "SRC\\x.cpp", true}, MatchCase{"src\\*.cpp", "x.cpp", "lib/x.cpp", false},
        MatchCase{"src\\*.cpp", "x.cpp", "C:\\src\\x.cpp", false},
        MatchCase{"src\\*.cpp", "src\\x.cpp", "", false}, MatchCase{"*.cpp;src\\*.h", "a.cpp", "", true},
        MatchCase{"*.cpp;src\\*.h", "a.h", "src/a.h", true}, MatchCase{"*.cpp;src\\*.h", "a.h", "inc/a.h", false},
        MatchCase{"[/]x", "x", "/x", true}, MatchCase{"[/]x", "x", "\\x", true},
        MatchCase{"[\\]x", "x", "/x", true}, MatchCase{"*\\*\\*.txt", "a.txt", "C:\\dir\\a.txt", true}));

TEST(FileMasks, NulCharacterIsIgnored) {
  // The explicit length 3 keeps the character after the NUL; a plain literal would end at "a". The
  // parsed mask is then "ab", while a NUL in a tested name still counts as a character and
  // prevents the match.
  TFileMasks masks(std::u16string(u"a\0b", 3), false);
  ASSERT_TRUE(masks.HasMasks());
  EXPECT_TRUE(masks.Matches(u"", u"ab"));
  EXPECT_FALSE(masks.Matches(u"", std::u16string(u"a\0b", 3)));
}

// A chain's tokens (kind, character, counts) with their alternatives, as a
// short text.
std::string Shape(const TPatternToken* t) {
  std::string s;
  for (; t != nullptr; t = t->OwnedNext()) {
    s += std::to_string(t->Kind) + ":" + std::to_string(t->Ch) + "{" + std::to_string(t->MinCount) + "," +
         std::to_string(t->MaxCount) + "}";
    // Both ends of the subject share one token kind; only Backward tells the start from the end,
    // so it has to be part of the text.
    if (t->Kind == tkSubjectEdge) s += t->Backward ? "^" : "$";
    s += ",";
    if (t->Alternative != nullptr) s += "|" + Shape(t->Alternative);
  }
  return s;
}

TEST(FileMasks, PatternShapes) {
  TFileMasks two(u"*.txt; *.doc", false);
  ASSERT_TRUE(two.NameMatcher->Pattern);
  const TPattern& p = *two.NameMatcher->Pattern;
  EXPECT_TRUE(p.Anchored);
  ASSERT_EQ(p.Start->Kind, tkSubjectEdge);
  EXPECT_TRUE(p.Start->Backward);
  int alternatives = 0;
  // The start edge is shared and the masks branch right after it, so the alternatives are counted
  // from Start->Next and not from Start.
  for (const TPatternToken* a = p.Start->Next; a != nullptr; a = a->Alternative) {
    ++alternatives;
    const TPatternToken* last = a;
    while (last->OwnedNext() != nullptr) last = last->OwnedNext();
    // Every mask needs an end edge of its own. Without one on "*.txt", the name "a.txt.bak" would
    // be accepted.
    EXPECT_EQ(last->Kind, tkSubjectEdge);
    EXPECT_FALSE(last->Backward);
  }
  EXPECT_EQ(alternatives, 2);
  EXPECT_FALSE(two.HasPathMasks());

  // Spaces around a mask change nothing.
  TFileMasks padded(u"  *.txt  ", false);
  TFileMasks plain(u"*.txt", false);
  // The two patterns consist of different token objects, so their shapes are compared rather than
  // their pointers.
  EXPECT_EQ(Shape(padded.NameMatcher->Pattern->Start), Shape(plain.NameMatcher->Pattern->Start));

  // A path mask leaves the name pattern; a name mask stays.
  TFileMasks mixed(u"src\\*.cpp;*.h", false);
  ASSERT_TRUE(mixed.NameMatcher->Pattern);
  ASSERT_TRUE(mixed.PathMatcher->Pattern);
  EXPECT_TRUE(mixed.PathMatcher->Pattern->Anchored);
  EXPECT_EQ(mixed.PathMatcher->Pattern->Start->Kind, tkSubjectEdge);
  EXPECT_TRUE(mixed.Matches(u"", u"x.h"));
  // "src\*.cpp" exists only in the path pattern, and the path given here is empty, so the name
  // alone can't satisfy it.
  EXPECT_FALSE(mixed.Matches(u"", u"x.cpp"));

  TFileMasks pathOnly(u"src\\*.cpp", false);
  // With path masks alone there is no name pattern at all, yet HasMasks stays true. Callers must
  // not take a null name pattern for an empty list.
  EXPECT_FALSE(pathOnly.NameMatcher->Pattern);
  EXPECT_TRUE(pathOnly.HasPathMasks());
  EXPECT_TRUE(pathOnly.HasMasks());
}

TEST(FileMasks, EmptyListsParseWithoutMasks) {
  // An empty quoted part counts as an empty mask too. Such a list is valid but matches nothing, so
  // a caller has to ask HasMasks to tell "no masks" from "no match".
  for (const char* text : {"", "   ", ";", ",;: \r\n ;", "\"\"", "\n\n"}) {
    TFileMasks masks(U(text), false);
    EXPECT_TRUE(masks.Valid) << text;
    EXPECT_FALSE(masks.HasMasks()) << text;
    EXPECT_FALSE(masks.HasPathMasks()) << text;
    EXPECT_FALSE(masks.Matches(u"a", u"a")) << text;
  }
}

TEST(FileMasks, AFailedListLeavesNothingHalfBuilt) {
  TFileMasks masks;
  masks.Reset(false);
  // One name mask and one path mask, so that both patterns have content when the next Parse fails.
  masks.Parse(u"*.txt;a\\*", nullptr);
  ASSERT_TRUE(masks.Valid);
  masks.Parse(u"*.doc;[x", nullptr);
  EXPECT_FALSE(masks.Valid);
  // Building after a failed Parse is allowed and must give no matchers: the failure also discards
  // "*.txt" and "a\*" from the earlier valid list, not just the masks of its own list.
  masks.BuildMatchers();
  EXPECT_FALSE(masks.HasMasks());
  EXPECT_FALSE(masks.NameMatcher->Pattern);
  EXPECT_FALSE(masks.PathMatcher->Pattern);
}

// Error positions in characters; the masks report byte offsets in their
// UTF-16 text.
struct ErrorCase {
  const char* masks;
  std::u16string message;
  // The range is half open. In "*.txt;x[ab" the bracket is character 7 and the text ends at 10; in
  // "*.c;[z-a]" only the upper bound "a" is marked, 7 to 8.
  int32_t pos;
  int32_t end;
};

TEST(FileMasks, SyntaxErrors) {
  const std::vector<ErrorCase> cases = {
      {"[abc", u"没有一个右方括号字符类 [abc。", 0, 4},
      {"*.txt;x[ab", u"没有一个右方括号字符类 [ab。", 7, 10},
      {"a\n[!", u"没有一个右方括号字符类 [!。", 2, 4},
      {"*.c;[z-a]", u"反转的字符类范围不受支持。第一次与最低的 ASCII/Unicode 索引指定的字符。", 7, 8},
  };
  for (const ErrorCase& c : cases) {
    TFileMasks masks(U(c.masks), false);
    EXPECT_FALSE(masks.Valid) << c.masks;
    EXPECT_EQ(masks.ErrorText, c.message) << c.masks;
    // A UTF-16 unit is two bytes and the masks here are plain ASCII, so character 7 is reported as
    // byte offset 14.
    EXPECT_EQ(masks.ErrorPos, 2 * c.pos) << c.masks;
    EXPECT_EQ(masks.ErrorEnd, 2 * c.end) << c.masks;
    EXPECT_FALSE(masks.HasMasks()) << c.masks;
    // The thread's parser holds nothing of the failed list.
    masks.SetMasks(u"*.h", false);
    ASSERT_TRUE(masks.Valid);
    EXPECT_TRUE(masks.Matches(u"", u"a.h"));
    // Matters for "*.txt;x[ab", where "*.txt" was already parsed when the bracket failed. If it
    // stayed in the parser, the new list "*.h" would accept "a.txt" as well.
    EXPECT_FALSE(masks.Matches(u"", u"a.txt")) << c.masks;
  }
}

// Data bound to one mask list.
struct ListData : TPatternActionData {
  explicit ListData(int id_) : id(id_) {}
  int id;
};

TEST(FileMasks, SeveralListsTellWhichMatched) {
  ListData text(1), office(2), headers(3);
  TFileMasks masks;
  // Reset starts a new set, each Parse adds a list with its own data, and nothing can be matched
  // until BuildMatchers has turned the collected masks into matchers.
  masks.Reset(false);
  masks.Parse(u"*.txt;*.log", &text);
  ASSERT_TRUE(masks.Valid);
  masks.Parse(u"*.doc", &office);
  ASSERT_TRUE(masks.Valid);
  masks.Parse(u"include\\*.h", &headers);
  ASSERT_TRUE(masks.Valid);
  masks.BuildMatchers();
  ASSERT_TRUE(masks.HasMasks());
  ASSERT_TRUE(masks.HasPathMasks());

  struct Row {
    const char16_t* path;
    const char16_t* name;
    TPatternActionData* data;
  };
  // The two rows expecting null come after successful ones, so a pointer left over from an earlier
  // match would be noticed. "src/x.h" fails because "include\*.h" has to match from the start of
  // the path.
  const std::vector<Row> rows = {
      {u"", u"a.log", &text},        {u"", u"A.DOC", &office}, {u"include/x.h", u"x.h", &headers},
      {u"", u"b.txt", &text},        {u"src/x.h", u"x.h", nullptr}, {u"", u"a.bin", nullptr},
  };
  for (const Row& r : rows) {
    const bool matched = masks.Matches(r.path, r.name);
    EXPECT_EQ(matched, r.data != nullptr) << Utf16ToUtf8(r.name);
    EXPECT_EQ(masks.MatchedData, r.data) << Utf16ToUtf8(r.name);
  }
}

TEST(FileMasks, SecondListStartsAfterPathMasks) {
  // The first list holds only a path mask; the second list's name masks
  // still form the name pattern.
  ListData a(1), b(2);
  TFileMasks masks;
  masks.Reset(false);
  masks.Parse(u"x\\*;y/*", &a);
  // The path mask sits between two name masks, so taking it out must join "*.c" and "*.h" again;
  // the check on "m.h" would fail if the chain ended at the gap.
  masks.Parse(u"*.c;z\\*;*.h", &b);
  masks.BuildMatchers();
  ASSERT_TRUE(masks.Valid);
  EXPECT_TRUE(masks.Matches(u"", u"m.c"));
  EXPECT_EQ(masks.MatchedData, &b);
  EXPECT_TRUE(masks.Matches(u"", u"m.h"));
  EXPECT_TRUE(masks.Matches(u"y\\m", u"m"));
  EXPECT_EQ(masks.MatchedData, &a);
  EXPECT_TRUE(masks.Matches(u"z/m", u"m"));
  EXPECT_EQ(masks.MatchedData, &b);
  EXPECT_FALSE(masks.Matches(u"w/m", u"m"));
}

TEST(FileMasks, ResetDropsAnUnbuiltList) {
  TFileMasks masks;
  masks.Reset(false);
  masks.Parse(u"*.txt;a\\*", nullptr);
  // Drops the collected masks although BuildMatchers never ran. The dropped list had a path mask
  // as well, hence the HasPathMasks check at the end.
  masks.Reset(false);
  masks.Parse(u"*.doc", nullptr);
  masks.BuildMatchers();
  EXPECT_TRUE(masks.Matches(u"", u"a.doc"));
  EXPECT_FALSE(masks.Matches(u"", u"a.txt"));
  EXPECT_FALSE(masks.HasPathMasks());
}

TEST(FileMasks, InclusionWithExclusion) {
  TFileMasks include(u"*.cpp;*.h", false);
  // "build\*\*" needs two separators, so "build/x/a.h" is excluded while "build/a.h" is still
  // taken.
  TFileMasks exclude(u"test_*; build\\*\\*", false);
  ASSERT_TRUE(include.HasMasks());
  ASSERT_TRUE(exclude.HasMasks());
  struct Row {
    const char16_t* path;
    const char16_t* name;
    bool taken;
  };
  const std::vector<Row> rows = {
      {u"src/a.cpp", u"a.cpp", true},          {u"src/test_a.cpp", u"test_a.cpp", false},
      {u"build/x/a.h", u"a.h", false},         {u"build/a.h", u"a.h", true},
      {u"src/a.txt", u"a.txt", false},         {u"BUILD\\sub\\Z.CPP", u"Z.CPP", false},
  };
  for (const Row& r : rows) {
    // A file is taken when the first list matches and the second doesn't; "src/a.txt" is already
    // refused by the first.
    const bool taken = include.Matches(r.path, r.name) && !exclude.Matches(r.path, r.name);
    EXPECT_EQ(taken, r.taken) << Utf16ToUtf8(r.path);
  }
}

TEST(FileMasks, LongNamesAndPaths) {
  std::u16string deep;
  for (int i = 0; i < 300; ++i) deep += u"dir\\";
  // The path has 300 directories but the mask only one separator, so "*" has to run across
  // separators for this to match.
  TFileMasks masks(u"*\\*.txt", false);
  EXPECT_TRUE(masks.Matches(deep + u"a.txt", u"a.txt"));
  EXPECT_FALSE(masks.Matches(deep + u"a.txz", u"a.txz"));

  const std::u16string longName(20000, u'a');
  // Both masks begin to match on a long run of "a". The added "c" makes both fail at the very end,
  // and that must come back as a plain false, not as a matcher limit.
  TFileMasks names(u"*a;a*b", false);
  EXPECT_TRUE(names.Matches(u"", longName));
  EXPECT_FALSE(names.Matches(u"", longName + u"c"));
}

TEST(FileMasks, LongMaskLists) {
  // Two thousand masks, every tenth a path mask.
  std::u16string list;
  for (int i = 0; i < 2000; ++i) {
    const std::u16string n = Utf8ToUtf16(std::to_string(i));
    // Numbers divisible by ten give path masks such as "d1990\*", the others name masks such as
    // "*.e1999". So "d1991/x" finds no mask, and "x.e2000" lies just past the last number.
    list += (i % 10 == 0 ? u"d" + n + u"\\*" : u"*.e" + n) + u";";
  }
  TFileMasks masks(list, false);
  ASSERT_TRUE(masks.Valid);
  EXPECT_TRUE(masks.Matches(u"", u"x.e1999"));
  EXPECT_TRUE(masks.Matches(u"d1990/x", u"x"));
  EXPECT_FALSE(masks.Matches(u"d1991/x", u"x"));
  EXPECT_FALSE(masks.Matches(u"", u"x.e2000"));

  // One mask of many characters.
  const std::u16string one(30000, u'?');
  TFileMasks questions(one + u"x", false);
  ASSERT_TRUE(questions.Valid);
  // Three of the question marks take "a", "b" and "c" and the rest match nothing, before the
  // literal "x".
  EXPECT_TRUE(questions.Matches(u"", u"abcx"));
}

TEST(FileMasks, HostileTextsParse) {
  struct Row {
    std::u16string text;
    bool valid;
    std::u16string name;
    const char16_t* path;
    bool matches;
  };
  // In the second row the first "]" is a member of the class and the next closes it, leaving 19998
  // literal ones, so 19999 characters match. An even number of quotes leaves ";" as a separator
  // and "b" matches alone; an odd number keeps the quote open, and "a;b" is one mask. The
  // surrogate literal is split because the hex escape would otherwise swallow the letters "abc".
  const std::vector<Row> rows = {
      {std::u16string(20000, u'['), false, u"", u"", false},
      {u"[" + std::u16string(20000, u']'), true, std::u16string(19999, u']'), u"", true},
      {std::u16string(20000, u'\\') + u"x", true, u"x", u"//x", false},
      {std::u16string(20000, u'"') + u"a;b", true, u"b", u"", true},
      {std::u16string(20001, u'"') + u"a;b", true, u"a;b", u"", true},
      {std::u16string(20000, u';'), true, u"", u"", false},
      {u"\xD800" u"*\xDC00", true, u"\xD800" u"abc\xDC00", u"", true},
      {std::u16string(20000, u'*') + u"a", true, u"ba", u"", true},
  };
  for (const Row& r : rows) {
    TFileMasks masks(r.text, false);
    EXPECT_EQ(masks.Valid, r.valid) << r.text.size();
    // Covers both the failed list and the valid one without masks; neither has a pattern to run,
    // so the row must not expect a match.
    if (!masks.HasMasks()) {
      EXPECT_FALSE(r.matches);
      continue;
    }
    EXPECT_EQ(masks.Matches(r.path, r.name), r.matches) << r.text.size() << " " << int(r.text[0]);
  }
}

TEST(FileMasks, HostileMaskStopsAtTheMatcherLimit) {
  TFileMasks masks(u"*a*a*a*a*a*a*a*a*a*a*a*a*b", false);
  ASSERT_TRUE(masks.HasMasks());
  // Lowers the step limit so that the search gives up quickly. The name has no "b", so every way
  // of spreading the letters over the stars would have to be tried before failing.
  masks.NameMatcher->SearchStepBase = 200000;
  const std::u16string name(300, u'a');
  // No answer is not "no match": an exclusion list would stop excluding.
  try {
    masks.Matches(u"", name);
    // Reached only if Matches returned instead of throwing; either return value would be wrong
    // here.
    ADD_FAILURE() << "no EFileMaskMatch";
  } catch (const EFileMaskMatch& e) {
    EXPECT_EQ(e.Message(), std::u16string(msg::kMatcherCatastrophicBacktracking));
  }
  // The status outlives the exception, so a caller can still read the reason from the matcher.
  EXPECT_EQ(masks.NameMatcher->Status.load(), pmsCatastrophicBacktracking);
  // The matcher serves the next name as usual.
  EXPECT_TRUE(masks.Matches(u"", u"aaaaaaaaaaaab"));
}

TEST(FileMasks, EveryThreadParsesWithItsOwnParser) {
  std::vector<std::thread> threads;
  // Each thread changes only its own element and the sums are read after the joins, so no lock is
  // needed.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    // The index is captured by value because the loop changes it while the threads run.
    threads.emplace_back([t, &failures] {
      const std::u16string ext = u"*.e" + std::u16string(1, char16_t(u'0' + t));
      for (int i = 0; i < 50; ++i) {
        TFileMasks masks(ext + u";dir\\*", false);
        if (!masks.Matches(u"", u"x.e" + std::u16string(1, char16_t(u'0' + t)))) ++failures[t];
        // Tries the extension used by the next thread, 3 wrapping round to 0. It would match if
        // masks from another thread got into this list.
        if (masks.Matches(u"", u"x.e" + std::u16string(1, char16_t(u'0' + (t + 1) % 4)))) ++failures[t];
      }
      // Has to run on the worker itself, since the parsers it frees belong to the calling thread.
      TFileMasks::FreeThreadMaskParsers();
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < 4; ++t) EXPECT_EQ(failures[t], 0) << t;
}

// A stand-in regex-mask compiler: every mask is a literal name; "!" is a
// syntax error at its position.
class FakeMaskCompiler : public TFileMaskRegexCompiler {
 public:
  void StartCombinedPattern() override { Pattern.reset(); }
  bool AddCombinedMasks(const std::u16string& Text, TPatternTokenEvent Event, TPatternActionData* Data) override {
    const size_t bang = Text.find(u'!');
    // Throws away masks added earlier too, so a failed list can't leave a partial pattern for
    // TakePatterns.
    if (bang != std::u16string::npos) {
      Pattern.reset();
      Error = static_cast<int32_t>(bang);
      return false;
    }
    // Built at the first mask, so TakePatterns gives a null name pattern when nothing was added.
    if (!Pattern) {
      Pattern = std::make_unique<TPattern>();
      Pattern->Anchored = true;
      Pattern->Start = TPatternToken::CreateSubjectEdge(true);
    }
    // Each mask gets its own end edge carrying its event and data. That is how a match on "two"
    // reports the second list and not the first.
    TPatternToken* end = TPatternToken::CreateSubjectEdge(false);
    end->OnMatch = Event;
    end->Data = Data;
    // Masks branch after the shared start edge, the same layout the wildcard parser produces.
    test::AppendAlternative(Pattern->Start->Next, test::Chain({TPatternToken::CreateText(Text, 0), end}));
    return true;
  }
  std::u16string ErrorMessage() const override { return u"bad"; }
  int32_t ErrorStart() const override { return Error; }
  int32_t ErrorEnd() const override { return Error + 1; }
  // Moves the pattern out, leaving the compiler empty. The path pattern is reset, since this
  // compiler treats no mask as a path mask.
  void TakePatterns(std::unique_ptr<TPattern>& Name, std::unique_ptr<TPattern>& Path) override {
    Name = std::move(Pattern);
    Path.reset();
  }
  std::unique_ptr<TPattern> Pattern;
  int32_t Error = 0;
};

TEST(FileMasks, RegexMasksGoThroughTheInstalledCompiler) {
  TFileMasks::FreeThreadMaskParsers();
  SetFileMaskRegexCompilerFactory(nullptr);
  TFileMasks none(u"x", true);
  EXPECT_FALSE(none.Valid);
  // Without a factory a regex list fails like a syntax error, with Valid false and a message,
  // rather than throwing.
  EXPECT_EQ(none.ErrorText, u"此版本尚不支持正则表达式文件掩码。");
  EXPECT_FALSE(none.HasMasks());

  SetFileMaskRegexCompilerFactory([]() -> std::unique_ptr<TFileMaskRegexCompiler> {
    return std::make_unique<FakeMaskCompiler>();
  });
  ListData a(1), b(2);
  TFileMasks masks;
  masks.Reset(true);
  masks.Parse(u"one", &a);
  masks.Parse(u"two", &b);
  ASSERT_TRUE(masks.Valid);
  masks.BuildMatchers();
  EXPECT_TRUE(masks.Matches(u"", u"two"));
  EXPECT_EQ(masks.MatchedData, &b);
  EXPECT_FALSE(masks.Matches(u"", u"three"));

  masks.SetMasks(u"ab!c", true);
  EXPECT_FALSE(masks.Valid);
  EXPECT_EQ(masks.ErrorText, u"bad");
  // The compiler's positions are passed on unchanged: "!" is at index 2 of "ab!c", giving 2 and 3.
  // They aren't doubled like those of wildcard masks.
  EXPECT_EQ(masks.ErrorPos, 2);
  EXPECT_EQ(masks.ErrorEnd, 3);
  EXPECT_FALSE(masks.HasMasks());

  TFileMasks::FreeThreadMaskParsers();
  // The factory is shared by the whole program, so the fake one must not remain for later tests.
  SetFileMaskRegexCompilerFactory(nullptr);
}

// Builds a combined output as a regex-mask compiler does: each mask's
// alternatives appended at the end of the output's top-level list, then the
// mask closed.
struct SplitterFixture {
  std::unique_ptr<TPattern> Output = std::make_unique<TPattern>();
  TFileMaskSplitter Splitter;
  TPatternToken* Current = nullptr;  // where the compiler goes on

  void AddMask(std::initializer_list<const char16_t*> alternatives, bool separator) {
    for (const char16_t* text : alternatives) test::AppendAlternative(Output->Start, TPatternToken::CreateText(text, 0));
    // Must be set before CloseMask, which reads it to decide where the mask belongs and clears it
    // for the next one.
    Splitter.HasSeparator = separator;
    Current = Splitter.CloseMask(*Output);
  }
};

// Runs the pattern over text and hands it back.
bool Finds(std::unique_ptr<TPattern>& pattern, const char16_t* text) {
  if (!pattern) return false;
  TPatternMatcher matcher(std::move(pattern));
  const bool found = matcher.FindInString(text, false);
  pattern = std::move(matcher.Pattern);
  return found;
}

TEST(FileMaskSplitter, PathMasksMoveWithAllTheirAlternatives) {
  SplitterFixture f;
  f.AddMask({u"a1", u"b1"}, false);
  // After a name mask the compiler goes on from its last alternative, here "b1".
  EXPECT_EQ(f.Current, f.Output->Start->Alternative);
  f.AddMask({u"c/d"}, true);
  f.AddMask({u"e1"}, false);
  // "g1" has no separator but belongs to a mask that has one, so it must move to the path pattern
  // together with "f/".
  f.AddMask({u"f/", u"g1"}, true);
  f.AddMask({u"h1", u"i1"}, false);
  std::unique_ptr<TPattern> name, path;
  f.Splitter.TakePatterns(std::move(f.Output), name, path);
  ASSERT_TRUE(name);
  ASSERT_TRUE(path);
  for (const char16_t* n : {u"a1", u"b1", u"e1", u"h1", u"i1"}) {
    EXPECT_TRUE(Finds(name, n)) << Utf16ToUtf8(n);
    EXPECT_FALSE(Finds(path, n)) << Utf16ToUtf8(n);
  }
  for (const char16_t* n : {u"c/d", u"f/", u"g1"}) {
    EXPECT_TRUE(Finds(path, n)) << Utf16ToUtf8(n);
    EXPECT_FALSE(Finds(name, n)) << Utf16ToUtf8(n);
  }
  // TakePatterns also clears the splitter's own state, so no pointer into the patterns it gave
  // away remains.
  EXPECT_EQ(f.Splitter.NameLast, nullptr);
  EXPECT_FALSE(f.Splitter.PathPattern);
}

TEST(FileMaskSplitter, OnlyPathMasksOrNone) {
  SplitterFixture f;
  f.AddMask({u"x/"}, true);
  f.AddMask({u"y/", u"z"}, true);
  // Every mask so far was moved out, so the output list is empty and there is no token to go on
  // from.
  EXPECT_EQ(f.Current, nullptr);
  EXPECT_EQ(f.Output->Start, nullptr);
  std::unique_ptr<TPattern> name, path;
  f.Splitter.TakePatterns(std::move(f.Output), name, path);
  EXPECT_FALSE(name);
  ASSERT_TRUE(path);
  EXPECT_TRUE(Finds(path, u"z"));

  SplitterFixture empty;
  empty.Splitter.HasSeparator = true;
  // Closing a mask that added no alternatives returns null but still clears the separator flag;
  // otherwise the next mask would count as a path mask.
  EXPECT_EQ(empty.Splitter.CloseMask(*empty.Output), nullptr);
  EXPECT_FALSE(empty.Splitter.HasSeparator);
  // The path variable still holds the pattern taken above, so this also checks that TakePatterns
  // overwrites it with null.
  empty.Splitter.TakePatterns(std::move(empty.Output), name, path);
  EXPECT_FALSE(name);
  EXPECT_FALSE(path);
}

struct PathCase {
  const char16_t* path;
  // When true, a path may end at the root or after a separator: "C:\" and "C:\a\" pass with it and
  // fail without it.
  bool nameOptional;
  bool accepted;
};

TEST(PathMatcher, AcceptsWellFormedPaths) {
  std::u16string deep255 = u"C:\\";
  for (int i = 0; i < 255; ++i) deep255 += u"d\\";
  const std::u16string deep256 = deep255 + u"d\\";
  const std::u16string part260(260, u'n');
  // A drive path needs a letter, a colon and a separator, and forbidden characters are refused in
  // its parts. After "\\server\share" the rest isn't checked, so "any|thing" passes there, though
  // "C:\a|b" doesn't.
  const std::vector<PathCase> cases = {
      {u"C:\\", true, true},
      {u"C:\\a\\b.txt", true, true},
      {u"C:\\a\\", true, true},
      {u"c:\\x y\\z", false, true},
      {u"C:", true, false},
      {u"C:a", true, false},
      {u"C:\\a|b", true, false},
      {u"C:\\a\\b?", true, false},
      {u"1:\\a", true, false},
      {u"C:\\", false, false},
      {u"C:\\a\\", false, false},
      {u"C:\\a\\b.txt", false, true},
      {u"\\\\server\\share", true, true},
      {u"\\\\server\\share\\any|thing", false, true},
      {u"\\\\my-server.x\\c$", false, true},
      {u"\\\\ser$ver\\share", false, false},
      {u"\\\\server", false, false},
      {u"\\server\\share", false, false},
      {u"", true, false},
  };
  for (const PathCase& c : cases) {
    auto matcher = CreatePathMatcher(c.nameOptional);
    EXPECT_EQ(matcher->FindInString(c.path, false), c.accepted) << Utf16ToUtf8(c.path) << " " << c.nameOptional;
  }
  auto matcher = CreatePathMatcher(false);
  // Limits are tested on both sides: 255 directories before the name pass and 256 fail; a part of
  // 260 characters passes and 261 fails, both as file name and as directory.
  EXPECT_TRUE(matcher->FindInString(deep255 + u"f", false));
  EXPECT_FALSE(matcher->FindInString(deep256 + u"f", false));
  EXPECT_TRUE(matcher->FindInString(u"C:\\" + part260, false));
  EXPECT_FALSE(matcher->FindInString(u"C:\\" + part260 + u"n", false));
  EXPECT_FALSE(matcher->FindInString(u"C:\\" + part260 + u"n\\f", false));
}

}  // namespace
}  // namespace vtq
