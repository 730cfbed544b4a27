// Conditionals in each flavor: which condition forms are syntax, conditions
// on group 0 and on missing groups, recursion conditions that name a group,
// the .NET conditions that are an implicit lookahead or hold the condition
// group, DEFINE and the PCRE2 version condition.
#include <string>

#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_parser_flavored.h"
#include "regex/regex_feature_sets.h"

namespace vtq {

namespace {

// Digits here are ASCII 0 to 9, so a sign, a space or an empty string gives False. ReadCardinal
// relies on that before it converts.
bool IsNonNegativeInteger(const std::u16string& s) {
  if (s.empty()) return false;
  for (char16_t c : s)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Reads a run of decimal digits; False when empty or too large.
bool ReadCardinal(const std::u16string& s, int32_t& v) {
  // Nine digits is the cap because 999999999 still fits an int32_t, while ten digits could
  // overflow it in the loop below. On failure v is left as the caller had it.
  if (!IsNonNegativeInteger(s) || s.size() > 9) return false;
  v = 0;
  for (char16_t c : s) v = v * 10 + (c - u'0');
  return true;
}

std::u16string Decimal(int32_t v) {
  std::u16string s;
  for (char c : std::to_string(v)) s += char16_t(c);
  return s;
}

}  // namespace

TPatternTokenVerdict TRegexParserFlavored::ParseConditionOpen(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  const int32_t end = MatchEnd(State);
  // The grammar's lookaround form leaves (?=, (?!, (?<= or (?<! ahead.
  int32_t at = end + CharBytesAt(end);
  bool lookaround = CharAt(end) == u'(' && CharAt(at) == u'?';
  if (lookaround) {
    // Positions advance by the byte width of the character under them. For "(?<=" the test steps
    // over "?" and "<" and finds "="; for "(?<n>" it stops on "n", so that is not a lookaround.
    at += CharBytesAt(at);
    if (CharAt(at) == u'<') at += CharBytesAt(at);
    lookaround = CharAt(at) == u'=' || CharAt(at) == u'!';
  }
  if (!lookaround) {
    ConditionGroupPending = false;
    OpenGroup(faConditionPlainPattern.Index, end - LastPos);
    // Reading resumes at the "(", not after it, so the same parenthesis can still be read as a
    // group of its own.
    LastPos = end;
    // The "(" ahead opens the lookahead that is the condition.
    ImplicitLookaheadAt = end;
    return ptvDefault;
  }
  const TPatternTokenVerdict v = TRegexParser::ParseConditionOpen(State);
  if (Has(faConditionCapturingGroup)) ConditionGroupPending = true;
  return v;
}

TPatternTokenVerdict TRegexParserFlavored::ParseConditionGroup(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  if (!Took(Name)) {
    const std::u16string digits = Number->GetText();
    // The digits pick the capability: none, exactly "0", or another number. "R", "R0" and "R1" are
    // therefore tested separately, and "R00" counts as a number.
    const TRegexAspect needed = digits.empty()   ? faRecursionCondition
                                : digits == u"0" ? faRecursionConditionZero
                                                 : faRecursionConditionNumber;
    // A lacking form is declined where the text has another reading, as a bare name or as a
    // pattern. Elsewhere the base still makes the token, and ValidateConditions deals with the
    // lacking forms.
    if (!Has(needed) && (Has(faConditionBareName) || Has(faConditionPlainPattern))) return ptvFail;
  } else if (!Has(faRecursionConditionName) && Has(faConditionPlainPattern)) {
    return ptvFail;
  }
  return TRegexParser::ParseConditionGroup(State);
}

TPatternTokenVerdict TRegexParserFlavored::ParseConditionName(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  const TRegexAspect a = static_cast<TParseAspect*>(State->Token->Data)->Aspect;
  // Where the parentheses may hold an ordinary pattern, a doubtful reference is declined before a
  // token exists. Other flavors get the token first and have it marked below.
  if (Has(faConditionPlainPattern)) {
    if (!Has(a)) return ptvFail;
    if (Took(Sign)) {
      const char16_t sign = Sign->FirstChar();
      if (sign == u'-' && !Has(faConditionNegativeRelative)) return ptvFail;
      if (sign == u'+' && !Has(faConditionNumberSecondForm) && !Has(faConditionPositiveRelative)) return ptvFail;
    }
    const std::u16string name = Name->GetText();
    // A number passes even if that group does not exist, but a name must be known unless the
    // flavor allows forward references.
    if (!Has(faForwardNamedRef) && !KnownGroupName(name) && !IsNonNegativeInteger(name)) return ptvFail;
  }
  const TPatternTokenVerdict v = TRegexParser::ParseConditionName(State);
  if (v == ptvFail) return v;
  TRegexTreeToken* t = Tree->Current;
  // The base reports a signed number as relative. Flavors with the second form get the aspect
  // renamed, and a group number of 0 leaves the condition incomplete.
  if (Has(faConditionNumberSecondForm) && t->Aspect == faConditionPositiveRelative) {
    t->Aspect = faConditionNumberSecondForm;
    t->TokenType = t->GroupNumber == 0 ? rttIncomplete : rttToken;
  }
  // Group 0 must be settled before the general test below, which would judge it by the plain
  // number aspect. The empty name keeps out named conditions, and faConditionGroupZero wins when
  // both capabilities are present.
  if ((Has(faConditionGroupZero) || Has(faConditionGroupZeroTrue)) && t->GroupNumber == 0 && t->GroupName.empty() &&
      (t->Aspect == faConditionNumber || t->Aspect == faConditionNumberSecondForm)) {
    t->TokenType = rttToken;
    t->Aspect = Has(faConditionGroupZero) ? faConditionGroupZero : faConditionGroupZeroTrue;
    return v;
  }
  if (Has(t->Aspect)) {
    if (!Has(faForwardNamedRef) && !t->GroupName.empty() && !KnownGroupName(t->GroupName) &&
        !AskCheckBackRef(t->GroupNumber, t->GroupName)) {
      t->TokenType = rttInvalid;
      t->ReasonAspect = faForwardNamedRef;
    }
  } else {
    t->TokenType = rttInvalid;
  }
  return v;
}

void TRegexParserFlavored::ValidateConditions(TRegexTreeToken* First, const TAspectSet6&) {
  const TAspectSet6 recursion = AspectsOf<TAspectSet6>(
      {faRecursionCondition, faRecursionConditionZero, faRecursionConditionNumber, faRecursionConditionName});
  if (Has(faConditionBareName)) {
    // The caller's set is ignored in favor of all four recursion forms, since in these flavors
    // such a text can also be a bare group name.
    TRegexParser::ValidateConditions(First, recursion);
    return;
  }
  if (Has(faRecursionCondition) && Has(faRecursionConditionZero) && Has(faRecursionConditionNumber)) return;
  TAspectSet6 lacking;
  for (TRegexAspect a :
       {faRecursionCondition, faRecursionConditionZero, faRecursionConditionNumber, faRecursionConditionName})
    if (!Has(a)) lacking = lacking + TAspectSet6{a.Index};
  TRegexParser::ValidateConditions(First, lacking);
  // Flavors with bare names have already returned, so a bare name still in the tree has no meaning
  // here and becomes an error.
  TRegexTree::ForEachToken(First, [](TRegexTreeToken* t) {
    if (t->Aspect == faConditionBareName) t->TokenType = rttInvalid;
  });
}

TPatternTokenVerdict TRegexParserFlavored::ParseConditionDefine(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  if (Has(faDefineGroup)) {
    // A group that is really called DEFINE takes precedence over the keyword in flavors that read
    // bare names.
    if (Has(faConditionBareName) && KnownGroupName(u"DEFINE")) return ptvFail;
  } else if (Has(faConditionBareName) || Has(faConditionPlainPattern)) {
    return ptvFail;
  }
  const int32_t end = MatchEnd(State);
  OpenGroup(faDefineGroup.Index, end - LastPos);
  TRegexTreeToken* t = Tree->Current;
  if (t->TokenType == rttToken && t->IsInLookbehind()) {
    t->TokenType = rttInvalid;
    t->Aspect = faDefineInLookbehind;
  }
  LastPos = end;
  return ptvDefault;
}

TPatternTokenVerdict TRegexParserFlavored::ParseConditionVersion(TPatternMatcherState* State) {
  if (!Has(faGroup)) return ptvFail;
  if (!Helpful && Has(faConditionPlainPattern)) return ptvFail;
  const int32_t end = MatchEnd(State);
  OpenGroup(faVersionCondition.Index, end - LastPos);
  LastPos = end;
  TRegexTreeToken* t = Tree->Current;
  int32_t major = 0, minor = 0;
  // A leftover name or an unreadable major number, such as one of ten digits, gives placeholder
  // text instead of a comparison. A bad minor number just counts as 0.
  if ((Took(BadName) && !BadName->GetText().empty()) || !ReadCardinal(IntervalMin->GetText(), major)) {
    t->TokenType = rttIncomplete;
    t->Text = u"?xx.xx";
    return ptvDefault;
  }
  if (!Took(IntervalMax) || !ReadCardinal(IntervalMax->GetText(), minor)) minor = 0;
  const bool atLeast = Took(Sign);
  std::u16string text;
  // Outside this range there is no version to compare with, and the check also keeps the table
  // index below from going negative.
  if (!Has(faVersionCondition) || Flavor < rfPCRE1010 || Flavor > rfPCRE1020) {
    text = u"?";
  } else {
    const uint32_t own = PCRE2VersionNumbers[Flavor - rfPCRE1010];
    // The last two decimal digits are the minor version: 1034 would split into 10 and 34.
    const int32_t ownMajor = int32_t(own / 100), ownMinor = int32_t(own % 100);
    // With a sign, equality also satisfies the condition: 10.34 tested against 10.34 gives ">",
    // and against 10.35 gives "<".
    if (atLeast)
      text = (ownMajor > major || (ownMajor == major && ownMinor >= minor)) ? u">" : u"<";
    else
      text = (ownMajor == major && ownMinor == minor) ? u"=" : u"\u2260";
  }
  // The minor number is padded, not scaled, so "10.4" is shown and compared as 10.04, not as
  // 10.40.
  text += Decimal(major) + u"." + (minor < 10 ? u"0" : u"") + Decimal(minor);
  t->Text = text;
  return ptvDefault;
}

}  // namespace vtq
