#include "pattern/file_masks.h"

#include <algorithm>
#include <atomic>
#include <cstdint>

#include "buffer/unicode_string_data.h"
#include "pattern/messages.h"
#include "pattern/pattern_optimizer.h"
#include "platform/format.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

constexpr int32_t kMaxPathPart = 260;   // characters of one part of a path
constexpr int32_t kMaxPathDepth = 255;  // folders of a drive or POSIX path
constexpr int32_t kMaxPosixPart = 255;  // characters of one part of a POSIX path
// What no part of a POSIX path the path matcher accepts may hold.
constexpr char16_t kPosixNameInvalid[] = u"/\0\r\n\"*<>?|";
constexpr size_t kPosixNameInvalidLength = sizeof(kPosixNameInvalid) / sizeof(char16_t) - 1;

// The calling thread's mask parser and compiler, nil until first needed.
thread_local std::unique_ptr<TWildcardParserMask> MaskParser;
thread_local std::unique_ptr<TFileMaskRegexCompiler> MaskCompiler;

std::atomic<TFileMaskRegexCompilerFactory> RegexCompilerFactory{nullptr};

TWildcardParserMask& ThreadMaskParser() {
  if (!MaskParser) MaskParser = std::make_unique<TWildcardParserMask>(false);
  return *MaskParser;
}

// Nil when no regex-mask compiler is installed.
TFileMaskRegexCompiler* ThreadMaskCompiler() {
  if (!MaskCompiler) {
    const TFileMaskRegexCompilerFactory factory = RegexCompilerFactory.load();
    if (factory != nullptr) MaskCompiler = factory();
  }
  return MaskCompiler.get();
}

}  // namespace

void SetFileMaskRegexCompilerFactory(TFileMaskRegexCompilerFactory Factory) { RegexCompilerFactory.store(Factory); }

// ---------------------------------------------------------------------------
// The wildcard-mask parser

TWildcardParserMask::TWildcardParserMask(bool Placeholders) : TWildcardParserMulti(Placeholders, true) {}

TWildcardParserMask::~TWildcardParserMask() = default;

bool TWildcardParserMask::MaskOpen() const {
  return !NewAlternative && Pattern && LastToken != nullptr && LastToken != Pattern->Start;
}

void TWildcardParserMask::UnlinkOpenMask() {
  TPatternToken* edge = Pattern->Start;
  if (NameLast != nullptr) {
    // The open mask is the alternative after the last name mask.
    NameLast->Alternative = nullptr;
  } else {
    edge->Next = nullptr;
    LastToken = edge;
  }
  MaskFirst = NameLast;
}

void TWildcardParserMask::Reset() {
  TWildcardParserMulti::Reset();
  PathPattern.reset();
  NameLast = nullptr;
  PathLast = nullptr;
  HasSeparator = false;
  InQuotes = false;
}

TPatternTokenVerdict TWildcardParserMask::ParseLiteral(TPatternMatcherState* State) {
  PosKVEdit p = State->Position;
  const char16_t c = Subject != nullptr ? Subject->PrevChar(p) : u'\0';
  switch (c) {
    case u'\0':
      break;
    case u'"':
      InQuotes = !InQuotes;
      if (InQuotes) {
        AtMaskStart = false;
        Options->TrimSpaces = false;
      } else {
        Options->TrimSpaces = true;
      }
      break;
    case u',':
    case u';':
    case u':':
      if (InQuotes) {
        AddToken(TPatternToken::CreateChar(c, 0));
      } else {
        if (MaskOpen()) EndMask();
        AtMaskStart = true;
      }
      break;
    case u'/':
    case u'\\':
      AddToken(TPatternToken::CreateCharClass(CharSetPathSeparator(), false));
      HasSeparator = true;
      break;
    default:
      AddToken(TPatternToken::CreateChar(c, Options->Caseless));
      break;
  }
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParserMask::ParseLineBreak(TPatternMatcherState* State) {
  if (MaskOpen()) EndMask();
  AtMaskStart = true;
  InQuotes = false;
  Options->TrimSpaces = true;
  TokenEnd = State->Position;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParserMask::ParseWhitespace(TPatternMatcherState* State) {
  // A run that comes first in its mask (after an empty quoted part) is a
  // leading run and stays; only runs after other tokens are trimmed.
  const bool first = !AtMaskStart && !MaskOpen();
  const TPatternTokenVerdict verdict = TWildcardParserMulti::ParseWhitespace(State);
  if (first) SpaceStart = nullptr;
  return verdict;
}

TPatternTokenVerdict TWildcardParserMask::ParseClassChar(TPatternMatcherState* State) {
  const TPatternTokenVerdict verdict = TWildcardParser::ParseClassChar(State);
  if (State->Repeat > 0 && HavePending && (PendingChar == u'/' || PendingChar == u'\\')) {
    // Either separator stands for both.
    const char16_t other = PendingChar == u'/' ? u'\\' : u'/';
    if (ClassSet == nullptr)
      ClassSet = TPatternChar::CreateChar(other);
    else
      ClassSet->Include(other);
    HasSeparator = true;
  }
  return verdict;
}

void TWildcardParserMask::EndMask() {
  if (!MaskOpen()) return;
  TWildcardParserMulti::EndMask();
  SpaceStart = nullptr;
  if (!HasSeparator) {
    NameLast = MaskFirst;
    return;
  }
  HasSeparator = false;
  TPatternToken* mask = MaskFirst;
  UnlinkOpenMask();
  if (PathPattern == nullptr) {
    PathPattern = std::make_unique<TPattern>();
    PathPattern->Anchored = true;
    PathPattern->Start = TPatternToken::CreateSubjectEdge(true);
    PathPattern->Start->Next = mask;
  } else {
    PathLast->Alternative = mask;
  }
  PathLast = mask;
}

void TWildcardParserMask::Parse(TKVEditorData* Subject_, int32_t StartOffset, int32_t EndOffset,
                                TPatternTokenEvent Event, TPatternActionData* Data) {
  InQuotes = false;
  Options->Caseless = 1;
  Options->WildcardChars = 0;
  Options->SpaceMode = 0;
  Options->TrimSpaces = true;
  Options->Scope = 1;
  Options->LazyStars = static_cast<bool>(Event);
  MaskEvent = Event;
  MaskData = Data;
  Subject = Subject_;
  HasSeparator = false;
  SpaceStart = nullptr;
  try {
    if (Pattern) {
      NewAlternative = true;
    } else {
      Pattern = std::make_unique<TPattern>();
      LastToken = nullptr;
      AddStartAnchor();
      MaskFirst = nullptr;
      NewAlternative = false;
    }
    if (Subject_ != nullptr) {
      StartOffset = std::clamp(StartOffset, 0, Subject_->Size);
      EndOffset = std::clamp(EndOffset, StartOffset, Subject_->Size);
      AtMaskStart = true;
      TokenEnd = Subject_->PosAt(StartOffset);
      Scan(Subject_, StartOffset, EndOffset);
      if (InBracket) {
        const std::u16string text = Subject_->ReadText(ClassStart, EndOffset);
        throw EWildcardParser::CreateResFmt(msg::kFileMaskNoClosingBracket, {text}, ClassStart.Offset, EndOffset);
      }
    }
    if (MaskOpen()) EndMask();
  } catch (...) {
    MaskFirst = nullptr;
    PathLast = nullptr;
    NameLast = nullptr;
    PathPattern.reset();
    Pattern.reset();
    Reset();
    Subject = nullptr;
    throw;
  }
  Subject = nullptr;
}

void TWildcardParserMask::ParseString(const std::u16string& Text, TPatternTokenEvent Event,
                                      TPatternActionData* Data) {
  TKVEditorDataUnicodeString buffer(Text);
  Parse(&buffer, 0, buffer.Size, Event, Data);
}

void TWildcardParserMask::TakePatterns(std::unique_ptr<TPattern>& NamePattern,
                                       std::unique_ptr<TPattern>& PathPatternOut) {
  NamePattern = TakePattern();  // merged, joined and made possessive there
  if (NamePattern && (NamePattern->Start == nullptr || NamePattern->Start->Next == nullptr)) NamePattern.reset();
  PathPatternOut = std::move(PathPattern);
  if (PathPatternOut) {
    TPatternOptimizer optimizer(*PathPatternOut);
    optimizer.MergeAlternatives(PathPatternOut->Start);
    optimizer.MakePossessive(PathPatternOut->Start);
  }
  PathLast = nullptr;
  NameLast = nullptr;
  HasSeparator = false;
}

// ---------------------------------------------------------------------------
// The name/path split of regex masks

void TFileMaskSplitter::Reset() {
  HasSeparator = false;
  PathPattern.reset();
  NameLast = nullptr;
  PathLast = nullptr;
}

TPatternToken* TFileMaskSplitter::CloseMask(TPattern& Output) {
  TPatternToken* mask = NameLast != nullptr ? NameLast->Alternative : Output.Start;
  if (mask == nullptr) {
    HasSeparator = false;
    return NameLast;
  }
  TPatternToken* last = mask;
  while (last->Alternative != nullptr) last = last->Alternative;
  if (!HasSeparator) {
    NameLast = last;
    return NameLast;
  }
  HasSeparator = false;
  if (NameLast != nullptr)
    NameLast->Alternative = nullptr;
  else
    Output.Start = nullptr;
  if (PathPattern == nullptr) {
    PathPattern = std::make_unique<TPattern>();
    PathPattern->Start = mask;
  } else {
    PathLast->Alternative = mask;
  }
  PathLast = last;
  return NameLast;
}

void TFileMaskSplitter::TakePatterns(std::unique_ptr<TPattern> Output, std::unique_ptr<TPattern>& NamePattern,
                                     std::unique_ptr<TPattern>& PathPatternOut) {
  NamePattern = std::move(Output);
  PathPatternOut = std::move(PathPattern);
  for (std::unique_ptr<TPattern>* p : {&NamePattern, &PathPatternOut}) {
    if (*p && (*p)->Start == nullptr) p->reset();
    if (*p) OptimizePattern(**p);
  }
  Reset();
}

// ---------------------------------------------------------------------------
// Mask lists

TFileMasks::TFileMasks()
    : NameMatcher(std::make_unique<TPatternMatcher>()), PathMatcher(std::make_unique<TPatternMatcher>()) {}

TFileMasks::TFileMasks(const std::u16string& Text, bool IsRegex_) : TFileMasks() { SetMasks(Text, IsRegex_); }

TFileMasks::~TFileMasks() = default;

void TFileMasks::Reset(bool IsRegex_) {
  MatchedData = nullptr;
  Valid = true;
  ErrorText.clear();
  ErrorPos = 0;
  ErrorEnd = 0;
  NameMatcher->Pattern.reset();
  PathMatcher->Pattern.reset();
  name_literals_for_ = path_literals_for_ = nullptr;
  IsRegex = IsRegex_;
  if (IsRegex) {
    TFileMaskRegexCompiler* compiler = ThreadMaskCompiler();
    if (compiler == nullptr) {
      Valid = false;
      ErrorText = msg::kFileMaskRegexUnavailable;
      return;
    }
    compiler->StartCombinedPattern();
  } else {
    // A list that was begun and never built is dropped, so its masks do not
    // join this one.
    TWildcardParserMask& parser = ThreadMaskParser();
    parser.Reset();
  }
}

void TFileMasks::Parse(const std::u16string& Text, TPatternActionData* Data) {
  Valid = false;
  ErrorText.clear();
  ErrorPos = 0;
  ErrorEnd = 0;
  const TPatternTokenEvent event = TPatternTokenEvent::Bind<&TFileMasks::MatchEvent>(this);
  if (IsRegex) {
    TFileMaskRegexCompiler* compiler = ThreadMaskCompiler();
    if (compiler == nullptr) {
      ErrorText = msg::kFileMaskRegexUnavailable;
      return;
    }
    if (compiler->AddCombinedMasks(Text, event, Data)) {
      Valid = true;
    } else {
      ErrorText = compiler->ErrorMessage();
      ErrorPos = compiler->ErrorStart();
      ErrorEnd = compiler->ErrorEnd();
    }
    return;
  }
  try {
    ThreadMaskParser().ParseString(Text, event, Data);
    Valid = true;
  } catch (const EWildcardParser& e) {
    ErrorText = e.Message();
    ErrorPos = e.ErrorPos;
    ErrorEnd = e.ErrorEnd;
  }
}

namespace {

// The literals one of which every match of a pattern contains, read from its
// tokens in two ways, of which the better answer is kept:
//  - the texts that matches begin with (anchors passed over): every path
//    from the pattern's start to its first token that is no literal taken
//    exactly once, the units up to there (such a text of the merged heads
//    of "\.bak|\.~" is ".bak" or ".~", where the second way sees only ".");
//  - what a branch (a chain of tokens from an alternative on) consumes: each
//    literal token on it that is taken at least once, or one of the
//    literals of a choice further on (the union over that choice's
//    alternatives); of these the best one is kept, and a branch that needs
//    none leaves the whole choice without one ("*.txt" needs ".txt").
// Groups are passed over without looking inside, and no path is followed
// past a condition or into a shared rest.
class TMaskLiteralReader {
 public:
  // False when some match need not contain any literal that is known.
  bool Read(const TPatternToken* Start, std::vector<TMaskLiteral>& Out) {
    if (Start == nullptr) return false;
    std::vector<TMaskLiteral> leads, consumed;
    const bool led = Leads(Start, leads);
    tokens_ = 0;
    const bool any = Choice(Start, 0, consumed);
    if (!led && !any) return false;
    Out = led && (!any || !Better(consumed, leads)) ? std::move(leads) : std::move(consumed);
    return true;
  }

 private:
  static constexpr int kMaxDepth = 32;
  static constexpr int kMaxTokens = 4096;
  static constexpr size_t kMaxLiterals = 64;
  static constexpr size_t kLeadUnits = 8;
  int tokens_ = 0;

  static bool ZeroWidthTest(const TPatternToken* t) {
    return t->Kind == tkAnchor || t->Kind == tkSubjectEdge || t->Kind == tkWordBoundary ||
           t->Kind == tkUnicodeBoundary;
  }

  bool Leads(const TPatternToken* Start, std::vector<TMaskLiteral>& out) {
    struct TPath {
      const TPatternToken* Head;
      TMaskLiteral Lit;
    };
    std::vector<TPath> paths;
    for (const TPatternToken* a = Start; a != nullptr; a = a->Alternative) paths.push_back({a, {}});
    while (!paths.empty()) {
      TPath p = std::move(paths.back());
      paths.pop_back();
      for (const TPatternToken* t = p.Head; t != nullptr && p.Lit.Text.size() < kLeadUnits; t = t->OwnedNext()) {
        if (++tokens_ > kMaxTokens) return false;
        if (t != p.Head && t->Alternative != nullptr) {
          for (const TPatternToken* a = t->Alternative; a != nullptr; a = a->Alternative) paths.push_back({a, p.Lit});
          p.Head = t;
        }
        if (ZeroWidthTest(t) && !t->IsCondition) continue;
        TMaskLiteral lit;
        if (!LiteralOf(t, lit) || (!p.Lit.Text.empty() && lit.Caseless != p.Lit.Caseless)) break;
        p.Lit.Caseless = lit.Caseless;
        p.Lit.Text += lit.Text;
        if (t->MinCount != 1 || t->MaxCount != 1) break;
      }
      if (p.Lit.Text.empty()) return false;  // a match may begin otherwise
      if (p.Lit.Text.size() > kLeadUnits) p.Lit.Text.resize(kLeadUnits);
      out.push_back(std::move(p.Lit));
      if (out.size() > kMaxLiterals) return false;
    }
    return true;
  }

  // A token that every path through it takes at least once, as a literal.
  static bool LiteralOf(const TPatternToken* t, TMaskLiteral& out) {
    if (t->MinCount < 1 || t->Backward || t->IsCondition || t->IsFail || t->IsEmpty) return false;
    if (t->Kind == tkText) {
      if (t->Text.empty()) return false;
      out.Text = t->Text;
    } else if (t->Kind == tkChar) {
      if (t->Negated || t->AnyChar || t->AnyOfName || t->Grapheme) return false;
      out.Text.assign(1, t->Ch);
    } else {
      return false;
    }
    out.Caseless = t->Caseless;
    if (out.Caseless != 0) {
      // Folded unit by unit, which for ASCII is what every fold does; a
      // subject with other units is always searched (HoldsLiteral).
      for (char16_t& c : out.Text) {
        if (c >= 0x80) return false;
        c = FoldCaseChar(c, TCaseMode(out.Caseless));
      }
    }
    return true;
  }

  // Longer literals pass over more subjects; then fewer of them.
  static bool Better(const std::vector<TMaskLiteral>& a, const std::vector<TMaskLiteral>& b) {
    auto shortest = [](const std::vector<TMaskLiteral>& v) {
      size_t n = SIZE_MAX;
      for (const TMaskLiteral& l : v) n = std::min(n, l.Text.size());
      return n;
    };
    const size_t sa = shortest(a), sb = shortest(b);
    return sa != sb ? sa > sb : a.size() < b.size();
  }

  // The alternatives First, First->Alternative, ...: one literal each.
  bool Choice(const TPatternToken* First, int depth, std::vector<TMaskLiteral>& out) {
    if (depth > kMaxDepth) return false;
    out.clear();
    for (const TPatternToken* a = First; a != nullptr; a = a->Alternative) {
      std::vector<TMaskLiteral> one;
      if (!Branch(a, depth, one)) return false;
      out.insert(out.end(), one.begin(), one.end());
      if (out.size() > kMaxLiterals) return false;
    }
    return !out.empty();
  }

  // The chain from Head on (Head's own Alternative is its sibling's).
  bool Branch(const TPatternToken* Head, int depth, std::vector<TMaskLiteral>& out) {
    bool found = false;
    for (const TPatternToken* t = Head; t != nullptr; t = t->OwnedNext()) {
      if (++tokens_ > kMaxTokens) return false;
      if (t->IsCondition || t->Kind == tkGroupCondition || t->Kind == tkRecursionCondition) break;
      if (t != Head && t->Alternative != nullptr) {
        std::vector<TMaskLiteral> any;
        if (Choice(t, depth + 1, any) && (!found || Better(any, out))) {
          out = std::move(any);
          found = true;
        }
        break;  // the rest of the chain belongs to the first alternative
      }
      TMaskLiteral lit;
      if (LiteralOf(t, lit)) {
        std::vector<TMaskLiteral> one{lit};
        if (!found || Better(one, out)) {
          out = std::move(one);
          found = true;
        }
      }
    }
    return found;
  }
};

void ReadMaskLiterals(const TPattern* Pattern, TMaskLiteralSet& Out, const TPattern*& For) {
  Out.Items.clear();
  For = nullptr;
  if (Pattern != nullptr && TMaskLiteralReader().Read(Pattern->Start, Out.Items)) For = Pattern;
  Out.Prepare();
}

// The calling thread's fold of the ASCII units under one case mode, made
// from FoldCaseChar when the mode is first met (a mode may fold an ASCII
// letter outside ASCII; the table keeps whatever it answers).
const char16_t* AsciiFoldTable(TCaseMode Mode) {
  thread_local int mode = -1;
  thread_local char16_t table[128];
  if (mode != int(Mode)) {
    for (char16_t c = 0; c < 128; ++c) table[c] = FoldCaseChar(c, Mode);
    mode = int(Mode);
  }
  return table;
}

bool HoldsLiteral(const std::u16string& Subject, const std::vector<TMaskLiteral>& Literals) {
  int ascii = -1;  // unknown yet
  // An ASCII subject folded once per case mode, then searched like an exact
  // one (the calling thread's buffer: no allocation per name).
  thread_local std::u16string folded;
  int foldedMode = -1;
  for (const TMaskLiteral& l : Literals) {
    if (l.Caseless == 0) {
      if (Subject.find(l.Text) != std::u16string::npos) return true;
      continue;
    }
    if (ascii < 0)
      ascii = std::all_of(Subject.begin(), Subject.end(), [](char16_t c) { return c < 0x80; }) ? 1 : 0;
    if (ascii == 0) return true;  // a fold may turn other units into these
    if (foldedMode != int(l.Caseless)) {
      const char16_t* fold = AsciiFoldTable(TCaseMode(l.Caseless));
      folded.resize(Subject.size());
      for (size_t i = 0; i < Subject.size(); ++i) folded[i] = fold[Subject[i]];
      foldedMode = int(l.Caseless);
    }
    if (folded.find(l.Text) != std::u16string::npos) return true;
  }
  return false;
}

bool HoldsLiteralOf(const std::u16string& Subject, const TMaskLiteralSet& Set) {
  if (!Set.Unfiltered) {
    // Each unit with the one after it (the last one with the string's
    // closing 0); a unit outside ASCII leaves the answer to the search.
    const char16_t* s = Subject.data();
    const size_t n = Subject.size();
    size_t i = 0;
    for (; i < n; ++i) {
      const unsigned u = s[i], v = s[i + 1];
      if ((u | v) >= 0x80) break;
      const unsigned pair = u * 128 + v;
      if ((Set.Pairs[pair >> 6] >> (pair & 63)) & 1) break;
    }
    if (i == n) return false;
  }
  return HoldsLiteral(Subject, Set.Items);
}

}  // namespace

void TMaskLiteralSet::Prepare() {
  std::fill(std::begin(Pairs), std::end(Pairs), 0);
  Unfiltered = false;
  // The ASCII units that a literal's reading takes for its unit k (a
  // literal of one unit goes with whatever follows it, the closing 0 too).
  const auto readsAs = [](const TMaskLiteral& l, size_t k, bool (&out)[128]) {
    if (k == l.Text.size()) {
      std::fill(std::begin(out), std::end(out), true);
      return;
    }
    const char16_t* fold = l.Caseless != 0 ? AsciiFoldTable(TCaseMode(l.Caseless)) : nullptr;
    for (char16_t u = 0; u < 128; ++u) out[u] = (fold != nullptr ? fold[u] : u) == l.Text[k];
  };
  bool first[128], second[128];
  for (const TMaskLiteral& l : Items) {
    if (l.Text.empty()) {
      Unfiltered = true;  // (never read: found in every subject)
      continue;
    }
    readsAs(l, 0, first);
    readsAs(l, 1, second);
    for (unsigned u = 0; u < 128; ++u) {
      if (!first[u]) continue;
      for (unsigned v = 0; v < 128; ++v)
        if (second[v]) Pairs[(u * 128 + v) >> 6] |= uint64_t(1) << ((u * 128 + v) & 63);
    }
  }
}

void TFileMasks::BuildMatchers() {
  std::unique_ptr<TPattern> name;
  std::unique_ptr<TPattern> path;
  if (IsRegex) {
    if (TFileMaskRegexCompiler* compiler = ThreadMaskCompiler()) compiler->TakePatterns(name, path);
  } else {
    ThreadMaskParser().TakePatterns(name, path);
  }
  NameMatcher->Pattern = std::move(name);
  PathMatcher->Pattern = std::move(path);
  ReadMaskLiterals(NameMatcher->Pattern.get(), name_literals_, name_literals_for_);
  ReadMaskLiterals(PathMatcher->Pattern.get(), path_literals_, path_literals_for_);
}

void TFileMasks::SetMasks(const std::u16string& Text, bool IsRegex_) {
  Reset(IsRegex_);
  if (!Valid) return;
  Parse(Text, nullptr);
  if (Valid) BuildMatchers();
}

bool TFileMasks::HasMasks() const { return Valid && (NameMatcher->Pattern || PathMatcher->Pattern); }

bool TFileMasks::HasPathMasks() const { return PathMatcher->Pattern != nullptr; }

namespace {

// A search that ended on a status has no answer: reading it as "no match"
// would make an exclusion list silently stop excluding.
bool FindMask(TPatternMatcher& Matcher, const std::u16string& Subject) {
  const bool found = Matcher.FindInString(Subject, false);
  const TPatternMatcherStatus status = Matcher.Status.load();
  if (!found && status != pmsNone) {
    throw EFileMaskMatch(status == pmsAborted ? std::u16string(msg::kFileMaskSearchAborted) : Matcher.StatusMessage());
  }
  return found;
}

}  // namespace

bool TFileMasks::Matches(const std::u16string& FullPath, const std::u16string& FileName) {
  MatchedData = nullptr;
  // Whether the subject has to be searched: it may hold a match, or (an
  // aborted matcher) the search's status has to be heard.
  const auto searched = [this](TPatternMatcher& Matcher, const TPattern* For, const TMaskLiteralSet& Literals,
                               const std::u16string& Subject) {
    return !LiteralFilter || Matcher.Pattern.get() != For || Matcher.IsAborted() || HoldsLiteralOf(Subject, Literals);
  };
  if (NameMatcher->Pattern && searched(*NameMatcher, name_literals_for_, name_literals_, FileName) &&
      FindMask(*NameMatcher, FileName))
    return true;
  if (PathMatcher->Pattern && searched(*PathMatcher, path_literals_for_, path_literals_, FullPath))
    return FindMask(*PathMatcher, FullPath);
  return false;
}

void TFileMasks::FreeThreadMaskParsers() {
  MaskParser.reset();
  MaskCompiler.reset();
}

TPatternTokenVerdict TFileMasks::MatchEvent(TPatternMatcherState* State) {
  if (State != nullptr && State->Token != nullptr) MatchedData = State->Token->Data;
  return ptvDefault;
}

// ---------------------------------------------------------------------------
// The path matcher

namespace {

// A shared set stored once in its slot; a thread that loses the race to
// store it frees its own copy.
TPatternChar* PublishSet(std::atomic<TPatternChar*>& slot, const char16_t* extra) {
  TPatternChar* set = slot.load(std::memory_order_acquire);
  if (set != nullptr) return set;
  TPatternChar* made = CharSetWord()->Clone();
  for (const char16_t* c = extra; *c != 0; ++c) made->Include(*c);
  made->Shared = true;
  TPatternChar* expected = nullptr;
  if (slot.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) return made;
  delete made;
  return expected;
}

std::atomic<TPatternChar*> PathServerCharsSlot{nullptr};
std::atomic<TPatternChar*> PathShareCharsSlot{nullptr};

TPatternToken* Repeated(TPatternToken* t, int32_t min, int32_t max) {
  t->SetRepeat(min, max, false, true);
  return t;
}

// 'min' to 260 characters that a file name may hold, possessive.
TPatternToken* NamePart(int32_t min) {
  return Repeated(TPatternToken::CreateCharClass(CharSetFileNameInvalid(), true), min, kMaxPathPart);
}

}  // namespace

std::unique_ptr<TPatternMatcher> CreatePathMatcher(bool NameOptional) {
  TPatternChar* serverChars = PublishSet(PathServerCharsSlot, u" %-.");
  TPatternChar* shareChars = PublishSet(PathShareCharsSlot, u" %-.$");

  TPatternToken* folder =
      Repeated(TPatternToken::CreateGroup(LinkTokens({NamePart(1), TPatternToken::CreateChar(u'\\', 0)}), false, false), 0,
               kMaxPathDepth);
  TPatternToken* drive = LinkTokens({TPatternToken::CreateCharClass(CharSetAlpha(), false), TPatternToken::CreateChar(u':', 0),
                                TPatternToken::CreateChar(u'\\', 0), folder, NamePart(NameOptional ? 0 : 1),
                                TPatternToken::CreateSubjectEdge(false)});

  TPatternToken* backslashes = TPatternToken::CreateChar(u'\\', 0);
  backslashes->SetRepeat(2, 2, false, false);
  TPatternToken* network = LinkTokens({backslashes, Repeated(TPatternToken::CreateCharClass(serverChars, false), 1, kMaxPathPart),
                                  TPatternToken::CreateChar(u'\\', 0),
                                  Repeated(TPatternToken::CreateCharClass(shareChars, false), 1, kMaxPathPart)});
  drive->Alternative = network;

  // An absolute POSIX path: "/", folders each followed by "/", then a name.
  const auto posixPart = [](int32_t min) {
    return Repeated(TPatternToken::CreateCharClass(TPatternChar::CreateChars(std::u16string(kPosixNameInvalid,
                                                                                            kPosixNameInvalidLength)),
                                                   true),
                    min, kMaxPosixPart);
  };
  TPatternToken* posixFolder =
      Repeated(TPatternToken::CreateGroup(LinkTokens({posixPart(1), TPatternToken::CreateChar(u'/', 0)}), false, false), 0,
               kMaxPathDepth);
  network->Alternative = LinkTokens({TPatternToken::CreateChar(u'/', 0), posixFolder, posixPart(NameOptional ? 0 : 1),
                                TPatternToken::CreateSubjectEdge(false)});

  auto pattern = std::make_unique<TPattern>();
  pattern->Anchored = true;
  pattern->Start = TPatternToken::CreateSubjectEdge(true);
  pattern->Start->Next = drive;
  return std::make_unique<TPatternMatcher>(std::move(pattern));
}

}  // namespace vtq
