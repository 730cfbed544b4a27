/*
 * Pins down how regexes, replacement texts and placeholder texts are coloured, and what the
 * colourers do beyond colouring: matching brackets, selecting a token on a click, handing the
 * parsed tree to their owner and applying colour schemes. Most tests build a parser, set its
 * handlers and construct a TColouredText, which runs a pass and leaves the parser bound to that
 * text and data. Later calls such as FindBrackets and ClickAt answer from that binding, so the
 * TColouredText has to stay alive and the handlers have to be set before it is constructed.
 * Expected colours are written as one number per character.
 */
#include "syntax/syntax_regex.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "pattern/replacement.h"
#include "syntax/syntax_regex_flavors.h"
#include "syntax_test_util.h"

namespace vtq {
namespace {

using test::TColouredText;

constexpr int kPlain = -1;  // the plain regex colourer, without a flavor

// Colours a regex with a fresh parser, so no state passes from one case to the next. The flavor is
// an int so that one table column can hold either kPlain or a TRegexFlavor value; the flavored
// parser asks for it through OnFlavor during the pass.
std::string RegexColours(const std::u16string& Regex, int Flavor) {
  if (Flavor == kPlain) {
    TSyntaxParserRegex Parser;
    return TColouredText(Parser, Regex).Colours();
  }
  TSyntaxParserRegexFlavored Parser;
  Parser.OnFlavor = [&](TRegexFlavor& F, std::u16string&) { F = static_cast<TRegexFlavor>(Flavor); };
  return TColouredText(Parser, Regex).Colours();
}

TEST(SyntaxParserRegex, ColoursPerCharacter) {
  struct Case {
    const char16_t* Regex;
    int Flavor;
    const char* Colours;
  };
  // A bracket's colour is 11 plus its nesting level modulo 5: levels 0 to 4 give 11 to 15, and
  // level 5 gives 11 again. Colour 0 is plain text and 2 is an error, so in "(a" the unclosed
  // bracket is 2 while the 'a' stays 0.
  const Case Cases[] = {
      // Groups by nesting level; level 5 repeats level 0.
      {u"(a)", kPlain, "11 0 11"},
      {u"((a))", kPlain, "11 12 0 12 11"},
      {u"((((((a))))))", kPlain, "11 12 13 14 15 11 0 11 15 14 13 12 11"},
      {u"(a)", rfKavrel5, "11 0 11"},
      {u"((a))", rfJava8, "11 12 0 12 11"},
      // Alternation: 3 at the top level, the group's colour inside.
      {u"a|b", kPlain, "0 3 0"},
      {u"(a|b)", kPlain, "11 0 11 0 11"},
      {u"((a|b))", rfKavrel5, "11 12 0 12 0 12 11"},
      // Mode modifiers: a span at the top level is a group; a lone modifier
      // at the top level is a meta token, inside a level-0 group it is 11.
      {u"(?i:a|b)", kPlain, "11 11 11 11 0 11 0 11"},
      {u"(?i)a", kPlain, "6 6 6 6 0"},
      {u"a(?i)b", kPlain, "0 6 6 6 6 0"},
      {u"((?i)a)", kPlain, "11 11 11 11 11 0 11"},
      {u"(?i)a", rfKavrel5, "6 6 6 6 0"},
      {u"((?i)a)", rfPerl520, "11 11 11 11 11 0 11"},
      // Quoting, escapes and literal line breaks.
      {u"\\Qa.\\E", rfKavrel5, "6 6 0 0 6 6"},
      {u"a\\E", rfKavrel5, "0 2 2"},
      {u"\\.", kPlain, "4 4"},
      {u"a\nb", kPlain, "0 0 0"},
      // Classes.
      {u"[a-z]", kPlain, "7 10 10 10 7"},
      {u"[ab]", kPlain, "7 8 8 7"},
      {u"[\\d]", kPlain, "7 9 9 7"},
      {u"[a-z]", rfJava8, "7 10 10 10 7"},
      // An unclosed group: the bracket is an error, its content as usual.
      {u"(a", kPlain, "2 0"},
      {u"(a[b]", kPlain, "2 0 7 8 7"},
      // Quantifiers and anchors are regex tokens.
      {u"a+$", kPlain, "0 3 3"},
      // Comments.
      {u"a(?#x)", kPlain, "0 5 5 5 5 5"},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(RegexColours(C.Regex, C.Flavor), C.Colours) << Utf16ToUtf8(C.Regex) << " flavor " << C.Flavor;
  }
}

// The levels the colouring relies on: groups count from 0, alternations and
// modifiers inside a group copy their parent's level, and a lone modifier at
// the top level has -1. (Top-level alternations are coloured by having no
// parent, whatever their level.)
TEST(SyntaxParserRegex, NestingLevelsOfParsedRegexes) {
  struct Case {
    const char16_t* Regex;
    int Flavor;
    std::vector<int32_t> Depths;  // of the group, alternation and modifier tokens in walk order
  };
  const Case Cases[] = {
      {u"(a|(?i)b)", kPlain, {0, 0, 0, 0}},
      {u"(?i)a(b)", kPlain, {-1, -1, 0}},
      {u"a(?i)b", kPlain, {-1, -1}},
      {u"((a))", kPlain, {0, 1}},
      {u"(a(b(c(d(e(f))))))", kPlain, {0, 1, 2, 3, 4, 5}},
      {u"((?i)a|b)", rfKavrel5, {0, 0, 0, 0}},
      {u"(?i)a(b|c)", rfKavrel5, {-1, -1, 0, 0}},
      {u"(?i:a|b)", rfKavrel5, {0, 0, 0}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Regex));
    TKVEditorDataUnicodeString Text(C.Regex);
    std::unique_ptr<TRegexTree> Tree;
    // Each parser needs its matching tree class, and the options, with the flavor where there is
    // one, are set on the tree before Parse reads the text.
    if (C.Flavor == kPlain) {
      Tree = std::make_unique<TRegexTree>(true);
      Tree->Options = std::make_unique<TRegexOptions>();
      TRegexParser(false).Parse(&Text, 0, Text.Size, Tree.get());
    } else {
      auto F = std::make_unique<TRegexTreeFlavored>();
      F->Flavor = static_cast<TRegexFlavor>(C.Flavor);
      F->Options = std::make_unique<TRegexOptionsFlavored>();
      TRegexParserFlavored(false).Parse(&Text, 0, Text.Size, F.get());
      // Moved to the base pointer so that the walk below is the same for both parsers.
      Tree = std::move(F);
    }
    std::vector<int32_t> Depths;
    TRegexTree::ForEachToken(Tree->Root.get(), [&](TRegexTreeToken* T) {
      // Tokens of kind 1 without a parent are left out, so their level is not pinned by this test.
      if (T->TokenType == rttToken && (T->Aspect.Kind == 6 || (T->Aspect.Kind == 1 && T->Parent))) {
        Depths.push_back(T->Depth);
      }
    });
    EXPECT_EQ(Depths, C.Depths);
  }
}

TEST(SyntaxParserRegexReplace, ColoursPerCharacter) {
  TSyntaxParserRegexReplace Parser;
  // The owner binds the backreference check to the regex tree.
  Parser.OnCheckBackRef = [](int32_t N, const std::u16string&, bool) { return N == 1; };
  EXPECT_EQ(TColouredText(Parser, u"$1\\\\x").Colours(), "3 3 4 4 0");
  EXPECT_EQ(TColouredText(Parser, u"ab").Colours(), "0 0");
  EXPECT_EQ(TColouredText(Parser, u"a$2").Colours(), "0 2 2");  // no such group
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

using test::TColouredText;
using test::TRecordingEditor;

// The bracket found and its partner, each as a start and an end. A start of -1 means there is
// none, and the end beside it then carries no meaning.
struct TBrackets {
  int32_t Start, End, PartnerStart, PartnerEnd;
  uint8_t Status;
};

// Bracket matching at caret A with the selection's other end B (character
// positions; the text holds two bytes per character).
TBrackets FindAt(const std::u16string& Regex, int32_t A, int32_t B, bool Enclosing = false) {
  TSyntaxParserRegex Parser;
  TColouredText T(Parser, Regex);
  // Start and End go in as the caret and the other end of the selection, in bytes, and come back
  // as the bracket found. Status begins at 9, a value no case expects, so a status that was never
  // written fails the comparison.
  TBrackets R{A * 2, B * 2, 0, 0, 9};
  Parser.FindBrackets(true, Enclosing, false, R.Start, R.End, R.PartnerStart, R.PartnerEnd, R.Status);
  // Halves byte offsets back to character positions. Only positive values are touched, because -1
  // / 2 is 0 in C++ and would turn "none" into a valid position.
  auto Chars = [](int32_t& P) {
    if (P > 0) P /= 2;
  };
  Chars(R.Start), Chars(R.End), Chars(R.PartnerStart), Chars(R.PartnerEnd);
  return R;
}

TEST(SyntaxParserRegex, BracketMatching) {
  struct Case {
    const char* Name;
    const char16_t* Regex;
    int32_t A, B;
    bool Enclosing;
    int32_t Start, End, PartnerStart, PartnerEnd;
    uint8_t Status;
  };
  // In "(a)(b)" position 3 touches both ')' and '('. Without a selection the opening at 3 to 4
  // wins, with its partner at 5 to 6. With the selection's other end at 1 the closing at 2 to 3 is
  // taken instead, with its partner at 0 to 1. An unclosed opening is still reported, with status
  // 2 and no partner.
  const Case Cases[] = {
      {"at an opening", u"(a)", 0, 0, false, 0, 1, 2, 3, 0},
      {"at a closing", u"(a)", 3, 3, false, 2, 3, 0, 1, 0},
      {"unclosed", u"(a", 0, 0, false, 0, 1, -1, 0, 2},
      {"between ) and (: the opening", u"(a)(b)", 3, 3, false, 3, 4, 5, 6, 0},
      {"forward selection ending there: the closing", u"(a)(b)", 3, 1, false, 2, 3, 0, 1, 0},
      {"a class", u"x[ab]", 1, 1, false, 1, 2, 4, 5, 0},
      {"nested, inner opening", u"((a))", 1, 1, false, 1, 2, 3, 4, 0},
      {"nothing at plain text", u"a(b)", 0, 0, false, -1, 0, -1, 0, 0},
      {"enclosing group around the caret", u"(ab)", 2, 2, true, 0, 1, 3, 4, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TBrackets R = FindAt(C.Regex, C.A, C.B, C.Enclosing);
    EXPECT_EQ(R.Start, C.Start);
    EXPECT_EQ(R.PartnerStart, C.PartnerStart);
    EXPECT_EQ(R.Status, C.Status);
    // The ends are compared only where a bracket is expected, since they mean nothing beside a
    // start of -1.
    if (C.Start >= 0) {
      EXPECT_EQ(R.End, C.End);
    }
    if (C.PartnerStart >= 0) {
      EXPECT_EQ(R.PartnerEnd, C.PartnerEnd);
    }
  }
  // The replacement colourer finds no pairs.
  TSyntaxParserRegexReplace Replace;
  TColouredText T(Replace, u"(a)");
  int32_t P1 = 0, P2 = 0, P3 = 0, P4 = 0;
  uint8_t S = 0;
  Replace.FindBrackets(true, true, false, P1, P2, P3, P4, S);
  EXPECT_EQ(P1, -1);
  EXPECT_EQ(P3, -1);
}

TEST(SyntaxParserRegex, ClickSelectsTheToken) {
  TSyntaxParserRegex Parser;
  // In bytes, 'a' is 0 to 2, "\d" is 2 to 6 and '+' is 6 to 8. A click at 7, inside the '+',
  // therefore selects 6 to 8.
  TColouredText T(Parser, u"a\\d+");
  TRecordingEditor E;
  EXPECT_TRUE(Parser.ClickAt(&E, 2));  // the boundary before \d takes \d
  EXPECT_EQ(E.SelFrom, 2);
  EXPECT_EQ(E.SelTo, 6);
  EXPECT_EQ(E.Caret, 6);
  EXPECT_TRUE(Parser.ClickAt(&E, 7));
  EXPECT_EQ(E.SelFrom, 6);
  EXPECT_EQ(E.SelTo, 8);

  TRecordingEditor Empty;
  // Each new TColouredText binds the same parser to another text, so the clicks that follow are
  // answered from the newest one.
  TColouredText None(Parser, u"");
  EXPECT_FALSE(Parser.ClickAt(&Empty, 0));
  TColouredText Plain(Parser, u"abc");  // one run of plain text: not coloured yet
  EXPECT_FALSE(Parser.ClickAt(&Empty, 2));
  // Neither of the refused clicks has touched the editor's selection.
  EXPECT_EQ(Empty.SelFrom, -1);
}

TEST(SyntaxParserRegexFlavored, OnePassParsesOnceAndHandsTheTreeOn) {
  TSyntaxParserRegexFlavored Parser;
  // Records the order of the handlers: the flavor comes first because the options are restricted
  // to it, and the tree comes last, once it has been built.
  std::vector<std::string> Calls;
  TRegexTree* Seen = nullptr;
  Parser.OnFlavor = [&](TRegexFlavor& F, std::u16string&) {
    Calls.push_back("flavor");
    F = rfJava8;
  };
  Parser.OnOptions = [&](TRegexOptions* O) {
    Calls.push_back("options");
    // Free-spacing is asked for; Java allows it, so it survives the restriction.
    O->FreeSpacing = true;
  };
  Parser.OnTree = [&](TObject* Sender, TRegexTree* Tree) {
    Calls.push_back("tree");
    EXPECT_EQ(Sender, &Parser);
    Seen = Tree;
  };
  TColouredText T(Parser, u"(a)");
  EXPECT_EQ(Calls, (std::vector<std::string>{"flavor", "options", "tree"}));
  auto& D = dynamic_cast<TSyntaxDataRegex&>(*T.Data);
  // The handler receives the very tree that the syntax data owns, not a copy, so the pointer is
  // valid only as long as the data keeps that tree.
  ASSERT_EQ(Seen, D.Tree.get());
  auto* F = dynamic_cast<TRegexTreeFlavored*>(Seen);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->Flavor, rfJava8);
  EXPECT_EQ(F->FlavorName, RegexFlavorName(rfJava8));  // an empty description takes the display name
  EXPECT_TRUE(F->Options->FreeSpacing);
  EXPECT_NE(F->Root, nullptr);
  // The events are detached after the parse.
  ASSERT_NE(Parser.RegexParser, nullptr);
  EXPECT_FALSE(Parser.RegexParser->OnCheckBackRef);
  EXPECT_FALSE(Parser.RegexParser->OnGetPlaceholder);

  // An empty box: PrepareTree hands an empty tree with the flavor on.
  Calls.clear();
  Parser.PrepareTree(T.Data.get());
  EXPECT_EQ(Calls, (std::vector<std::string>{"flavor", "options", "tree"}));
  // The handler has set Seen again, so the checks go through it and not through F, which was taken
  // from the first pass.
  EXPECT_EQ(Seen, D.Tree.get());
  EXPECT_EQ(Seen->Root, nullptr);
  EXPECT_EQ(static_cast<TRegexTreeFlavored*>(Seen)->Flavor, rfJava8);
}

TEST(SyntaxParserRegexFlavored, PreprocessedCopyAndOwnTextBoundAgain) {
  TSyntaxParserRegexFlavored Parser;
  Parser.OnFlavor = [](TRegexFlavor& F, std::u16string&) { F = rfPerl520; };
  ASSERT_TRUE(RegexFlavorNeedsPreprocessor(rfPerl520));
  TKVEditorData* Parsed = nullptr;
  // Notes which text the parser is bound to at the moment the tree is handed over.
  Parser.OnTree = [&](TObject*, TRegexTree*) { Parsed = Parser.Text; };
  TColouredText T(Parser, u"\\Ua(b)");
  EXPECT_NE(Parsed, nullptr);
  // Only the addresses are compared. Parsed must not be dereferenced here, because the parser is
  // no longer bound to that copy.
  EXPECT_NE(Parsed, T.Text.get());  // the pass parsed a copy
  EXPECT_EQ(Parser.Text, T.Text.get());
  EXPECT_EQ(Parser.SavedText, nullptr);

  // Also when a handler raises.
  Parser.OnTree = [](TObject*, TRegexTree*) { throw Exception(u"handler"); };
  // The pass is run by hand so that the exception can be caught around ParseRange alone.
  // BeginParse still has to come first, as in a normal pass.
  auto Data = Parser.CreateSyntaxData();
  TKVEditorDataUnicodeString Text(u"\\Ua");
  Parser.Prepare(Data.get(), &Text);
  Data->BeginParse(0, Text.Size, nullptr, 0);
  int32_t From = 0, To = Text.Size;
  EXPECT_THROW(Parser.ParseRange(From, To, 0, Text.Size, false, false), Exception);
  // The parser's own text is bound again and the check handler detached even though the pass was
  // left by an exception. Otherwise the parser would go on pointing at the preprocessed copy.
  EXPECT_EQ(Parser.Text, &Text);
  EXPECT_EQ(Parser.SavedText, nullptr);
  EXPECT_FALSE(Parser.RegexParser->OnCheckBackRef);
}

TEST(SyntaxParserPlaceholders, PlaceholderRuns) {
  struct Case {
    const char16_t* Text;
    const char16_t* Known;  // the placeholder the handler knows
    bool Valid;             // and whether it gives a placeholder object
    const char* Colours;
  };
  // A candidate that the handler does not know gives up only its opening percent sign. In "%a%b%"
  // the text "%a%" is refused, and the second '%' then opens "%b%", which gives 0 0 3 3 3. A lone
  // '%' without a partner stays plain.
  const Case Cases[] = {
      {u"a%b%c", u"%b%", true, "0 3 3 3 0"},
      {u"a%b%c", u"%x%", true, "0 0 0 0 0"},
      {u"a%b%c", u"%b%", false, "0 2 2 2 0"},
      {u"%a%b%", u"%b%", true, "0 0 3 3 3"},
      {u"%b%%b%", u"%b%", true, "3 3 3 3 3 3"},
      {u"50%", u"%b%", true, "0 0 0"},
  };
  TPatternPlaceholder Placeholder(u"b");
  TPatternPlaceholder* Object = &Placeholder;
  for (const Case& C : Cases) {
    SCOPED_TRACE(Utf16ToUtf8(C.Text));
    TSyntaxParserPlaceholders Parser;
    // The handler has three answers: false leaves the text plain, true with an object makes it a
    // placeholder (3), and true with null makes it an error (2).
    Parser.OnGetPlaceholder = [&](const std::u16string& P, TPatternPlaceholder*& Out) {
      if (P != C.Known) return false;
      Out = C.Valid ? Object : nullptr;
      return true;
    };
    EXPECT_EQ(TColouredText(Parser, C.Text).Colours(), C.Colours);
  }
  // Without a handler nothing is a placeholder; a click on plain text does nothing.
  TSyntaxParserPlaceholders Parser;
  TColouredText T(Parser, u"%b%");
  EXPECT_EQ(T.Colours(), "0 0 0");
  TRecordingEditor E;
  EXPECT_FALSE(Parser.ClickAt(&E, 1));
  Parser.OnGetPlaceholder = [&](const std::u16string&, TPatternPlaceholder*& Out) {
    Out = Object;
    return true;
  };
  // The handler was set after the first pass, so a new pass is needed before it takes effect. The
  // placeholder covers bytes 2 to 8, and a click at 4 selects all of it.
  TColouredText U(Parser, u"x%b%y");
  EXPECT_TRUE(Parser.ClickAt(&E, 4));
  EXPECT_EQ(E.SelFrom, 2);
  EXPECT_EQ(E.SelTo, 8);
  EXPECT_EQ(E.Caret, 8);
}

TEST(SyntaxColorsRegex, EntriesNamesAndVariants) {
  TSyntaxColorsRegex S;
  EXPECT_EQ(S.GetCount(), 16);
  std::vector<std::u16string> Names;
  S.GetSyntaxNames(Names, false);
  // Two of the 16 entries have no name in this list. Adding the list separator raises both counts
  // by one, to 17 entries and 15 names.
  EXPECT_EQ(Names.size(), 14u);
  EXPECT_EQ(Names.front(), u"语法错误");
  EXPECT_EQ(Names.back(), u"组 （嵌套级别 5）");
  S.AddListSeparatorColor();
  EXPECT_EQ(S.GetCount(), 17);
  Names.clear();
  // With true as the second argument each name carries the scheme's prefix, as the last one shows.
  S.GetSyntaxNames(Names, true);
  EXPECT_EQ(Names.size(), 15u);
  EXPECT_EQ(Names.back(), u"正则表达式︰ 列表分隔符");
  // The separator is appended after the 16 fixed entries, so it sits at index 16 and the existing
  // indexes do not move.
  EXPECT_EQ(S.ListSeparatorColor, S.GetColors(16));
  EXPECT_EQ(S.ListSeparatorColor->FGColor, clWindow);
  EXPECT_EQ(S.ListSeparatorColor->BGColor, clWindowText);
  EXPECT_EQ(S.ListSeparatorColor->Style, fsBold);
  EXPECT_EQ(S.GetColors(5)->Style, fsBold | fsItalic);
  EXPECT_EQ(S.GetColors(15)->BGColor, 0x329600u);

  TSyntaxColorsRegExWOB W;
  W.AddListSeparatorColor();
  EXPECT_EQ(W.GetColors(1)->BGColor, 0xFFD0B0u);
  EXPECT_EQ(W.GetColors(12)->FGColor, 0x00FF00u);
  EXPECT_EQ(W.ListSeparatorColor->BGColor, 0xFFFFFFu);

  TSyntaxColorsRegExNone N;
  N.AddListSeparatorColor();
  for (int32_t i = 0; i < N.GetCount(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(N.GetColors(i)->FGColor, clDefault);
    EXPECT_EQ(N.GetColors(i)->BGColor, clDefault);
    // Bold on the separator is the one style left in this scheme; the other entries differ in
    // nothing from default text.
    EXPECT_EQ(N.GetColors(i)->Style, i == 16 ? fsBold : 0);
  }
}

TEST(SyntaxParserRegex, ApplyColors) {
  TSyntaxParserRegex Parser;
  // The classic regex colours by default.
  EXPECT_EQ(Parser.GetSyntaxColors(3)->BGColor, 0xFFC080u);
  EXPECT_EQ(Parser.GetSyntaxColors(13)->BGColor, 0x006000u);
  EXPECT_EQ(Parser.GetSyntaxColorNames(11), u"组 （嵌套级别 1）");
  // An index beyond the last colour falls back to plain text, for the name as well as for the
  // colour.
  EXPECT_EQ(Parser.GetSyntaxColorNames(40), u"文本");
  EXPECT_EQ(Parser.GetSyntaxColors(40), Parser.GetSyntaxColors(0));

  // From a general scheme: plain, error, escaped and comment only.
  TSyntaxColors General;
  // Set so that the check below can tell a copy of colours and style from a copy of the whole
  // entry: this cursor must not reach ColorError.
  General.GetColors(31)->Cursor = crHandPoint;
  Parser.ApplyColors(General);
  EXPECT_EQ(Parser.ColorError->FGColor, 0xFFFFFFu);
  EXPECT_EQ(Parser.ColorError->BGColor, 0x4040FFu);
  EXPECT_EQ(Parser.ColorError->Cursor, 0);  // colours and style only
  EXPECT_EQ(Parser.ColorEscaped->BGColor, 0xC0C0C0u);
  EXPECT_EQ(Parser.ColorComment->FGColor, 0x008000u);
  EXPECT_EQ(Parser.ColorComment->Style, fsItalic);
  EXPECT_EQ(Parser.ColorSpecial->BGColor, 0xFFC080u);  // kept
  EXPECT_EQ(Parser.ColorNest3->BGColor, 0x006000u);

  // From a regex scheme: whole entries by index.
  TSyntaxColorsRegExWOB W;
  // The counterpart to the general scheme: entries of a regex scheme are copied whole, so here the
  // cursor does arrive.
  W.GetColors(9)->Cursor = crHandPoint;
  Parser.ApplyColors(W);
  EXPECT_EQ(Parser.ColorCharClassSpecial->BGColor, 0x004490u);
  EXPECT_EQ(Parser.ColorCharClassSpecial->Cursor, crHandPoint);
  EXPECT_EQ(Parser.ColorPlain->FGColor, 0xFFFFFFu);
}

}  // namespace
}  // namespace vtq

namespace vtq {
namespace {

using test::TColouredText;

TEST(SyntaxParserRegexReplaceFlavored, ColoursPerCharacter) {
  struct Case {
    const char16_t* Text;
    TRegexReplaceFlavor Flavor;
    const char* Colours;
  };
  // The check handler below accepts group 1 alone, so "$2" is an error. "$$" is one escape of two
  // characters, and both get colour 4.
  const Case Cases[] = {
      {u"$1\\\\x", rrfKavrel5, "3 3 4 4 0"},
      {u"$1\\\\x", rrfJava7, "3 3 4 4 0"},
      {u"a$2", rrfKavrel5, "0 2 2"},  // no such group
      {u"$$", rrfDotNET11, "4 4"},
  };
  for (const Case& C : Cases) {
    TSyntaxParserRegexReplaceFlavored Parser;
    Parser.OnFlavor = [&](TRegexReplaceFlavor& F, std::u16string&) { F = C.Flavor; };
    Parser.OnCheckBackRef = [](int32_t N, const std::u16string&, bool) { return N == 1; };
    EXPECT_EQ(TColouredText(Parser, C.Text).Colours(), C.Colours) << Utf16ToUtf8(C.Text) << " " << C.Flavor;
  }
}

TEST(SyntaxParserRegexReplaceFlavored, PassAndEmptyTree) {
  TSyntaxParserRegexReplaceFlavored Parser;
  std::vector<std::string> Calls;
  TRegexTree* Seen = nullptr;
  Parser.OnFlavor = [&](TRegexReplaceFlavor& F, std::u16string& D) {
    Calls.push_back("flavor");
    F = rrfJava7;
    // A description given by the handler is kept as the tree's FlavorName; the flavor's display
    // name stands in only when it is left empty.
    D = u"mine";
  };
  Parser.OnOptions = [&](TRegexOptions*) { Calls.push_back("options"); };
  Parser.OnTree = [&](TObject*, TRegexTree* T) {
    Calls.push_back("tree");
    Seen = T;
  };
  bool Asked = false;
  Parser.OnCheckBackRefCanNonParticipating = [&](int32_t, const std::u16string&) {
    Asked = true;
    return false;
  };
  Parser.OnCheckBackRef = [](int32_t, const std::u16string&, bool) { return true; };
  TColouredText T(Parser, u"$1");
  EXPECT_EQ(Calls, (std::vector<std::string>{"flavor", "options", "tree"}));
  auto* F = dynamic_cast<TRegexTreeReplaceFlavored*>(Seen);
  ASSERT_NE(F, nullptr);
  EXPECT_EQ(F->ReplaceFlavor, rrfJava7);
  EXPECT_EQ(F->FlavorName, u"mine");
  // ReplaceParser is held by its base type, and the cast reaches the handler that the flavored
  // parser adds. Both handlers must be detached after the pass, because the parser object outlives
  // it.
  auto& P = static_cast<TRegexReplaceParserFlavored&>(*Parser.ReplaceParser);
  EXPECT_FALSE(P.OnCheckBackRefCanNonParticipating);
  EXPECT_FALSE(P.OnCheckBackRef);
  (void)Asked;

  Calls.clear();
  // Runs the same three handlers in the same order without parsing a text, so the owner gets a
  // tree with no root.
  Parser.PrepareTree(T.Data.get());
  EXPECT_EQ(Calls, (std::vector<std::string>{"flavor", "options", "tree"}));
  EXPECT_EQ(Seen->Root, nullptr);
}

}  // namespace
}  // namespace vtq
