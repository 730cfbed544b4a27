// Generating code from a template function: placeholders, empty values,
// conditional sections, mode lists, the regex's anchors and modifiers, the
// layout of literals of several lines and the explanation tree as comments.
#include <gtest/gtest.h>

#include <functional>

#include "convert/regex_generator.h"
#include "buffer/file_store.h"
#include "codegen/messages.h"
#include "tree/tree_export.h"
#include "tests/codegen/codegen_test_support.h"

namespace vtq {
namespace {

using test::GenerateFixture;

class Generate : public GenerateFixture {
 protected:
  // A regex of one letter, so that its literal is easy to tell from the template text around it.
  void SetUp() override { A->Regex = u"a"; }
};

TEST_F(Generate, Placeholders) {
  const int32_t p = T.AddParam(u"subject");
  // The value looks like a placeholder itself, which shows whether inserted values are scanned
  // again.
  T.Params[static_cast<size_t>(p)].second->Value = u"s%REGEX%";
  // Slot 0 answers to %PARAM1%. Slot 1 is left unset, so %PARAM2% gives an empty text, while
  // %PARAM5% is no known name and stays as written.
  F->Param[0] = p;
  struct TCase {
    const char16_t* Code;
    const char16_t* Result;
  };
  // Names match in either case. In "%param1%%REGEX%" the literal must land on the real
  // placeholder, although the value put in before it contains the same characters.
  const TCase cases[] = {
      {u"x = %Regex%;", u"x = a;"},
      {u"%regex%|%REGEX%", u"a|"},          // the first place gets the literal
      {u"%FOO% %%", u"%FOO% %%"},
      {u"%A%REGEX%", u"%Aa"},               // "%A%" is no placeholder
      {u"%REGEX%%", u"%REGEX%%"},           // the last two signs are a token
      {u"%PARAM1%", u"s%REGEX%"},           // values are not scanned
      {u"<%PARAM2%>", u"<>"},
      {u"%PARAM5%", u"%PARAM5%"},
      {u"%param1%%REGEX%", u"s%REGEX%a"},
      {u"%REGEX%%param1%", u"as%REGEX%"},
      {u"%REPLACEMENT%:%REGEX%", u":a"},
      {u"100%", u"100%"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Gen(c.Code), c.Result) << Utf16ToUtf8(c.Code);
}

TEST_F(Generate, NumbersOfTheActionAndTheTree) {
  A = test::ActionOn(u"perl522", rpSplit, u"(a)(b)(c)");
  A->SetSplitLimit(5);
  // The group count comes from the parse tree of the regex: (a)(b)(c) gives 3, and the second form
  // adds one for the whole match.
  EXPECT_EQ(Gen(u"%SPLITLIMIT%,%GROUPCOUNT%,%GroupCountPlus1%"), u"5,3,4");
  A->SetSplitLimit(SplitNoLimit);
  // Makes sure that the setter stored the special value as it is, so that the empty text below
  // comes from having no limit.
  ASSERT_EQ(A->SplitLimit, SplitNoLimit);
  EXPECT_EQ(Gen(u"[%SPLITLIMIT%]"), u"[]");
  A->Regex = u"x";
  EXPECT_EQ(Gen(u"%GROUPCOUNT%"), u"0");
}

TEST_F(Generate, AnEmptyModeValueTakesItsLineAlong) {
  T.CaselessOff = u"";
  struct TCase {
    const char16_t* Code;
    const char16_t* Result;
  };
  // A line goes as a whole only if it holds nothing but blanks and the placeholder and has a break
  // on both sides; each of the three kinds of break counts. On the first line only the blanks go,
  // and next to other text only the placeholder does.
  const TCase cases[] = {
      {u"a\r\n \t%CASELESS%\r\nb", u"a\r\nb"},
      {u"a\n  %CASELESS%\nb", u"a\nb"},
      {u"a\r  %CASELESS%\rb", u"a\rb"},
      {u"x %CASELESS%;", u"x ;"},
      {u"x %CASELESS%\r\ny", u"x \r\ny"},     // not alone on its line
      {u"  %CASELESS%\r\nx", u"\r\nx"},       // the first line: the break stays
      {u"a\r\n%CASELESS%", u"a\r\n"},         // no break after it
  };
  for (const TCase& c : cases) EXPECT_EQ(Gen(c.Code), c.Result) << Utf16ToUtf8(c.Code);
}

// Each condition in a state where it holds and in one where it does not.
TEST_F(Generate, ConditionalSectionsOfEveryName) {
  A = test::ActionOn(u"perl522", rpSplit, u"a");
  struct TCase {
    const char16_t* Name;
    std::function<void(bool Holds)> Set;
  };
  // Sets the texts for the mode being on and being off alike, so the outcome does not depend on
  // how the action's option stands.
  auto mode = [this](TTemplateMode Mode) {
    return [this, Mode](bool Holds) {
      T.ModeText(Mode, true) = Holds ? u"t" : u"";
      T.ModeText(Mode, false) = Holds ? u"t" : u"";
    };
  };
  const TCase cases[] = {
      {u"MODELIST", [this](bool Holds) { T.CaselessOff = T.CaselessOn = Holds ? u"i" : u""; }},
      {u"FLAVORCHOICE", [this](bool Holds) { T.FlavorChoice[A->Options->FlavorChoice] = Holds ? u"f" : u""; }},
      {u"CASELESS", mode(tmCaseless)},
      {u"FREESPACING", mode(tmFreeSpacing)},
      {u"DOTALL", mode(tmDotAll)},
      {u"MULTILINE", mode(tmMultiLine)},
      {u"EXPLICITCAPTURE", mode(tmExplicitCapture)},
      {u"NAMEDDUPLICATE", mode(tmNamedDuplicate)},
      {u"UNGREEDY", mode(tmUnGreedy)},
      {u"SKIPZEROLENGTH", mode(tmSkipZeroLength)},
      {u"SPLITCAPTURE", mode(tmSplitCapture)},
      {u"SPLITEMPTY", mode(tmSplitEmpty)},
      {u"LINEBREAK", [this](bool Holds) { T.LineBreak[A->Options->MultiLineBreaks] = Holds ? u"l" : u""; }},
      {u"SPLITLIMIT", [this](bool Holds) { A->SetSplitLimit(Holds ? 5 : SplitNoLimit); }},
      {u"SPLITNOLIMIT", [this](bool Holds) { A->SetSplitLimit(Holds ? SplitNoLimit : 5); }},
  };
  for (const TCase& c : cases) {
    const std::u16string n = c.Name;
    for (bool holds : {true, false}) {
      SCOPED_TRACE(Utf16ToUtf8(n) + (holds ? " holds" : " does not hold"));
      c.Set(holds);
      // The two forms are opposites: when the condition holds, IF keeps "a" and UNLESS drops it,
      // and the markers themselves vanish in both cases.
      EXPECT_EQ(Gen(u"%IF" + n + u"%a%ENDIF" + n + u"%b"), holds ? u"ab" : u"b");
      EXPECT_EQ(Gen(u"%UNLESS" + n + u"%a%ENDUNLESS" + n + u"%b"), holds ? u"b" : u"ab");
      // Leaves the condition unmet, so that a mode text set for one case is not still there in the
      // next.
      c.Set(false);
    }
  }
}

TEST_F(Generate, RemovedSectionsReachBackToTheNearestOpener) {
  const int32_t p = T.AddParam(u"p");
  T.Params[static_cast<size_t>(p)].second->Value = u"v";
  F->Param[0] = p;
  // With both texts empty, IFDOTALL fails and UNLESSDOTALL holds whatever the option is; the
  // caseless conditions are the other way round.
  T.DotAllOn = T.DotAllOff = u"";
  T.CaselessOn = T.CaselessOff = u"c";
  struct TCase {
    const char16_t* Code;
    const char16_t* Result;
  };
  // In the first case the section starts at the second opener, so "a" survives and the unmatched
  // first opener merely disappears. In the second, the places found inside the removed section
  // must be forgotten with it, while the %PARAM1% after it is still filled.
  const TCase cases[] = {
      {u"%IFDOTALL%a%IFDOTALL%b%ENDIFDOTALL%c", u"ac"},
      {u"%IFDOTALL%%REGEX%%PARAM1%%ENDIFDOTALL%%PARAM1%", u"v"},
      {u"%PARAM1%x%ENDIFDOTALL%", u"%PARAM1%x%ENDIFDOTALL%"},  // no opener: nothing before is replaced
      {u"%IFCASELESS%1%UNLESSDOTALL%2%ENDUNLESSDOTALL%%ENDIFCASELESS%", u"12"},
      {u"%IFCASELESS%1%IFDOTALL%2%ENDIFDOTALL%3%ENDIFCASELESS%", u"13"},
      {u"%IFBOGUS%x%ENDIFBOGUS%", u"%IFBOGUS%x%ENDIFBOGUS%"},
      {u"%ifdotall%x%endifdotall%y", u"y"},
  };
  for (const TCase& c : cases) EXPECT_EQ(Gen(c.Code), c.Result) << Utf16ToUtf8(c.Code);
}

class ModeLists : public Generate {
 protected:
  // Two modes are on and have texts. The other modes have none, so they add neither an entry nor a
  // delimiter to a list.
  void SetUp() override {
    Generate::SetUp();
    A->Options->CaseInsensitive = true;
    A->Options->DotAll = true;
    T.CaselessOn = u"i";
    T.DotAllOn = u"s";
    T.OptListDelimit = u", ";
    T.OptListBegin = u"(";
    T.OptListEnd = u")";
    T.OptListBlank = u"none";
  }
};

TEST_F(ModeLists, Blocks) {
  EXPECT_EQ(Gen(u"%BEGINMODELIST%%CASELESS%%DOTALL%%ENDMODELIST%"), u"(i, s)");
  // The blank before the end marker counts as an entry of its own: the delimiter ", " and then " "
  // give the two spaces before the bracket.
  EXPECT_EQ(Gen(u"%BEGINMODELIST%%CASELESS%%DOTALL% %ENDMODELIST%"), u"(i, s,  )");
  EXPECT_EQ(Gen(u"%BEGINMODELIST%%CASELESS%%MULTILINE%%ENDMODELIST%"), u"(i)");
  EXPECT_EQ(Gen(u"f(%BEGINMODELIST%%CASELESS%%ENDMODELIST%);"), u"f((i));");
  // Without an end marker no list is collected: the begin marker turns into the text for an empty
  // list, and the mode after it is expanded as it would be outside a list.
  EXPECT_EQ(Gen(u"x%BEGINMODELIST%%CASELESS%"), u"xnonei");  // no end marker
  T.CaselessOn = T.DotAllOn = u"";
  EXPECT_EQ(Gen(u"%BEGINMODELIST%%CASELESS%%DOTALL%%ENDMODELIST%"), u"none");
}

TEST_F(ModeLists, WholeLists) {
  EXPECT_EQ(Gen(u"f(%MODELIST%)"), u"f((i, s))");
  // The break follows the delimiter, so the last entry has none after it.
  T.OptListBreak = true;
  EXPECT_EQ(Gen(u"%MODELIST%"), u"(i, \r\ns)");
  EXPECT_EQ(F->BuildModeList(*A), u"(i, \r\ns)");
  T.CaselessOn = T.DotAllOn = u"";
  EXPECT_EQ(F->BuildModeList(*A), u"none");
  // A list that comes out empty is treated like an empty mode value and takes its line along.
  T.OptListBlank = u"";
  EXPECT_EQ(Gen(u"a\r\n  %MODELIST%\r\nb"), u"a\r\nb");
}

TEST_F(ModeLists, ModeTextsAreExpandedInTurn) {
  T.CaselessOn = u"%DOTALL%+";
  EXPECT_EQ(Gen(u"[%CASELESS%]"), u"[s+]");
  T.DotAllOn = u"%CASELESS%!";
  T.CaselessOn = u"i";
  EXPECT_EQ(Gen(u"%DOTALL%"), u"i!");
  // Through each other: the list holds the dot-all text, which is the list.
  T.DotAllOn = u"%MODELIST%";
  // Expansion stops after eight levels: the first turns %DOTALL% into %MODELIST%, and each of the
  // seven after it wraps that in another "(i, ...)". The placeholder left at the end stays as
  // text.
  EXPECT_EQ(Gen(u"%DOTALL%"), u"(i, (i, (i, (i, (i, (i, (i, %MODELIST%)))))))");
}

TEST_F(ModeLists, ModeTextsHoldingTheirOwnPlaceholderEnd) {
  T.CaselessOn = u"%CASELESS%";
  // Putting in the same text again changes nothing, so what matters here is that the call returns.
  EXPECT_EQ(Gen(u"<%CASELESS%>"), u"<%CASELESS%>");
  T.CaselessOn = u"%CASELESS%%CASELESS%";
  std::u16string expected;
  for (int i = 0; i < 256; ++i) expected += u"%CASELESS%";  // two at each of eight levels
  EXPECT_EQ(Gen(u"%CASELESS%"), expected);
  // Four at each level would be 65536 texts: the insertions stop at 10000.
  T.CaselessOn = u"%CASELESS%%CASELESS%%CASELESS%%CASELESS%";
  const std::u16string code = Gen(u"%CASELESS%");
  size_t count = 0;
  // Steps by 10, the length of "%CASELESS%", so that each placeholder is counted once.
  for (size_t i = 0; (i = code.find(u"%CASELESS%", i)) != std::u16string::npos; i += 10) ++count;
  // The code consists of whole placeholders only; stopping at the limit leaves none cut in half.
  EXPECT_EQ(code.size(), count * 10);
  // Each insertion takes one placeholder away and brings four, a gain of three, on top of the one
  // at the start.
  EXPECT_EQ(count, 1u + 10000u * 3u);
  // Long texts stop sooner: each would move all the code made before it,
  // and 10000 of them would make tens of millions of units.
  T.CaselessOn = std::u16string(2000, u'x') + u"%CASELESS%%CASELESS%%CASELESS%%CASELESS%";
  const std::u16string longCode = Gen(u"%CASELESS%");
  // An insertion puts 2040 units in place of 10. A gain of 2030 each time reaches 2^19 units after
  // about 258 insertions, far below 10000; the lower bound shows that expansion does not give up
  // much earlier.
  EXPECT_LE(longCode.size(), (size_t{1} << 19) + 10u);
  EXPECT_GT(longCode.size(), size_t{1} << 18);
}

// --- The regex adjusted to the function ---

class Adjust : public Generate {
 protected:
  // Makes a new action for every call, so no option carries over. The anchor flags belong to F and
  // stay set from one call to the next.
  std::u16string Regex(const std::u16string& Source, const char16_t* Preset = u"perl522") {
    A = test::ActionOn(Preset, rpMatch, Source);
    return Gen(u"%REGEX%");
  }
};

TEST_F(Adjust, AnchorsAroundTheRegex) {
  F->AnchorBegin = true;
  // Without the group, \A would bind to the first alternative only; "ab" below has no alternatives
  // and needs none.
  EXPECT_EQ(Regex(u"a|b"), u"\\A(?:a|b)");
  EXPECT_EQ(Regex(u"ab"), u"\\Aab");
  // A regex that already starts with the anchor is left as it is, with neither a second anchor nor
  // a group.
  EXPECT_EQ(Regex(u"\\Aa|b"), u"\\Aa|b");
  F->AnchorEnd = true;
  EXPECT_EQ(Regex(u"a|b"), u"\\A(?:a|b)\\z");
  F->AnchorBegin = false;
  EXPECT_EQ(Regex(u"a|b"), u"(?:a|b)\\z");
  EXPECT_EQ(Regex(u"ab\\z"), u"ab\\z");
}

TEST_F(Adjust, ModifiersForTheOptionsThatDifferFromTheFlavor) {
  F->Modifiers = true;
  A = test::ActionOn(u"perl522", rpMatch, u"ab");
  A->Options->CaseInsensitive = true;
  // A modifier is written only where an option differs from the flavor's default, so switching the
  // option back below leaves the bare regex.
  EXPECT_EQ(Gen(u"%REGEX%"), u"(?i)ab");
  A->Options->CaseInsensitive = false;
  EXPECT_EQ(Gen(u"%REGEX%"), u"ab");
}

// The first preset whose flavor's writer cannot write a start anchor, or
// mode modifiers for case-insensitivity.
std::u16string PresetWhere(const std::function<bool(TRegexGenerator&, TVantoAction&)>& Cannot) {
  // Searches the table instead of naming a preset, so the tests do not depend on which flavor
  // lacks a feature. If none does, the result is empty, which the callers assert against.
  for (const TBuiltInFlavor& row : BuiltInFlavors) {
    auto a = test::ActionOn(row.Id, rpMatch, u"a");
    const testing::FlavoredParse parse = test::ParseAction(*a);
    TRegexGenerator& writer = a->RegexGenerator(parse.Tree.get(), nullptr);
    const bool cannot = Cannot(writer, *a);
    // The writer was handed the tree in parse, which is destroyed at the end of this pass, so it
    // is cleared first.
    writer.Clear();
    if (cannot) return row.Id;
  }
  return u"";
}

TEST_F(Adjust, WhatTheFlavorCannotWriteBecomesAWarning) {
  const std::u16string noAnchor = PresetWhere([](TRegexGenerator& W, TVantoAction&) { return !W.CanWriteAnchorStart(); });
  ASSERT_FALSE(noAnchor.empty());
  F->AnchorBegin = true;
  T.Comment = u"// ";
  A = test::ActionOn(noAnchor.c_str(), rpMatch, u"ab");
  const std::u16string code = Gen(u"x(%REGEX%);\r\n");
  // The warning goes on a line of its own above the code, and the regex is written without the
  // anchor.
  EXPECT_EQ(code, std::u16string(u"// ") + kWarnNoAnchorStart + u"\r\nx(ab);\r\n");

  // Switched off so that the modifiers are the only thing left to warn about.
  F->AnchorBegin = false;
  F->Modifiers = true;
  const std::u16string noModifiers = PresetWhere([](TRegexGenerator& W, TVantoAction& A) {
    TRegexOptionsFlavored from, to;
    from.SetFlavorDefaults(A.Flavor.RegexFlavor);
    to.Assign(from);
    // The two sets of options differ in this one alone, so the answer is about case-insensitivity
    // only.
    to.CaseInsensitive = !from.CaseInsensitive;
    return !W.CanApplyModeModifiers(from, to, true, false);
  });
  ASSERT_FALSE(noModifiers.empty());
  A = test::ActionOn(noModifiers.c_str(), rpMatch, u"ab");
  TRegexOptionsFlavored defaults;
  defaults.SetFlavorDefaults(A->Flavor.RegexFlavor);
  // The opposite of the default, whichever that is: a fixed value could equal it, and then no
  // modifier would be needed and no warning given.
  A->Options->CaseInsensitive = !defaults.CaseInsensitive;
  T.Comment = u"";
  T.CommentStart = u"/*";
  T.CommentStop = u"*/";
  EXPECT_EQ(Gen(u"%REGEX%"), std::u16string(u"/*\r\n") + kWarnNoModifiers + u"\r\n*/\r\nab");
}

// A function whose regex literal fails, watching the shared writer.
class TFailingFunction : public TVantoriqueFunction {
 public:
  using TVantoriqueFunction::TVantoriqueFunction;
  std::u16string RegexLiteral(const TVantoAction&) const override {
    // Noted before the exception, so the test can tell a work action that was taken back from one
    // that was never set.
    SawWorkAction = WorkAction != nullptr;
    throw Exception(u"literal failed");
  }
  // Mutable because RegexLiteral is const.
  mutable bool SawWorkAction = false;
};

TEST_F(Adjust, TheSharedWriterIsGivenBackAlsoWhenGenerationFails) {
  A = test::ActionOn(u"perl522", rpMatch, u"a|b");
  TRegexGenerator& writer = A->RegexGenerator(nullptr, nullptr);
  int dotAllCalls = 0;
  // One handler is set and the other empty, so the test sees both kinds of state put back.
  // Counting the calls shows that the very same handler returns, not just some handler.
  writer.OnDotAll = [&](bool) { ++dotAllCalls; };
  writer.OnMultiLine = nullptr;
  F->AnchorBegin = true;
  F->AnchorEnd = true;
  EXPECT_EQ(Gen(u"%REGEX%"), u"\\A(?:a|b)\\z");
  EXPECT_EQ(writer.Output->Size, 0);
  // Stops the test here if the handler is gone, since the next line calls it.
  ASSERT_TRUE(writer.OnDotAll);
  writer.OnDotAll(true);
  EXPECT_EQ(dotAllCalls, 1);
  EXPECT_FALSE(writer.OnMultiLine);
  EXPECT_EQ(F->WorkAction, nullptr);

  // The cast is valid because the function just added was created as a TFailingFunction.
  auto& failing = static_cast<TFailingFunction&>(
      T.AddFunction(u"failing", std::make_unique<TFailingFunction>(&T)));
  failing.AnchorBegin = true;
  failing.Code = u"%REGEX%";
  const testing::FlavoredParse parse = test::ParseAction(*A);
  // ErrorText gives an empty string when nothing is thrown, so this also proves that the exception
  // gets through to the caller.
  EXPECT_EQ(test::ErrorText([&] { failing.Generate(*A, *parse.Tree, nullptr, nullptr); }), "literal failed");
  EXPECT_TRUE(failing.SawWorkAction);
  EXPECT_EQ(failing.WorkAction, nullptr);
  EXPECT_EQ(writer.Output->Size, 0);
  writer.OnDotAll(false);
  EXPECT_EQ(dotAllCalls, 2);
  EXPECT_FALSE(writer.OnMultiLine);
  // The caller's action is not changed.
  EXPECT_EQ(A->Regex, u"a|b");
}

// --- Literals of several lines ---

class TFixedLiteral : public TVantoriqueFunction {
 public:
  using TVantoriqueFunction::TVantoriqueFunction;
  std::u16string RegexLiteral(const TVantoAction&) const override { return Literal; }
  std::u16string ReplaceLiteral(const TVantoAction&) const override { return Literal; }
  // Returned for the regex and the replacement alike, so the layout tests choose the line breaks
  // themselves, whatever the action's regex is.
  std::u16string Literal;
};

class Layout : public Generate {
 protected:
  // The style stays set on T and the options on A, so a test that changes an option between calls
  // has to change it back.
  std::u16string Lay(TStringStyle Style, const std::u16string& Literal, const std::u16string& Code) {
    T.StringStyle = Style;
    auto& f = static_cast<TFixedLiteral&>(T.AddFunction(u"fixed", std::make_unique<TFixedLiteral>(&T)));
    f.Literal = Literal;
    f.Code = Code;
    const testing::FlavoredParse parse = test::ParseAction(*A);
    return f.Generate(*A, *parse.Tree, nullptr, nullptr);
  }
};

TEST_F(Layout, ALiteralOfSeveralLinesStartsOnItsOwnLine) {
  // The literal's lines get the indent of the code line, two blanks, and one tab more. What
  // follows the comma moves to a line of its own with the same indent.
  EXPECT_EQ(Lay(ssC, u"A\r\nB", u"  f(%REGEX%, o);"), u"  f(\r\n  \tA\r\n  \tB, \r\n  \to);");
  // Basic lays out a free-spacing regex only.
  EXPECT_EQ(Lay(ssBasic, u"A\r\nB", u"  f(%REGEX%, o);"), u"  f(A\r\nB, o);");
  T.FreeSpacingOn = u"x";
  A->Options->FreeSpacing = true;
  // Basic needs " _" at the end of each line that continues, both before the literal and after the
  // comma.
  EXPECT_EQ(Lay(ssBasic, u"A\r\nB", u"  f(%REGEX%, o);"), u"  f( _\r\n  \tA\r\n  \tB, _\r\n  \to);");
  // A blank already before the placeholder is not doubled, and a missing one after the comma is
  // added, so the layout equals that of the line above.
  EXPECT_EQ(Lay(ssBasic, u"A\r\nB", u"  f( %REGEX%,o)"), u"  f( _\r\n  \tA\r\n  \tB, _\r\n  \to)");
  T.FreeSpacingOn.clear();
  A->Options->FreeSpacing = false;
  // Trailing breaks are dropped, empty lines stay with the line before.
  EXPECT_EQ(Lay(ssJava, u"A\r\n\r\nB\r\n", u"\tx = %REGEX%;"), u"\tx = \r\n\t\tA\r\n\r\n\t\tB;");
  // Breaks inside the literal keep their kind, here a lone LF, while the added one is CR LF. A
  // closing bracket with no comma before it stays on the literal's last line.
  EXPECT_EQ(Lay(ssC, u"A\nB", u"f(%REGEX%)\r\ng"), u"f(\r\n\tA\n\tB)\r\ng");
  // One line, or a style that is not laid out, goes in unchanged.
  EXPECT_EQ(Lay(ssC, u"A\r\n", u"f(%REGEX%, o);"), u"f(A\r\n, o);");
  EXPECT_EQ(Lay(ssPerl, u"A\r\nB", u"f(%REGEX%, o);"), u"f(A\r\nB, o);");
  // The replacement is laid out in fewer styles.
  EXPECT_EQ(Lay(ssJavaScriptString, u"A\r\nB", u"f(%REPLACEMENT%)"), u"f(A\r\nB)");
  EXPECT_EQ(Lay(ssDelphi, u"A\r\nB", u"f(%REPLACEMENT%)"), u"f(\r\n\tA\r\n\tB)");
}

TEST_F(Layout, FreeSpacingLaysOutTheRegexInAnyStyle) {
  T.FreeSpacingOn = u"x";
  A->Options->FreeSpacing = true;
  A->Regex = u"a";
  EXPECT_EQ(Lay(ssPerl, u"A\r\nB", u"f(%REGEX%)"), u"f(\r\n\tA\r\n\tB)");
  // The literal is fixed, so the regex only decides whether to lay it out: a modifier at its start
  // outweighs the action's option.
  A->Regex = u"(?-x)a";  // turned off at the start
  EXPECT_EQ(Lay(ssPerl, u"A\r\nB", u"f(%REGEX%)"), u"f(A\r\nB)");
  A->Options->FreeSpacing = false;
  A->Regex = u"(?x)a";  // turned on at the start
  EXPECT_EQ(Lay(ssPerl, u"A\r\nB", u"f(%REGEX%)"), u"f(\r\n\tA\r\n\tB)");
  // A leading modifier that does not mention x leaves the decision to the option, which is off
  // here.
  A->Regex = u"(?i)a";
  EXPECT_EQ(Lay(ssPerl, u"A\r\nB", u"f(%REGEX%)"), u"f(A\r\nB)");
}

// Each literal must reach its own placeholder whichever comes first, although putting in one
// shifts the position of the other.
TEST_F(Layout, TheTwoLiteralsKeepTheirPlaces) {
  EXPECT_EQ(Lay(ssPerl, u"L", u"%REGEX%-%REPLACEMENT%"), u"L-L");
  EXPECT_EQ(Lay(ssPerl, u"L", u"%REPLACEMENT%-%REGEX%"), u"L-L");
}

// --- The explanation tree in the code ---

class Trees : public Generate {
 protected:
  void SetUp() override {
    Generate::SetUp();
    A->Regex = u"a(b)c";
    parse_ = test::ParseAction(*A);
    tree_.Build(parse_.Tree.get(), rpMatch);
    RegexExplanation = &tree_;
    // The plain text export is what the comment tests compare with; it has one explanation per run
    // of lines and ends in a break.
    exported_ = tree_.Export(false, u"", *A, nullptr, tefPlainText)->GetAllText();
  }
  // Declared before tree_ and so destroyed after it: the nodes the explanation was built from
  // outlive it.
  testing::FlavoredParse parse_;
  TVantoriqueTree tree_;
  std::u16string exported_;
};

TEST_F(Trees, CommentsOfTheExplanation) {
  ASSERT_TRUE(exported_.ends_with(u"\r\n"));
  // The generated comment does not include the export's final break, so it is cut off here.
  std::u16string lines = exported_.substr(0, exported_.size() - 2);
  // With a single line the prefix of the later lines would go untested.
  ASSERT_NE(lines.find(u"\r\n"), std::u16string::npos);
  // Puts the prefix at the start and after every LF; as the text no longer ends in a break, no
  // stray prefix follows it.
  auto prefixed = [&](const std::u16string& Text, const std::u16string& Prefix) {
    std::u16string out = Prefix;
    for (char16_t c : Text) {
      out += c;
      if (c == u'\n') out += Prefix;
    }
    return out;
  };
  T.Comment = u"# ";
  EXPECT_EQ(Gen(u"%REGEXTREECOMMENT%\r\nx"), prefixed(lines, u"# ") + u"\r\nx");
  T.Comment = u"";
  T.CommentStart = u"/*";
  T.CommentStop = u"*/";
  EXPECT_EQ(Gen(u"%RegexTreeComment%"), u"/*\r\n" + lines + u"\r\n*/");
  // The later lines' prefix is read as a replacement text: "\\" is one
  // backslash there; the first line gets the text as it is.
  T.Comment = u"\\\\ ";
  const std::u16string replaced = Gen(u"%REGEXTREECOMMENT%");
  // The comment sign is two backslashes and a blank. The helper starts its result with the
  // one-backslash form, so substr(2) removes that and the full sign goes in front of the first
  // line.
  EXPECT_EQ(replaced, u"\\\\ " + prefixed(lines, u"\\ ").substr(2));
  // Without a tree nothing.
  EXPECT_EQ(Gen(u"[%REPLACETREECOMMENT%]"), u"[]");
  RegexExplanation = nullptr;
  EXPECT_EQ(Gen(u"[%REGEXTREECOMMENT%]"), u"[]");
}

TEST_F(Trees, XMLComments) {
  A->Regex = u"<a'\"&>";
  parse_ = test::ParseAction(*A);
  tree_.Build(parse_.Tree.get(), rpMatch);
  std::u16string lines = tree_.Export(false, u"", *A, nullptr, tefPlainText)->GetAllText();
  lines.resize(lines.size() - 2);
  const std::u16string escaped = TVantoriqueFunction::EscapeXML(lines);
  EXPECT_EQ(TVantoriqueFunction::EscapeXML(u"<a'\"&>"), u"&lt;a&apos;&quot;&amp;&gt;");
  // Makes sure that the explanation quotes the regex, so that the export really holds characters
  // to escape.
  ASSERT_NE(escaped.find(u"&lt;a&apos;&quot;&amp;&gt;"), std::u16string::npos);
  T.CommentXMLBegin = u"/// <summary>";
  T.CommentXMLLine = u"/// ";
  T.CommentXMLEnd = u"/// </summary>";
  std::u16string body = u"/// ";
  for (char16_t c : escaped) {
    body += c;
    if (c == u'\n') body += u"/// ";
  }
  EXPECT_EQ(Gen(u"%REGEXTREECOMMENTXML%"), u"/// <summary>\r\n" + body + u"\r\n/// </summary>");
  // With all three texts empty, only the escaped explanation is left, without prefixes or added
  // lines.
  T.CommentXMLBegin = T.CommentXMLLine = T.CommentXMLEnd = u"";
  EXPECT_EQ(Gen(u"%REGEXTREECOMMENTXML%"), escaped);
}

TEST_F(Trees, AnnotatedStrings) {
  T.StringStyle = ssPerl;
  T.Comment = u"# ";
  const std::u16string plain = A->GetRegexAsString(ssPerl);
  std::u16string annotated = plain;
  // Changes the string in place, so it starts from a copy and plain stays available for
  // comparison.
  tree_.AsComment(annotated, *A, ssPerl, u"# ", u"");
  // If the notes added nothing, the checks with and without a tree could not be told apart.
  ASSERT_NE(annotated, plain);
  EXPECT_EQ(Gen(u"%REGEXTREESTRING%"), annotated);
  RegexExplanation = nullptr;
  EXPECT_EQ(Gen(u"%REGEXTREESTRING%"), plain);
  RegexExplanation = &tree_;
  // The tree is set again but still describes the old regex; for an empty regex the result is the
  // plain literal all the same.
  A->Regex = u"";
  EXPECT_EQ(Gen(u"%REGEXTREESTRING%"), A->GetRegexAsString(ssPerl));
}

}  // namespace
}  // namespace vtq
