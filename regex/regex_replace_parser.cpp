#include "regex/regex_replace_parser.h"

#include <algorithm>

#include "regex/regex_feature_names.h"
#include "regex/regex_grammar_build.h"
#include "text/case_conversion.h"

namespace vtq {

using namespace grammar;

namespace {

// Ends a grammar run quietly at the tree's token limit.
struct EReplaceTokenLimit {};

// The literal runs: every character but $ and \, and but % and & where
// those start syntax of their own.
TPatternChar* LiteralRunChars(bool Ampersand, bool Percent) {
  static std::atomic<TPatternChar*> sets[4];
  // The two flags pick one of four cached sets: Ampersand adds 1 and Percent adds 2, so both
  // together use slot 3. The slots are static and therefore shared by all parsers.
  std::atomic<TPatternChar*>& slot = sets[(Ampersand ? 1 : 0) + (Percent ? 2 : 0)];
  // These lists name the characters that end a run, since the grammar negates the class. The
  // characters $, % and & are neighbours in Unicode, so a single range from $ to & covers all
  // three.
  std::initializer_list<std::pair<char16_t, char16_t>> plain{{u'$', u'$'}, {u'\\', u'\\'}};
  std::initializer_list<std::pair<char16_t, char16_t>> amp{{u'$', u'$'}, {u'&', u'&'}, {u'\\', u'\\'}};
  std::initializer_list<std::pair<char16_t, char16_t>> pct{{u'$', u'%'}, {u'\\', u'\\'}};
  std::initializer_list<std::pair<char16_t, char16_t>> both{{u'$', u'&'}, {u'\\', u'\\'}};
  return SharedSet(slot, Ampersand ? (Percent ? both : amp) : (Percent ? pct : plain));
}

// These letters are matched ahead of the case letters in the backslash grammar, so a letter added
// here takes precedence over a case conversion with the same letter.
TPatternChar* ControlLetters(bool Extended) {
  static std::atomic<TPatternChar*> base{nullptr}, extended{nullptr};
  if (Extended)
    return SharedSet(extended, {{u'a', u'b'}, {u'e', u'f'}, {u'n', u'n'}, {u'r', u'r'}, {u't', u't'}, {u'v', u'v'}});
  return SharedSet(base, {{u'n', u'n'}, {u'r', u'r'}, {u't', u't'}});
}

TPatternChar* CaseLetters() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u'F', u'F'}, {u'I', u'I'}, {u'L', u'L'}, {u'U', u'U'}, {u'f', u'f'}, {u'i', u'i'},
                       {u'l', u'l'}, {u'u', u'u'}});
}

TPatternChar* CaseEscapes() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u'E', u'E'}, {u'L', u'L'}, {u'Q', u'Q'}, {u'U', u'U'}, {u'l', u'l'}, {u'u', u'u'}});
}

// Answers false for an empty text or any non-digit and then leaves value untouched, which is how
// callers tell a name from a number. "12" goes through 1 to 12.
bool ReadDecimal(const std::u16string& s, int32_t& value) {
  if (s.empty()) return false;
  int64_t v = 0;
  for (char16_t c : s) {
    if (c < u'0' || c > u'9') return false;
    // Clamping at every step keeps v small enough that the next multiplication by ten fits in 64
    // bits. A number of any length ends at 2147483647 instead of wrapping round to a small,
    // existing group.
    v = std::min<int64_t>(v * 10 + (c - u'0'), 0x7FFFFFFF);
  }
  value = int32_t(v);
  return true;
}

}  // namespace

// Each bound token is given this parser object, so a grammar serves only the parser that built it.
#define VTQ_ON(token, method) OnEvent<&TRegexReplaceParser::method>(token, this)

// A virtual call inside a constructor runs this class's own version, and Extended is still false
// here. A derived grammar therefore cannot be selected this way.
TRegexReplaceParser::TRegexReplaceParser(bool APlaceholders) { BuildGrammar(APlaceholders); }

// Builds nothing, so Matcher and the three capture groups stay null. A derived constructor can set
// Extended first and then call BuildGrammar, which reads that flag only while building.
TRegexReplaceParser::TRegexReplaceParser(bool, TDeferGrammar) {}

TRegexReplaceParser::~TRegexReplaceParser() = default;

// Creates the pattern with its three capture groups and the top-level choice. Changing Extended
// afterwards has no effect on a grammar that is already built; calling this again replaces Matcher
// and with it the pattern that owns the groups.
void TRegexReplaceParser::BuildGrammar(bool Placeholders) {
  Matcher = std::make_unique<TPatternMatcher>(std::make_unique<TPattern>());
  TPattern* p = Matcher->Pattern.get();
  p->Anchored = true;
  GroupRef = new TPatternGroup(u"", 0);
  HexDigits = new TPatternGroup(u"", 0);
  OctalDigits = new TPatternGroup(u"", 0);
  p->AddGroup(GroupRef);
  p->AddGroup(HexDigits);
  p->AddGroup(OctalDigits);
  p->Start = Alt({
      Seq({VTQ_ON(Ch(u'$'), ParseDollar), BuildDollarGrammar()}),
      Seq({VTQ_ON(Ch(u'\\'), ParseBackslash), BuildBackslashGrammar()}),
      Extended ? VTQ_ON(Ch(u'&'), ParseWholeMatch) : nullptr,
      VTQ_ON(T::CreateLineBreak(lbkUnicode), ParseLiteral),
      Placeholders ? Seq({Ch(u'%'), BuildPlaceholderGrammar()}) : nullptr,
      VTQ_ON(Rep(Cls(LiteralRunChars(Extended, Placeholders), true), 1, -1), ParseLiteral),
  });
}

// The order of the choices matters. "$+{name}" stands before "$+", which would otherwise match
// first and leave "{name}" as text, and the empty choice comes last so that a lone $ becomes a
// literal. Events that add a token sit where nothing after them in the branch can fail, because
// backtracking does not remove a token from the tree.
TPatternToken* TRegexReplaceParser::BuildDollarGrammar() {
  auto named = [this](T* t, uint8_t zero, uint8_t number, uint8_t name) {
    return Data(VTQ_ON(t, ParseNamedGroup), new TParseBackref(zero, number, name));
  };
  // All reference forms capture into the same GroupRef, so an event must read it before a later
  // capture overwrites it; the second digit of "$12" replaces the first.
  auto name = [this]() { return Cap(Rep(NameChar(), 1, -1), GroupRef); };
  return Alt({
      VTQ_ON(Ch(u'$'), ParseEscapedDollar),
      Seq({VTQ_ON(Cap(Digit(), GroupRef), ParseGroupNumber), VTQ_ON(Cap(Rep(Digit(), 0, 1), GroupRef), ParseGroupNextDigit)}),
      VTQ_ON(Ch(u'_'), ParseWholeSubject),
      Extended ? named(name(), 41, 41, 41) : nullptr,
      VTQ_ON(Ch(u'&'), ParseWholeMatch),
      VTQ_ON(Ch(u'`'), ParseSubjectBefore),
      VTQ_ON(Ch(u'\''), ParseSubjectAfter),
      Extended ? Seq({Ch(u'+'), Ch(u'{'), name(), named(Ch(u'}'), 45, 45, 47)}) : nullptr,
      VTQ_ON(Ch(u'+'), ParseLastGroup),
      Seq({Ch(u'{'), name(), named(Ch(u'}'), 42, 42, 43)}),
      VTQ_ON(T::CreateEmpty(), ParseEscapedDollar),
  });
}

TPatternToken* TRegexReplaceParser::BuildBackslashGrammar() {
  auto hex = [this](T* t, uint8_t plain, uint8_t string) {
    return Data(VTQ_ON(t, ParseHexEscape), new TParsePair(plain, string));
  };
  auto digits = [this](int32_t min, int32_t max) { return Cap(Rep(HexDigit(), min, max), HexDigits); };
  T* longHex = nullptr;
  if (Extended) {
    // Five or more digits, or exactly three that no further digit follows.
    T* three = Seq({Rep(HexDigit(), 3, 3), T::CreateGroup(HexDigit(), true, true)});
    // With Extended, "\x41B" takes all three digits, but "\x4142" fails here because a fourth
    // digit follows, and goes on to the four-digit choice below. Without Extended only two digits
    // are taken, so "\x41B" is the character 0x41 followed by the text "B".
    longHex = Seq({Ch(u'x'), hex(Cap(Atomic(Alt({Rep(HexDigit(), 5, -1), three})), HexDigits), 72, 111)});
  }
  return Alt({
      VTQ_ON(Ch(u'\\'), ParseEscapedBackslash),
      VTQ_ON(Ch(u'$'), ParseEscapedDollar),
      VTQ_ON(Cls(ControlLetters(Extended)), ParseControlEscape),
      Seq({Ch(u'x'), Ch(u'{'), Extended ? Cap(Rep(NotCh(u'}'), 0, -1), HexDigits) : digits(1, 4),
           hex(Ch(u'}'), 74, 113)}),
      longHex,
      Extended ? Seq({Ch(u'x'), hex(digits(4, 4), 71, 110)}) : nullptr,
      Seq({Ch(u'x'), hex(digits(2, 2), 70, 109)}),
      Extended ? Seq({Ch(u'x'), hex(digits(1, 1), 69, 108)}) : nullptr,
      Extended ? VTQ_ON(Ch(u'x'), ParseHexEscape) : nullptr,
      Seq({Ch(u'u'), hex(digits(4, 4), 80, 116)}),
      Seq({Ch(u'u'), Ch(u'{'), digits(1, 4), hex(Ch(u'}'), 81, 117)}),
      Extended ? Seq({Txt(u"U0000"), hex(digits(4, 4), 82, 118)}) : nullptr,
      Extended ? Seq({Ch(u'U'), Rep(Ch(u'0'), 0, 3, 0), hex(digits(1, 4), 83, 119)}) : nullptr,
      Extended ? VTQ_ON(Cap(Rep(Cls(CharSetOctal()), 1, 4, 0), OctalDigits), ParseOctalEscape) : nullptr,
      Seq({VTQ_ON(Rep(Cls(CaseLetters()), 0, 1), ParseCaseLetter), VTQ_ON(Cap(Digit(), GroupRef), ParseGroupNumber),
           VTQ_ON(Cap(Rep(Digit(), 0, 1), GroupRef), ParseGroupNextDigit)}),
      VTQ_ON(Ch(u'&'), ParseWholeMatch),
      VTQ_ON(Ch(u'`'), ParseSubjectBefore),
      VTQ_ON(Ch(u'\''), ParseSubjectAfter),
      VTQ_ON(Ch(u'+'), ParseLastGroup),
      Seq({Txt(u"g<"), Cap(Rep(Cls(CharSetWord()), 1, -1), GroupRef),
           Data(VTQ_ON(Ch(u'>'), ParseNamedGroup), new TParseBackref(38, 39, 40))}),
      Seq({Ch(u'o'), Ch(u'{'),
           Cap(Extended ? Rep(NotCh(u'}'), 0, -1) : Rep(Cls(CharSetOctal()), 1, 7), OctalDigits),
           VTQ_ON(Ch(u'}'), ParseOctalBraces)}),
      Extended ? VTQ_ON(Cls(CaseEscapes()), ParseCaseEscape) : nullptr,
      VTQ_ON(T::CreateEmpty(), ParseEscapedBackslash),
  });
}

// Runs after the opening % has matched. Either placeholder event may refuse, and the last choice
// then makes the % literal together with the run behind it: in "50% off" the second token is "%
// off". That run may be empty, so a % at the very end is accepted too.
TPatternToken* TRegexReplaceParser::BuildPlaceholderGrammar() {
  return Alt({
      Seq({T::CreateText(u"group", 1), Rep(Cls(PlaceholderGroupChars()), 1, -1), VTQ_ON(Ch(u'%'), ParsePlaceholder)}),
      Seq({Rep(Cls(PlaceholderChars()), 1, -1), VTQ_ON(Ch(u'%'), ParseGetPlaceholder)}),
      VTQ_ON(Rep(Cls(LiteralRunChars(false, true), true), 0, -1), ParseLiteral),
  });
}

#undef VTQ_ON

// --- Parsing ---

void TRegexReplaceParser::Parse(TKVEditorData* AText, int32_t From, int32_t To, TRegexTree* ATree) {
  // Without a text or a tree nothing happens; in particular, a tree passed with a null text is not
  // cleared.
  if (!AText || !ATree) return;
  // The destructor also runs when an exception leaves the search, so the parser never keeps
  // pointers to a text or tree that the caller may free. Those shared fields also mean that Parse
  // must not be entered again from one of its callbacks.
  struct ClearOnExit {
    TRegexReplaceParser& p;
    ~ClearOnExit() {
      p.Matcher->Clear();
      p.Source = nullptr;
      p.Tree = nullptr;
    }
  } clearOnExit{*this};
  Source = AText;
  Tree = ATree;
  Tree->Clear();
  ClearEscape();
  PendingCase = 0;
  // To is clamped against the already clamped From, so a reversed range becomes an empty one: 8 to
  // 3 in a text of size 10 gives 8 to 8.
  From = std::clamp(From, 0, Source->Size);
  To = std::clamp(To, From, Source->Size);
  // The first token starts here, so this has to be set before the search fires any event.
  LastPos = From;
  try {
    // On reaching the token limit the exception ends the search, and the tokens made so far stay
    // in the tree.
    bool found = Matcher->FindInRange(Source->PosAt(From), Source->PosAt(To), From, To, Source, false, false);
    while (found) found = Matcher->FindNext();
  } catch (const EReplaceTokenLimit&) {
  }
}

// Only the start is set here. The caller fills in the end and then moves LastPos, which keeps the
// tokens adjacent. The token is linked into the tree before the limit is counted, so the one that
// reaches the limit is already in the tree when this throws.
TRegexTreeToken* TRegexReplaceParser::NewToken() {
  TRegexTreeToken* t = Tree->Current ? Tree->Current->AddSibling() : Tree->NewRootToken();
  Tree->Current = t;
  t->StartPos = LastPos;
  if (CountTreeToken(*Tree, t)) throw EReplaceTokenLimit{};
  return t;
}

// Clears EscapeChar, so a caller that needs it must read it beforehand. This version always
// answers ptvDefault; the verdict checks in the callers serve overrides that may refuse the token.
TPatternTokenVerdict TRegexReplaceParser::AddToken(int32_t Pos, uint8_t Index) {
  TRegexTreeToken* t = NewToken();
  t->EndPos = Pos;
  t->TokenType = rttToken;
  t->Aspect = {9, Index};
  LastPos = Pos;
  EscapeChar = 0;
  return ptvDefault;
}

TPatternTokenVerdict TRegexReplaceParser::AddCharToken(int32_t Pos, uint8_t Index, char16_t Ch) {
  const TPatternTokenVerdict v = AddToken(Pos, Index);
  // After a refusal Current may still be the preceding token, whose character must not be
  // overwritten.
  if (v == ptvDefault || v == ptvAccept) Tree->Current->Char = Ch;
  return v;
}

// The failure keeps the kind of token visible: a placeholder becomes an invalid placeholder,
// anything else an incomplete token.
void TRegexReplaceParser::MarkIncomplete() {
  TRegexTreeToken* t = Tree->Current;
  t->TokenType = t->TokenType == rttPlaceholder ? rttInvalidPlaceholder : rttIncomplete;
}

// A placeholder keeps its type when its group exists, because rttToken would lose the fact that it
// is one.
void TRegexReplaceParser::MarkComplete() {
  TRegexTreeToken* t = Tree->Current;
  if (t->TokenType != rttPlaceholder) t->TokenType = rttToken;
}

// Without a callback every group counts as missing. A tentative call leaves the token unmarked on
// failure, which lets ParseGroupNextDigit go back to the one-digit reference.
bool TRegexReplaceParser::CheckGroup(bool Tentative) {
  const TRegexTreeToken* t = Tree->Current;
  if (OnCheckBackRef && OnCheckBackRef(t->GroupNumber, t->GroupName, true)) {
    MarkComplete();
    return true;
  }
  if (Tentative) return false;
  MarkIncomplete();
  return true;
}

// True makes the two-digit check tentative, so an unknown group 12 is read as group 1 and the text
// "2". An override answering false makes the whole reference incomplete instead.
bool TRegexReplaceParser::ShortensUndefinedGroup(int32_t) { return true; }

void TRegexReplaceParser::ClearEscape() { EscapeChar = 0; }

// --- Actions ---

TPatternTokenVerdict TRegexReplaceParser::ParseBackslash(TPatternMatcherState*) {
  EscapeChar = u'\\';
  PendingCase = 0;
  return ptvDefault;
}

TPatternTokenVerdict TRegexReplaceParser::ParseDollar(TPatternMatcherState*) {
  EscapeChar = u'$';
  PendingCase = 0;
  return ptvDefault;
}

TPatternTokenVerdict TRegexReplaceParser::ParseLiteral(TPatternMatcherState* State) {
  TRegexTreeToken* t = NewToken();
  t->EndPos = State->Position.Offset;
  t->TokenType = rttLiteral;
  // The text is loaded once both offsets are set, as only the source is passed in.
  t->LoadText(*Source);
  LastPos = t->EndPos;
  EscapeChar = 0;
  return ptvDefault;
}

TPatternTokenVerdict TRegexReplaceParser::ParseEscapedBackslash(TPatternMatcherState* State) {
  // The same event serves the second backslash and the empty fallback. For the fallback the
  // position is still just behind the first backslash, so the literal holds that one character:
  // "\q" gives "\" and then "q".
  if (State->Token->Kind == tkEmpty) return ParseLiteral(State);
  const TPatternTokenVerdict v = AddToken(State->Position.Offset, faReplaceEscapedBackslash);
  if (v == ptvDefault || v == ptvAccept) Tree->Current->Char = u'\\';
  return v;
}

TPatternTokenVerdict TRegexReplaceParser::ParseEscapedDollar(TPatternMatcherState* State) {
  if (State->Token->Kind == tkEmpty) return ParseLiteral(State);
  const TPatternTokenVerdict v =
      AddToken(State->Position.Offset, EscapeChar == u'\\' ? faReplaceEscapedDollar : faReplaceDoubleDollar);
  if (v == ptvDefault || v == ptvAccept) Tree->Current->Char = u'$';
  return v;
}

TPatternTokenVerdict TRegexReplaceParser::ParseControlEscape(TPatternMatcherState* State) {
  // The position is already behind the matched letter, so the letter is the character before it.
  PosKVEdit p = Source->PosAt(State->Position.Offset);
  const char16_t letter = Source->PrevChar(p);
  return AddToken(State->Position.Offset, letter == u'n'   ? faReplaceLineFeedEscape
                                          : letter == u'r' ? faReplaceCarriageReturnEscape
                                                           : faReplaceTabEscape);
}

TPatternTokenVerdict TRegexReplaceParser::ParseHexEscape(TPatternMatcherState* State) {
  const auto* d = dynamic_cast<const TParsePair*>(State->Token->Data);
  // A token bound without a TParsePair is refused, so that the matcher can go on to the next
  // choice.
  if (!d) return ptvFail;
  const bool stringSyntax = Tree->Options && Tree->Options->StringSyntax;
  // "\x41" yields the character 0x41 with index 70, or 109 under string syntax. A tree without
  // options counts as plain.
  return AddCharToken(State->Position.Offset, stringSyntax ? d->String : d->Plain, char16_t(HexDigits->AsHex()));
}

TPatternTokenVerdict TRegexReplaceParser::ParseWholeMatch(TPatternMatcherState* State) {
  return AddToken(State->Position.Offset,
                  EscapeChar == u'$' ? faReplaceWholeMatchDollarAmpersand : faReplaceWholeMatchBackslashAmpersand);
}

TPatternTokenVerdict TRegexReplaceParser::ParseWholeSubject(TPatternMatcherState* State) {
  return AddToken(State->Position.Offset, EscapeChar == u'$' ? faReplaceDollarSubject : faReplaceBackslashSubject);
}

TPatternTokenVerdict TRegexReplaceParser::ParseSubjectBefore(TPatternMatcherState* State) {
  return AddToken(State->Position.Offset,
                  EscapeChar == u'$' ? faReplaceDollarTextBefore : faReplaceBackslashTextBefore);
}

TPatternTokenVerdict TRegexReplaceParser::ParseSubjectAfter(TPatternMatcherState* State) {
  return AddToken(State->Position.Offset, EscapeChar == u'$' ? faReplaceDollarTextAfter : faReplaceBackslashTextAfter);
}

TPatternTokenVerdict TRegexReplaceParser::ParseLastGroup(TPatternMatcherState* State) {
  return AddToken(State->Position.Offset, EscapeChar == u'$' ? faReplaceLastGroupDollar : faReplaceLastGroupBackslash);
}

TPatternTokenVerdict TRegexReplaceParser::ParseCaseLetter(TPatternMatcherState* State) {
  // The letter is optional in the grammar, so this event also comes when none was read, and the
  // character before the position would then be the backslash.
  if (State->Repeat == 0) return ptvDefault;
  PosKVEdit p = Source->PosAt(State->Position.Offset);
  switch (Source->PrevChar(p)) {
    case u'F':
    case u'f': PendingCase = ccSentenceFirstLetter; break;
    case u'I':
    case u'i': PendingCase = ccTitle; break;
    case u'L':
    case u'l': PendingCase = ccLower; break;
    default: PendingCase = ccUpper; break;
  }
  return ptvDefault;
}

TPatternTokenVerdict TRegexReplaceParser::ParseGroupNumber(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  const int32_t digit = int32_t(GroupRef->AsCardinal());
  TPatternTokenVerdict v;
  if (PendingCase) {
    const TRegexAspect aspect = PendingCase == ccLower                 ? faReplaceLowerCaseGroup
                                : PendingCase == ccTitle               ? faReplaceInitialCapsGroup
                                : PendingCase == ccSentenceFirstLetter ? faReplaceFirstLetterGroup
                                : PendingCase == ccSentence            ? faReplaceFirstLetterCaseCode
                                                                       : faReplaceCaseGroup;
    v = AddToken(end, aspect);
    if (v != ptvFail) {
      Tree->Current->CaseConversion = PendingCase;
      EscapeChar = u'\\';
    }
  } else if (EscapeChar == u'$') {
    v = AddToken(end, digit ? faReplaceDollarGroup : faReplaceWholeMatchDollarZero);
    // AddToken has just cleared the escape, so it is put back until the next-digit event is done.
    EscapeChar = u'$';
  } else {
    v = AddToken(end, digit ? faReplaceBackslashGroup : faReplaceWholeMatchBackslashZero);
    EscapeChar = u'\\';
  }
  if (v != ptvFail && digit != 0) {
    Tree->Current->GroupNumber = digit;
    if (v == ptvDefault) CheckGroup(false);
  }
  return v;
}

// Tries to widen the reference that ParseGroupNumber just added. LastPos still marks the end of
// the first digit. With group 12 present "$12" becomes one token; "$00" stays the whole match and
// only grows longer; "$01" turns into a two-digit reference to group 1.
TPatternTokenVerdict TRegexReplaceParser::ParseGroupNextDigit(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  TRegexTreeToken* cur = Tree->Current;
  if (State->Repeat > 0 && cur && end > LastPos) {
    PosKVEdit p = Source->PosAt(end);
    const int32_t digit = Source->PrevChar(p) - u'0';
    cur->EndPos = end;
    if (cur->TokenType == rttToken) {
      const bool wholeMatch =
          cur->Aspect == faReplaceWholeMatchBackslashZero || cur->Aspect == faReplaceWholeMatchDollarZero;
      if (!(wholeMatch && digit == 0)) {
        cur->GroupNumber = cur->GroupNumber * 10 + digit;
        if (!CheckGroup(ShortensUndefinedGroup(cur->GroupNumber))) {
          // The two-digit group does not exist: the reference keeps its
          // first digit and the second one is literal text.
          cur->EndPos = LastPos;
          // For "$12" this restores group 1, which is checked again, and for "$01" it restores 0,
          // the whole match, which needs no check. LastPos has not moved yet, so the new literal
          // starts exactly at the second digit.
          cur->GroupNumber /= 10;
          if (cur->GroupNumber > 0) CheckGroup(false);
          TRegexTreeToken* t = NewToken();
          t->EndPos = end;
          t->TokenType = rttLiteral;
          t->LoadText(*Source);
        }
      }
    } else {
      // The first digit already named a missing group, so the token stays incomplete and just
      // takes in the second digit.
      cur->GroupNumber = cur->GroupNumber * 10 + digit;
    }
    // After a split Current is the new literal rather than the reference, so the shortened
    // reference keeps its one-digit aspect.
    TRegexTreeToken* now = Tree->Current;
    if (now->GroupNumber > 0) {
      if (now->Aspect == faReplaceWholeMatchDollarZero || now->Aspect == faReplaceDollarGroup)
        now->Aspect = faReplaceTwoDigitDollarGroup;
      else if (now->Aspect == faReplaceWholeMatchBackslashZero || now->Aspect == faReplaceBackslashGroup)
        now->Aspect = faReplaceTwoDigitBackslashGroup;
    }
  }
  LastPos = std::max(LastPos, end);
  EscapeChar = 0;
  return ptvDefault;
}

// The captured text decides the kind of reference: "${word}" goes by name, "${12}" by number, and
// "${0}" or "${00}" takes the zero aspect without a group check. Every token bound to this event
// must carry a TParseBackref, since the cast is not checked.
TPatternTokenVerdict TRegexReplaceParser::ParseNamedGroup(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  const auto* d = static_cast<const TParseBackref*>(State->Token->Data);
  const std::u16string text = GroupRef->GetText();
  int32_t number;
  TPatternTokenVerdict v;
  if (!ReadDecimal(text, number)) {
    v = AddToken(end, d->Name);
    if (v != ptvFail) {
      Tree->Current->GroupName = text;
      if (v == ptvDefault) CheckGroup(false);
    }
  } else if (number != 0) {
    v = AddToken(end, d->Number);
    if (v != ptvFail) {
      Tree->Current->GroupNumber = number;
      if (v == ptvDefault) CheckGroup(false);
    }
  } else {
    v = AddToken(end, d->Zero);
  }
  return v;
}

// Only the Extended grammar binds this event. The base version refuses, so a derived parser has to
// override it for the escape to produce a token.
TPatternTokenVerdict TRegexReplaceParser::ParseOctalEscape(TPatternMatcherState*) { return ptvFail; }

TPatternTokenVerdict TRegexReplaceParser::ParseCaseEscape(TPatternMatcherState*) { return ptvFail; }

TPatternTokenVerdict TRegexReplaceParser::ParseOctalBraces(TPatternMatcherState* State) {
  const uint32_t value = OctalDigits->AsOctal();
  // Seven octal digits can reach 2097151, more than one UTF-16 unit holds. "\o{101}" gives 65, and
  // the largest value accepted is 177777 octal.
  if (value > 0xFFFF) return ptvFail;
  return AddCharToken(State->Position.Offset, faReplaceOctalBraced.Index, char16_t(value));
}

TPatternTokenVerdict TRegexReplaceParser::ParsePlaceholder(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  const std::u16string text = Source->GetText(LastPos, end);
  auto options = std::make_unique<TPlaceholderOptions>();
  std::u16string whole;
  // The refusal comes before NewToken, so the tree holds nothing of the failed attempt when the
  // grammar falls back to another choice.
  if (!SplitPlaceholderOptions(*options, text, whole)) return ptvFail;
  // Cuts off the six characters of "%group" and the closing %: "%group12%" has nine characters, so
  // two are taken from index 6. With seven or fewer there is no name left.
  std::u16string name = whole.size() > 7 ? whole.substr(6, whole.size() - 7) : std::u16string();
  TRegexTreeToken* t = NewToken();
  // The type is set before CheckGroup, which relies on it to choose between an invalid placeholder
  // and an incomplete token.
  t->TokenType = rttPlaceholder;
  if (OnGetPlaceholderBackref) t->Placeholder = OnGetPlaceholderBackref(name, true, options.get());
  t->CaseConversion = options->CaseConversion;
  int32_t number;
  if (ReadDecimal(name, number))
    t->GroupNumber = number;
  else
    t->GroupName = name;
  CheckGroup(false);
  t->EndPos = end;
  LastPos = end;
  EscapeChar = 0;
  return ptvDefault;
}

// The owner's callback alone decides whether the text is a placeholder; no group is checked. If
// there is no callback or it answers false, nothing has been added and the % becomes literal text.
TPatternTokenVerdict TRegexReplaceParser::ParseGetPlaceholder(TPatternMatcherState* State) {
  const int32_t end = State->Position.Offset;
  if (!OnGetPlaceholder) return ptvFail;
  const std::u16string text = Source->GetText(LastPos, end);
  TPatternPlaceholder* placeholder = nullptr;
  if (!OnGetPlaceholder(text, placeholder)) return ptvFail;
  TRegexTreeToken* t = NewToken();
  t->EndPos = end;
  SetPlaceholderToken(*Tree, t, placeholder, text);
  t->GroupNumber = -1;
  LastPos = end;
  EscapeChar = 0;
  return ptvDefault;
}

}  // namespace vtq
