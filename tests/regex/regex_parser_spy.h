/*
 * Turns the parser's virtual operations into a readable log while the parse itself goes on as
 * usual. Each override builds one text from the matcher state, the current captures and the
 * token's action data, appends it to a shared list, and returns the verdict of the base operation.
 * Tests run a parse and then compare the joined list with an expected run of events or with the
 * list of another parse. The list grows across parses, so a parser that is used again needs it
 * cleared in between.
 */
#pragma once
// A parser that records every grammar event it receives (the operation, the
// match end in characters, the repeat count, the captures that took part and
// the action data of the grammar token) before handing it to the real
// operation.
#include <string>
#include <vector>

#include "platform/utf.h"
#include "regex/regex_parser.h"

namespace vtq::testing {

class SpyParser : public TRegexParser {
 public:
  explicit SpyParser(bool Placeholders = false) : TRegexParser(Placeholders) {}
  // The grammar with the syntax that only some flavors have.
  struct ExtendedTag {};
  // The order matters: the base is told to defer its grammar, so that Extended is already set when
  // BuildGrammar runs.
  SpyParser(ExtendedTag, bool Placeholders = false) : TRegexParser(Placeholders, TDeferGrammar{}) {
    Extended = true;
    BuildGrammar(Placeholders);
  }

  // One text per event, in the order the grammar called the operations. Nothing in this class
  // empties it.
  std::vector<std::string> Events;

  // Whether each event's record tells the tree's last token and the parser's
  // position too (for the comparisons of two ways to the same tree).
  bool RecordTree = false;
  // Puts "; " between events, which lets a test look for several consecutive events as one
  // substring.
  std::string Joined() const {
    std::string s;
    for (const std::string& e : Events) s += (s.empty() ? "" : "; ") + e;
    return s;
  }

// Recording comes before the base call because that call may add tokens and move the parser's
// position; the record shows what the operation found, not what it left. The override keyword
// makes a name that the base does not declare as such an operation a compile error.
#define VTQ_SPY(name)                                                 \
  TPatternTokenVerdict name(TPatternMatcherState* s) override {      \
    Record(#name, s);                                                 \
    return TRegexParser::name(s);                                     \
  }
  // An operation that is not in this list still runs, but leaves no event.
  VTQ_SPY(ParseLiteral)
  VTQ_SPY(ParseNewLine)
  VTQ_SPY(ParseLineBreak)
  VTQ_SPY(ParseLineBreakLiteral)
  VTQ_SPY(ParseDot)
  VTQ_SPY(ParseCaret)
  VTQ_SPY(ParseDollar)
  VTQ_SPY(ParseEscape)
  VTQ_SPY(ParseTrailingBackslash)
  VTQ_SPY(ParseClassEscape)
  VTQ_SPY(ParseClassTrailingBackslash)
  VTQ_SPY(ParseBackreference)
  VTQ_SPY(ParseBackrefDigit)
  VTQ_SPY(ParseBackrefNextDigit)
  VTQ_SPY(ParseOctalEscape)
  VTQ_SPY(ParseClassOctalEscape)
  VTQ_SPY(ParseOctalBraces)
  VTQ_SPY(ParseClassOctalBraces)
  VTQ_SPY(ParseHexEscape)
  VTQ_SPY(ParseControlEscape)
  VTQ_SPY(ParseClassControlEscape)
  VTQ_SPY(ParseAlternation)
  VTQ_SPY(ParseQuestionMark)
  VTQ_SPY(ParseStar)
  VTQ_SPY(ParsePlus)
  VTQ_SPY(ParseInterval)
  VTQ_SPY(ParseLazySuffix)
  VTQ_SPY(ParsePossessiveSuffix)
  VTQ_SPY(ParseClassOpen)
  VTQ_SPY(ParseClassNegation)
  VTQ_SPY(ParseClassChar)
  VTQ_SPY(ParseClassLineBreak)
  VTQ_SPY(ParseClassSubtraction)
  VTQ_SPY(ParseClassSubtractionFailed)
  VTQ_SPY(ParseClassClose)
  VTQ_SPY(ParseClassIntersectionPlain)
  VTQ_SPY(ParseClassIntersection)
  VTQ_SPY(ParsePosixClass)
  VTQ_SPY(ParsePosixWordBoundary)
  VTQ_SPY(ParseGroupOpen)
  VTQ_SPY(ParseInvalidGroup)
  VTQ_SPY(ParseNonCapturingGroup)
  VTQ_SPY(ParseLookahead)
  VTQ_SPY(ParseNegativeLookahead)
  VTQ_SPY(ParseLookbehind)
  VTQ_SPY(ParseNegativeLookbehind)
  VTQ_SPY(ParseNamedGroup)
  VTQ_SPY(ParseBalancingGroup)
  VTQ_SPY(ParseAtomicGroup)
  VTQ_SPY(ParseBranchReset)
  VTQ_SPY(ParseModeSpan)
  VTQ_SPY(ParseGroupClose)
  VTQ_SPY(ParseModeModifier)
  VTQ_SPY(ParseConditionDefine)
  VTQ_SPY(ParseConditionName)
  VTQ_SPY(ParseConditionOpen)
  VTQ_SPY(ParseConditionGroup)
  VTQ_SPY(ParseConditionVersion)
  VTQ_SPY(ParseComment)
  VTQ_SPY(ParseCallout)
  VTQ_SPY(ParseWhitespace)
  VTQ_SPY(RequireFreeSpacing)
  VTQ_SPY(ParseClassWhitespace)
  VTQ_SPY(ParseLineComment)
  VTQ_SPY(ParseClassLineComment)
  VTQ_SPY(ParseRecursion)
  VTQ_SPY(ParseSubroutineCall)
  VTQ_SPY(ParseNamedReference)
  VTQ_SPY(ParsePlaceholder)
  VTQ_SPY(ParseExtension)
#undef VTQ_SPY

  TPatternTokenVerdict ParseUnicodeProperty(int32_t Pos, bool OneLetter, bool Negated, bool InClass) override {
    // This operation gets a position and flags instead of a matcher state, so it is recorded by
    // hand, without repeat count, action data or tree details. For "\P{^Greek}" the byte position
    // 20 gives "ParseUnicodeProperty@10 neg Prop=Greek".
    Events.push_back("ParseUnicodeProperty@" + std::to_string(Pos / 2) + (OneLetter ? " one" : "") +
                     (Negated ? " neg" : "") + (InClass ? " class" : "") + Captures());
    return TRegexParser::ParseUnicodeProperty(Pos, OneLetter, Negated, InClass);
  }

 private:
  // Lists the captures that hold text, in the fixed order of the table. An empty capture is left
  // out, so "(?&)" shows no Name at all.
  std::string Captures() const {
    std::string s;
    const std::pair<const char*, const TPatternGroup*> captures[] = {
        {"Hex", HexDigits}, {"Oct", OctalDigits}, {"Min", IntervalMin}, {"Max", IntervalMax},
        {"Sign", Sign},     {"Number", Number},   {"Name", Name},       {"BadName", BadName},
        {"Level", Level},   {"Other", OtherName}, {"Mod", Modifiers},   {"Prop", PropertyName}};
    // Inside a class only the class grammar's own captures are current.
    for (const auto& [label, g] : captures)
      if (g->Length() > 0 && (ClassDepth == 0 || g == HexDigits || g == OctalDigits || g == PropertyName)) s += std::string(" ") + label + "=" + Utf16ToUtf8(g->GetText());
    return s;
  }

  // Tells the action data by its dynamic type. A null pointer fails every cast and, like data of a
  // type not listed here, gives an empty text.
  static std::string DataText(const TPatternActionData* d) {
    auto n = [](int v) { return std::to_string(v); };
    if (auto* a = dynamic_cast<const TParseAspect*>(d)) return " {" + n(a->Aspect.Kind) + "," + n(a->Aspect.Index) + "}";
    if (auto* h = dynamic_cast<const TParseHex*>(d))
      return " hex(" + n(h->PlainIndex) + "," + n(h->StringIndex) + (h->InClass ? ",class" : "") + ")";
    // The form with a level is tried before the plain reference, so that its three level indices
    // are not lost to the shorter text.
    if (auto* l = dynamic_cast<const TParseBackrefLevel*>(d))
      return " ref(" + n(l->NumberIndex) + "," + n(l->RelativeIndex) + "," + n(l->NameIndex) + "/" +
             n(l->LevelNumberIndex) + "," + n(l->LevelRelativeIndex) + "," + n(l->LevelNameIndex) + ")";
    if (auto* b = dynamic_cast<const TParseBackref*>(d))
      return " ref(" + n(b->NumberIndex) + "," + n(b->RelativeIndex) + "," + n(b->NameIndex) + ")";
    if (auto* c = dynamic_cast<const TParseCall*>(d))
      return " call(" + n(c->WholeIndex) + "," + n(c->NumberIndex) + "," + n(c->MinusIndex) + "," +
             n(c->PlusIndex) + "," + n(c->NameIndex) + ")";
    return "";
  }

  void Record(const char* name, const TPatternMatcherState* s) {
    // Offsets count bytes of UTF-16 text, two to a code unit, so halving gives characters: the end
    // of "\x41" at offset 8 is written as "@4".
    std::string e = std::string(name) + "@" + std::to_string(s->Position.Offset / 2);
    // The count is written only for grammar tokens that may repeat other than exactly once. It can
    // be "x0", where an optional token matched nothing.
    if (s->Token && s->Token->MaxCount != 1) e += " x" + std::to_string(s->Repeat);
    e += Captures();
    if (s->Token) e += DataText(s->Token->Data);
    // With RecordTree, what the event finds of the tree: the token added
    // last and where the next one starts.
    if (!RecordTree) {
      Events.push_back(e);
      return;
    }
    // Before the first token there is no current one, and the "at" part is left out. The extent is
    // half-open: a token from byte 0 to byte 4 is written "[0,2)".
    if (Tree && Tree->Current) {
      const TRegexTreeToken* c = Tree->Current;
      e += " at " + std::to_string(int(c->TokenType)) + "[" + std::to_string(c->StartPos / 2) + "," +
           std::to_string(c->EndPos / 2) + ")";
    }
    e += " from " + std::to_string(LastPos / 2);
    Events.push_back(e);
  }
};

}  // namespace vtq::testing
