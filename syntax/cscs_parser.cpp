/*
 * Loads a colouring scheme into a list of subschemes, each with one combined regular expression,
 * and colours text by running these expressions over it. While loading, a subscheme's pattern is
 * opened by AddSubSyntax, filled by AddElement and closed by FinishPattern, all on the thread's
 * one compiler, so subschemes must be built one after another. ParseRange chooses where a pass
 * starts and in which subscheme; ColourSub then matches and records runs, actions and brackets,
 * and EndParse merges the actions and brackets with those stored earlier. Colour ids are
 * consecutive numbers over all subschemes and lead from a run back to its element. Stored
 * positions may predate a pending edit and are read through CurrentOf.
 */
#include "syntax/cscs_parser.h"

#include <algorithm>

#include "pattern/pattern_replace.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "regex/regex_compiler.h"
#include "regex/regex_options.h"
#include "regex/regex_replace_compiler.h"
#include "regex/regex_search.h"
#include "syntax/messages.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

constexpr int32_t kThreadThreshold = 131072;
constexpr int32_t kThreadThresholdBrackets = 16384;
// From this size on the buffers read a file lazily: such texts are not coloured.
constexpr int32_t kLazyLoadThreshold = 104857600;

// A stored colour index (version-5 numbering) as a colour entry number.
int32_t EntryOf(int32_t ColorIndex) { return ColorIndex <= 0 ? 0 : ColorIndex + 1; }

// Nine digits at most, so Value cannot overflow: 999999999 still fits. FindCaptureGroup takes a
// longer number for a group name.
bool IsIntegerText(const std::u16string& S, int32_t& Value) {
  if (S.empty() || S.size() > 9) return false;
  Value = 0;
  for (char16_t c : S) {
    if (c < u'0' || c > u'9') return false;
    Value = Value * 10 + (c - u'0');
  }
  return true;
}

// Null stands for "no text given", which callers treat as a valid case; a text that does not
// compile throws instead.
std::unique_ptr<TPatternReplacement> CompileParameter(TPattern* Pattern, const std::u16string& Text) {
  if (Text.empty()) return nullptr;
  auto R = CompileReplacement(*ThreadRegexReplaceCompiler(), Pattern, Text);
  if (!R) throw ECSCSError(u"invalid replacement text");
  return R;
}

// A number is looked up as a group number and other text as a name, with the pattern's own name
// lookup as the last resort. Referenced has to be set before FinishPattern, which then optimises
// unused captures. An unknown group gives null, not an error.
TPatternGroup* FindCaptureGroup(TPattern* Pattern, const std::u16string& Text) {
  if (Text.empty() || !Pattern || !Pattern->Groups) return nullptr;
  int32_t N = 0;
  TPatternGroup* G = IsIntegerText(Text, N) ? Pattern->Groups->FindByNumber(N) : Pattern->Groups->FindByName(Text);
  if (!G) G = Pattern->FindGroupByName(Text);
  if (G) G->Referenced = true;
  return G;
}

// Adds a run where the colour changes.
void AddRun(TSyntaxData& D, int32_t Color, int32_t Start) {
  if (D.LastColor() != Color) D.AddSyntax(Color, Start);
}

// Resolves a fixed bracket group (a literal replacement text) in its list;
// a text that depends on the match stays a replacement.
void ResolveGroup(TPattern* Pattern, const std::u16string& Text, TCSCSBracketGroupList& List, bool Within,
                  TCSCSBracketGroup* Nesting, bool NestingDependsOnMatch, TCSCSBracketGroup*& Group,
                  std::unique_ptr<TPatternReplacement>& Replacement) {
  Group = nullptr;
  Replacement.reset();
  if (Text.empty()) return;
  std::unique_ptr<TPatternReplacement> R = CompileParameter(Pattern, Text);
  if (!R->IsLiteral()) {
    Replacement = std::move(R);
    return;
  }
  const std::u16string Name = R->LiteralText();
  // A fixed pairing group is one shared object with a single NestingGroup pointer, so it cannot
  // follow a nesting that changes from match to match.
  if (NestingDependsOnMatch) throw ECSCSError(Format(kCSCSFixedPairingVaryingNesting, {Name}));
  auto It = List.find(Name);
  if (It != List.end()) {
    // The first element that uses a name defines the group. Later ones share it and must agree on
    // nesting and on the one-subscheme rule, otherwise the load fails.
    if (It->second->NestingGroup != Nesting) throw ECSCSError(Format(kCSCSPairingWithTwoNestings, {Name, Name}));
    if (It->second->WithinOneSubscheme != Within) throw ECSCSError(Format(kCSCSWithinOneSubschemeDiffers, {Name}));
    Group = It->second.get();
    return;
  }
  auto G = std::make_unique<TCSCSBracketGroup>();
  G->WithinOneSubscheme = Within;
  G->NestingGroup = Nesting;
  Group = G.get();
  List.emplace(Name, std::move(G));
}

}  // namespace

// --- TCSCSSubSyntax ---

TCSCSColor* TCSCSSubSyntax::AddElement(const std::u16string& AName, const std::u16string& Regex, bool CaseInsensitive,
                                       bool DotAll, bool FreeSpacing, int32_t AColorIndex, int32_t ASwitch,
                                       bool AToEndOfLine, bool ALineColorFromTarget, TCSCSAction AAction,
                                       const std::u16string& AParam1, const std::u16string& AParam2, bool SpellCheck,
                                       const std::u16string& AOpenGroup, const std::u16string& ACloseGroup,
                                       const std::u16string& APairingGroup, const std::u16string& ANestingGroup,
                                       bool AWithinOneSubscheme, TCSCSBracketGroupList& PairingList,
                                       TCSCSBracketGroupList& NestingList, const std::u16string& ACloseText,
                                       TPatternTokenEvent Matched) {
  auto Owned = std::make_unique<TCSCSColor>();
  TCSCSColor* E = Owned.get();
  // Ids start one above BaseId, which itself stands for the subscheme's plain text. With BaseId 4
  // and two elements present, the new one gets 7. ElementOfId reverses this, so the order of
  // Elements must not change afterwards.
  E->Id = BaseId + static_cast<int32_t>(Elements.size()) + 1;
  E->Name = AName;
  E->ColorIndex = EntryOf(AColorIndex);
  E->Switch = ASwitch;
  E->ToEndOfLine = AToEndOfLine;
  E->LineColorFromTarget = ALineColorFromTarget;
  E->Action = AAction;
  E->Color.Cursor = AAction != actNone ? crHandPoint : 0;
  E->Color.SpellCheck = SpellCheck;
  // E stays valid while the vector grows, since the vector holds pointers and not the elements
  // themselves.
  Elements.push_back(std::move(Owned));

  TRegexOptions Options(DotAll, CaseInsensitive, FreeSpacing);
  Options.MultiLine = true;
  TRegexCompiler* Compiler = ThreadRegexCompiler();
  // E travels with the expression as its token data; ElementMatched gets it back from there when
  // this alternative matches.
  building_ = Compiler->AddCombinedRegex(Regex, &Options, Matched, E);
  if (!building_) throw ECSCSError(u"invalid regular expression");
  E->Param1 = CompileParameter(building_, AParam1);
  E->Param2 = CompileParameter(building_, AParam2);
  E->WithinOneSubscheme = AWithinOneSubscheme;
  E->OpenGroup = FindCaptureGroup(building_, AOpenGroup);
  E->CloseGroup = FindCaptureGroup(building_, ACloseGroup);
  // Without an opening or closing group the element has no brackets, and its pairing, nesting and
  // close texts are ignored.
  if (!E->OpenGroup && !E->CloseGroup) return E;
  // Nesting is resolved before pairing, because the pairing group stores the nesting group found
  // here.
  ResolveGroup(building_, ANestingGroup, NestingList, AWithinOneSubscheme, nullptr, false, E->NestingGroup,
               E->NestingReplacement);
  ResolveGroup(building_, APairingGroup, PairingList, AWithinOneSubscheme, E->NestingGroup,
               E->NestingReplacement != nullptr, E->PairingGroup, E->PairingReplacement);
  // An element with brackets but no pairing text gets a group made just for it. The list owns the
  // group and the element keeps a plain pointer; the key's number is the list size plus one, so 3
  // when two groups exist.
  if (!E->PairingGroup && !E->PairingReplacement) {
    auto G = std::make_unique<TCSCSBracketGroup>();
    G->WithinOneSubscheme = AWithinOneSubscheme;
    G->NestingGroup = E->NestingGroup;
    E->PairingGroup = G.get();
    PairingList.emplace(kCSCSNamelessGroup + std::u16string(Utf8ToUtf16(std::to_string(PairingList.size() + 1))),
                        std::move(G));
  }
  E->CloseText = CompileParameter(building_, ACloseText);
  return E;
}

// Takes the pattern collected since AddSubSyntax opened it. The result may be null; ColourSub then
// finds no match and gives the text the subscheme's plain colour. building_ is cleared because it
// only serves while elements are being added.
void TCSCSSubSyntax::FinishPattern() {
  if (!Matcher) Matcher = std::make_unique<TPatternMatcher>();
  building_ = nullptr;
  Matcher->Pattern = ThreadRegexCompiler()->FinishCombinedPattern();
  if (Matcher->Pattern) Matcher->Pattern->OptimizeUnusedCapture();
}

// --- TCSCSSyntaxData ---

std::unique_ptr<TSyntaxData> TCSCSSyntaxData::Clone() const {
  auto C = std::make_unique<TCSCSSyntaxData>();
  C->Assign(*this);
  return C;
}

void TCSCSSyntaxData::Assign(const TSyntaxData& Source) {
  TSyntaxDataThreaded::Assign(Source);
  // Records are copied only from the same type of data and not from the object to itself. The
  // lists of a running pass stay behind: a copy has finished records only.
  if (auto* S = dynamic_cast<const TCSCSSyntaxData*>(&Source); S && S != this) {
    TSyntaxDataLock SourceGuard(*S);
    TSyntaxDataLock Guard(*this);
    actions_ = S->actions_;
    brackets_ = S->brackets_;
  }
}

void TCSCSSyntaxData::Reset(int32_t Value) {
  TSyntaxDataThreaded::Reset(Value);
  // Only -1 drops the records; with other values the actions and brackets stay as they are.
  if (Value != -1) return;
  TSyntaxDataLock Guard(*this);
  actions_.clear();
  pass_actions_.clear();
  brackets_.clear();
  pass_brackets_.clear();
}

// Translates a stored position into the current text. With a pending edit at 100 that removed 20,
// 90 stays 90 and 150 becomes 130, while 110 would fall to 90 and is held at 100, the start of the
// edit.
int32_t TCSCSSyntaxData::CurrentOf(int32_t Stored) const {
  if (!EditPending() || Stored < EditFrom()) return Stored;
  return std::max(EditFrom(), Stored + EditDelta());
}

// Position refers to the current text, so stored starts and stops are translated before they are
// compared with it.
void TCSCSSyntaxData::InvalidateFrom(int32_t Position) {
  TSyntaxDataLock Guard(*this);
  TSyntaxDataThreaded::InvalidateFrom(Position);
  std::erase_if(actions_, [&](const TCSCSActionData& A) { return CurrentOf(A.Start) >= Position; });
  // Keep the brackets that end before the position; links to dropped ones are unknown again.
  size_t Keep = 0;
  while (Keep < brackets_.size() && CurrentOf(brackets_[Keep].Stop) < Position) ++Keep;
  // Partner and NestingPartner are indexes into this vector. After the cut, an index of Keep or
  // more has no record behind it and is set to -2 below; smaller and negative ones stay.
  brackets_.resize(Keep);
  for (TCSCSBracketData& B : brackets_) {
    if (B.Partner >= int32_t(Keep)) B.Partner = -2;
    if (B.NestingPartner >= int32_t(Keep)) B.NestingPartner = -2;
  }
}

// From and To are current positions. Links are indexes, so replacing a part of the list by one of
// another length means renumbering or dropping the links of the records that stay.
void TCSCSSyntaxData::MergeBrackets(int32_t From, int32_t To, bool Whole) {
  if (Whole) {
    brackets_ = std::move(pass_brackets_);
    pass_brackets_.clear();
    return;
  }
  // Old records: [0, First) before the pass, [First, Last) replaced, [Last, end) after it.
  const int32_t Count = int32_t(brackets_.size());
  int32_t First = 0;
  while (First < Count && CurrentOf(brackets_[First].Start) < From) ++First;
  int32_t Last = First;
  // The second condition takes in records that started inside the edited stretch, even if their
  // translated start is not below To. EditTo() - EditDelta() is the end of that stretch in old
  // positions: a window of 100 to 130 that grew by 10 was 100 to 120 before.
  while (Last < Count && (CurrentOf(brackets_[Last].Start) < To ||
                          (EditPending() && brackets_[Last].Start >= EditFrom() &&
                           brackets_[Last].Start < EditTo() - EditDelta())))
    ++Last;
  std::vector<TCSCSBracketData> Fresh;
  for (const TCSCSBracketData& B : pass_brackets_)
    if (B.Start >= From && B.Start < To) Fresh.push_back(B);
  pass_brackets_.clear();
  // If the pass found the same groups, opening and closing in the same order, every index still
  // means the same bracket and the links can stay.
  bool Same = int32_t(Fresh.size()) == Last - First;
  for (int32_t i = 0; Same && i < Last - First; ++i)
    Same = Fresh[i].Group == brackets_[First + i].Group && Fresh[i].Opening == brackets_[First + i].Opening;
  const int32_t Shift = int32_t(Fresh.size()) - (Last - First);
  // Example: records 2 and 3 are replaced by three new ones, so First is 2, Last is 4 and Shift is
  // 1. A link to 5 becomes 6, while links to 3 or to 1 become -2 and have to be found anew.
  const auto Relink = [&](int32_t& Link) {
    if (Same || Link < 0) return;
    if (Link >= Last) {
      Link += Shift;
    } else {
      // Into the replaced part, or before it while the part changed.
      Link = -2;
    }
  };
  for (int32_t i = 0; i < Count; ++i) {
    if (i >= First && i < Last) continue;
    if (i >= Last) {
      // Records behind the part are rewritten in current positions, as the fresh ones already are.
      brackets_[i].Start = CurrentOf(brackets_[i].Start);
      brackets_[i].Stop = CurrentOf(brackets_[i].Stop);
    }
    Relink(brackets_[i].Partner);
    Relink(brackets_[i].NestingPartner);
  }
  if (Same) {
    for (int32_t i = 0; i < Last - First; ++i) {
      // Only the positions are taken over; the old record keeps its links.
      brackets_[First + i].Start = Fresh[i].Start;
      brackets_[First + i].Stop = Fresh[i].Stop;
    }
    return;
  }
  std::vector<TCSCSBracketData> Merged(brackets_.begin(), brackets_.begin() + First);
  Merged.insert(Merged.end(), Fresh.begin(), Fresh.end());
  Merged.insert(Merged.end(), brackets_.begin() + Last, brackets_.end());
  brackets_ = std::move(Merged);
}

void TCSCSSyntaxData::BeginParse(int32_t ATextStart, int32_t ATextEnd, TSyntaxParsedEvent Callback,
                                 int32_t Argument) {
  TSyntaxDataThreaded::BeginParse(ATextStart, ATextEnd, std::move(Callback), Argument);
  // A pass that ended without EndParse may have left records here; they must not mix with those of
  // the new pass.
  pass_actions_.clear();
  pass_brackets_.clear();
}

void TCSCSSyntaxData::EndParse(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) {
  TSyntaxDataLock Guard(*this);
  std::vector<TCSCSActionData> Merged;
  // Nothing was coloured before, or the pass covers all that was: no old record needs to be kept.
  const bool Whole = ParsedFrom() == -1 || (From <= ParsedFrom() && To >= ParsedTo());
  if (!Whole) {
    for (const TCSCSActionData& A : actions_)
      if (CurrentOf(A.Start) < From) Merged.push_back(A);
  }
  // Records outside the accepted range are dropped. Kept ones from before, fresh ones and shifted
  // ones from behind are appended in this order, which keeps the list sorted by position.
  for (const TCSCSActionData& A : pass_actions_)
    if (A.Start >= From && A.Start < To) Merged.push_back(A);
  if (!Whole) {
    for (TCSCSActionData A : actions_) {
      const int32_t C = CurrentOf(A.Start);
      // Records inside a pending edit's window were re-coloured or are stale.
      if (C < To || (EditPending() && A.Start >= EditFrom() && A.Start < EditTo() - EditDelta())) continue;
      A.Start = C;
      Merged.push_back(A);
    }
  }
  actions_ = std::move(Merged);
  pass_actions_.clear();
  MergeBrackets(From, To, Whole);
  // The base class comes last: the merging above reads ParsedFrom, ParsedTo and the pending edit
  // as they stood before this pass is taken over.
  TSyntaxDataThreaded::EndParse(From, To, ChangedFrom, ChangedTo);
}

// The pointer leads into actions_ and holds only until that list changes, so a caller has to keep
// the lock and copy what it needs, as FireAction does.
const TCSCSActionData* TCSCSSyntaxData::ActionAt(int32_t Start) const {
  for (const TCSCSActionData& A : actions_)
    if (CurrentOf(A.Start) == Start) return &A;
  return nullptr;
}

// --- TCSCSParser: the scheme ---

TCSCSParser::TCSCSParser() {
  ThreadThreshold = kThreadThreshold;
  ThreadThresholdBrackets = kThreadThresholdBrackets;
  SupportsBrackets = false;
  ClearScheme();
  // ClearScheme leaves the pattern of subscheme 0 open; closing it here makes an empty scheme
  // usable for plain text.
  SubSyntaxes[0]->FinishPattern();
}

// The thread has to end while the subschemes and matchers it works with still exist.
TCSCSParser::~TCSCSParser() { StopThread(); }

// Stops the thread before the subschemes go away. Afterwards subscheme 0 exists again, but its
// pattern is still open: the caller has to finish it, directly or through ReadElements.
void TCSCSParser::ClearScheme() {
  StopThread();
  Brackets.clear();
  SubSyntaxes.clear();
  PairingGroups.clear();
  NestingGroups.clear();
  SupportsBrackets = false;
  LineBased = false;
  LineBasedBrackets = false;
  HasGoBack = false;
  HasRegexBrackets = false;
  AddSubSyntax(kCSCSPlainText, TCSCSSubSyntax::stToggle, 0, 0, true, {}, {});
}

// The first id not in use. A last subscheme with BaseId 4 and two elements uses 4, 5 and 6, so the
// result is 7. Needs at least one subscheme.
int32_t TCSCSParser::IdCount() const {
  const TCSCSSubSyntax& Last = *SubSyntaxes.back();
  return Last.BaseId + static_cast<int32_t>(Last.Elements.size()) + 1;
}

// BaseId rises along the list, so the first hit from the end is the owner: with bases 0, 4 and 7,
// id 5 belongs to subscheme 1. Negative ids end at 0.
int32_t TCSCSParser::SubSyntaxOfId(int32_t Id) const {
  for (int32_t i = static_cast<int32_t>(SubSyntaxes.size()) - 1; i > 0; --i)
    if (SubSyntaxes[i]->BaseId <= Id) return i;
  return 0;
}

// Null means that the id stands for a subscheme's plain text or lies beyond its elements.
TCSCSColor* TCSCSParser::ElementOfId(int32_t Id) const {
  const TCSCSSubSyntax& S = *SubSyntaxes[SubSyntaxOfId(Id)];
  const int32_t i = Id - S.BaseId;
  return i >= 1 && i <= static_cast<int32_t>(S.Elements.size()) ? S.Elements[i - 1].get() : nullptr;
}

// The subscheme before must have all its elements by now, because BaseId is fixed here from the
// ids used so far; an element added to it later would get an id that belongs to the new one.
TCSCSSubSyntax* TCSCSParser::AddSubSyntax(const std::u16string& Name, uint8_t Type, int32_t ColorIndex,
                                          int32_t LineColorIndex, bool SpellCheck, const std::u16string& Text1,
                                          const std::u16string& Text2) {
  auto S = std::make_unique<TCSCSSubSyntax>();
  S->BaseId = SubSyntaxes.empty() ? 0 : IdCount();
  S->Name = Name;
  S->Type = Type;
  S->TextColorIndex = EntryOf(ColorIndex);
  S->LineColorIndex = EntryOf(LineColorIndex);
  S->TextColor.SpellCheck = SpellCheck;
  S->Text1 = Text1;
  S->Text2 = Text2;
  S->Matcher = std::make_unique<TPatternMatcher>();
  ThreadRegexCompiler()->StartCombinedPattern();
  SubSyntaxes.push_back(std::move(S));
  return SubSyntaxes.back().get();
}

void TCSCSParser::SetMainColor(int32_t ColorIndex, bool SpellCheck) {
  SubSyntaxes[0]->TextColorIndex = EntryOf(ColorIndex);
  SubSyntaxes[0]->TextColor.SpellCheck = SpellCheck;
}

void TCSCSParser::AddBracket(const std::u16string& Open, const std::u16string& Close, bool Nested, uint8_t Kind) {
  if (Open.empty() || Close.empty()) throw ECSCSError(kCSCSBothBrackets);
  SupportsBrackets = true;
  auto B = std::make_unique<TCSCSBracket>();
  B->OpenText = Open;
  B->CloseText = Close;
  B->Nested = Nested;
  B->Kind = Kind;
  Brackets.push_back(std::move(B));
  // Files below version 4 store no kind and pass 0, so a bracket in them always ends the
  // line-based mode for brackets.
  if (Kind == 0 || Kind == 1 || Kind == 4) LineBasedBrackets = false;
}

// The order of the reads is the file format: each one moves the cursor, so a field must be read
// even if it is not used, and only for versions that have it.
void TCSCSParser::ReadElements(TCSCSFile& F, TCSCSSubSyntax& Sub) {
  const int32_t Count = F.ReadCount();
  const int32_t V = F.Version;
  for (int32_t i = 0; i < Count; ++i) {
    const std::u16string Name = F.ReadLine();
    F.ReadLine();  // free text of the scheme editor
    const std::u16string Regex = F.ReadText();
    const bool CaseInsensitive = F.ReadBool();
    const bool DotAll = F.ReadBool();
    const int32_t ColorIndex = F.ReadColorIndex();
    const int32_t ActionValue = F.ReadInteger();
    // Checked while still a number, before the cast to the enumeration below.
    if (ActionValue < actNone || ActionValue > actOpenEditorAtLine) throw ECSCSError(u"action out of range");
    const std::u16string Param1 = V >= 2 ? F.ReadLine() : std::u16string();
    const std::u16string Param2 = V >= 2 ? F.ReadLine() : std::u16string();
    int32_t Switch = F.ReadInteger();
    // Switch is 0 for none, 1 for going back and n + 2 for subscheme n. Version 1 has no going
    // back, so its numbers move up by one: a stored 1 becomes 2, which is subscheme 0.
    if (V == 1 && Switch > 0) ++Switch;
    if (Switch < 0) Switch = 0;
    const bool SpellCheck = F.ReadBool();
    bool FreeSpacing = false, ToEndOfLine = false, LineColorFromTarget = false, Within = false;
    std::u16string OpenGroup, CloseGroup, Pairing, Nesting, CloseText;
    if (V >= 5) {
      FreeSpacing = F.ReadBool();
      ToEndOfLine = F.ReadBool();
      LineColorFromTarget = F.ReadBool();
      OpenGroup = F.ReadLine();
      CloseGroup = F.ReadLine();
      Pairing = F.ReadLine();
      Nesting = F.ReadLine();
      Within = F.ReadBool();
      CloseText = F.ReadLine();
      if (!HasRegexBrackets && (!OpenGroup.empty() || !CloseGroup.empty())) {
        HasRegexBrackets = true;
        SupportsBrackets = true;
        // An element that only opens or only closes has its partner in another match, which can
        // lie on another line.
        if (OpenGroup.empty() || CloseGroup.empty()) LineBasedBrackets = false;
      }
    }
    if (V >= 2 && Switch == 1) HasGoBack = true;
    Sub.AddElement(Name, Regex, CaseInsensitive, DotAll, FreeSpacing, ColorIndex, Switch, ToEndOfLine,
                   LineColorFromTarget, static_cast<TCSCSAction>(ActionValue), Param1, Param2, SpellCheck, OpenGroup,
                   CloseGroup, Pairing, Nesting, Within, PairingGroups, NestingGroups, CloseText,
                   TPatternTokenEvent::Bind<&TCSCSParser::ElementMatched>(this));
  }
  // Also needed with a count of 0: the pattern opened by AddSubSyntax must be closed before the
  // next one starts.
  Sub.FinishPattern();
}

void TCSCSParser::LoadScheme(const std::u16string& FileName) {
  LoadSchemeLines(TCSCSFile::ReadFileLines(FileName), FileName);
}

// The previous scheme is gone from the first line on, even if the load fails. Whatever exception
// of the library's kind occurs inside, the caller sees one ECSCSError that names the file.
void TCSCSParser::LoadSchemeLines(std::vector<std::u16string> Lines, const std::u16string& FileName) {
  ClearScheme();
  TCSCSFile F(std::move(Lines));
  try {
    if (!F.CheckHeader()) throw ECSCSError(u"no scheme file");
    const int32_t V = F.Version;
    SyntaxName = F.ReadLine();
    Extensions = F.ReadLine();
    AuthorName = F.ReadLine();
    AuthorEmail = F.ReadLine();
    AuthorWeb = F.ReadLine();
    FileTypeWeb = V >= 2 ? F.ReadLine() : std::u16string();
    Selectable = F.ReadBool();
    SubSyntaxes[0]->Text1 = F.ReadLine();
    SubSyntaxes[0]->Text2 = V >= 4 ? F.ReadLine() : std::u16string();
    Comments = F.ReadLines();
    Example = V >= 4 ? F.ReadLines() : std::u16string();
    // Read into a variable first: C++ does not fix the order in which arguments are evaluated, and
    // two reads within one call could take each other's line.
    const int32_t MainColor = F.ReadColorIndex();
    SetMainColor(MainColor, F.ReadBool());
    ReadElements(F, *SubSyntaxes[0]);
    const TPattern* Main = SubSyntaxes[0]->Matcher->Pattern.get();
    // Lines can be coloured on their own only if no match of the main pattern can cross a line
    // break; a missing pattern counts as such.
    LineBased = !(Main && Main->CanMatchLineBreak());
    LineBasedBrackets = LineBased;
    const int32_t BracketCount = F.ReadCount();
    for (int32_t i = 0; i < BracketCount; ++i) {
      const std::u16string Open = F.ReadLine();
      const std::u16string Close = F.ReadLine();
      const bool Nested = F.ReadBool();
      const int32_t Kind = V >= 4 ? F.ReadInteger() : 0;
      AddBracket(Open, Close, Nested, static_cast<uint8_t>(Kind));
    }
    const int32_t SubCount = F.ReadCount();
    for (int32_t i = 0; i < SubCount; ++i) {
      const std::u16string Name = F.ReadLine();
      const int32_t Type = F.ReadInteger();
      const int32_t Color = F.ReadColorIndex();
      const bool Spell = F.ReadBool();
      int32_t LineColor = 0;
      std::u16string Text1, Text2;
      if (V >= 5) {
        LineColor = F.ReadColorIndex();
        Text1 = F.ReadLine();
        Text2 = F.ReadLine();
      }
      TCSCSSubSyntax* S = AddSubSyntax(Name, static_cast<uint8_t>(Type), Color, LineColor, Spell, Text1, Text2);
      ReadElements(F, *S);
      // A toggled subscheme stays in force after its match, so the colour of a line depends on the
      // lines before it. A nested one ends with its match and changes nothing here.
      if (LineBased && S->Type == TCSCSSubSyntax::stToggle) {
        LineBased = false;
        LineBasedBrackets = false;
      }
    }
    // Switches name subschemes by index: one beyond the list is no switch.
    const int32_t Count = static_cast<int32_t>(SubSyntaxes.size());
    for (auto& S : SubSyntaxes)
      for (auto& E : S->Elements)
        if (E->Switch >= 2 + Count) E->Switch = 0;
  } catch (const Exception&) {
    // The half-built combined pattern of the thread's compiler is dropped,
    // and the parser colours plain text again rather than half a scheme.
    ThreadRegexCompiler()->FinishCombinedPattern();
    ClearScheme();
    SubSyntaxes[0]->FinishPattern();
    throw ECSCSError(Format(kCSCSNotValidFile, {FileName}));
  }
  SetDefaultColors();
}

// --- Colours ---

TSyntaxColor* TCSCSParser::GetSyntaxColors(int32_t Index) {
  if (TCSCSColor* E = ElementOfId(Index)) return &E->Color;
  return &SubSyntaxes[SubSyntaxOfId(Index)]->TextColor;
}

TSyntaxColor* TCSCSParser::GetSyntaxColorsLine(int32_t Index) {
  if (TCSCSColor* E = ElementOfId(Index)) return &E->LineColor;
  return &SubSyntaxes[SubSyntaxOfId(Index)]->LineColor;
}

std::u16string TCSCSParser::GetSyntaxColorNames(int32_t Index) {
  if (TCSCSColor* E = ElementOfId(Index)) return E->Name;
  return kCSCSPlainText;
}

void TCSCSParser::ApplyColors(const TSyntaxColors& Scheme) {
  const auto Entry = [&](int32_t i) -> const TSyntaxColor& {
    // An entry the colour table does not have falls back to entry 0.
    return *Scheme.GetColors(i >= 0 && i < Scheme.GetCount() ? i : 0);
  };
  const auto SetLine = [&](TSyntaxColor& Line, int32_t Index) {
    if (Index <= 0) {
      Line.FGColor = clDefault;
      Line.BGColor = clDefault;
      Line.Style = 0;
    } else {
      Line.AssignColors(Entry(Index));
    }
  };
  // All subschemes get their colours before the first element does, since an element may take its
  // line colour from a subscheme further down the list.
  for (auto& S : SubSyntaxes) {
    S->TextColor.AssignColors(Entry(S->TextColorIndex));
    SetLine(S->LineColor, S->LineColorIndex);
    if (S->LineColorIndex > 0) S->TextColor.Style |= S->LineColor.Style;
  }
  const int32_t Count = static_cast<int32_t>(SubSyntaxes.size());
  for (auto& S : SubSyntaxes) {
    for (auto& E : S->Elements) {
      E->Color.AssignColors(Entry(E->ColorIndex));
      // Gives -2 for no switch and -1 for going back. Neither names a subscheme, so such elements
      // use the line colour of their own.
      const int32_t Target = E->Switch - 2;
      if (E->LineColorFromTarget && Target >= 0 && Target < Count) {
        SetLine(E->LineColor, SubSyntaxes[Target]->LineColorIndex);
      } else {
        E->LineColor.AssignColors(S->LineColor);
      }
      E->Color.Style |= E->LineColor.Style;
      if (E->ToEndOfLine) {
        TSyntaxColor Merged;
        Merged.AssignColors(E->LineColor);
        Merged.Merge(E->Color);
        E->LineColor.AssignColors(Merged);
      }
    }
  }
}

void TCSCSParser::SetDefaultColors() {
  const TSyntaxColors Scheme;
  ApplyColors(Scheme);
}

std::unique_ptr<TSyntaxData> TCSCSParser::CreateSyntaxData() { return std::make_unique<TCSCSSyntaxData>(); }

// Makes a running search give up early. ColourSub does not treat that as an error: it starts again
// from the same position and asks ContinuePass first.
void TCSCSParser::AbortPass() {
  for (auto& S : SubSyntaxes)
    if (S->Matcher) S->Matcher->Abort();
}

// Runs during the search in ColourSub, which sets matched_ to null beforehand and reads it
// afterwards. The verdict leaves the match itself unchanged.
TPatternTokenVerdict TCSCSParser::ElementMatched(TPatternMatcherState* State) {
  if (State && State->Token) matched_ = dynamic_cast<TCSCSColor*>(State->Token->Data);
  return ptvDefault;
}

// --- Clicks, hints and texts ---

bool TCSCSParser::FireAction(const TCSCSActionEvent& Event, TKVLinearEditor* Editor, int32_t Position) {
  if (!Event || !SyntaxData || !Text) return false;
  int32_t Color = 0, Start = 0, Stop = 0;
  TCSCSActionData Record;
  {
    // Everything the event needs from the colouring is copied under this lock. The event itself is
    // called after its release, so the handler does not run with the data locked.
    TSyntaxDataLock Guard(*SyntaxData);
    if (!RunAt(Position, Color, Start, Stop)) return false;
    TCSCSColor* E = ElementOfId(Color);
    if (!E || E->Action == actNone) return false;
    if (auto* D = dynamic_cast<TCSCSSyntaxData*>(SyntaxData))
      if (const TCSCSActionData* A = D->ActionAt(Start)) Record = *A;
    Record.Action = E->Action;
  }
  // The run may reach beyond the text as it is now, so its end is limited before the text is
  // fetched.
  Stop = std::min(Stop, Text->Size);
  Event(Editor, Record.Action, Start, Stop, Text->GetText(Start, Stop), Record.Param1, Record.Param2);
  return true;
}

bool TCSCSParser::ClickAt(TKVLinearEditor* Editor, int32_t Position) { return FireAction(OnAction, Editor, Position); }

bool TCSCSParser::HintAt(TKVLinearEditor* Editor, int32_t Position) { return FireAction(OnHint, Editor, Position); }

void TCSCSParser::GetActionAt(int32_t Position, std::u16string& Action1, std::u16string& Action2) {
  int32_t Sub = 0;
  if (SyntaxData) {
    TSyntaxDataLock Guard(*SyntaxData);
    int32_t RunStart = 0;
    // A position in an element leads to the subscheme that holds the element, whose texts are
    // used.
    if (SyntaxData->RunCount() > 0) Sub = SubSyntaxOfId(SyntaxData->GetColorAt(Position, RunStart));
  }
  Action1 = SubSyntaxes[Sub]->Text1;
  Action2 = SubSyntaxes[Sub]->Text2;
  // Falls back to the texts of the main subscheme only if both are empty; one filled text is
  // enough to keep the pair.
  if (Action1.empty() && Action2.empty()) {
    Action1 = SubSyntaxes[0]->Text1;
    Action2 = SubSyntaxes[0]->Text2;
  }
}

// --- The colouring pass ---

struct TCSCSParser::TPass {
  TCSCSSyntaxData* Data = nullptr;
  int32_t Stop = 0;  // the pass's stop
  int32_t TextStart = 0;
  int32_t TextEnd = 0;
  bool LineBasedMode = false;
  bool Interrupted = false;
  bool Shifted = false;  // the text changed under the pass
  bool Brackets = false;  // bracket mode: record the elements' brackets
  // Where the pass last switched on an empty match, -1 before the first time. A second such switch
  // at the same place is refused, which ends a cycle of empty toggles.
  int32_t EmptyToggleAt = -1;
  // One flag for each subscheme, set while it is being coloured; entering one that is still set
  // means the nesting runs in a circle.
  std::vector<char> Active;
};

// The result lies behind the line break, with CR LF taken as one, and never beyond Limit.
int32_t TCSCSParser::EndOfLineAfter(int32_t Position, int32_t Limit) {
  PosKVEdit C = Text->PosAt(Position);
  while (C.Offset < Limit) {
    const char16_t Ch = Text->NextChar(C);
    if (!IsLineBreakChar(Ch)) continue;
    if (Ch == u'\r' && C.Offset < Limit) {
      // Looks ahead with a copy, so that C moves on only if a line feed really follows.
      PosKVEdit N = C;
      if (Text->NextChar(N) == u'\n') C = N;
    }
    break;
  }
  return std::min(C.Offset, Limit);
}

void TCSCSParser::CheckGoBack(int32_t Sub) const {
  if (SubSyntaxes[Sub]->Type != TCSCSSubSyntax::stToggle) throw ECSCSError(kCSCSToggleBackNotInToggle);
}

// Finds the subscheme from which Sub was entered by walking the runs backwards with a stack. Say 0
// switched to 2, 2 to 3, and 3 went back to 2. Asked for 2, the walk meets the exit from 3 and
// pushes 3, then the switch to 3 and pops it, then the switch to 2, which empties the stack: the
// answer is 0. If no entry is found, the main subscheme is the answer.
int32_t TCSCSParser::GoBackTarget(TPass& P, int32_t Sub) {
  // Newest runs first: those of this pass, then the stored ones before it.
  std::vector<int32_t> Wanted{Sub};
  const auto Visit = [&](int32_t Id, int32_t& Found) {
    TCSCSColor* E = ElementOfId(Id);
    if (!E) return false;
    if (E->Switch == 1) {
      Wanted.push_back(SubSyntaxOfId(Id));
    } else if (E->Switch - 2 == Wanted.back()) {
      Wanted.pop_back();
      if (Wanted.empty()) {
        Found = SubSyntaxOfId(Id);
        return true;
      }
    }
    return false;
  };
  int32_t Found = 0;
  const TCSCSSyntaxData& D = *P.Data;
  int32_t FirstPassStart = P.TextEnd;
  for (int32_t i = D.PassCount() - 1; i >= 0; --i) {
    FirstPassStart = D.PassRun(i).Start;
    if (Visit(D.PassRun(i).ColorIndex, Found)) return Found;
  }
  if (D.RunCount() == 0 || D.ParsedFrom() == -1) return 0;
  int32_t RunStart = 0;
  if (FirstPassStart <= P.TextStart) return 0;
  D.GetColorAt(FirstPassStart - 1, RunStart);
  // Starts at the stored run just before the first run of this pass; the stored ones behind it
  // describe text that the pass has already coloured again.
  for (int32_t i = D.FindRun(FirstPassStart - 1); i >= 0; --i)
    if (Visit(D.GetSyntax(i).ColorIndex, Found)) return Found;
  return 0;
}

// Kept whole: one loop that enters, toggles and leaves subschemes; the toggle,
// the loop guard and the invalidation all act on the same position and stop.
bool TCSCSParser::ColourSub(TPass& P, int32_t Sub, int32_t Pos, int32_t& Stop, int32_t& Limit) {
  // Returns true if the whole pass is over, which each level hands up at once, and false if only
  // this range is done. Stop is also a result: it may move when the text shifts, when old
  // colouring is reused or when no further match is found.
  TCSCSSyntaxData& D = *P.Data;
  // In line-based mode, a range that reaches beyond the coloured part does not invalidate what is
  // stored.
  const auto MayInvalidate = [&](int32_t Stop_) { return !(P.LineBasedMode && Stop_ > D.ParsedTo()); };
  for (;;) {
    // Entering a subscheme (again after a toggle).
    if (P.Active[Sub]) throw ECSCSError(kCSCSCircularNesting);
    // Cleared when the subscheme is left normally. The returns with true leave it set, which does
    // no harm because the flags belong to this pass alone.
    P.Active[Sub] = 1;
    TCSCSSubSyntax& S = *SubSyntaxes[Sub];
    bool LastFound = true;
    int32_t Toggle = -1;
    while (Pos < Stop) {
      // Asked before each search. On a no the pass is cut at Pos, and the colouring from there on
      // is given up because it was not renewed.
      if (!ContinuePass(Pos, true)) {
        if (Pos < P.Stop) {
          D.InvalidateFrom(Pos);
          P.Stop = Pos;
        }
        P.Interrupted = true;
        return true;
      }
      // The request to abort has been answered by ContinuePass; left standing, it would stop the
      // next search as well.
      for (auto& M : SubSyntaxes) M->Matcher->ClearAbort();
      if (ShiftPending.load()) {
        // Positions behind the change move with the text, but not to before the change. Pos itself
        // is not moved.
        const auto Move = [&](int32_t& V) {
          if (V >= ShiftPosition) V = std::max(ShiftPosition, V + ShiftDelta);
        };
        Move(Stop);
        Move(Limit);
        // In the outermost call Stop is a reference to P.Stop itself; without the test an
        // insertion of 5 would move it by 10.
        if (&Stop != &P.Stop) Move(P.Stop);
        P.TextEnd = Text->Size;
        ShiftPending.store(false);
        P.Shifted = true;
        if (Pos >= Stop) break;
      }
      // Covers the search and all use of its match and of matched_. It is released at the end of
      // each turn, so others can get in between two steps.
      std::unique_lock<std::mutex> StepLock(match_lock_);
      matched_ = nullptr;
      TPatternMatcher& M = *S.Matcher;
      bool Found = false;
      if (M.Pattern) {
        Found = M.FindInRange(Text->PosAt(Pos), Text->PosAt(Stop), P.TextStart, P.TextEnd, Text, false, false);
      }
      if (!Found) {
        const TPatternMatcherStatus St = M.Status.load();
        // An aborted search says nothing about the text: the same position is tried again after
        // ContinuePass has been asked.
        if (St == pmsAborted) continue;
        if (St != pmsNone) throw ECSCSError(M.StatusMessage());
        // Nothing more matches in this range and the pass ends within it, so the rest is plain and
        // the pass is over. At the end of the text the normal way out below applies instead.
        if (P.Stop <= Stop && P.Stop < P.TextEnd) {
          if (Pos <= P.Stop) AddRun(D, S.BaseId, Pos);
          if (MayInvalidate(Stop)) D.InvalidateFrom(Pos);
          return true;
        }
        LastFound = false;
        break;
      }
      int32_t MS = M.MatchStart.Offset;
      int32_t ME = M.MatchEnd.Offset;
      TCSCSColor* E = matched_;
      if (!E) {
        // A match without an element: plain text.
        if (Pos < MS) AddRun(D, S.BaseId, Pos);
        // An empty match must not leave Pos in place, or the loop would never end; it goes on by
        // at least one unit of the text.
        Pos = ME > Pos ? ME : Text->PosAt(MS).Offset + Text->MinUnitBytes();
        continue;
      }
      // Only the coloured stretch grows; the matcher keeps its own end, which the action text
      // further down uses.
      if (E->ToEndOfLine) ME = EndOfLineAfter(ME, P.TextEnd);
      if (Pos < MS) AddRun(D, S.BaseId, Pos);
      const int32_t SubCount = static_cast<int32_t>(SubSyntaxes.size());
      if (MS == ME) {
        int32_t Target;
        if (E->Switch == 1) {
          CheckGoBack(Sub);
          Target = GoBackTarget(P, Sub);
        } else {
          Target = E->Switch - 2;
        }
        Pos = ME;
        // An empty toggle back to where the pass toggled without progress
        // would loop: it counts as an empty match without a switch.
        if (Target >= 0 && Target < SubCount && Target != Sub &&
            SubSyntaxes[Target]->Type == TCSCSSubSyntax::stToggle && P.EmptyToggleAt != Pos) {
          P.EmptyToggleAt = Pos;
          Toggle = Target;
          break;
        }
        if (Pos >= Stop) break;
        // An empty match that does not switch colours the one character behind it, which also
        // moves Pos forward.
        AddRun(D, E->Id, MS);
        PosKVEdit C = Text->PosAt(MS);
        Text->NextChar(C);
        Pos = std::min(C.Offset, Stop);
        continue;
      }
      // If an element starts behind the edit where the old colouring has the same one starting,
      // the rest would come out as before, and work can stop. This does not hold if going back is
      // possible, as the target depends on earlier runs, nor after a shift during the pass.
      if (!HasGoBack && !P.Shifted && S.Type == TCSCSSubSyntax::stToggle && D.EditPending() && MS > D.EditTo() &&
          Stop <= D.ParsedTo() && D.ColorStartingAt(MS) == E->Id) {
        // The old colouring goes on valid from here.
        Stop = std::min(MS, Limit);
        Pos = MS;
        break;
      }
      // The match starts at or behind the pass's stop. The gap before it is coloured already, so
      // the pass ends exactly at the match, and a later one can begin there.
      if (P.Stop <= MS && P.Stop < P.TextEnd) {
        if (MayInvalidate(Stop)) D.InvalidateFrom(MS);
        P.Stop = MS;
        return true;
      }
      int32_t Target = E->Switch - 2;
      const bool Nested = Target >= 0 && Target < SubCount && SubSyntaxes[Target]->Type == TCSCSSubSyntax::stNested;
      if (!Nested) {
        if (E->Switch == 1) {
          CheckGoBack(Sub);
          // Asked before AddRun stores this match; otherwise the walk would meet this element's
          // own switch back and look for one entry too many.
          Target = GoBackTarget(P, Sub);
        }
        AddRun(D, E->Id, MS);
        if (E->Action != actNone) {
          TCSCSActionData A;
          A.Start = MS;
          A.Action = E->Action;
          // Taken from the matcher's end, so the rest of the line added by ToEndOfLine is not part
          // of it. The whole match also serves for a parameter without a replacement text.
          const std::u16string Whole = Text->GetText(MS, M.MatchEnd.Offset);
          A.Param1 = E->Param1 ? ReplacementText(M, E->Param1.get()) : Whole;
          A.Param2 = E->Param2 ? ReplacementText(M, E->Param2.get()) : Whole;
          D.AddAction(A);
        }
        if (P.Brackets) AddBracketRecords(D, *E, M);
      } else {
        int32_t NestedStop = ME;
        int32_t NestedLimit = ME;
        // The nested call takes the same mutex, which a thread must not lock twice.
        StepLock.unlock();
        // The nested subscheme colours the match from its start, limited to its end. The matching
        // element adds no run of its own.
        if (ColourSub(P, Target, MS, NestedStop, NestedLimit)) return true;
        const int32_t Size = Text->Size;
        // The text may have become shorter during the nested call, so the limits are brought back
        // within it, and the end of the match is taken from what the call left in NestedStop.
        Stop = std::min(Stop, Size);
        Limit = std::min(Limit, Size);
        ME = std::max(std::min(NestedStop, Size), MS);
      }
      if (P.Stop <= ME && P.Stop < P.TextEnd) {
        if (MayInvalidate(Stop)) D.InvalidateFrom(ME);
        P.Stop = ME;
        return true;
      }
      Pos = ME;
      // A switch to the current subscheme is no switch: colouring just goes on.
      if (!Nested && Target >= 0 && Target < SubCount && Target != Sub) {
        Toggle = Target;
        break;
      }
    }
    P.Active[Sub] = 0;
    if (Toggle >= 0) {
      // A toggle goes round the outer loop instead of calling itself, so many toggles in a long
      // text do not deepen the stack.
      Sub = Toggle;
      continue;
    }
    // The last search came up empty, so the rest up to Limit is plain. In the outermost call this
    // carries the pass's stop to the end of the text.
    if (!LastFound) Stop = Limit;
    if (Pos < Stop) AddRun(D, S.BaseId, Pos);
    return false;
  }
}

// From and To are results as well: they leave with the range really coloured, which may start
// earlier and end earlier or later than asked.
void TCSCSParser::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd, bool Brackets,
                             bool) {
  auto* D = dynamic_cast<TCSCSSyntaxData*>(SyntaxData);
  if (!D || !Text) return;
  const bool LB = IsLineBased(Brackets);
  if (LB) {
    D->AdjustParseRange(From, To);
    if (From >= To) return;
  } else {
    if (Text->Size >= kLazyLoadThreshold) {
      // Reports the whole text as done although no run was added, so that no further pass is
      // needed for it.
      From = ATextStart;
      To = ATextEnd;
      return;
    }
    if (D->ParsedFrom() == -1 || D->ParsedFrom() > ATextStart) {
      From = ATextStart;
    } else {
      // Continues where the valid colouring ends: at its end, or at the pending edit if that comes
      // first.
      From = D->EditPending() ? std::min(D->ParsedTo(), D->EditFrom()) : D->ParsedTo();
    }
    // A bracket's partner may be far behind the wanted range, so without a thread the pass goes
    // right to the end.
    if (Brackets && SupportsBrackets && !Thread()) To = ATextEnd;
  }
  int32_t Sub = 0;
  if (ATextStart < From) {
    // Goes back to the start of the line, because an expression may need the text before From to
    // match as it did.
    PosKVEdit C = Text->PosAt(From);
    while (C.Offset > ATextStart) {
      PosKVEdit B = C;
      if (IsLineBreakChar(Text->PrevChar(B))) break;
      C = B;
    }
    From = std::max(C.Offset, ATextStart);
    if (D->RunCount() > 0 && D->ParsedFrom() != -1 && D->ParsedFrom() < From) {
      // The run before From tells which subscheme is in force. A nested one cannot be resumed,
      // since it only lives inside a match of another, so the start moves back run by run until a
      // toggled subscheme or the start of the text is reached.
      for (;;) {
        int32_t RunStart = 0;
        Sub = SubSyntaxOfId(D->GetColorAt(From - 1, RunStart));
        if (SubSyntaxes[Sub]->Type == TCSCSSubSyntax::stToggle || RunStart <= ATextStart || RunStart >= From) break;
        From = RunStart;
      }
      if (From <= ATextStart) Sub = 0;
    }
  }
  From = std::max(From, ATextStart);
  // Moving From may leave an empty range; one line more makes sure that the pass gets ahead.
  if (From >= To) To = EndOfLineAfter(From, ATextEnd);
  // Ending inside old colouring behind the edit would cut a run in two, so the end moves to the
  // next stored run or, without one, to the end of what is coloured.
  if (D->EditPending() && To > D->EditTo() && To < D->ParsedTo()) {
    int32_t Color = 0;
    const int32_t Next = D->NextRunStart(To, Color);
    To = Next >= 0 ? Next : D->ParsedTo();
  }
  TPass P;
  P.Data = D;
  P.Stop = std::min(To, ATextEnd);
  P.TextStart = ATextStart;
  P.TextEnd = ATextEnd;
  P.LineBasedMode = LB;
  P.Brackets = Brackets && HasRegexBrackets;
  P.Active.assign(SubSyntaxes.size(), 0);
  int32_t Limit = ATextEnd;
  // The matchers are cleared on every way out, including an exception from ColourSub, and under
  // the lock that guards their use.
  struct Release {
    TCSCSParser* self;
    ~Release() {
      std::lock_guard<std::mutex> Guard(self->match_lock_);
      for (auto& S : self->SubSyntaxes)
        if (S->Matcher->Pattern) S->Matcher->Clear();
    }
  } release{this};
  // P.Stop is passed as the range's own stop, so both names mean one variable in the outermost
  // call, and a change to either is the result of the pass.
  ColourSub(P, Sub, From, P.Stop, Limit);
  To = std::max(From, P.Stop);
}

}  // namespace vtq
