// Whether a character is syntax in the flavor at all: quantifiers and their
// lazy and possessive suffixes, literal brackets and braces, line breaks in
// the regex text (which separate alternatives in the grep family), the
// dollar and the free-spacing line comment.
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_lookups.h"
#include "flavors/regex_parser_flavored.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

uint8_t ActionIndex(const TPatternMatcherState* State) {
  return static_cast<TRegexParser::TParseAspect*>(State->Token->Data)->Aspect.Index;
}

}  // namespace

// --- Quantifiers ---

TPatternTokenVerdict TRegexParserFlavored::ParseQuestionMark(TPatternMatcherState* State) {
  if (!Has(faQuestionMark)) return ptvFail;
  return TRegexParser::ParseQuestionMark(State);
}

TPatternTokenVerdict TRegexParserFlavored::ParsePlus(TPatternMatcherState* State) {
  if (!Has(faPlus)) return ptvFail;
  return TRegexParser::ParsePlus(State);
}

TPatternTokenVerdict TRegexParserFlavored::ParseInterval(TPatternMatcherState* State) {
  const uint8_t i = ActionIndex(State);
  TPatternTokenVerdict v;
  if (i >= faInterval.Index && i <= faIntervalAtMost.Index) {
    if (!Has(3, i)) return ptvFail;
    v = TRegexParser::ParseInterval(State);
  } else {
    if (!Has(faEscapedInterval) && !Has(faEscapedIntervalExact) && !Has(faEscapedIntervalAtLeast) &&
        !Has(faEscapedIntervalAtMost))
      return ptvFail;
    v = TRegexParser::ParseInterval(State);
    if (!Has(3, i)) Tree->Current->TokenType = rttInvalid;
  }
  // A count beyond the engine's own limit is an error there, not a repeat
  // this engine would run; the engines read it before they compare the two
  // counts.
  TRegexTreeToken* q = Tree->Current;
  const int64_t limit = RegexFlavorRepeatLimit(Flavor);
  auto above = [limit](const TPatternGroup* g) { return Took(g) && DecimalCount(g) > uint64_t(limit); };
  const bool minAboveMax = q->TokenType == rttIncomplete && q->Aspect.Kind == rakQuantifiers &&
                           q->RepeatMax >= 0 && q->RepeatMax < q->RepeatMin;
  if (limit >= 0 && (q->TokenType == rttToken || minAboveMax) && (above(IntervalMin) || above(IntervalMax))) {
    q->TokenType = rttInvalid;
    q->Aspect = faIntervalTooLarge;
  }
  // Counts beyond 32 bits are held as the largest one; an engine that takes
  // them compares the counts it read: Python refuses a{3000000000,2500000000}
  // as it refuses a{3,2}.
  if (limit > 0x7FFFFFFF && q->TokenType == rttToken && Took(IntervalMin) && Took(IntervalMax) &&
      DecimalCount(IntervalMin) > DecimalCount(IntervalMax) && q->RepeatMin <= q->RepeatMax) {
    q->RepeatMax = q->RepeatMin - 1;
    q->TokenType = rttIncomplete;
    q->Text = Source->GetText(q->StartPos, q->EndPos);
  }
  return v;
}

TPatternTokenVerdict TRegexParserFlavored::ParseLazySuffix(TPatternMatcherState* State) {
  if (Has(faLazy)) {
    const TPatternTokenVerdict v = TRegexParser::ParseLazySuffix(State);
    CheckQuantifierSuffix();
    return v;
  }
  if (!Has(faQuestionMark)) return ParseLiteral(State);
  if (Has(faQuantifierAfterQuantifier) && !Helpful) return ptvFail;
  AddInvalidToken(faLazy, MatchEnd(State));
  return ptvDefault;
}

TPatternTokenVerdict TRegexParserFlavored::ParsePossessiveSuffix(TPatternMatcherState* State) {
  const uint8_t q = ActionIndex(State);
  if (Has(faPossessive) &&
      !(Has(faQuantifierAfterQuantifier) && q >= faInterval.Index && q <= faIntervalAtMost.Index)) {
    const TPatternTokenVerdict v = TRegexParser::ParsePossessiveSuffix(State);
    CheckQuantifierSuffix();
    return v;
  }
  if (Has(faPlus)) {
    if (Has(faQuantifierAfterQuantifier) && !Helpful) return ptvFail;
    AddInvalidToken(faPossessive, MatchEnd(State));
    return ptvDefault;
  }
  return ParseLiteral(State);
}

// --- Literals ---

TPatternTokenVerdict TRegexParserFlavored::ParseLiteral(TPatternMatcherState* State) {
  // Characters the grammar does not read as white space but another
  // engine skips under free-spacing: the direction marks of Perl and PCRE2,
  // Tcl's zero-width spaces. (The program's own engines skip what their
  // grammar reads as white space.)
  if (const int32_t end = MatchEnd(State); end > LastPos && Flavor > rfKavrelPCRE) {
    const char16_t c = CharBefore(end);
    if (c >= 0x180E && FreeSpacingHere() && FreeSpacingSkips(c)) return TRegexParser::ParseWhitespace(State);
  }
  if (Has(faLiteralOpenBrace) && Has(faLiteralCloseBrace) && Has(faLiteralClassClose))
    return TRegexParser::ParseLiteral(State);
  const int32_t end = MatchEnd(State);
  const char16_t c = end > LastPos ? CharBefore(end) : 0;
  uint8_t index = 0xFF;
  if (c == u']' && !Has(faLiteralClassClose))
    index = 3;
  else if (c == u'{' && !Has(faLiteralOpenBrace))
    index = 0;
  else if (c == u'}' && !Has(faLiteralCloseBrace))
    index = 1;
  if (index == 0xFF) return TRegexParser::ParseLiteral(State);
  AddInvalidToken({2, index}, end);
  return ptvDefault;
}

// --- Line breaks ---

TPatternTokenVerdict TRegexParserFlavored::ParseLineBreak(TPatternMatcherState* State) {
  if (Has(faLiteralLineBreak)) return TRegexParser::ParseLineBreak(State);
  const TPatternTokenVerdict v = ParseLineBreakLiteral(State);
  TRegexTreeToken* t = Tree->Current;
  if (Has(faLineBreakAlternation) && t && !t->Parent && t->TokenType == rttLiteral && t->Text == u"\r\n") {
    const int32_t end = MatchEnd(State);
    t->Text = u"\r";
    t->EndPos = end - CharBytesBefore(end);
    LastPos = t->EndPos;
    AddAlternation(end, faLineBreakAlternation.Index);
  }
  return v;
}

TPatternTokenVerdict TRegexParserFlavored::ParseNewLine(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  if (Has(faLineBreakAlternation) || Has(faLineBreakAfterParenError) || Has(faLineBreakAfterParenIgnored)) {
    TRegexTreeToken* cur = Tree->Current;
    if (!cur) {
      AddAlternation(end, faLineBreakAlternation.Index);
      return ptvDefault;
    }
    if (cur->Aspect.Kind == rakGroups && AspectIn(cur->Aspect, RegexGroupContainers) && cur->OpenLength > 0 &&
        cur->CloseLength == 0) {
      if (Has(faLineBreakAfterParenError)) {
        TRegexTreeToken* t = NewTokenAt(end);
        t->Aspect = faLineBreakAfterParenError;
        t->TokenType = rttInvalid;
      } else if (Has(faLineBreakAfterParenIgnored)) {
        TRegexTreeToken* t = NewTokenAt(end);
        t->Aspect = faLineBreakAfterParenIgnored;
        t->TokenType = Helpful ? rttInvalid : rttToken;
      } else {
        return ParseLineBreakLiteral(State);
      }
      return ptvDefault;
    }
    // A container still open holds Current as a child.
    const bool topLevel = !(cur->OpenLength > 0 && cur->CloseLength == 0) && !cur->Parent;
    if (topLevel) {
      AddAlternation(end, faLineBreakAlternation.Index);
      return ptvDefault;
    }
    return ParseLineBreakLiteral(State);
  }
  if (Has(faLiteralLineBreak)) return TRegexParser::ParseLineBreak(State);
  return ParseLineBreakLiteral(State);
}

// --- Simple tokens ---

TPatternTokenVerdict TRegexParserFlavored::ParseDollar(TPatternMatcherState* State) {
  if (Has(faDollar)) return TRegexParser::ParseDollar(State);
  return ParseLiteral(State);
}

bool TRegexParserFlavored::FreeSpacingSkips(char16_t C) { return RegexFlavorFreeSpacingSkips(Flavor, C); }
bool TRegexParserFlavored::CommentEndsAt(char16_t C) { return RegexFlavorCommentEndsAt(Flavor, C); }

TPatternTokenVerdict TRegexParserFlavored::ParseLineComment(TPatternMatcherState* State) {
  if (!Has(faFreeSpacingComment)) return ptvFail;
  return TRegexParser::ParseLineComment(State);
}

}  // namespace vtq
