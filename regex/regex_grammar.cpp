// The grammar of the regex parser: the main grammar, the escapes, the groups
// and the character-class grammar, built once per parser as patterns of the
// pattern engine. Each alternative list is tried in order; the token that
// completes a piece of syntax carries the event that builds tree tokens.
#include <atomic>

#include "regex/regex_feature_names.h"
#include "regex/regex_grammar_build.h"
#include "regex/regex_parser.h"
#include "text/unicode.h"

namespace vtq {

using namespace grammar;

// The set takes every ASCII letter, not just those that name a mode, so (?y) still reaches
// ParseModeModifier with its letters captured instead of ending in ParseInvalidGroup. The static
// pointer makes the set common to all parsers.
TPatternChar* ModeLetterChars() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u'-', u'-'}, {u'A', u'Z'}, {u'^', u'^'}, {u'a', u'z'}});
}
// The caret is missing because BuildUnicodePropertyGrammar reads it with a token of its own. A
// name with another character, as in \p{a=b}, matches no property form and leaves the p to the
// general escape alternative.
TPatternChar* PropertyNameChars() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u' ', u' '}, {u'&', u'&'}, {u'-', u'-'}, {u'0', u'9'}, {u'A', u'Z'}, {u'_', u'_'},
                       {u'a', u'z'}});
}
// The range L to N stands for L, M and N, and each letter is accepted in both cases.
TPatternChar* CategoryLetterChars() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u'C', u'C'}, {u'L', u'N'}, {u'P', u'P'}, {u'S', u'S'}, {u'Z', u'Z'}, {u'c', u'c'},
                       {u'l', u'n'}, {u'p', u'p'}, {u's', u's'}, {u'z', u'z'}});
}
TPatternChar* PosixDelimiterChars() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u'.', u'.'}, {u':', u':'}, {u'=', u'='}});
}
TPatternChar* WordBoundaryChars() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u'<', u'<'}, {u'>', u'>'}});
}
TPatternChar* CaseEscapeChars() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u'L', u'L'}, {u'U', u'U'}, {u'l', u'l'}, {u'u', u'u'}});
}
// The range / to : takes in the digits, which lie between these two characters, and * to + is just
// those two.
TPatternChar* PlaceholderChars() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u'*', u'+'}, {u'-', u'-'}, {u'/', u':'}, {u'<', u'<'}, {u'>', u'>'}, {u'A', u'Z'},
                       {u'\\', u'\\'}, {u'_', u'_'}, {u'a', u'z'}});
}
TPatternChar* PlaceholderGroupChars() {
  static std::atomic<TPatternChar*> s{nullptr};
  return SharedSet(s, {{u'*', u'+'}, {u'-', u'-'}, {u'/', u':'}, {u'A', u'Z'}, {u'a', u'z'}});
}

// The token with an event that calls a parser operation (virtual ones
// dispatch to the override of the parser's class).
#define VTQ_ON(token, method) OnEvent<&TRegexParser::method>(token, this)

namespace {
TPatternActionData* AspectData(TRegexAspect aspect) { return new TRegexParser::TParseAspect(aspect); }
// Packs two aspect numbers into one value, the plain one in the low byte: HexPair(48, 60) is 48 +
// 60 * 256 = 15408. Both must fit in 8 bits.
uint16_t HexPair(uint8_t plain, uint8_t string) { return uint16_t(plain | (string << 8)); }
}  // namespace

// A test that consumes nothing and fails at once when the close character
// does not occur in the rest of the text: the run that it guards would scan
// to the end and fail anyway, and without the test many unclosed openings
// would each scan the rest of the text.
TPatternToken* TRegexParser::CloseAhead(char16_t Close) {
  // The close character travels as the token's data, so the one handler RequireCloseAhead serves
  // every delimiter.
  T* t = Data(T::CreateEmpty(), new TParseClose(Close));
  t->OnMatch = TPatternTokenEvent::Bind<&TRegexParser::RequireCloseAhead>(this);
  return t;
}

// Adds the group to the main pattern only. The builders of class syntax also add it to the class
// pattern as a shared group, so that a backreference inside a class can use it.
TPatternGroup* TRegexParser::NewDGroup() {
  auto* g = new TPatternGroup(u"", -1);
  Matcher->Pattern->AddGroup(g);
  return g;
}

// Builds the two grammars: the main one (one alternative per kind of token
// at the start of what is left) and the one inside a class. Kept whole: each
// is one table of alternatives in the order they are tried, and that order
// is the grammar.
void TRegexParser::BuildGrammar(bool Placeholders) {
  Matcher = std::make_unique<TPatternMatcher>(std::make_unique<TPattern>());
  // The grammars never change once built.
  Matcher->FixedPattern = true;
  TPattern* main = Matcher->Pattern.get();
  // Tokens must follow one another without gaps, so a match may begin only at the current
  // position, not at a later one where some alternative happens to fit.
  main->Anchored = true;
  // Different alternatives capture into the same group: Number is filled by \1, \k<1> and (?1)
  // alike. A group therefore has a meaning only together with the event that ran, and IntervalMin
  // and IntervalMax also hold the two parts of a version condition.
  auto capture = [main]() {
    auto* g = new TPatternGroup(u"", 0);
    main->AddGroup(g);
    return g;
  };
  HexDigits = capture();
  OctalDigits = capture();
  IntervalMin = capture();
  IntervalMax = capture();
  Sign = capture();
  Number = capture();
  Name = capture();
  BadName = capture();
  Level = capture();
  OtherName = capture();
  Modifiers = capture();
  PropertyName = capture();

  // A lead character whose syntax does not follow falls through to a later alternative: in a{,}
  // the brace starts no interval, so ParseLiteral takes it. [[:<:]] must come before the plain [,
  // which would match its first character, and CRLF before the single line breaks, or the pair
  // would be split. The any-character alternative has to stay last, since it would hide whatever
  // came after it.
  T* start = Alt({
      VTQ_ON(Ch(u'.'), ParseDot),
      VTQ_ON(Ch(u'^'), ParseCaret),
      VTQ_ON(Ch(u'$'), ParseDollar),
      Seq({Settled.EscapeLead = Ch(u'\\'), BuildEscapeGrammar()}),
      VTQ_ON(Ch(u'|'), ParseAlternation),
      Seq({Settled.QuantifierLead[0] = VTQ_ON(Ch(u'?'), ParseQuestionMark),
           BuildQuantifierSuffixGrammar(2, &Settled.QuantifierSuffix[0])}),
      Seq({Settled.QuantifierLead[1] = VTQ_ON(Ch(u'*'), ParseStar),
           BuildQuantifierSuffixGrammar(0, &Settled.QuantifierSuffix[1])}),
      Seq({Settled.QuantifierLead[2] = VTQ_ON(Ch(u'+'), ParsePlus),
           BuildQuantifierSuffixGrammar(1, &Settled.QuantifierSuffix[2])}),
      BuildIntervalGrammar(false),
      Extended ? Seq({Txt(u"[[:"), Cls(WordBoundaryChars()), VTQ_ON(Txt(u":]]"), ParsePosixWordBoundary)})
               : nullptr,
      VTQ_ON(Ch(u'['), ParseClassOpen),
      Seq({Settled.GroupLead = Ch(u'('), BuildGroupGrammar()}),
      VTQ_ON(Ch(u')'), ParseGroupClose),
      Extended ? VTQ_ON(Ch(u'\n'), ParseNewLine) : nullptr,
      VTQ_ON(T::CreateLineBreak(lbkCRLF), ParseLineBreak),
      VTQ_ON(T::CreateLineBreak(lbkUnicode), ParseLineBreakLiteral),
      VTQ_ON(Cls(CharSetSpaceHorizontal()), ParseWhitespace),
      // The comment is read only where free-spacing is in effect; asking
      // before the run spares a scan to the line end for every literal #.
      Seq({Settled.CommentLead = OnEvent<&TRegexParser::RequireCommentFreeSpacing>(Ch(u'#'), this),
           Settled.CommentText = VTQ_ON(BuildCommentTextGrammar(&Settled.CommentGoesOn), ParseLineComment)}),
      Placeholders ? Seq({Ch(u'%'), BuildPlaceholderGrammar()}) : nullptr,
      VTQ_ON(T::CreateAnyChar(), ParseLiteral),
  });
  main->Start = start;

  // The class matcher must exist before the class builders run: BuildNestedClassGrammar and
  // BuildPosixForms add shared groups to its pattern while they build.
  ClassMatcher = std::make_unique<TPatternMatcher>(std::make_unique<TPattern>());
  ClassMatcher->FixedPattern = true;
  TPattern* cls = ClassMatcher->Pattern.get();
  cls->Anchored = true;
  cls->AddSharedGroup(PropertyName);
  // The class grammar also captures hexadecimal and octal digits; sharing
  // these groups lets the class matcher reset them like its own.
  cls->AddSharedGroup(HexDigits);
  cls->AddSharedGroup(OctalDigits);

  // The test runs after -[ has been read. In [a-[b]] no POSIX form follows, so the test matches
  // and ParseClassSubtraction runs. In [a-[:digit:]] it fails, which has an event of its own, and
  // the hyphen goes to ParseClassHyphen with the [ left for the next token.
  T* subtraction = BuildNestedClassGrammar();
  subtraction->OnMatch = TPatternTokenEvent::Bind<&TRegexParser::ParseClassSubtraction>(this);
  subtraction->OnFail = TPatternTokenEvent::Bind<&TRegexParser::ParseClassSubtractionFailed>(this);
  // The ^ and ] alternatives test no position, so [a^] offers its caret to ParseClassNegation too.
  // A single & is below the minimum of two and falls through to ParseClassChar. After && a [ is
  // consumed only if it opens a nested class; before a POSIX form ParseClassIntersectionPlain
  // matches and the [ stays unread.
  T* classStart = Alt({
      VTQ_ON(Ch(u'^'), ParseClassNegation),
      VTQ_ON(Ch(u']'), ParseClassClose),
      Seq({Settled.ClassEscapeLead = Ch(u'\\'), BuildClassEscapeGrammar()}),
      Seq({Ch(u'-'), Alt({Seq({Ch(u'['), subtraction}), VTQ_ON(T::CreateEmpty(), ParseClassHyphen)})}),
      Seq({Settled.PosixLead = Ch(u'['), BuildPosixForms()}),
      VTQ_ON(T::CreateLineBreak(lbkUnicode), ParseClassLineBreak),
      Extended ? VTQ_ON(Cls(CharSetSpaceHorizontal()), ParseClassWhitespace) : nullptr,
      // As outside a class, asking first spares a scan to the line end for
      // every literal # of a class.
      Extended ? Seq({VTQ_ON(Ch(u'#'), RequireClassComment),
                      VTQ_ON(BuildCommentTextGrammar(), ParseClassLineComment)})
               : nullptr,
      Seq({Rep(Ch(u'&'), 2, -1),
           Alt({Seq({Ch(u'['), VTQ_ON(BuildNestedClassGrammar(), ParseClassIntersection)}),
                VTQ_ON(T::CreateEmpty(), ParseClassIntersectionPlain)})}),
      VTQ_ON(T::CreateAnyChar(), ParseClassChar),
  });
  cls->Start = classStart;
}

// The text of a "#" comment: up to the first line break that ends it. A
// line break that does not end it (VT, FF, CR, NEL and the separators in most
// flavors) belongs to the comment; asking only at line breaks keeps the run
// one step per character.
TPatternToken* TRegexParser::BuildCommentTextGrammar(TPatternToken** GoesOn) {
  // The question is an empty token in front of the line break, so a refusal fails the whole round
  // and the comment stops before the break, which is left for the next token. In "#ab" plus a line
  // feed, "ab" is one run and the question is asked once.
  T* goesOn = T::CreateEmpty();
  if (GoesOn) *GoesOn = goesOn;
  goesOn->OnMatch = TPatternTokenEvent::Bind<&TRegexParser::RequireCommentGoesOn>(this);
  T* lineBreak = Seq({goesOn, Cls(CharSetLineBreakUnicode())});
  // The outer run may have no rounds at all, so a # directly before the break that ends it still
  // gives a comment, with empty text.
  return Rep(Grp(Alt({Rep(Cls(CharSetLineBreakUnicode(), true), 1, -1), lineBreak})), 0, -1);
}

TPatternToken* TRegexParser::BuildPosixForms() {
  if (!Extended) {
    // The backreference to this group demands the same delimiter on both sides: [:alpha:] matches,
    // [:alpha.] does not. The second form takes one character that need not be a letter, as in
    // [=1=]. If neither fits, the [ falls through to ParseClassChar.
    TPatternGroup* d = NewDGroup();
    ClassMatcher->Pattern->AddSharedGroup(d);
    return Alt({
        Seq({Cap(Cls(PosixDelimiterChars()), d), Rep(Cls(CharSetAlpha()), 1, -1), T::CreateBackref(d, 0),
             Settled.PosixClose = VTQ_ON(Ch(u']'), ParsePosixClass)}),
        Seq({Ch(u'='), NotCh(u'='), Ch(u'='), VTQ_ON(Ch(u']'), ParsePosixClass)}),
    });
  }
  // One close token ends all three forms. The first Seq below links it in the normal way and so
  // owns it; sharedClose links it to the other two chains with NextNotOwned set, so that it is not
  // released more than once.
  T* close = VTQ_ON(Ch(u']'), ParsePosixClass);
  auto sharedClose = [close](T* chain) {
    T* tail = Tail(chain);
    tail->Next = close;
    tail->NextNotOwned = true;
    return chain;
  };
  // The names are taken as any run without the delimiter, so an unknown name still reaches
  // ParsePosixClass. A [ that starts none of the three forms opens a nested class through the
  // empty last alternative.
  return Alt({
      Seq({Ch(u':'), Rep(NotCh(u':'), 1, -1, '?'), Ch(u':'), close}),
      sharedClose(Seq({Ch(u'='), Rep(NotCh(u'='), 1, -1, '?'), Ch(u'=')})),
      sharedClose(Seq({Ch(u'.'), Rep(NotCh(u'.'), 1, -1, '?'), Ch(u'.')})),
      VTQ_ON(T::CreateEmpty(), ParseClassOpen),
  });
}

// Tells a nested class from a POSIX form once the [ has been read. The body lists the POSIX forms:
// ":alpha:]" matches it, while ":x]" lacks the second colon and so counts as the content of a
// nested class.
TPatternToken* TRegexParser::BuildNestedClassGrammar() {
  TPatternGroup* d = NewDGroup();
  ClassMatcher->Pattern->AddSharedGroup(d);
  T* body = Alt({
      Seq({Cap(Cls(PosixDelimiterChars()), d), Rep(Cls(CharSetAlpha()), 1, -1), T::CreateBackref(d, 0), Ch(u']')}),
      Seq({Ch(u'='), NotCh(u'='), Ch(u'='), Ch(u']')}),
  });
  // The negated test succeeds when the body does not match, and consumes nothing either way, so
  // the content of the nested class is read by later matches.
  return T::CreateGroup(body, true, true);
}

// Index is the quantifier's number within aspect kind 3: 0 for *, 1 for +, 2 for ? and 3 upwards
// for intervals. In "a* b" the space run matches but no suffix follows, so the empty alternative
// wins and the space is left to be read as a token of its own.
TPatternToken* TRegexParser::BuildQuantifierSuffixGrammar(uint8_t Index, TSuffixTokens* Tokens) {
  T* lazy = Data(VTQ_ON(Ch(u'?'), ParseLazySuffix), AspectData({3, Index}));
  T* possessive = Data(VTQ_ON(Ch(u'+'), ParsePossessiveSuffix), AspectData({3, Index}));
  // The run may be empty, so ParseQuantifierWhitespace is also called where no space stands before
  // the suffix.
  T* space = OnEvent<&TRegexParser::ParseQuantifierWhitespace>(Rep(Cls(CharSetSpaceUnicode()), 0, -1), this);
  if (Tokens) *Tokens = {lazy, possessive, space};
  return Alt({Seq({space, Grp(Alt({lazy, possessive}))}), T::CreateEmpty()});
}

// Index names the shape of the interval: 3 for {2,5}, 4 for {2}, 5 for {2,} and 6 for {,5}. The
// escaped forms use 9 to 12, so \{2,5\} becomes 3 + 6 = 9.
TPatternToken* TRegexParser::BuildIntervalEndGrammar(bool Escaped, uint8_t Index) {
  const uint8_t index = Escaped ? uint8_t(Index + 6) : Index;
  T* close = Data(VTQ_ON(Escaped ? Txt(u"\\}") : Ch(u'}'), ParseInterval), AspectData({3, index}));
  TSuffixTokens* suffix = nullptr;
  // The slots are numbered from Index - 3, which gives 0 to 3, so Index must stay within 3 to 6.
  // Each slot holds one token, and the escaped form stays out of them.
  if (!Escaped) {
    Settled.IntervalClose[Index - 3] = close;
    suffix = &Settled.IntervalSuffix[Index - 3];
  }
  return Seq({close, BuildQuantifierSuffixGrammar(index, suffix)});
}

TPatternToken* TRegexParser::BuildIntervalGrammar(bool Escaped) {
  // Any number of digits: a count too large for the engine is its error,
  // not literal text.
  auto digits = [](TPatternGroup* g) { return Cap(Rep(Digit(), 1, -1), g); };
  // After the comma the upper bound is tried first and the open end second: {2,5} ends with index
  // 3, while {2,} has no digit there and ends with 5. Without a comma, {2} ends with 4.
  T* withMin = Seq({digits(IntervalMin),
                    Alt({Seq({Ch(u','), Alt({Seq({digits(IntervalMax), BuildIntervalEndGrammar(Escaped, 3)}),
                                             BuildIntervalEndGrammar(Escaped, 5)})}),
                         BuildIntervalEndGrammar(Escaped, 4)})});
  T* withoutMin = Seq({Ch(u','), digits(IntervalMax), BuildIntervalEndGrammar(Escaped, 6)});
  // Both forms open with a bare brace, because the escape grammar has already consumed the
  // backslash of \{. Only the closing token differs.
  T* open = Ch(u'{');
  if (!Escaped) Settled.IntervalLead = open;
  return Seq({open, Alt({withMin, withoutMin})});
}

// %group1% matches the first form. %group% has nothing after the word, where that form needs at
// least one character, so it goes to ParseGetPlaceholder. Without a closing % neither form matches
// and the % becomes a literal.
TPatternToken* TRegexParser::BuildPlaceholderGrammar() {
  return Alt({
      Seq({T::CreateText(u"group", 1), Rep(Cls(PlaceholderGroupChars()), 1, -1), VTQ_ON(Ch(u'%'), ParsePlaceholder)}),
      Seq({Rep(Cls(PlaceholderChars()), 1, -1), VTQ_ON(Ch(u'%'), ParseGetPlaceholder)}),
  });
}

TPatternToken* TRegexParser::BuildCharEscapeGrammar(bool InClass) {
  // Each form gives ParseHexEscape its own pair of aspect numbers and tells it whether it stands
  // in a class, so one handler can serve them all. The data sits on the last token of a form,
  // where the event runs.
  auto hex = [InClass](T* t, uint8_t plain, uint8_t string) {
    return Data(t, new TParseHex(HexPair(plain, string), InClass));
  };
  auto digits = [this](int32_t min, int32_t max) { return Cap(Rep(HexDigit(), min, max), HexDigits); };
  // The short grammar knows \x41 and \x{41} with one to four digits. Other text after the x
  // matches neither, and the x is left to the general escape alternative.
  if (!Extended) {
    const size_t k = InClass ? 1 : 0;
    return Alt({
        Settled.HexPair[k] = hex(VTQ_ON(digits(2, 2), ParseHexEscape), 48, 60),
        Seq({Settled.HexBraceOpen[k] = Ch(u'{'), Settled.HexBraceDigits[k] = digits(1, 4),
             Settled.HexBraceClose[k] = hex(VTQ_ON(Ch(u'}'), ParseHexEscape), 52, 64)}),
    });
  }
  // Five or more digits, or exactly three that no further digit follows (a
  // test that consumes nothing, so the character after them stays text).
  T* three = Seq({Rep(HexDigit(), 3, 3), T::CreateGroup(HexDigit(), true, true)});
  // The atomic group keeps the run whole: if ParseHexEscape refuses seven digits, it is not asked
  // again about the first six or five of them.
  T* longForm = Cap(Atomic(Alt({Rep(HexDigit(), 5, -1), three})), HexDigits);
  return Alt({
      hex(VTQ_ON(longForm, ParseHexEscape), 50, 62),
      hex(VTQ_ON(digits(4, 4), ParseHexEscape), 49, 61),
      hex(VTQ_ON(digits(2, 2), ParseHexEscape), 48, 60),
      hex(VTQ_ON(digits(1, 1), ParseHexEscape), 47, 59),
      Seq({Ch(u'{'), CloseAhead(u'}'), Cap(Rep(NotCh(u'}'), 0, -1), HexDigits),
           hex(VTQ_ON(Ch(u'}'), ParseHexEscape), 52, 64)}),
  });
}

TPatternToken* TRegexParser::BuildUForms(bool InClass) {
  auto hex = [InClass](T* t, uint8_t plain, uint8_t string) {
    return Data(t, new TParseHex(HexPair(plain, string), InClass));
  };
  return Alt({
      hex(VTQ_ON(Cap(Rep(HexDigit(), 4, 4), HexDigits), ParseHexEscape), 55, 67),
      Seq({Ch(u'{'), Cap(Rep(HexDigit(), 1, 4), HexDigits), hex(VTQ_ON(Ch(u'}'), ParseHexEscape), 56, 68)}),
  });
}

TPatternToken* TRegexParser::BuildBigUForms(bool InClass) {
  auto hex = [InClass](T* t, uint8_t plain, uint8_t string) {
    return Data(t, new TParseHex(HexPair(plain, string), InClass));
  };
  // Leading zeros are matched outside HexDigits, which holds at most four digits. \U00000041 fits
  // the first form and captures 0041; \U0041 has too few zeros for it, so the second form skips 00
  // and captures 41. For \U0 the single zero has to end up in the capture, which may not be empty.
  return Alt({
      Seq({Rep(Ch(u'0'), 4, 4), hex(VTQ_ON(Cap(Rep(HexDigit(), 4, 4), HexDigits), ParseHexEscape), 57, 69)}),
      Seq({Rep(Ch(u'0'), 0, 3, 0), hex(VTQ_ON(Cap(Rep(HexDigit(), 1, 4), HexDigits), ParseHexEscape), 58, 70)}),
  });
}

TPatternToken* TRegexParser::BuildOctalBraces(bool InClass) {
  // The extended grammar takes whatever stands between the braces, even nothing, so that malformed
  // content still reaches the handler. That run has no upper limit and therefore needs CloseAhead;
  // the other stops after seven digits.
  T* digits = Extended ? Rep(NotCh(u'}'), 0, -1) : Rep(Cls(CharSetOctal()), 1, 7);
  T* close = InClass ? VTQ_ON(Ch(u'}'), ParseClassOctalBraces) : VTQ_ON(Ch(u'}'), ParseOctalBraces);
  return Seq({Ch(u'o'), Ch(u'{'), Extended ? CloseAhead(u'}') : nullptr, Cap(digits, OctalDigits), close});
}

TPatternToken* TRegexParser::BuildUnicodePropertyGrammar(bool Negated, bool InClass) {
  auto event = [&](T* t) {
    if (InClass)
      return Negated ? VTQ_ON(t, ParseClassNegatedProperty) : VTQ_ON(t, ParseClassProperty);
    return Negated ? VTQ_ON(t, ParseNegatedProperty) : VTQ_ON(t, ParseProperty);
  };
  T* open = Ch(u'{');
  // The run may be empty, so MarkPropertyCaret is called with or without a caret, and always
  // before the closing event.
  T* caret = VTQ_ON(Rep(Ch(u'^'), 0, 1), MarkPropertyCaret);
  T* name = Cap(Rep(Cls(PropertyNameChars()), 1, -1), PropertyName);
  T* close = event(Ch(u'}'));
  // The form without braces takes exactly one letter: \pLu is the property L followed by the text
  // u.
  T* letter = event(Cap(Cls(CategoryLetterChars()), PropertyName));
  (InClass ? Settled.ClassProperty : Settled.Property)[Negated ? 1 : 0] = {open, caret, name, close, letter};
  return Alt({
      Seq({open, caret, name, close}),
      letter,
  });
}

TPatternToken* TRegexParser::BuildQuoteGrammar(bool InClass) {
  // The events sit on the Q, the case escapes and the E, not on the quoted text, which is passed
  // over by lazy runs.
  auto escape = [&](T* t) { return InClass ? VTQ_ON(t, ParseClassEscape) : VTQ_ON(t, ParseEscape); };
  // A quote that is never closed ends at the end of the text and runs the same event as a trailing
  // backslash, whether or not a backslash stands there.
  auto atEnd = [&]() {
    T* e = T::CreateSubjectEdge(false);
    return InClass ? VTQ_ON(e, ParseClassTrailingBackslash) : VTQ_ON(e, ParseTrailingBackslash);
  };
  T* caseEscapes = nullptr;
  if (Extended)
    caseEscapes = Rep(Grp(Seq({Ch(u'\\'), escape(Cls(CaseEscapeChars())), Rep(T::CreateAnyChar(), 0, -1, '?')})),
                      0, -1);
  // The lazy run makes the first \E close the quote: in \Qa\Eb\E the b is already outside it.
  return Seq({escape(Ch(u'Q')), Rep(T::CreateAnyChar(), 0, -1, '?'), caseEscapes,
              Alt({Seq({Ch(u'\\'), Alt({escape(Ch(u'E')), atEnd()})}), atEnd()})});
}

TPatternToken* TRegexParser::BuildReferenceGrammar(char16_t Open, char16_t Close, TParseBackref::TIndices Indices) {
  // Digits come first, so \k{-2} gives the sign and the number 2. In 1a the close character does
  // not follow the digit, and the name is tried next. A name may be empty, so empty delimiters
  // still match. Text that is neither, such as "a b", goes into BadName for the handler to deal
  // with.
  T* body = Alt({
      Seq({Cap(Rep(Ch(u'-'), 0, 1), Sign), Cap(Rep(Digit(), 1, -1), Number), Ch(Close)}),
      Seq({Cap(Rep(NameChar(), 0, -1), Name), Ch(Close)}),
      Seq({CloseAhead(Close), Cap(Rep(NotCh(Close), 1, -1), BadName), Ch(Close)}),
  });
  // Because the group is atomic, a refusal by ParseBackreference does not lead to a second try
  // with the same text read as another form.
  T* g = Data(VTQ_ON(Atomic(body), ParseBackreference), new TParseBackref(Indices));
  return Seq({Ch(Open), g});
}

TPatternToken* TRegexParser::BuildLevelReferenceGrammar(char16_t Open, char16_t Close,
                                                        TParseBackrefLevel::TLevelIndices I,
                                                        TRefTokens* Tokens) {
  T* sign = Cap(Rep(Ch(u'-'), 0, 1), Sign);
  T* number = Cap(Rep(Digit(), 1, -1), Number);
  T* name = Cap(Rep(NameChar(), 0, -1), Name);
  // The target must be able to give way, as level and close come after it: in <1a> the number form
  // succeeds first and is dropped when the close does not follow. BadName is lazy so that "a b+1"
  // leaves +1 to the level instead of swallowing it.
  T* target = Grp(Alt({
      Seq({sign, number}),
      name,
      Seq({CloseAhead(Close), Cap(Rep(NotCh(Close), 1, -1, '?'), BadName)}),
  }));
  T* level = Cap(Rep(Grp(Seq({Cls(CharSetSign()), Rep(Digit(), 1, -1)})), 0, 1), Level);
  T* close = Ch(Close);
  T* g = Data(VTQ_ON(Atomic(Seq({target, level, close})), ParseBackreference), new TParseBackrefLevel(I));
  T* open = Ch(Open);
  if (Tokens) *Tokens = {open, g, sign, number, name, level, close};
  return Seq({open, g});
}

TPatternToken* TRegexParser::BuildCallGrammar(char16_t Open, char16_t Close, TParseCall::TIndices Indices) {
  // Same order as in BuildReferenceGrammar, but the sign comes from CharSetSign instead of being
  // just a minus. The close may also be the parenthesis of the group, as in (?&name), so the whole
  // construct is then consumed here.
  T* body = Alt({
      Seq({Cap(Rep(Cls(CharSetSign()), 0, 1), Sign), Cap(Rep(Digit(), 1, -1), Number), Ch(Close)}),
      Seq({Cap(Rep(NameChar(), 0, -1), Name), Ch(Close)}),
      Seq({CloseAhead(Close), Cap(Rep(NotCh(Close), 1, -1), BadName), Ch(Close)}),
  });
  T* g = Data(VTQ_ON(Atomic(body), ParseNamedReference), new TParseCall(Indices));
  return Seq({Ch(Open), g});
}

TPatternToken* TRegexParser::BuildEscapeGrammar() {
  auto extension = [this](T* t, uint8_t index) { return Data(VTQ_ON(t, ParseExtension), AspectData({8, index})); };
  // An unknown name still matches through the empty alternative: \b{wb} reports index 11, while
  // \b{x} reports 30 with only the b{ matched. These forms have to precede the general escape,
  // which would take the b alone.
  auto boundaries = [&](const char16_t* open, uint8_t g, uint8_t gcb, uint8_t sb, uint8_t wb, uint8_t other) {
    return Seq({Txt(open), Alt({extension(Txt(u"g}"), g), extension(Txt(u"gcb}"), gcb), extension(Txt(u"sb}"), sb),
                                extension(Txt(u"wb}"), wb), extension(T::CreateEmpty(), other)})});
  };
  T* gNumber = nullptr;
  // \g1 and \g-1 have no closing delimiter, so the number is as long as its run of digits. The
  // form is listed after the delimited ones.
  if (Extended)
    gNumber = Seq({Cap(Rep(Ch(u'-'), 0, 1), Sign),
                   Data(VTQ_ON(Cap(Rep(Digit(), 1, -1), Number), ParseBackreference), new TParseBackref({10, 18, 42}))});
  // The backslash is already consumed here. Octal digits are offered before the backreference
  // digits, so in the extended grammar \1 reaches ParseOctalEscape first. For \12 two tokens each
  // capture one digit into Number, the second overwriting the first, so each event must use its
  // digit at once. The x{ extension comes after the hexadecimal forms and is meant for what they
  // leave. The last alternative handles a backslash with no character after it.
  return Alt({
      Extended ? VTQ_ON(Cap(Rep(Cls(CharSetOctal()), 1, 4, 0), OctalDigits), ParseOctalEscape) : nullptr,
      Seq({Settled.BackrefDigit = VTQ_ON(Cap(Cls(CharSetDigitNonZero()), Number), ParseBackrefDigit),
           Settled.BackrefNextDigit = VTQ_ON(Cap(Rep(Digit(), 0, 1), Number), ParseBackrefNextDigit)}),
      Seq({Settled.HexLetter[0] = Ch(u'x'), BuildCharEscapeGrammar(false)}),
      Extended ? Seq({Ch(u'c'), VTQ_ON(T::CreateAnyChar(), ParseControlEscape)}) : nullptr,
      Extended ? boundaries(u"b{", 8, 9, 10, 11, 30) : nullptr,
      Extended ? boundaries(u"B{", 12, 13, 14, 15, 31) : nullptr,
      Extended ? extension(Txt(u"x{"), 33) : nullptr,
      Seq({Ch(u'u'), BuildUForms(false)}),
      Seq({Ch(u'U'), BuildBigUForms(false)}),
      Seq({Settled.PropertyLead[0] = Ch(u'p'), BuildUnicodePropertyGrammar(false, false)}),
      Seq({Settled.PropertyLead[1] = Ch(u'P'), BuildUnicodePropertyGrammar(true, false)}),
      Seq({Settled.RefLetter = Ch(u'k'),
           Alt({BuildLevelReferenceGrammar(u'<', u'>', {7, 15, 39, 44, 46, 48}, &Settled.NamedRef[0]),
                BuildLevelReferenceGrammar(u'\'', u'\'', {8, 16, 40, 45, 47, 49}, &Settled.NamedRef[1]),
                          Extended ? BuildReferenceGrammar(u'{', u'}', {9, 17, 41}) : nullptr})}),
      Seq({Ch(u'g'), Alt({BuildCallGrammar(u'<', u'>', {102, 107, 113, 118, 122}),
                          BuildCallGrammar(u'\'', u'\'', {103, 108, 114, 119, 123}),
                          Extended ? BuildReferenceGrammar(u'{', u'}', {11, 19, 42}) : nullptr, gNumber})}),
      BuildOctalBraces(false),
      BuildQuoteGrammar(false),
      Extended ? BuildIntervalGrammar(true) : nullptr,
      VTQ_ON(T::CreateAnyChar(), ParseEscape),
      VTQ_ON(T::CreateSubjectEdge(false), ParseTrailingBackslash),
  });
}

TPatternToken* TRegexParser::BuildClassEscapeGrammar() {
  // There is no backreference alternative in a class: [\1] goes to ParseClassOctalEscape in the
  // extended grammar and to ParseClassEscape otherwise.
  return Alt({
      Seq({Settled.ClassPropertyLead[0] = Ch(u'p'), BuildUnicodePropertyGrammar(false, true)}),
      Seq({Settled.ClassPropertyLead[1] = Ch(u'P'), BuildUnicodePropertyGrammar(true, true)}),
      Seq({Settled.HexLetter[1] = Ch(u'x'), BuildCharEscapeGrammar(true)}),
      Extended ? Seq({Ch(u'c'), VTQ_ON(T::CreateAnyChar(), ParseClassControlEscape)}) : nullptr,
      Seq({Ch(u'u'), BuildUForms(true)}),
      Seq({Ch(u'U'), BuildBigUForms(true)}),
      Extended ? VTQ_ON(Cap(Rep(Cls(CharSetOctal()), 1, 4, 0), OctalDigits), ParseClassOctalEscape) : nullptr,
      BuildOctalBraces(true),
      BuildQuoteGrammar(true),
      VTQ_ON(T::CreateAnyChar(), ParseClassEscape),
      VTQ_ON(T::CreateSubjectEdge(false), ParseClassTrailingBackslash),
  });
}

TPatternToken* TRegexParser::BuildGroupGrammar() {
  // Allows "( ?:a)" where RequireFreeSpacing agrees; it is asked for an empty run too. In "( a)"
  // no question mark follows, so the empty last alternative opens a plain group and the space
  // stays unread.
  T* space = VTQ_ON(Rep(Cls(CharSetSpaceUnicode()), 0, -1), RequireFreeSpacing);
  Settled.GroupSpace = space;
  // The control verb accepts a missing ) because its run then stops at the end of the text.
  // ParseGroupOpen consumes nothing beyond the parenthesis and must be last, since an empty token
  // matches before any text.
  return Alt({
      Seq({space, Settled.GroupQuestion = Ch(u'?'), BuildQuestionGrammar()}),
      Extended ? Seq({Ch(u'*'), Rep(NotCh(u')'), 0, -1),
                      Data(VTQ_ON(Rep(Ch(u')'), 0, 1), ParseExtension), AspectData(faControlVerb))})
               : nullptr,
      VTQ_ON(T::CreateEmpty(), ParseGroupOpen),
  });
}

TPatternToken* TRegexParser::BuildQuestionGrammar() {
  auto named = [this](T* t, TRegexAspect aspect) { return Data(VTQ_ON(t, ParseNamedGroup), AspectData(aspect)); };
  auto balancing = [this](T* t, TRegexAspect aspect) {
    return Data(VTQ_ON(t, ParseBalancingGroup), AspectData(aspect));
  };
  Settled.NamedGroupClose[1] = named(Ch(u'\''), faNamedGroupQuote);
  // (?'a-b' gives Name a and OtherName b, and (?'-b' leaves Name empty. A closed name with other
  // characters goes into BadName. If no quote closes it, the empty alternative reports the group
  // as invalid right after the opening quote.
  T* quoteName =
      Alt({Seq({Cap(Rep(NameChar(), 0, -1), Name),
                Alt({Settled.NamedGroupClose[1], Seq({Ch(u'-'), Cap(Rep(NameChar(), 0, -1), OtherName),
                                                      balancing(Ch(u'\''), faBalancingGroupQuote)})})}),
           Seq({CloseAhead(u'\''), Cap(Rep(NotCh(u'\''), 1, -1), BadName), named(Ch(u'\''), faNamedGroupQuote)}),
           VTQ_ON(T::CreateEmpty(), ParseInvalidGroup)});
  // A condition that is a lookaround: the test consumes nothing, so that the
  // lookaround is read as a group of its own inside the condition.
  T* lookaroundCondition =
      VTQ_ON(T::CreateGroup(Seq({Ch(u'('), Ch(u'?'), Rep(Ch(u'<'), 0, 1), Grp(Alt({Ch(u'='), Ch(u'!')}))}), true,
                            false),
             ParseConditionOpen);
  // Takes any parenthesis that the condition forms and the lookaround test before it did not
  // claim. It also leaves the parenthesis unread.
  T* anyCondition = Extended ? VTQ_ON(T::CreateGroup(Ch(u'('), true, false), ParseConditionOpen) : nullptr;
  T* setExtension = nullptr;
  // The lazy run ends at the first "])" or, if there is none, at the end of the text, so an
  // unclosed set is still reported as this extension.
  if (Extended)
    setExtension = Seq({Ch(u'['), Rep(T::CreateAnyChar(), 0, -1, '?'),
                        Data(VTQ_ON(Grp(Alt({Txt(u"])"), T::CreateSubjectEdge(false)})), ParseExtension),
                             AspectData(faExtendedClass))});
  // Forms that begin with a letter or sign of ModeLetterChars precede the mode letters where both
  // could match: (?R) would otherwise be read as a mode R. (?-1) is a call, while (?-i) has no
  // digit after the sign and goes on to the modes. (?C1) can follow them, because the digit stops
  // the mode form. A bare (?) matches nothing before the empty last alternative.
  return Alt({
      Settled.GroupKind[0] = VTQ_ON(Ch(u':'), ParseNonCapturingGroup),
      Settled.GroupKind[1] = VTQ_ON(Ch(u'='), ParseLookahead),
      Settled.GroupKind[2] = VTQ_ON(Ch(u'!'), ParseNegativeLookahead),
      Seq({Ch(u'<'), BuildAngleGroupGrammar()}),
      Seq({Ch(u'\''), quoteName}),
      Seq({Ch(u'P'), BuildPGroupGrammar()}),
      VTQ_ON(Ch(u'>'), ParseAtomicGroup),
      VTQ_ON(Ch(u'|'), ParseBranchReset),
      Seq({Ch(u'#'), Rep(NotCh(u')'), 0, -1), VTQ_ON(AlsoAtEnd(Ch(u')')), ParseComment)}),
      Seq({Ch(u'('), BuildConditionGrammar()}),
      lookaroundCondition,
      anyCondition,
      Settled.Recursion = VTQ_ON(Txt(u"R)"), ParseRecursion),
      Seq({Settled.CallSign = Cap(Rep(Cls(CharSetSign()), 0, 1), Sign),
           Settled.CallNumber = Cap(Rep(Digit(), 1, -1), Number),
           Settled.CallClose = VTQ_ON(Ch(u')'), ParseSubroutineCall)}),
      BuildCallGrammar(u'&', u')', {100, 105, 111, 116, 120}),
      Seq({Settled.ModeLetters = Cap(Rep(Cls(ModeLetterChars()), 1, -1), Modifiers),
           Alt({Settled.ModeSpan = VTQ_ON(Ch(u':'), ParseModeSpan),
                Settled.ModeModifier = VTQ_ON(Ch(u')'), ParseModeModifier)})}),
      Seq({Ch(u'C'), Rep(Digit(), 1, 3), VTQ_ON(Ch(u')'), ParseCallout)}),
      setExtension,
      VTQ_ON(T::CreateEmpty(), ParseInvalidGroup),
  });
}

TPatternToken* TRegexParser::BuildAngleGroupGrammar() {
  // The = and ! of a lookbehind come before the names, whose run may be empty. (?<a-b> fills Name
  // and OtherName, and (?<> reaches ParseNamedGroup with an empty Name.
  return Alt({
      Settled.GroupKind[3] = VTQ_ON(Ch(u'='), ParseLookbehind),
      Settled.GroupKind[4] = VTQ_ON(Ch(u'!'), ParseNegativeLookbehind),
      Seq({Cap(Rep(NameChar(), 0, -1), Name),
           Alt({Settled.NamedGroupClose[0] = Data(VTQ_ON(Ch(u'>'), ParseNamedGroup), AspectData(faNamedGroupAngle)),
                Seq({Ch(u'-'), Cap(Rep(NameChar(), 0, -1), OtherName),
                     Data(VTQ_ON(Ch(u'>'), ParseBalancingGroup), AspectData(faBalancingGroupAngle))})})}),
      Seq({CloseAhead(u'>'), Cap(Rep(NotCh(u'>'), 1, -1), BadName),
           Data(VTQ_ON(Ch(u'>'), ParseNamedGroup), AspectData(faNamedGroupAngle))}),
      VTQ_ON(T::CreateEmpty(), ParseInvalidGroup),
  });
}

TPatternToken* TRegexParser::BuildPGroupGrammar() {
  T* close = Data(VTQ_ON(Ch(u'>'), ParseNamedGroup), AspectData(faNamedGroupPython));
  Settled.NamedGroupClose[2] = close;
  // The chain for a malformed name ends in the close token that the good form owns, hence
  // NextNotOwned. The link from guardedBad to this token is an ordinary one, so that chain owns
  // the capture.
  T* bad = Cap(Rep(NotCh(u'>'), 1, -1), BadName);
  bad->Next = close;
  bad->NextNotOwned = true;
  T* guardedBad = CloseAhead(u'>');
  guardedBad->Next = bad;
  // After P< an unclosed name ends in ParseInvalidGroup. The other two forms read up to the
  // closing parenthesis, as (?P=name) and (?P>name) have no body.
  return Alt({
      Seq({Ch(u'<'), Alt({Seq({Cap(Rep(Cls(CharSetWord()), 0, -1), Name), close}), guardedBad,
                          VTQ_ON(T::CreateEmpty(), ParseInvalidGroup)})}),
      BuildReferenceGrammar(u'=', u')', {12, 20, 43}),
      BuildCallGrammar(u'>', u')', {101, 106, 112, 117, 121}),
  });
}

TPatternToken* TRegexParser::BuildGroupEndGrammar(TRegexAspect Aspect) {
  // The end of the text counts as a close, so a condition that breaks off after its name still
  // reaches ParseConditionName.
  T* end = Grp(Alt({Ch(u')'), T::CreateSubjectEdge(false)}));
  return Data(VTQ_ON(end, ParseConditionName), new TParseAspect(Aspect));
}

TPatternToken* TRegexParser::BuildConditionGrammar() {
  // Borrows groups of other syntax: in (?(VERSION>=10.4) Sign holds >, IntervalMin 10 and
  // IntervalMax 4. Anything left before the parenthesis goes into BadName, and the parenthesis
  // itself may be missing.
  T* version = nullptr;
  if (Extended)
    version = Seq({Txt(u"VERSION"), Cap(Rep(Ch(u'>'), 0, 1), Sign), Ch(u'='), Cap(Rep(Digit(), 0, -1), IntervalMin),
                   Rep(Grp(Seq({Ch(u'.'), Cap(Rep(Digit(), 1, -1), IntervalMax)})), 0, 1),
                   Cap(Rep(NotCh(u')'), 0, -1), BadName), VTQ_ON(Rep(Ch(u')'), 0, 1), ParseConditionVersion)});
  // The fixed words come before the bare name, which could match them as well. (?(R) leaves Number
  // empty and (?(R1) sets it to 1, but in (?(Rx) neither form fits after the R, so the whole of Rx
  // is read as a name.
  return Alt({
      Seq({Ch(u'R'), Alt({Seq({Cap(Rep(Digit(), 0, -1), Number), VTQ_ON(Ch(u')'), ParseConditionGroup)}),
                          Seq({Ch(u'&'), Cap(Rep(NameChar(), 1, -1), Name), VTQ_ON(Ch(u')'), ParseConditionGroup)})})}),
      VTQ_ON(Txt(u"DEFINE)"), ParseConditionDefine),
      version,
      Seq({Cap(Rep(Cls(CharSetSign()), 0, 1), Sign), Cap(Rep(NameChar(), 1, -1), Name),
           BuildGroupEndGrammar(faConditionBareName)}),
      Seq({Ch(u'<'), Cap(Rep(NameChar(), 1, -1), Name), Ch(u'>'), BuildGroupEndGrammar(faConditionAngleName)}),
      Seq({Ch(u'\''), Cap(Rep(NameChar(), 1, -1), Name), Ch(u'\''), BuildGroupEndGrammar(faConditionQuoteName)}),
  });
}

#undef VTQ_ON

}  // namespace vtq
