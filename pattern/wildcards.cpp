#include "pattern/wildcards.h"

#include "pattern/pattern_optimizer.h"

#include <algorithm>
#include <vector>

#include "pattern/messages.h"
#include "pattern/replacement.h"
#include "text/unicode.h"

namespace vtq {

namespace {

constexpr int32_t kMaxInt = 2147483647;

// Word characters of "?" and "*" under WildcardChars 3: the built-in ones.
constexpr uint32_t kWordCategories = kPatternWordCategories;

// The categories that are not word characters, for SpaceMode 2.
constexpr uint32_t kNonWordCategories = UnicodeGroupAll & ~UnicodeWordAndMarkCategories;

// The characters of a placeholder name: "-", "/", digits, ":", "<", ">",
// the ASCII letters and "_".
std::u16string PlaceholderNameChars() {
  std::u16string s = u"-/:<>_";
  for (char16_t c = u'0'; c <= u'9'; ++c) s += c;
  for (char16_t c = u'A'; c <= u'Z'; ++c) s += c;
  for (char16_t c = u'a'; c <= u'z'; ++c) s += c;
  return s;
}

// The token with an event that calls Method of the parser.
template <auto Method>
TPatternToken* On(TPatternToken* t, TWildcardParserBase* parser) {
  t->OnMatch = TPatternTokenEvent::Bind<Method>(parser);
  return t;
}

TPatternToken* Repeated(TPatternToken* t, int32_t min, int32_t max, bool possessive) {
  t->SetRepeat(min, max, false, possessive);
  return t;
}

// Links the heads that are there (nil: a grammar part left out) as
// alternatives of one another; returns the first.
TPatternToken* Alternatives(std::initializer_list<TPatternToken*> heads) {
  std::vector<TPatternToken*> present;
  for (TPatternToken* t : heads)
    if (t != nullptr) present.push_back(t);
  return LinkTokens(present, &TPatternToken::Alternative);
}

std::unique_ptr<TPatternMatcher> GrammarMatcher(TPatternToken* start) {
  auto m = std::make_unique<TPatternMatcher>(std::make_unique<TPattern>());
  m->Pattern->Start = start;
  m->Pattern->Anchored = true;
  return m;
}

int32_t AddCounts(int32_t a, int32_t b) {
  if (a == kMaxInt || b == kMaxInt) return kMaxInt;
  const int64_t sum = int64_t{a} + b;
  return sum >= kMaxInt ? kMaxInt : static_cast<int32_t>(sum);
}

bool SameRepeatable(const TPatternToken* a, const TPatternToken* b) {
  if (a->Kind != b->Kind) return false;
  switch (a->Kind) {
    case tkChar:
      return a->Ch == b->Ch && a->Negated == b->Negated && a->Caseless == b->Caseless;
    case tkCharClass:
      return a->Negated == b->Negated && a->CharSet != nullptr && b->CharSet != nullptr &&
             a->CharSet->Equals(b->CharSet);
    case tkCategory:
      return a->Categories != 0 && a->Categories == b->Categories;
    case tkAnyChar:
      return true;
    default:
      return false;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The tokenizer

TWildcardParserBase::TWildcardParserBase(bool Placeholders, bool Multi) {
  using B = TWildcardParserBase;

  TPatternToken* question = On<&B::ParseQuestionMark>(TPatternToken::CreateChar(u'?', 0), this);
  TPatternToken* star = On<&B::ParseStar>(TPatternToken::CreateChar(u'*', 0), this);

  // A class of the given characters, zero or one time, possessive.
  auto optional = [](const char16_t* chars) {
    return Repeated(TPatternToken::CreateCharClass(TPatternChar::CreateChars(chars), false), 0, 1, true);
  };
  TPatternToken* open = On<&B::ParseClassOpen>(TPatternToken::CreateChar(u'[', 0), this);
  TPatternToken* negation = On<&B::ParseClassNegation>(optional(u"!^"), this);
  TPatternToken* firstMember = On<&B::ParseClassChar>(optional(u"-]"), this);
  LinkTokens({open, negation, firstMember});

  TPatternToken* space = Multi ? TPatternToken::CreateCategory(UnicodeGroupSeparator)
                               : TPatternToken::CreateCharClass(CharSetSpaceUnicode(), false);
  On<&B::ParseWhitespace>(Repeated(space, 1, kMaxInt, false), this);

  TPatternToken* lineBreak = nullptr;
  if (Multi) {
    TPatternToken* breaks = TPatternToken::CreateCharClass(CharSetLineBreakUnicode(), false);
    lineBreak = On<&B::ParseLineBreak>(Repeated(breaks, 1, kMaxInt, false), this);
  }

  TPatternToken* placeholder = nullptr;
  if (Placeholders) {
    placeholder = TPatternToken::CreateChar(u'%', 0);
    TPatternToken* name = Repeated(
        TPatternToken::CreateCharClass(TPatternChar::CreateChars(PlaceholderNameChars()), false), 1, kMaxInt, true);
    TPatternToken* close = On<&B::ParsePlaceholder>(TPatternToken::CreateChar(u'%', 0), this);
    LinkTokens({placeholder, name, close});
  }

  TPatternToken* literal = On<&B::ParseLiteral>(TPatternToken::CreateAnyChar(), this);

  Matcher = GrammarMatcher(Alternatives({question, star, open, space, lineBreak, placeholder, literal}));

  TPatternToken* range = On<&B::ParseClassRange>(TPatternToken::CreateChar(u'-', 0), this);
  TPatternToken* close = On<&B::ParseClassClose>(TPatternToken::CreateChar(u']', 0), this);
  TPatternToken* member = On<&B::ParseClassChar>(TPatternToken::CreateAnyChar(), this);
  BracketMatcher = GrammarMatcher(Alternatives({range, close, member}));
}

TWildcardParserBase::~TWildcardParserBase() = default;

void TWildcardParserBase::Scan(TKVEditorData* Subject, int32_t StartOffset, int32_t EndOffset) {
  InBracket = false;
  if (Subject == nullptr) return;
  StartOffset = std::clamp(StartOffset, 0, Subject->Size);
  EndOffset = std::clamp(EndOffset, StartOffset, Subject->Size);
  // The grammar matchers must not keep the subject after the scan, also when
  // an operation raises.
  struct ClearOnExit {
    TWildcardParserBase& p;
    ~ClearOnExit() {
      p.Matcher->Clear();
      p.BracketMatcher->Clear();
    }
  } clearOnExit{*this};

  const PosKVEdit start = Subject->PosAt(StartOffset);
  const PosKVEdit end = Subject->PosAt(EndOffset);
  TPatternMatcher* main = Matcher.get();
  TPatternMatcher* bracket = BracketMatcher.get();
  if (!main->FindInRange(start, end, StartOffset, EndOffset, Subject, false, false)) return;
  TPatternMatcher* current = main;
  for (;;) {
    if (current == main) {
      if (InBracket) {
        const PosKVEdit from = main->MatchEnd;
        if (!bracket->FindInRange(from, end, StartOffset, EndOffset, Subject, true, false)) return;
        current = bracket;
      } else if (!main->FindNext()) {
        return;
      }
    } else {
      if (!InBracket) {
        const PosKVEdit from = bracket->MatchEnd;
        if (!main->FindInRange(from, end, StartOffset, EndOffset, Subject, true, false)) return;
        current = main;
      } else if (!bracket->FindNext()) {
        return;
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The builder

TWildcardParser::TWildcardParser(bool Placeholders, bool Multi)
    : TWildcardParserBase(Placeholders, Multi), Options(std::make_unique<TWildcardOptions>()) {}

TWildcardParser::~TWildcardParser() {
  if (ClassSet != nullptr && !ClassSet->Shared) delete ClassSet;
  ClassSet = nullptr;
  if (Pattern) Pattern.reset();
}

bool TWildcardParser::StarsLazy() const {
  if (Options->LazyStars) return true;
  switch (Options->Scope) {
    case 1:
      return false;
    case 2:
      return Options->WildcardChars == 0;
    case 3:
      return Options->WildcardChars > 1;
    case 4:
      return Options->WildcardChars < 3;
    default:
      return true;
  }
}

void TWildcardParser::Reset() {
  Pattern.reset();
  LastToken = nullptr;
  SpaceStart = nullptr;
  Subject = nullptr;
  if (ClassSet != nullptr && !ClassSet->Shared) delete ClassSet;
  ClassSet = nullptr;
  HavePending = false;
  InRange = false;
  InBracket = false;
}

TPatternPlaceholder* TWildcardParser::FindPlaceholder(const std::u16string&) { return nullptr; }

void TWildcardParser::AddToken(TPatternToken* Token) {
  AtMaskStart = false;
  if (Token == nullptr) return;
  if (!Pattern) Pattern = std::make_unique<TPattern>();
  if (Pattern->Start == nullptr || LastToken == nullptr) {
    if (Pattern->Start == nullptr) Pattern->Start = Token;
    LastToken = Token;
    return;
  }
  if (SameRepeatable(LastToken, Token)) {
    LastToken->MinCount = AddCounts(LastToken->MinCount, Token->MinCount);
    LastToken->MaxCount = AddCounts(LastToken->MaxCount, Token->MaxCount);
    LastToken->Lazy = StarsLazy();
    Token->FreeChain();
    return;
  }
  LastToken->Next = Token;
  LastToken = Token;
}

void TWildcardParser::AddWildcard(bool Star) {
  TPatternToken* t;
  switch (Options->WildcardChars) {
    case 1:
      t = TPatternToken::CreateCharClass(CharSetLineBreakUnicode(), true);
      break;
    case 2:
      t = TPatternToken::CreateCharClass(CharSetSpaceUnicode(), true);
      break;
    case 3:
      t = TPatternToken::CreateCategory(kWordCategories);
      break;
    default:
      t = TPatternToken::CreateAnyChar();
      break;
  }
  t->SetRepeat(0, Star ? kMaxInt : 1, StarsLazy(), false);
  AddToken(t);
}

void TWildcardParser::AddStartAnchor() {
  if (!Pattern) Pattern = std::make_unique<TPattern>();
  switch (Options->Scope) {
    case 2:
      AddToken(TPatternToken::CreateAnchor(akLineStart));
      break;
    case 3:
      AddToken(TPatternToken::CreateUnicodeBoundary(ubRunStart));
      break;
    case 4:
      AddToken(TPatternToken::CreateWordBoundary(wbWordStart, nullptr));
      break;
    default:
      Pattern->Anchored = true;
      AddToken(TPatternToken::CreateSubjectEdge(true));
      break;
  }
}

void TWildcardParser::AddEndAnchor() {
  switch (Options->Scope) {
    case 2:
      AddToken(TPatternToken::CreateAnchor(akLineEnd));
      break;
    case 3:
      AddToken(TPatternToken::CreateUnicodeBoundary(ubRunEnd));
      break;
    case 4:
      AddToken(TPatternToken::CreateWordBoundary(wbWordEnd, nullptr));
      break;
    default:
      AddToken(TPatternToken::CreateSubjectEdge(false));
      break;
  }
}

void TWildcardParser::AddClassChar() {
  if (ClassSet == nullptr)
    ClassSet = TPatternChar::CreateChar(PendingChar);
  else
    ClassSet->Include(PendingChar);
  HavePending = false;
}

void TWildcardParser::AddClassRange(int32_t ErrorEnd) {
  HavePending = false;
  InRange = false;
  if (PendingChar < RangeStart)
    throw EWildcardParser::CreateResFmt(msg::kWildcardReversedRange, {}, TokenEnd.Offset, ErrorEnd);
  if (ClassSet == nullptr)
    ClassSet = TPatternChar::CreateRange(RangeStart, PendingChar);
  else
    ClassSet->IncludeRange(RangeStart, PendingChar);
}

void TWildcardParser::FinishClassRange() {
  if (ClassSet == nullptr)
    ClassSet = TPatternChar::CreateChar(u'-');
  else
    ClassSet->Include(u'-');
  ClassSet->Include(RangeStart);
  InRange = false;
}

void TWildcardParser::DropTrailingSpaces() {
  if (SpaceStart != nullptr && SpaceStart->Next == LastToken && LastToken != nullptr) {
    LastToken->FreeChain();
    SpaceStart->Next = nullptr;
    LastToken = SpaceStart;
  }
  SpaceStart = nullptr;
}

TPatternTokenVerdict TWildcardParser::ParseLiteral(TPatternMatcherState* State) {
  PosKVEdit p = State->Position;
  const char16_t c = Subject != nullptr ? Subject->PrevChar(p) : u'\0';
  if (c == u'\0')
    AddToken(TPatternToken::CreateCharClass(TPatternChar::CreateChar(u'\0'), false));
  else
    AddToken(TPatternToken::CreateChar(c, Options->Caseless));
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParser::ParseWhitespace(TPatternMatcherState* State) {
  if (!AtMaskStart && Subject != nullptr) {
    if (Options->TrimSpaces) SpaceStart = LastToken;
    const std::u16string run = Subject->ReadText(TokenEnd, State->Position.Offset);
    const int32_t n = static_cast<int32_t>(run.size());
    TPatternToken* t;
    switch (Options->SpaceMode) {
      case 1:
        t = TPatternToken::CreateCharClass(CharSetSpaceUnicode(), false);
        t->SetRepeat(n, kMaxInt, false, false);
        break;
      case 2:
        t = TPatternToken::CreateCategory(kNonWordCategories);
        t->SetRepeat(n, kMaxInt, false, false);
        break;
      default:
        t = n == 1 ? TPatternToken::CreateChar(run[0], 0) : TPatternToken::CreateText(run, 0);
        break;
    }
    AddToken(t);
  }
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParser::ParseLineBreak(TPatternMatcherState*) { return ptvStop; }

TPatternTokenVerdict TWildcardParser::ParseQuestionMark(TPatternMatcherState* State) {
  AddWildcard(false);
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParser::ParseStar(TPatternMatcherState* State) {
  AddWildcard(true);
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParser::ParseClassOpen(TPatternMatcherState* State) {
  InBracket = true;
  ClassNegated = false;
  HavePending = false;
  InRange = false;
  ClassStart = TokenEnd;
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParser::ParseClassNegation(TPatternMatcherState* State) {
  if (State->Repeat > 0) ClassNegated = true;
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParser::ParseClassChar(TPatternMatcherState* State) {
  if (State->Repeat > 0 && Subject != nullptr) {
    PosKVEdit p = State->Position;
    const char16_t c = Subject->PrevChar(p);
    if (HavePending) AddClassChar();
    PendingChar = c;
    HavePending = true;
    if (InRange) AddClassRange(State->Position.Offset);
  }
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParser::ParseClassRange(TPatternMatcherState* State) {
  if (InRange) {
    PendingChar = u'-';
    AddClassRange(State->Position.Offset);
  } else if (HavePending) {
    RangeStart = PendingChar;
    InRange = true;
    HavePending = false;
  } else {
    PendingChar = u'-';
    HavePending = true;
  }
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParser::ParseClassClose(TPatternMatcherState* State) {
  InBracket = false;
  if (ClassSet != nullptr || !HavePending) {
    if (HavePending)
      AddClassChar();
    else if (InRange)
      FinishClassRange();
    if (ClassSet != nullptr) {
      if (Options->Caseless != 0) ClassSet = ClassSet->AddOtherCase(Options->Caseless, 0);
      TPatternToken* t = TPatternToken::CreateCharClass(ClassSet, ClassNegated);
      ClassSet = nullptr;
      AddToken(t);
    }
  } else {
    HavePending = false;
    AddToken(TPatternToken::CreateChar(PendingChar, Options->Caseless, ClassNegated));
  }
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParser::ParsePlaceholder(TPatternMatcherState* State) {
  if (Subject == nullptr) return ptvFail;
  const std::u16string text = Subject->ReadText(TokenEnd, State->Position.Offset);
  TPatternPlaceholder* placeholder = FindPlaceholder(text);
  if (placeholder == nullptr) return ptvFail;
  AddToken(TPatternToken::CreatePlaceholder(placeholder, Options->Caseless));
  TokenEnd = State->Position;
  return ptvDefault;
}

// ---------------------------------------------------------------------------
// Lists of wildcards

void TWildcardParserMulti::AddToken(TPatternToken* Token) {
  if (Token == nullptr) return;
  if (NewAlternative) {
    AtMaskStart = false;
    if (MaskFirst != nullptr) {
      // The first tokens of the wildcards form one alternative list.
      TPatternToken* last = MaskFirst;
      while (last->Alternative != nullptr) last = last->Alternative;
      last->Alternative = Token;
      LastToken = Token;
    } else {
      TWildcardParser::AddToken(Token);
    }
    MaskFirst = LastToken;
    NewAlternative = false;
    return;
  }
  TWildcardParser::AddToken(Token);
  if (MaskFirst == nullptr) MaskFirst = LastToken;
}

void TWildcardParserMulti::Reset() {
  TWildcardParser::Reset();
  MaskFirst = nullptr;
  NewAlternative = false;
}

void TWildcardParserMulti::EndMask() {
  // Nothing was added since the last wildcard ended: its last token keeps
  // its own event and data.
  if (NewAlternative) return;
  if (Options->TrimSpaces) DropTrailingSpaces();
  if (Options->Scope != 0) {
    AddEndAnchor();
  } else if (LastToken != nullptr) {
    LastToken->Lazy = false;
    if (LastToken == MaskFirst && LastToken->MinCount == 0) LastToken->MinCount = 1;
  }
  if (LastToken != nullptr) {
    LastToken->OnMatch = MaskEvent;
    LastToken->Data = MaskData;
  }
  NewAlternative = true;
}

std::unique_ptr<TPattern> TWildcardParserMulti::TakePattern() {
  if (Pattern && Pattern->Start != nullptr) {
    TPatternOptimizer optimizer(*Pattern);
    optimizer.MergeAlternatives(Pattern->Start);
    optimizer.JoinLeadingChars();
    optimizer.MakePossessive(Pattern->Start);
  }
  LastToken = nullptr;
  MaskFirst = nullptr;
  SpaceStart = nullptr;
  NewAlternative = false;
  return std::move(Pattern);
}

}  // namespace vtq
