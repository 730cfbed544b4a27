/*
 * Colours wildcard masks and lists of file masks by turning grammar tokens into runs, each stored
 * as a colour and a start offset. A token handler sees only where its token ends, so the scanner
 * carries the start along in RunStart. The scanners are shared by the parsers of a thread:
 * ScanWith lends one the placeholder event, Colorize lends it the text and data, and all three are
 * taken back when the pass ends. Bracket matching later reads the stored class runs instead of the
 * text. The regex variant keeps its base class's scan and supplies its own parser and a separator
 * colour.
 */
#include "syntax/syntax_wildcards.h"

#include "buffer/edit_data.h"
#include "regex/file_mask_compiler.h"
#include "syntax/preset_entry.h"

namespace vtq {

namespace {

#include "syntax/syntax_small_tables.inc"

enum TWildcardColorIndex : int32_t {
  wciPlain = 0,
  wciError = 2,
  wciSpecial = 3,
  wciClass = 4,
  wciDelimiter = 5,
  wciRegexDelimiter = 16,
};

// Detaches the text, the data and the event from a scanner at the end of a
// pass, also when it raises.
struct TScannerPass {
  TWildcardParserSyntax& S;
  // The scanner lives as long as its thread, so pointers left in it could outlast the text and
  // data of this pass.
  ~TScannerPass() {
    S.Text = nullptr;
    S.Data = nullptr;
    S.OnGetPlaceholder = nullptr;
  }
};

// The character that ends at a position.
char16_t CharBefore(TKVEditorData& Text, PosKVEdit P, int32_t& Start) {
  // P is a copy, so stepping back over the character leaves the scanner's own position at the
  // token's end.
  const char16_t C = Text.PrevChar(P);
  Start = P.Offset;
  return C;
}

}  // namespace

// --- TWildcardParserSyntax ---

TWildcardParserSyntax::~TWildcardParserSyntax() = default;

void TWildcardParserSyntax::Colorize(TKVEditorData* AText, int32_t From, int32_t To, TSyntaxData* AData) {
  TScannerPass Pass{*this};
  Text = AText;
  Data = AData;
  RunStart = From;
  ClassStart = -1;
  Scan(AText, From, To);
  // The scan ended inside a class, so everything from ClassStart on is an error: "a[bc" gives
  // plain at 0 and error at 1.
  if (ClassStart >= 0) Data->AddSyntax(wciError, ClassStart);
}

TPatternTokenVerdict TWildcardParserSyntax::RunUnlessLast(int32_t Color, TPatternMatcherState* State) {
  // Neighbouring tokens of one colour share a run: "ab*" adds plain at 0, nothing for "b", and
  // special at 2. RunStart has to move even when no run is added, or the next run would start too
  // early.
  if (Data->LastColor() != Color) Data->AddSyntax(Color, RunStart);
  RunStart = State->Position.Offset;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParserSyntax::ParseLiteral(TPatternMatcherState* State) {
  return RunUnlessLast(wciPlain, State);
}

TPatternTokenVerdict TWildcardParserSyntax::ParseWhitespace(TPatternMatcherState* State) {
  return RunUnlessLast(wciPlain, State);
}

TPatternTokenVerdict TWildcardParserSyntax::ParseLineBreak(TPatternMatcherState* State) {
  return RunUnlessLast(wciPlain, State);
}

TPatternTokenVerdict TWildcardParserSyntax::ParseQuestionMark(TPatternMatcherState* State) {
  return RunUnlessLast(wciSpecial, State);
}

TPatternTokenVerdict TWildcardParserSyntax::ParseStar(TPatternMatcherState* State) {
  return RunUnlessLast(wciSpecial, State);
}

TPatternTokenVerdict TWildcardParserSyntax::ParseClassOpen(TPatternMatcherState*) {
  InBracket = true;
  // No run is added yet, because the colour depends on whether a "]" follows: ParseClassClose adds
  // a class run, Colorize an error run.
  ClassStart = RunStart;
  return ptvDefault;
}

TPatternTokenVerdict TWildcardParserSyntax::ParseClassNegation(TPatternMatcherState*) { return ptvDefault; }
TPatternTokenVerdict TWildcardParserSyntax::ParseClassChar(TPatternMatcherState*) { return ptvDefault; }
TPatternTokenVerdict TWildcardParserSyntax::ParseClassRange(TPatternMatcherState*) { return ptvDefault; }

TPatternTokenVerdict TWildcardParserSyntax::ParseClassClose(TPatternMatcherState* State) {
  InBracket = false;
  // Added without comparing the last colour, so "[a][b]" gets class runs at 0 and 3 and
  // FindBrackets can tell the two classes apart.
  Data->AddSyntax(wciClass, ClassStart);
  ClassStart = -1;
  RunStart = State->Position.Offset;
  return ptvDefault;
}

// Three outcomes: a refusal or a missing event fails the token and leaves RunStart and the data as
// they were; acceptance with a placeholder object gives a special run; acceptance with a null one
// gives an error run.
TPatternTokenVerdict TWildcardParserSyntax::ParsePlaceholder(TPatternMatcherState* State) {
  const int32_t End = State->Position.Offset;
  TPatternPlaceholder* Placeholder = nullptr;
  // A refused placeholder leaves its "%" to the ordinary characters.
  if (!OnGetPlaceholder || !OnGetPlaceholder(Text->GetText(RunStart, End), Placeholder)) return ptvFail;
  Data->AddSyntax(Placeholder ? wciSpecial : wciError, RunStart);
  RunStart = End;
  return ptvDefault;
}

// --- TFileMaskWildcardParserSyntax ---

TPatternTokenVerdict TFileMaskWildcardParserSyntax::ParseLineBreak(TPatternMatcherState* State) {
  // A quote left open ends with its line, so separators count again on the next one.
  InQuotes = false;
  return RunUnlessLast(wciDelimiter, State);
}

TPatternTokenVerdict TFileMaskWildcardParserSyntax::ParseLiteral(TPatternMatcherState* State) {
  int32_t Start = 0;
  switch (CharBefore(*Text, State->Position, Start)) {
    case u'"':
      InQuotes = !InQuotes;
      Data->AddSyntax(wciSpecial, RunStart);
      RunStart = State->Position.Offset;
      return ptvDefault;
    case u',':
    case u';':
    case u':':
      // Inside quotes a separator belongs to the mask.
      if (InQuotes) {
        // No run is added, so the separator stays in the run before it: "a;b" with its quotes
        // gives special at 0, plain at 1 and special at 4.
        RunStart = State->Position.Offset;
        return ptvDefault;
      }
      return RunUnlessLast(wciDelimiter, State);
    case u'<':
    case u'>':
    case u'|':
      return RunUnlessLast(wciError, State);
    default:
      return RunUnlessLast(wciPlain, State);
  }
}

TPatternTokenVerdict TFileMaskWildcardParserSyntax::ParseClassChar(TPatternMatcherState* State) {
  int32_t Start = 0;
  const char16_t C = CharBefore(*Text, State->Position, Start);
  // For the class [a"b] this adds class at 0 and error at 2, and ParseClassClose later adds class
  // at 3. With two such characters in a row, ClassStart equals Start at the second, and no empty
  // class run is added between them.
  if (C != u'"' && C != u'<' && C != u'>' && C != u'|') return ptvDefault;
  // A character no file name holds: the class run resumes after it.
  if (ClassStart < Start) Data->AddSyntax(wciClass, ClassStart);
  Data->AddSyntax(wciError, Start);
  ClassStart = State->Position.Offset;
  return ptvDefault;
}

TWildcardParserSyntax& WildcardSyntaxScanner() {
  // A pass keeps its text, data and offsets in the scanner's members, so two threads sharing one
  // would overwrite each other's state.
  thread_local std::unique_ptr<TWildcardParserSyntax> Scanner;
  if (!Scanner) Scanner = std::make_unique<TWildcardParserSyntax>();
  return *Scanner;
}

TFileMaskWildcardParserSyntax& FileMaskSyntaxScanner() {
  thread_local std::unique_ptr<TFileMaskWildcardParserSyntax> Scanner;
  if (!Scanner) Scanner = std::make_unique<TFileMaskWildcardParserSyntax>();
  return *Scanner;
}

void ApplyDelimiterColor(TSyntaxColor& Delimiter, const TSyntaxColors& Scheme) {
  if (dynamic_cast<const TSyntaxColorsRegex*>(&Scheme)) {
    if (Scheme.GetCount() > 16) Delimiter.Assign(Scheme.GetColors(16));
  } else {
    Delimiter.AssignColors(*Scheme.GetColors(27));
  }
}

// --- TSyntaxParserWildcard ---

TSyntaxParserWildcard::TSyntaxParserWildcard() : TSyntaxParserPlaceholders(TDeferColors{}) {
  // ColorCharClass is null until CreateColors has run, so the defaults come second. Virtual calls
  // made while a base class is being built would not reach this class.
  TSyntaxParserWildcard::CreateColors();
  TSyntaxParserWildcard::SetDefaultColors();
  WildcardSyntaxScanner();
}

TSyntaxParserWildcard::~TSyntaxParserWildcard() = default;

void TSyntaxParserWildcard::CreateColors() {
  TSyntaxParserPlaceholders::CreateColors();
  ColorCharClass = std::make_unique<TSyntaxColor>();
}

TSyntaxColor* TSyntaxParserWildcard::GetSyntaxColors(int32_t Index) {
  return Index == wciClass ? ColorCharClass.get() : TSyntaxParserPlaceholders::GetSyntaxColors(Index);
}

std::u16string TSyntaxParserWildcard::GetSyntaxColorNames(int32_t Index) {
  return kWildcardColorNames[Index >= 0 && Index < GetColorCount() ? Index : 0];
}

void TSyntaxParserWildcard::ApplyColors(const TSyntaxColors& Scheme) {
  TSyntaxParserPlaceholders::ApplyColors(Scheme);
  if (dynamic_cast<const TSyntaxColorsRegex*>(&Scheme)) ColorCharClass->Assign(Scheme.GetColors(8));
}

void TSyntaxParserWildcard::ScanWith(TWildcardParserSyntax& Scanner, int32_t& From, int32_t& To, int32_t ATextStart,
                                     int32_t ATextEnd) {
  From = ATextStart;
  To = ATextEnd;
  // The old runs go and the whole text is scanned again, since one typed character can change
  // distant colours: a "]" turns an error run into a class. From and To tell the caller the full
  // range.
  SyntaxData->Reset(-1);
  Scanner.OnGetPlaceholder = OnGetPlaceholder;
  Scanner.Colorize(Text, 0, Text->Size, SyntaxData);
}

void TSyntaxParserWildcard::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool,
                                       bool) {
  ScanWith(WildcardSyntaxScanner(), From, To, ATextStart, ATextEnd);
}

void TSyntaxParserWildcard::FindBrackets(bool, bool, bool, int32_t& Position1, int32_t& Position2,
                                         int32_t& Position3, int32_t& Position4, uint8_t& Status) {
  const int32_t A = Position1;
  const int32_t B = Position2;
  Position1 = -1;
  Position3 = -1;
  Status = 2;
  if (!SyntaxData || SyntaxData->RunCount() == 0 || !Text) return;
  int32_t I = SyntaxData->FindRun(A);
  const bool ClassBefore = I > 0 && SyntaxData->GetSyntax(I - 1).ColorIndex == wciClass;
  // A position on the border of two runs can belong to either. In "[ab]c" at 4 the plain run
  // starts there, so the class before it is taken. Between two classes the later one wins, unless
  // the incoming Position2 lies before the position.
  if (I > 0 && SyntaxData->GetSyntax(I).Start == A &&
      (SyntaxData->GetSyntax(I).ColorIndex != wciClass || (B < A && ClassBefore))) {
    --I;
  }
  if (SyntaxData->GetSyntax(I).ColorIndex != wciClass) return;
  const int32_t Char = std::max(Text->MinCharBytes, 1);
  Position1 = SyntaxData->GetSyntax(I).Start;
  Position2 = Position1 + Char;
  // Runs store no end, so the next run's start or the text's end serves. For "[ab]" at two bytes a
  // character, the four positions are 0, 2, 6 and 8.
  Position4 = I + 1 < SyntaxData->RunCount() ? SyntaxData->GetSyntax(I + 1).Start : Text->Size;
  Position3 = Position4 - Char;
  Status = 0;
}

// --- TSyntaxParserFileMaskWildcard ---

TSyntaxParserFileMaskWildcard::TSyntaxParserFileMaskWildcard() : TSyntaxParserWildcard(TDeferColors{}) {
  TSyntaxParserFileMaskWildcard::CreateColors();
  TSyntaxParserFileMaskWildcard::SetDefaultColors();
  WildcardSyntaxScanner();
  FileMaskSyntaxScanner();
}

TSyntaxParserFileMaskWildcard::~TSyntaxParserFileMaskWildcard() = default;

void TSyntaxParserFileMaskWildcard::CreateColors() {
  TSyntaxParserWildcard::CreateColors();
  ColorDelimiter = std::make_unique<TSyntaxColor>();
}

TSyntaxColor* TSyntaxParserFileMaskWildcard::GetSyntaxColors(int32_t Index) {
  return Index == wciDelimiter ? ColorDelimiter.get() : TSyntaxParserWildcard::GetSyntaxColors(Index);
}

std::u16string TSyntaxParserFileMaskWildcard::GetSyntaxColorNames(int32_t Index) {
  return kWildcardColorNames[Index >= 0 && Index < GetColorCount() ? Index : 0];
}

void TSyntaxParserFileMaskWildcard::ApplyColors(const TSyntaxColors& Scheme) {
  TSyntaxParserWildcard::ApplyColors(Scheme);
  ApplyDelimiterColor(*ColorDelimiter, Scheme);
}

void TSyntaxParserFileMaskWildcard::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool,
                                               bool) {
  TFileMaskWildcardParserSyntax& Scanner = FileMaskSyntaxScanner();
  // Colorize does not reset this flag, and a quote left open by the previous text would otherwise
  // carry over into this one.
  Scanner.InQuotes = false;
  ScanWith(Scanner, From, To, ATextStart, ATextEnd);
}

// --- TSyntaxParserFileMaskRegex ---

TSyntaxParserFileMaskRegex::TSyntaxParserFileMaskRegex() : TSyntaxParserRegex(TDeferColors{}) {
  TSyntaxParserFileMaskRegex::CreateColors();
  TSyntaxParserFileMaskRegex::SetDefaultColors();
  SupportsBrackets = true;
}

TSyntaxParserFileMaskRegex::~TSyntaxParserFileMaskRegex() = default;

void TSyntaxParserFileMaskRegex::CreateColors() {
  TSyntaxParserRegex::CreateColors();
  ColorDelimiter = std::make_unique<TSyntaxColor>();
}

TSyntaxColor* TSyntaxParserFileMaskRegex::GetSyntaxColors(int32_t Index) {
  return Index == wciRegexDelimiter ? ColorDelimiter.get() : TSyntaxParserRegex::GetSyntaxColors(Index);
}

std::u16string TSyntaxParserFileMaskRegex::GetSyntaxColorNames(int32_t Index) {
  return Index == wciRegexDelimiter ? kFileMaskRegexDelimiterName : TSyntaxParserRegex::GetSyntaxColorNames(Index);
}

void TSyntaxParserFileMaskRegex::ApplyColors(const TSyntaxColors& Scheme) {
  TSyntaxParserRegex::ApplyColors(Scheme);
  ApplyDelimiterColor(*ColorDelimiter, Scheme);
}

std::unique_ptr<TRegexParser> TSyntaxParserFileMaskRegex::NewRegexParser() {
  // The parser learns only whether a placeholder event is set at the moment it is made.
  return std::make_unique<TRegexParserFileMask>(static_cast<bool>(OnGetPlaceholder));
}

}  // namespace vtq
