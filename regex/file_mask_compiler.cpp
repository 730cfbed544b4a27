#include "regex/file_mask_compiler.h"

#include <vector>

#include "pattern/pattern_char.h"
#include "regex/regex_feature_names.h"

namespace vtq {

namespace {

constexpr TPatternTokenVerdict kGo = ptvDefault;

bool IsPathSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

bool IsMaskSeparator(char16_t c) { return c == u',' || c == u';' || c == u':'; }

// Where one mask of a list ends: a separator, or a top-level alternation
// operator (each alternative trims its own spaces).
bool EndsMask(const TRegexTreeToken* t) {
  return t->TokenType == rttOther ||
         (t->TokenType == rttToken &&
          (t->Aspect == faAlternation || t->Aspect == faEscapedAlternation || t->Aspect == faLineBreakAlternation));
}

size_t LeadingSpaces(const std::u16string& s) {
  size_t n = 0;
  while (n < s.size() && CharSetSpaceUnicode()->Contains(s[n])) ++n;
  return n;
}

size_t TrailingSpaces(const std::u16string& s) {
  size_t n = 0;
  while (n < s.size() && CharSetSpaceUnicode()->Contains(s[s.size() - 1 - n])) ++n;
  return n;
}

}  // namespace

// ---------------------------------------------------------------------------
// The parser

bool TRegexParserFileMask::AtTopLevel() const {
  const TRegexTreeToken* cur = Tree->Current;
  if (cur == nullptr) return true;
  const bool openContainer = cur->OpenLength > 0 && cur->CloseLength <= 0;
  return !openContainer && cur->Parent == nullptr;
}

void TRegexParserFileMask::AddSeparator(int32_t End) {
  TRegexTreeToken* cur = Tree->Current;
  if (cur != nullptr && cur->TokenType == rttOther && cur->EndPos == LastPos) {
    cur->EndPos = End;
    LastPos = End;
    return;
  }
  TRegexTreeToken* t = NewTokenAt(End);
  t->TokenType = rttOther;
}

TPatternTokenVerdict TRegexParserFileMask::ParseLiteral(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  const char16_t c = CharBefore(end);
  // Inside a group a separator is an ordinary character: a mask list is
  // split at the top level only.
  if (IsMaskSeparator(c) && !InQuote && AtTopLevel()) {
    AddSeparator(end);
    return kGo;
  }
  if (c == 0) {
    LastPos = end;
    return kGo;
  }
  if (IsPathSeparator(c)) {
    TRegexTreeToken* t = NewTokenAt(end);
    t->TokenType = rttToken;
    t->Aspect = faEscapedLiteral;
    t->Char = u'\\';
    return kGo;
  }
  return TRegexParser::ParseLiteral(State);
}

TPatternTokenVerdict TRegexParserFileMask::ParseLineBreak(TPatternMatcherState* State) {
  if (!AtTopLevel()) return TRegexParser::ParseLineBreak(State);
  AddSeparator(MatchEnd(State));
  return kGo;
}

TPatternTokenVerdict TRegexParserFileMask::ParseLineBreakLiteral(TPatternMatcherState* State) {
  if (!AtTopLevel()) return TRegexParser::ParseLineBreakLiteral(State);
  AddSeparator(MatchEnd(State));
  return kGo;
}

TPatternTokenVerdict TRegexParserFileMask::ParseClassChar(TPatternMatcherState* State) {
  const int32_t end = MatchEnd(State);
  if (end <= LastPos || CheckAfterSubtraction(end)) return kGo;
  if (IsPathSeparator(CharBefore(end))) {
    // The separator keeps its own code: as the end of a range it bounds the
    // range ("[+-/]" runs from "+" to "/"); alone it stands for both.
    TRegexTreeToken* t = NewTokenAt(end);
    t->TokenType = rttClassItem;
    t->Aspect = faEscapedLiteral;
    t->Char = CharBefore(end);
    return kGo;
  }
  AddClassChar(end);
  return kGo;
}

void TRegexParserFileMask::FinishTree() {
  TRegexParser::FinishTree();
  // The masks of the top level, each from its first to its last token.
  std::vector<std::pair<TRegexTreeToken*, TRegexTreeToken*>> masks;
  TRegexTreeToken* first = nullptr;
  TRegexTreeToken* last = nullptr;
  for (TRegexTreeToken* t = Tree->Root.get(); t != nullptr; t = t->Next.get()) {
    if (EndsMask(t)) {
      if (first != nullptr) masks.emplace_back(first, last);
      first = last = nullptr;
      continue;
    }
    if (first == nullptr) first = t;
    last = t;
  }
  if (first != nullptr) masks.emplace_back(first, last);

  for (auto [head, tail] : masks) {
    if (head->TokenType == rttLiteral) {
      const size_t n = LeadingSpaces(head->Text);
      if (n == head->Text.size()) {
        head->TokenType = rttWhitespace;
      } else if (n > 0) {
        int32_t split = head->StartPos;
        for (size_t i = 0; i < n; ++i) split += CharBytesAt(split);
        auto w = std::make_unique<TRegexTreeToken>();
        w->TokenType = rttWhitespace;
        w->StartPos = head->StartPos;
        w->EndPos = split;
        w->Text = head->Text.substr(0, n);
        w->Prev = head->Prev;
        TRegexTreeTokenLink& owner = head->Prev != nullptr ? head->Prev->Next : Tree->Root;
        w->Next = std::move(owner);
        head->Prev = w.get();
        owner = std::move(w);
        head->StartPos = split;
        head->Text.erase(0, n);
      }
    }
    if (tail->TokenType == rttLiteral) {
      const size_t n = TrailingSpaces(tail->Text);
      if (n == tail->Text.size()) {
        tail->TokenType = rttWhitespace;
      } else if (n > 0) {
        int32_t split = tail->EndPos;
        for (size_t i = 0; i < n; ++i) split -= CharBytesBefore(split);
        auto w = std::make_unique<TRegexTreeToken>();
        w->TokenType = rttWhitespace;
        w->StartPos = split;
        w->EndPos = tail->EndPos;
        w->Text = tail->Text.substr(tail->Text.size() - n);
        w->Prev = tail;
        w->Next = std::move(tail->Next);
        if (w->Next) w->Next->Prev = w.get();
        if (Tree->Current == tail) Tree->Current = w.get();
        tail->Next = std::move(w);
        tail->EndPos = split;
        tail->Text.resize(tail->Text.size() - n);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The compiler

TRegexCompilerFileMask::TRegexCompilerFileMask() : TRegexCompiler(TDeferParts{}) { CreateParts(false); }

TRegexCompilerFileMask::~TRegexCompilerFileMask() {
  // The path pattern's masks were unlinked from the output pattern, so the
  // two are freed apart.
  TFileMaskSplitter::Reset();
}

void TRegexCompilerFileMask::CreateParts(bool APlaceholders) {
  Parser.reset(new TRegexParserFileMask(APlaceholders));
  Tree = std::make_unique<TRegexTree>(true);
  Tree->Options = std::make_unique<TRegexOptions>();
}

void TRegexCompilerFileMask::Reset() {
  TRegexCompiler::Reset();
  TFileMaskSplitter::Reset();
}

void TRegexCompilerFileMask::DiscardPattern() {
  TRegexCompiler::DiscardPattern();
  TFileMaskSplitter::Reset();
}

void TRegexCompilerFileMask::StartCombinedPattern() {
  TRegexCompiler::StartCombinedPattern();
  MaskEvent = TPatternTokenEvent();
  MaskData = nullptr;
}

bool TRegexCompilerFileMask::AddCombinedMasks(const std::u16string& Text, TPatternTokenEvent Event,
                                              TPatternActionData* Data) {
  MaskEvent = Event;
  MaskData = Data;
  // No options of the list's own: multi-line only, so masks are case-sensitive.
  if (AddCombinedRegex(Text, nullptr, Event, Data) == nullptr) return false;
  CloseMask();
  return true;
}

void TRegexCompilerFileMask::CloseMask() {
  if (Pattern == nullptr) return;
  // Path masks leave the output pattern here, so they get their event now.
  BindCombined(NameLast, MaskEvent, MaskData);
  TPatternToken* current = TFileMaskSplitter::CloseMask(*Pattern);
  TopAlternative = current;
  LastToken = current;
  AlternationPending = Pattern->Start != nullptr;
}

void TRegexCompilerFileMask::CompileExtension(TRegexTreeToken*) {
  // Separators only ever stand at the top level.
  if (CurrentNesting() == nullptr) CloseMask();
}

void TRegexCompilerFileMask::CompileCharacter(TRegexTreeToken* Token) {
  if (IsPathSeparator(Token->Char)) {
    HasSeparator = true;
    AddToken(TPatternToken::CreateCharClass(CharSetPathSeparator(), false));
    return;
  }
  TRegexCompiler::CompileCharacter(Token);
}

TPatternChar* TRegexCompilerFileMask::CharToSet(TRegexTreeToken*& Item, uint8_t CaseMode) {
  if (IsPathSeparator(Item->Char) && Item->Aspect.Kind == rakCharacters) {
    HasSeparator = true;
    return CharSetPathSeparator();
  }
  return TRegexCompiler::CharToSet(Item, CaseMode);
}

void TRegexCompilerFileMask::TakePatterns(std::unique_ptr<TPattern>& NamePattern,
                                          std::unique_ptr<TPattern>& PathPatternOut) {
  // A list that ends with a separator leaves no empty alternative behind.
  AlternationPending = false;
  std::unique_ptr<TPattern> output = FinishCombinedPattern();
  if (output && PathPattern && output->Groups != nullptr && output->Groups->Next != nullptr) {
    // Capture groups of path masks belong to the output pattern (group 0
    // aside, each pattern has its own): the path pattern shares them, and
    // takes them over where the output holds no name mask and goes.
    if (output->Start == nullptr) {
      TPatternGroup* tail = PathPattern->Groups;
      while (tail->Next != nullptr) tail = tail->Next;
      tail->Next = output->Groups->Next;
      output->Groups->Next = nullptr;
    } else {
      for (TPatternGroup* g = output->Groups->Next; g != nullptr; g = g->Next) PathPattern->AddSharedGroup(g);
    }
  }
  TFileMaskSplitter::TakePatterns(std::move(output), NamePattern, PathPatternOut);
}

void InstallFileMaskRegexCompiler() {
  SetFileMaskRegexCompilerFactory(
      []() -> std::unique_ptr<TFileMaskRegexCompiler> { return std::make_unique<TRegexCompilerFileMask>(); });
}

}  // namespace vtq
