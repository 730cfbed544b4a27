/*
 * Turns regexes, replacement texts and texts with %name% placeholders into colour runs, and
 * answers clicks and bracket queries from what the last pass stored. A pass over a regex or
 * replacement resets the runs and the tree in the bound syntax data, lets the owner fill the
 * options, parses, hands out the tree and then walks it to add runs. The placeholder colourer
 * builds no tree and scans the text itself. Clicks on a regex or replacement and bracket searches
 * read the stored tree, so they need a finished pass to find anything. Colour entries are created
 * first and then filled from a scheme.
 */
#include "syntax/syntax_regex.h"

#include "buffer/edit_data.h"
#include "editor/core/linear_editor.h"
#include "platform/exception.h"
#include "syntax/messages.h"

namespace vtq {

namespace {

// Colour indexes of the family.
enum TRegexColorIndex : int32_t {
  rciPlain = 0,
  rciError = 2,
  rciSpecial = 3,
  rciEscaped = 4,
  rciComment = 5,
  rciMeta = 6,
  rciClassOpen = 7,
  rciClassLiteral = 8,
  rciClassToken = 9,
  rciClassRange = 10,
  rciGroup = 11,
  rciListSeparator = 16,
};

bool InRange(uint8_t V, uint8_t Lo, uint8_t Hi) { return V >= Lo && V <= Hi; }

// Kind-6 indexes of tokens that open a group-like container: capturing,
// non-capturing, named, branch-reset, atomic, lookaround, conditional and
// like groups, and the mode-modifier span over its own content (161).
bool IsGroupOpening(uint8_t I) {
  return I == 0 || I == 1 || InRange(I, 30, 35) || I == 37 || I == 38 || InRange(I, 51, 53) || I == 67 ||
         InRange(I, 69, 72) || InRange(I, 74, 83) || InRange(I, 85, 87) || I == 94 || InRange(I, 138, 157) ||
         I == 161;
}

int32_t RegexTokenColor(const TRegexTreeToken& T) {
  const TRegexAspect A = T.Aspect;
  if (A.Kind == 2 && A.Index == 31) return rciPlain;  // a line break typed literally
  if (A.Kind == 8 && A.Index <= 2) return rciComment;
  if (A.Kind == 1 && InRange(A.Index, 7, 9)) return T.Parent ? GroupLevelColor(T.Depth) : rciSpecial;
  // Has to stay ahead of the 158-185 test: index 161 is in both sets, and here it takes a group
  // colour even at a negative depth, where the next test would give the meta colour.
  if (A.Kind == 6 && IsGroupOpening(A.Index)) return GroupLevelColor(T.Depth);
  if (A.Kind == 6 && InRange(A.Index, 158, 185)) return T.Depth < 0 ? rciMeta : GroupLevelColor(T.Depth);
  if (A.Kind == 2 && InRange(A.Index, 4, 13)) return rciEscaped;
  // Kind 8 arrives here only with an index above 2, since 0 to 2 have already returned as
  // comments.
  if (A.Kind == 8 || (A.Kind == 2 && (A.Index == 14 || A.Index == 15))) return rciMeta;
  return rciSpecial;
}

// Attaches the owner's events to a parser for one parse and takes them back
// afterwards, also when the parse raises.
template <class Parser>
class TParserEvents {
 public:
  TParserEvents(Parser& P, const TRegexCheckBackRefEvent& CheckBackRef, const TRegexGetPlaceholderEvent& Placeholder,
                const TRegexGetPlaceholderBackrefEvent* PlaceholderBackref)
      : parser_(P) {
    P.OnCheckBackRef = CheckBackRef;
    P.OnGetPlaceholder = Placeholder;
    // With a null pointer the parser keeps the empty handler that the previous parse's destructor
    // left, so that parse runs without the placeholder backreference event.
    if (PlaceholderBackref) P.OnGetPlaceholderBackref = *PlaceholderBackref;
  }
  // Runs during unwinding too. The parser outlives the parse and is reused by the next one, so
  // handlers left in it could be called outside the pass they were meant for.
  ~TParserEvents() {
    parser_.OnCheckBackRef = nullptr;
    parser_.OnGetPlaceholder = nullptr;
    parser_.OnGetPlaceholderBackref = nullptr;
  }
  TParserEvents(const TParserEvents&) = delete;
  TParserEvents& operator=(const TParserEvents&) = delete;

 private:
  Parser& parser_;
};

}  // namespace

// The second addition and modulo keep negative levels in range, because % in C++ takes the sign of
// the dividend. Level 7 gives 11 + 2 = 13; level -1 gives 11 + (-1 + 5) % 5 = 15.
int32_t GroupLevelColor(int32_t Level) { return rciGroup + ((Level % 5) + 5) % 5; }

// --- TSyntaxDataRegex ---

TSyntaxDataRegex::~TSyntaxDataRegex() {
  // The destructor body runs before the members are destroyed, so the handler still receives a
  // pointer to a live tree.
  if (Tree && OnFreeTree) OnFreeTree(Tree.get());
}

void TSyntaxDataRegex::Reset(int32_t Value) {
  if (Value == -4) {
    // The base class is given -1 in place of -4, and the tree is emptied rather than replaced. A
    // tree pointer passed out through OnTree stays valid across passes, but token pointers taken
    // from it must not be kept. OnFreeTree is not fired here.
    TSyntaxData::Reset(-1);
    if (Tree) Tree->Clear();
    return;
  }
  TSyntaxData::Reset(Value);
}

// --- TSyntaxParserPlaceholders ---

TSyntaxParserPlaceholders::TSyntaxParserPlaceholders() {
  TSyntaxParserPlaceholders::CreateColors();
  TSyntaxParserPlaceholders::SetDefaultColors();
}

TSyntaxParserPlaceholders::~TSyntaxParserPlaceholders() = default;

// A second call replaces the entries and frees the old ones, so pointers obtained from
// GetSyntaxColors go stale.
void TSyntaxParserPlaceholders::CreateColors() {
  ColorPlain = std::make_unique<TSyntaxColor>();
  ColorSpecial = std::make_unique<TSyntaxColor>();
  ColorError = std::make_unique<TSyntaxColor>();
}

TSyntaxColor* TSyntaxParserPlaceholders::GetSyntaxColors(int32_t Index) {
  switch (Index) {
    case rciError:
      return ColorError.get();
    case rciSpecial:
      return ColorSpecial.get();
    default:
      return ColorPlain.get();
  }
}

std::u16string TSyntaxParserPlaceholders::GetSyntaxColorNames(int32_t Index) {
  return RegexColorName(Index < GetColorCount() ? Index : 0);
}

void TSyntaxParserPlaceholders::SetDefaultColors() {
  TSyntaxColorsRegex Scheme;
  // The scheme is a local that dies on return, which works because ApplyColors copies from it.
  // ApplyColors is virtual, and during construction it resolves to the class whose constructor is
  // running; that is why each derived constructor calls SetDefaultColors itself.
  Scheme.AddListSeparatorColor();
  ApplyColors(Scheme);
}

void TSyntaxParserPlaceholders::CopyEntry(TSyntaxColor& Own, const TSyntaxColors& Scheme, int32_t Index,
                                          bool Whole) {
  if (Whole) {
    Own.Assign(Scheme.GetColors(Index));
  } else {
    Own.AssignColors(*Scheme.GetColors(Index));
  }
}

void TSyntaxParserPlaceholders::ApplyColors(const TSyntaxColors& Scheme) {
  // The cast also succeeds for schemes derived from TSyntaxColorsRegex, whose entries are numbered
  // like the colour indexes. Any other scheme has its own numbering and needs the mapped indexes
  // below.
  if (dynamic_cast<const TSyntaxColorsRegex*>(&Scheme)) {
    CopyEntry(*ColorPlain, Scheme, 0, true);
    CopyEntry(*ColorError, Scheme, 2, true);
    CopyEntry(*ColorSpecial, Scheme, 3, true);
  } else {
    // The general scheme: plain text and the error message.
    CopyEntry(*ColorPlain, Scheme, 0, false);
    CopyEntry(*ColorError, Scheme, 31, false);
  }
}

void TSyntaxParserPlaceholders::ParseRange(int32_t& From, int32_t& To, int32_t, int32_t, bool, bool) {
  SyntaxData->AdjustParseRange(From, To);
  if (From < To) ParsePlaceholders(From, To);
}

// Keeps PlainStart at the first offset not yet covered by a run, so rejected candidates simply
// stay part of the pending plain text. In "a%b%name%", where only %name% is known, "%b%" at 1 is
// refused, the scan steps back to offset 3, and "%name%" is accepted there. The runs are plain
// from 0 and special from 3, and PlainStart ends at 9, so no tail is added.
void TSyntaxParserPlaceholders::ParsePlaceholders(int32_t From, int32_t To) {
  TSyntaxData& D = *SyntaxData;
  int32_t PlainStart = From;
  PosKVEdit C = Text->PosAt(From);
  while (C.Offset < To) {
    // The next "%" opens a candidate.
    int32_t P = -1;
    while (C.Offset < To) {
      const int32_t At = C.Offset;
      if (Text->NextChar(C) == u'%') {
        P = At;
        break;
      }
    }
    // Leaving here, or below for an unclosed "%", loses no text: everything from PlainStart on
    // becomes the final plain run.
    if (P < 0) break;
    // Read on to the closing "%".
    bool Closed = false;
    while (C.Offset < To) {
      if (Text->NextChar(C) == u'%') {
        Closed = true;
        break;
      }
    }
    if (!Closed) break;
    TPatternPlaceholder* Placeholder = nullptr;
    // Two answers are combined: false means the text is no placeholder and stays plain, while true
    // with a null Placeholder means a recognised but invalid one, coloured as an error. The
    // handler is tested first because calling an empty std::function throws.
    const bool Known = OnGetPlaceholder && OnGetPlaceholder(Text->GetText(P, C.Offset), Placeholder);
    if (Known) {
      if (PlainStart < P) D.AddSyntax(rciPlain, PlainStart);
      D.AddSyntax(Placeholder ? rciSpecial : rciError, P);
      PlainStart = C.Offset;
    } else {
      // The closing "%" may open the next candidate.
      Text->BackChars(C, 1);
    }
  }
  if (PlainStart < To) D.AddSyntax(rciPlain, PlainStart);
}

bool TSyntaxParserPlaceholders::ClickAt(TKVLinearEditor* Editor, int32_t Position) {
  int32_t Color = 0;
  int32_t From = 0;
  int32_t To = 0;
  if (!Editor || !RunAt(Position, Color, From, To) || Color != rciSpecial) return false;
  Editor->SelectOffsets(From, To, false);
  Editor->SetCaretOffset(To);
  return true;
}

// --- TSyntaxParserRegexReplace ---

TSyntaxParserRegexReplace::TSyntaxParserRegexReplace() : TSyntaxParserPlaceholders(TDeferColors{}) {
  // The base is built through its TDeferColors constructor, which creates nothing, so the entries
  // are made once, by the most derived class.
  TSyntaxParserRegexReplace::CreateColors();
  TSyntaxParserRegexReplace::SetDefaultColors();
}

TSyntaxParserRegexReplace::~TSyntaxParserRegexReplace() = default;

void TSyntaxParserRegexReplace::CreateColors() {
  TSyntaxParserPlaceholders::CreateColors();
  ColorEscaped = std::make_unique<TSyntaxColor>();
  Loose = true;
}

TSyntaxColor* TSyntaxParserRegexReplace::GetSyntaxColors(int32_t Index) {
  return Index == rciEscaped ? ColorEscaped.get() : TSyntaxParserPlaceholders::GetSyntaxColors(Index);
}

std::u16string TSyntaxParserRegexReplace::GetSyntaxColorNames(int32_t Index) {
  return RegexColorName(Index < GetColorCount() ? Index : 0);
}

void TSyntaxParserRegexReplace::ApplyColors(const TSyntaxColors& Scheme) {
  TSyntaxParserPlaceholders::ApplyColors(Scheme);
  const bool Regex = dynamic_cast<const TSyntaxColorsRegex*>(&Scheme) != nullptr;
  CopyEntry(*ColorEscaped, Scheme, Regex ? 4 : 38, Regex);
}

std::unique_ptr<TSyntaxData> TSyntaxParserRegexReplace::CreateSyntaxData() {
  auto Data = std::make_unique<TSyntaxDataRegex>();
  // The handler is copied into the data, so it has to be set before the data is created; a later
  // change of OnFreeTree does not reach existing data.
  Data->OnFreeTree = OnFreeTree;
  return Data;
}

TSyntaxDataRegex& TSyntaxParserRegexReplace::RegexData() {
  auto* D = dynamic_cast<TSyntaxDataRegex*>(SyntaxData);
  if (!D) throw Exception(kSyntaxDataWithoutTree);
  return *D;
}

// From and To are references, so the caller sees the widened range. The whole text is taken
// because ColorTokens adds runs for the complete tree, and any old run left in place would be
// doubled. Data of the wrong kind raises in RegexData before anything is parsed.
void TSyntaxParserRegexReplace::StartWholePass(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd) {
  From = ATextStart;
  To = ATextEnd;
  RegexData().Reset(-4);
}

void TSyntaxParserRegexReplace::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool,
                                           bool) {
  StartWholePass(From, To, ATextStart, ATextEnd);
  TSyntaxDataRegex& D = RegexData();
  if (!D.Tree) {
    D.Tree = std::make_unique<TRegexTree>(false);
    D.Tree->Options = std::make_unique<TRegexOptions>();
  }
  // The options have to be filled before the parse, which receives them inside the tree. OnTree
  // comes after the parse and before the colouring, so its handler sees the new tokens while the
  // runs are still empty.
  if (OnOptions) OnOptions(D.Tree->Options.get());
  ParseReplacement(From, To, *D.Tree, true);
  if (OnTree) OnTree(this, D.Tree.get());
  ColorTokens(*D.Tree);
}

std::unique_ptr<TRegexReplaceParser> TSyntaxParserRegexReplace::NewReplaceParser() {
  // The flag is taken once, when the parser is made on the first pass, so OnGetPlaceholder should
  // be assigned before then.
  return std::make_unique<TRegexReplaceParser>(static_cast<bool>(OnGetPlaceholder));
}

void TSyntaxParserRegexReplace::ParseReplacement(int32_t From, int32_t To, TRegexTree& Tree,
                                                 bool PlaceholderBackrefs) {
  if (!ReplaceParser) ReplaceParser = NewReplaceParser();
  // Copied on every pass because the parser is kept, so a change of Loose takes effect with the
  // next pass.
  ReplaceParser->Helpful = Loose;
  TParserEvents<TRegexReplaceParser> Events(*ReplaceParser, OnCheckBackRef, OnGetPlaceholder,
                                             PlaceholderBackrefs ? &OnGetPlaceholderBackref : nullptr);
  ReplaceParser->Parse(Text, From, To, &Tree);
}

// Follows only the Next links from the root, so child tokens get no runs of their own. A token
// type not listed in the switch keeps the error colour set at the start.
void TSyntaxParserRegexReplace::ColorTokens(const TRegexTree& Tree) {
  for (const TRegexTreeToken* T = Tree.Root.get(); T; T = T->Next.get()) {
    int32_t Color = rciError;
    switch (static_cast<TRegexTreeTokenType>(T->TokenType)) {
      case rttLiteral:
        Color = rciPlain;
        break;
      case rttToken:
        Color = T->Aspect.Kind == 9 && InRange(T->Aspect.Index, 16, 19) ? rciEscaped : rciSpecial;
        break;
      case rttPlaceholder:
        Color = rciSpecial;
        break;
      case rttClassLiteral:
      case rttWhitespace:
      case rttClassItem:
      case rttUnknown:
      case rttAfterSubtraction:
      case rttIncomplete:
      case rttInvalid:
      case rttInvalidPlaceholder:
      case rttOther:
      case rttTooLong:
        Color = rciError;
        break;
    }
    SyntaxData->AddSyntax(Color, T->StartPos);
  }
}

bool TSyntaxParserRegexReplace::ClickAt(TKVLinearEditor* Editor, int32_t Position) {
  auto* D = dynamic_cast<TSyntaxDataRegex*>(SyntaxData);
  if (!Editor || !D || !D->Tree || D->RunCount() == 0) return false;
  // A text that is one plain run is treated as uncoloured, so a click on purely literal text
  // selects nothing.
  if (D->RunCount() == 1 && D->GetSyntax(0).ColorIndex == rciPlain) return false;  // nothing coloured yet
  const TRegexTreeToken* T = D->Tree->TokenAt(Position, false);
  if (!T) return false;
  Editor->SelectOffsets(T->StartPos, T->EndPos, false);
  Editor->SetCaretOffset(T->EndPos);
  return true;
}

// --- TSyntaxParserRegex ---

TSyntaxParserRegex::TSyntaxParserRegex() : TSyntaxParserRegexReplace(TDeferColors{}) {
  TSyntaxParserRegex::CreateColors();
  TSyntaxParserRegex::SetDefaultColors();
  SupportsBrackets = true;
}

TSyntaxParserRegex::~TSyntaxParserRegex() = default;

void TSyntaxParserRegex::CreateColors() {
  TSyntaxParserRegexReplace::CreateColors();
  for (auto* C : {&ColorCharClassOpen, &ColorCharClassLiteral, &ColorCharClassSpecial, &ColorCharClassRange,
                  &ColorComment, &ColorMeta, &ColorNest1, &ColorNest2, &ColorNest3, &ColorNest4, &ColorNest5}) {
    *C = std::make_unique<TSyntaxColor>();
  }
}

TSyntaxColor* TSyntaxParserRegex::GetSyntaxColors(int32_t Index) {
  switch (Index) {
    case rciComment:
      return ColorComment.get();
    case rciMeta:
      return ColorMeta.get();
    case rciClassOpen:
      return ColorCharClassOpen.get();
    case rciClassLiteral:
      return ColorCharClassLiteral.get();
    case rciClassToken:
      return ColorCharClassSpecial.get();
    case rciClassRange:
      return ColorCharClassRange.get();
    case rciGroup:
      return ColorNest1.get();
    case rciGroup + 1:
      return ColorNest2.get();
    case rciGroup + 2:
      return ColorNest3.get();
    case rciGroup + 3:
      return ColorNest4.get();
    case rciGroup + 4:
      return ColorNest5.get();
    // Index 16 also ends up here and falls through both base classes to the plain entry.
    default:
      return TSyntaxParserRegexReplace::GetSyntaxColors(Index);
  }
}

std::u16string TSyntaxParserRegex::GetSyntaxColorNames(int32_t Index) {
  return RegexColorName(Index < GetColorCount() ? Index : 0);
}

void TSyntaxParserRegex::ApplyColors(const TSyntaxColors& Scheme) {
  TSyntaxParserRegexReplace::ApplyColors(Scheme);
  // A general scheme supplies only the comment colour at this level; the class, meta and group
  // entries keep what they had.
  if (!dynamic_cast<const TSyntaxColorsRegex*>(&Scheme)) {
    CopyEntry(*ColorComment, Scheme, 10, false);
    return;
  }
  const std::pair<TSyntaxColor*, int32_t> Entries[] = {
      {ColorComment.get(), rciComment},         {ColorMeta.get(), rciMeta},
      {ColorCharClassOpen.get(), rciClassOpen}, {ColorCharClassLiteral.get(), rciClassLiteral},
      {ColorCharClassSpecial.get(), rciClassToken}, {ColorCharClassRange.get(), rciClassRange},
      {ColorNest1.get(), rciGroup},             {ColorNest2.get(), rciGroup + 1},
      {ColorNest3.get(), rciGroup + 2},         {ColorNest4.get(), rciGroup + 3},
      {ColorNest5.get(), rciGroup + 4}};
  for (const auto& [Own, Index] : Entries) CopyEntry(*Own, Scheme, Index, true);
}

std::unique_ptr<TRegexParser> TSyntaxParserRegex::NewRegexParser() {
  return std::make_unique<TRegexParser>(static_cast<bool>(OnGetPlaceholder));
}

void TSyntaxParserRegex::RunRegexParser(TRegexParser& Parser, int32_t From, int32_t To, TRegexTree& Tree) {
  Parser.Parse(Text, From, To, &Tree);
}

void TSyntaxParserRegex::ParseRegex(int32_t From, int32_t To, TRegexTree& Tree, bool PlaceholderBackrefs) {
  if (!RegexParser) RegexParser = NewRegexParser();
  RegexParser->Helpful = Loose;
  TParserEvents<TRegexParser> Events(*RegexParser, OnCheckBackRef, OnGetPlaceholder,
                                     PlaceholderBackrefs ? &OnGetPlaceholderBackref : nullptr);
  RunRegexParser(*RegexParser, From, To, Tree);
}

void TSyntaxParserRegex::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool, bool) {
  StartWholePass(From, To, ATextStart, ATextEnd);
  TSyntaxDataRegex& D = RegexData();
  if (!D.Tree) {
    D.Tree = std::make_unique<TRegexTree>(true);
    D.Tree->Options = std::make_unique<TRegexOptions>();
  }
  if (OnOptions) OnOptions(D.Tree->Options.get());
  ParseRegex(From, To, *D.Tree, true);
  if (OnTree) OnTree(this, D.Tree.get());
  ColorTokens(*D.Tree);
}

int32_t TSyntaxParserRegex::TokenColor(const TRegexTreeToken& T) {
  switch (static_cast<TRegexTreeTokenType>(T.TokenType)) {
    case rttLiteral:
    case rttWhitespace:
      return rciPlain;
    case rttClassLiteral:
      return T.IsPartOfRange() ? rciClassRange : rciClassLiteral;
    case rttToken:
      return RegexTokenColor(T);
    case rttClassItem:
      // Being part of a range outranks the other cases. After that, a nonzero OpenLength marks an
      // item with its own bracket, which takes the bracket colour instead of the token colour.
      if (T.IsPartOfRange()) return rciClassRange;
      if (T.Aspect.Kind == 4 && T.Aspect.Index == 153) return rciComment;
      return T.OpenLength == 0 ? rciClassToken : rciClassOpen;
    case rttPlaceholder:
      return rciSpecial;
    case rttOther:
      return rciListSeparator;
    case rttUnknown:
    case rttAfterSubtraction:
    case rttIncomplete:
    case rttInvalid:
    case rttInvalidPlaceholder:
    case rttTooLong:
      return rciError;
  }
  return rciError;
}

// Chooses the colour for the closing part so that it pairs with the opening: a group at depth 1
// opens and closes with 12. An erroneous token closes in the error colour whatever its type.
int32_t TSyntaxParserRegex::ClosingColor(const TRegexTreeToken& T) {
  if (T.IsError()) return rciError;
  if (T.TokenType == rttClassItem) return rciClassOpen;
  if (T.Depth < 0) return rciMeta;
  return GroupLevelColor(T.Depth);
}

// Walks the tree depth first without recursion, going down by FirstChild and back up by Parent.
// For a group over "(a)" with OpenLength and CloseLength 1, runs start at 0 for the opening, 1 for
// the literal and 3 - 1 = 2 for the closing. A container without children gets just one run and no
// separate closing run.
void TSyntaxParserRegex::ColorTokens(const TRegexTree& Tree) {
  TSyntaxData& D = *SyntaxData;
  const TRegexTreeToken* T = Tree.Root.get();
  while (T) {
    const bool Broken = T->TokenType == rttIncomplete || T->TokenType == rttInvalid;
    // A container without opening text adds no run, as its children colour the same stretch. A
    // broken one does add its error run, and the descent below then skips its children so that
    // they cannot paint over it; with opening text the children are still visited.
    if (!T->FirstChild || T->OpenLength > 0 || Broken) D.AddSyntax(TokenColor(*T), T->StartPos);
    if (T->FirstChild && (T->OpenLength > 0 || !Broken)) {
      T = T->FirstChild.get();
      continue;
    }
    // Climb to the next sibling, closing the containers left on the way.
    while (T && !T->Next) {
      T = T->Parent;
      if (T && T->CloseLength > 0) D.AddSyntax(ClosingColor(*T), T->EndPos - T->CloseLength);
    }
    if (T) T = T->Next.get();
  }
}

void TSyntaxParserRegex::FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1,
                                      int32_t& Position2, int32_t& Position3, int32_t& Position4, uint8_t& Status) {
  Status = 0;
  const auto* D = dynamic_cast<const TSyntaxDataRegex*>(SyntaxData);
  const int32_t A = Position1;
  const int32_t B = Position2;
  // Position1 and Position2 are input and output at once; the callee takes A and B by value, so
  // resetting Start does not disturb the search.
  FindBracketsInTree(D ? D->Tree.get() : nullptr, MatchBrackets, CheckNesting, Flag, A, B, Position1, Position2,
                     Position3, Position4, Status);
}

// Start is -1 when nothing is found, and End and PartnerEnd are then left as they came in, so test
// Start first. Status 2 with PartnerStart -1 reports an opening bracket that has no closing one.
// The search first goes down to the caret, testing brackets that touch it, and then, with
// Enclosing, climbs to the nearest pair around it.
void TSyntaxParserRegex::FindBracketsInTree(const TRegexTree* Tree, bool Match, bool Enclosing, bool UnclosedOnly,
                                            int32_t A, int32_t B, int32_t& Start, int32_t& End,
                                            int32_t& PartnerStart, int32_t& PartnerEnd, uint8_t& Status) {
  Status = 0;
  Start = -1;
  PartnerStart = -1;
  const TRegexTreeToken* T = Tree ? Tree->Root.get() : nullptr;
  if (!T) return;
  const auto Opens = [](const TRegexTreeToken* X) { return X->OpenLength > 0; };
  const auto Closed = [](const TRegexTreeToken* X) { return X->CloseLength > 0; };
  for (;;) {
    while (T && T->EndPos < A) T = T->Next.get();
    if (!T) return;
    if (Match) {
      const TRegexTreeToken* C = T;
      const TRegexTreeToken* N = T->Next.get();
      const TRegexTreeToken* Child = T->FirstChild.get();
      // Between two brackets the one starting at the caret wins, unless the selection reaches left
      // from the caret and T is closed. In "(a)(b)" with A = 3, B = 3 reports the opening at 3-4
      // with its partner at 5-6; B = 0 reports the closing at 2-3 with its partner at 0-1.
      if (N && N->StartPos == A && Opens(N) && !(B < A && Closed(T))) {
        C = N;
      } else if (Child && Child->StartPos == A && Opens(Child)) {
        C = Child;
      }
      if (Opens(C) && (!UnclosedOnly || !Closed(C))) {
        // Both ends are inclusive, so the caret matches from either side of the bracket: offsets 0
        // and 1 both hit the "(" of "(a)".
        if (C->StartPos <= A && A <= C->StartPos + C->OpenLength) {
          Start = C->StartPos;
          End = Start + C->OpenLength;
          if (Closed(C)) {
            PartnerEnd = C->EndPos;
            PartnerStart = C->EndPos - C->CloseLength;
          } else {
            PartnerStart = -1;
            Status = 2;
          }
          return;
        }
        if (Closed(C) && C->EndPos - C->CloseLength <= A && A <= C->EndPos) {
          End = C->EndPos;
          Start = End - C->CloseLength;
          PartnerStart = C->StartPos;
          PartnerEnd = PartnerStart + C->OpenLength;
          return;
        }
      }
      // C differs from T here only if it was passed over for being closed while UnclosedOnly is
      // set; otherwise its opening at the caret would have returned above.
      T = C;
    }
    if (T->FirstChild && T->StartPos + T->OpenLength <= A && A <= T->EndPos - T->CloseLength) {
      T = T->FirstChild.get();
      continue;
    }
    break;
  }
  if (!Enclosing) return;
  for (const TRegexTreeToken* P = T; P; P = P->Parent) {
    // The caret has to be strictly past the opening and, for a closed pair, strictly before the
    // closing. In "(abc)" offset 2 is enclosed, since 1 < 2 < 4, while offset 1 is not. An
    // unclosed container counts up to and including its end.
    if (!Opens(P) || P->StartPos + P->OpenLength >= A) continue;
    if (UnclosedOnly && Closed(P)) continue;
    if (Closed(P) ? A < P->EndPos - P->CloseLength : P->EndPos >= A) {
      Start = P->StartPos;
      End = Start + P->OpenLength;
      if (Closed(P)) {
        PartnerStart = P->EndPos - P->CloseLength;
        PartnerEnd = P->EndPos;
      } else {
        PartnerStart = -1;
        Status = 2;
      }
      return;
    }
  }
}

}  // namespace vtq
