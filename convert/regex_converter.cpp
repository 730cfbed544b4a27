// The converter's frame: construction, the setters, Convert with its passes,
// the token walk, the nesting stack, the message lists and the comparisons
// of flavor bits.
#include "convert/regex_converter.h"

#include <algorithm>

#include "convert/converter_messages.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_options.h"
#include "pattern/split_flavors.h"
#include "platform/big_stack.h"

namespace vtq {

// ---- the message list ----

namespace {

// Compares the upper-cased copies by UTF-16 code unit, so the order is fixed but not linguistic.
// The error list uses this one function both for sorting and for spotting duplicates, so the two
// cannot disagree.
int CompareIgnoringCase(const std::u16string& A, const std::u16string& B) {
  const std::u16string a = UnicodeUpperCase(A), b = UnicodeUpperCase(B);
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Whether the aspect is one of the group kinds whose contents are converted
// even when the group token is in error.
bool IsScopeGroupAspect(TRegexAspect A) {
  // The indexes below have a meaning within kind 6 only, so a token of another kind is ruled out
  // first.
  if (A.Kind != 6) return false;
  const int i = A.Index;
  return i == 0 || i == 1 || (i >= 30 && i <= 35) || i == 37 || i == 38 || (i >= 51 && i <= 53) || i == 67 ||
         (i >= 69 && i <= 72) || (i >= 74 && i <= 83) || (i >= 85 && i <= 87) || i == 94 ||
         (i >= 138 && i <= 157) || i == 161;
}

// Invalid kind-4 tokens that stand for a whole class or a class operation.
bool IsInvalidClassAspect(TRegexAspect A) {
  // ConvertTokens sends a match to ConvertCharClass; other invalid kind-4 tokens go to
  // ConvertClassItem as single items.
  if (A.Kind != 4) return false;
  switch (A.Index) {
    case 0: case 130: case 131: case 132: case 135: case 141: case 148: case 149: case 150:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Returns the index of the entry, new or already present; for a duplicate the first spelling
// stays. Adding "b" to {"A", "C"}: mid 0 is smaller, so lo becomes 1; mid 1 is larger, so hi
// becomes 0; the loop ends and "b" goes in at index 1. With an empty list hi starts at -1 and the
// text goes in at 0. The search depends on Items staying sorted, so new texts must come in through
// here.
int32_t TRegexConverterErrorList::Add(const std::u16string& S) {
  // Bisection over the sorted list; equal ignoring case counts as present.
  int32_t lo = 0, hi = Count() - 1;
  while (lo <= hi) {
    const int32_t mid = (lo + hi) / 2;
    const int c = CompareIgnoringCase(Items[static_cast<size_t>(mid)], S);
    if (c < 0)
      lo = mid + 1;
    else if (c > 0)
      hi = mid - 1;
    else
      return mid;
  }
  Items.insert(Items.begin() + lo, S);
  return lo;
}

// Every message ends with a line break, the last one too; an empty list gives an empty string.
std::u16string TRegexConverterErrorList::Text() const {
  std::u16string s;
  for (const std::u16string& item : Items) {
    s += item;
    s += u"\r\n";
  }
  return s;
}

// Fills "%s" and "%0:s" with A and "%1:s" with B in a single pass over Text. Inserted text is not
// scanned again, so a percent sign inside a flavor name cannot act as a placeholder. Any other
// percent sign is copied as it stands, and "%%" stays two characters.
std::u16string FormatMessage(const std::u16string& Text, const std::u16string& A, const std::u16string& B) {
  std::u16string out;
  out.reserve(Text.size() + A.size() + B.size());
  for (size_t i = 0; i < Text.size(); ++i) {
    if (Text[i] == u'%') {
      // compare cuts its count at the end of the string, so a percent sign in last place just
      // compares unequal.
      if (Text.compare(i, 2, u"%s") == 0) {
        out += A;
        // The loop's own increment steps over the remaining character, here and for the longer
        // placeholders below.
        i += 1;
        continue;
      }
      if (Text.compare(i, 4, u"%0:s") == 0) {
        out += A;
        i += 3;
        continue;
      }
      if (Text.compare(i, 4, u"%1:s") == 0) {
        out += B;
        i += 3;
        continue;
      }
    }
    out += Text[i];
  }
  return out;
}

// ---- group list ----

bool TRegexConverterGroup::MatchesName(const std::u16string& AName) const {
  // Only sources that own their name take part, so a token added without OwnsName can be found by
  // number but not by name.
  for (const TSource& s : Sources)
    if (s.OwnsName && s.Token && s.Token->GroupName == AName) return true;
  return false;
}

bool TRegexConverterGroup::MatchesNumber(int32_t ANumber) const {
  for (const TSource& s : Sources)
    if (s.Token && s.Token->GroupNumber == ANumber) return true;
  return false;
}

// A null token is accepted here; the lookups over Sources therefore test Token before reading it.
void TRegexConverterGroup::AddSource(TRegexTreeToken* Token, bool OwnsName) { Sources.push_back({Token, OwnsName}); }

// False when the group has no first token or the argument is null, so a false result does not
// prove that the group starts earlier.
bool TRegexConverterGroup::StartsAfter(const TRegexTreeToken* Token) const {
  const TRegexTreeToken* t = FirstToken();
  return t && Token && t->StartPos > Token->StartPos;
}

// Both ends are inclusive, so a source token contains itself. One enclosing source is enough.
bool TRegexConverterGroup::Contains(const TRegexTreeToken* Token) const {
  if (!Token) return false;
  for (const TSource& s : Sources)
    if (s.Token && s.Token->StartPos <= Token->StartPos && s.Token->EndPos >= Token->EndPos) return true;
  return false;
}

bool TRegexConverterGroup::StartsBefore(int32_t Pos) const {
  const TRegexTreeToken* t = FirstToken();
  return t && t->StartPos < Pos;
}

// Differs from StartsBefore only when the group starts exactly at Pos: for a start of 5 and Pos 5
// this is true and StartsBefore is false.
bool TRegexConverterGroup::StartsAtOrBefore(int32_t Pos) const {
  const TRegexTreeToken* t = FirstToken();
  return t && t->StartPos <= Pos;
}

// Index must equal the position in Items, because Next and Prev step from it; inserting or
// removing elsewhere would need renumbering. The list owns the group, and the returned pointer
// survives growth of the list since only the owning pointers move.
TRegexConverterGroup* TRegexConverterGroupList::Add(std::unique_ptr<TRegexConverterGroup> Group) {
  Group->Index = static_cast<int32_t>(Items.size());
  Items.push_back(std::move(Group));
  return Items.back().get();
}

// When several groups match, the one added first wins; the other Find methods work the same way.
TRegexConverterGroup* TRegexConverterGroupList::FindBySourceName(const std::u16string& Name) const {
  for (const auto& g : Items)
    if (g->MatchesName(Name)) return g.get();
  return nullptr;
}

TRegexConverterGroup* TRegexConverterGroupList::FindBySourceNumber(int32_t Number) const {
  for (const auto& g : Items)
    if (g->MatchesNumber(Number)) return g.get();
  return nullptr;
}

// Looks at the group's own Name, whereas FindBySourceName goes by the names of the tokens it came
// from.
TRegexConverterGroup* TRegexConverterGroupList::FindByName(const std::u16string& Name) const {
  for (const auto& g : Items)
    if (g->Name == Name) return g.get();
  return nullptr;
}

TRegexConverterGroup* TRegexConverterGroupList::FindByNumber(int32_t Number) const {
  // Count is kept apart from the length of Items; a number above it is taken as not assigned and
  // the scan is skipped.
  if (Number > Count) return nullptr;
  for (const auto& g : Items)
    if (g->Number == Number) return g.get();
  return nullptr;
}

// Stops at the second group with the name; one group alone is no duplicate.
bool TRegexConverterGroupList::IsDuplicateName(const std::u16string& Name) const {
  int n = 0;
  for (const auto& g : Items)
    if (g->Name == Name && ++n == 2) return true;
  return false;
}

// Marks just the first group of that name, plus a flag for the list as a whole. If no group has
// the name, neither flag changes.
bool TRegexConverterGroupList::MarkNameShared(const std::u16string& Name) {
  TRegexConverterGroup* g = FindByName(Name);
  if (!g) return false;
  g->NameShared = true;
  NamesShared = true;
  return true;
}

// G must not be null and must belong to this list, since its Index is used directly as a position
// here.
TRegexConverterGroup* TRegexConverterGroupList::Next(const TRegexConverterGroup* G) const {
  const size_t i = static_cast<size_t>(G->Index) + 1;
  return i < Items.size() ? Items[i].get() : nullptr;
}

TRegexConverterGroup* TRegexConverterGroupList::Prev(const TRegexConverterGroup* G) const {
  return G->Index > 0 ? Items[static_cast<size_t>(G->Index) - 1].get() : nullptr;
}

// ---- construction and settings ----

TRegexConverter::TRegexConverter() {
  // The generator gets a pointer to Output and a callback that captures this, so the converter has
  // to stay at one address for its whole life. The callback asks for TargetOptions when it is
  // called, and so gets the options of the nest that is innermost at that moment.
  Tree.Options = std::make_unique<TRegexOptionsFlavored>();
  ParseText = &SourceText;
  Generator.Output = &Output;
  Generator.OnOptions = [this](TRegexOptionsFlavored& Opts) { Opts.Assign(TargetOptions()); };
}

TRegexConverter::~TRegexConverter() = default;

// Also resets the display name to the flavor's own, so a custom name has to be set with
// SetSourceName after this call.
void TRegexConverter::SetSourceFlavor(TRegexFlavor Flavor) {
  SourceFlavor = Flavor;
  Tree.Flavor = Flavor;
  SourceName = RegexFlavorName(Flavor);
  Tree.FlavorName = SourceName;
}

void TRegexConverter::SetSourceName(const std::u16string& Name) {
  SourceName = Name;
  Tree.FlavorName = Name;
}

void TRegexConverter::SetTargetFlavor(TRegexFlavor Flavor) {
  TargetFlavor = Flavor;
  Generator.Flavor = Flavor;
  TargetName = RegexFlavorName(Flavor);
}

void TRegexConverter::SetSourceSplitFlavor(TRegexSplitFlavor Flavor) {
  SourceSplitFlavor = Flavor;
  SourceSplitName = RegexSplitFlavorName(Flavor);
}

void TRegexConverter::SetTargetSplitFlavor(TRegexSplitFlavor Flavor) {
  TargetSplitFlavor = Flavor;
  TargetSplitName = RegexSplitFlavorName(Flavor);
}

// S asks the source flavor and T the target flavor for one bit in the table of the given kind;
// most decisions in the converter are a comparison of the two.
bool TRegexConverter::S(int Kind, int Index) const { return RegexFlavorHas(SourceFlavor, Kind, Index); }
bool TRegexConverter::T(int Kind, int Index) const { return RegexFlavorHas(TargetFlavor, Kind, Index); }

// ---- Convert ----

std::u16string TRegexConverter::Convert(const std::u16string& Regex, TRegexOptionsFlavored& SourceOpts,
                                        TRegexOptionsFlavored& TargetOpts, TRegexConverterGroupList& AGroups) {
  // The walk recurses once per nested group or class, and the token limit
  // allows some 25,000 levels. A short regex cannot nest deeply, and a
  // thread per conversion is not free.
  if (Regex.size() <= kShortRegex) return ConvertHere(Regex, SourceOpts, TargetOpts, AGroups);
  // The lambda captures locals and parameters by reference and fills result, so this relies on
  // RunOnBigStack returning only after the lambda has finished.
  std::u16string result;
  RunOnBigStack([&] { result = ConvertHere(Regex, SourceOpts, TargetOpts, AGroups); });
  return result;
}

std::u16string TRegexConverter::ConvertHere(const std::u16string& Regex, TRegexOptionsFlavored& SourceOpts,
                                            TRegexOptionsFlavored& TargetOpts, TRegexConverterGroupList& AGroups) {
  SourceText.SetText(Regex);
  // Token positions are offsets into whatever ParseText points to, which is the preprocessed text
  // for these flavors. Code that reads the source by token position must go through ParseText, as
  // SourceRange does, and not through SourceText.
  if (RegexFlavorNeedsPreprocessor(SourceFlavor)) {
    if (!Preprocessor) Preprocessor = std::make_unique<TRegexPreprocessor>();
    Preprocessor->SetRegexFlavor(SourceFlavor);
    if (!PreprocessedText) PreprocessedText = std::make_unique<TKVEditorDataUnicodeString>();
    PreprocessedText->Clear();
    Preprocessor->Execute(SourceText, *PreprocessedText, 0, SourceText.Size);
    ParseText = PreprocessedText.get();
  } else {
    // ParseText may still point into this buffer from the previous conversion, so it is redirected
    // on the next line before anything reads it.
    PreprocessedText.reset();
    ParseText = &SourceText;
  }

  // The state of the previous conversion.
  Generator.Clear();
  Generator.GuardedChars = nullptr;
  Backrefs.clear();
  Nesting.clear();
  LastClosed.reset();
  LastWidth = 0;
  TopLevelAlternation = false;
  Errors.Clear();
  Unsupported.Clear();
  Differences.Clear();
  Tree.Clear();
  PendingExtraGroup = false;
  ExtraGroups = 0;
  NextBranchGroup = nullptr;
  BranchResets.clear();
  ClassNegated = false;
  NegationEnd = 0;
  PendingBracket = PendingCaret = PendingBackslash = PendingHyphen = false;
  StartAnchored = EndAnchored = ImplicitAnchors = false;
  // Groups keeps pointing at the caller's list after the return, and the two generator callbacks
  // read it, so the list must outlive any later use of them.
  Groups = &AGroups;
  Generator.OnGroupCount = [this] { return Groups ? Groups->Count : 0; };
  Generator.OnNewGroup = [this] {
    // Without a group the callback reports number 0.
    TRegexConverterGroup* g = NumberedGroup(nullptr);
    return g ? g->Number : 0;
  };

  // Quantifier runs the target must group, and possessive quantifiers it
  // writes as atomic groups.
  bool anyStacked = false, targetLacks = false;
  // targetLacks needs just one of the three bits that the source has and the target has not. With
  // 19 and 20 in the source and only 19 in the target, it becomes true at 20 and run grouping is
  // switched on below. A source with none of the bits leaves grouping off, whatever the target
  // does.
  for (int bit : {19, 20, 21})
    if (S(3, bit)) {
      anyStacked = true;
      if (!T(3, bit)) targetLacks = true;
    }
  GroupStackedQuantifiers = anyStacked && (targetLacks || S(3, 22) != T(3, 22) || T(3, 23));
  PossessiveAsAtomic = T(6, 72) && !T(3, 14);

  // This changes the caller's option object. The tree gets its copy afterwards, so the parser
  // works with the restricted options.
  SourceOpts.RestrictToFlavor(SourceFlavor);
  Tree.Options->Assign(SourceOpts);
  Tree.Flavor = SourceFlavor;
  Tree.FlavorName = SourceName;

  Parser.Helpful = Helpful;
  Parser.Parse(ParseText, 0, ParseText->Size, &Tree);

  CanMatchEmpty = Tree.CanMatchZeroLength();
  LooksBeforeStart = Tree.LooksBeforeMatchStart();

  // An oversized tree yields this one error and an empty result; the conversion passes are
  // skipped.
  if (Tree.TokenCount > TRegexTree::kMaxTokens) {
    Errors.Add(msg::kTooLong);
    return std::u16string();
  }

  // The second argument tells whether the caller passed one object for both sides, in which case
  // writing the target options also overwrites the source options.
  ConvertOptions(TargetOpts, &SourceOpts == &TargetOpts);
  ConvertLeadingModifiers();
  WriteImplicitStart();
  // The order of the passes matters: the implicit start is written before the tokens and the
  // implicit end after them, and references are converted once the walk and FinishGroups are done
  // with the groups. False lets the walk run through top-level alternation to the end.
  ConvertTokens(Tree.Root.get(), false);
  FinishGroups();
  ConvertGroupReferences();
  WriteImplicitEnd();
  CheckDuplicateGroupNames();

  // Zero-length matches, for match actions (replace and split actions get
  // this from their own converters).
  if (CanMatchEmpty && Purpose == 0 && GlobalSourceOptions.SkipZeroLength == GlobalTargetOptions.SkipZeroLength) {
    (void)(CompareFlavorFlag(16, msg::kZeroAfterPrevious, msg::kNoZeroAfterPrevious) ||
           CompareFlavorFlag(18, msg::kZeroSkipBacktrack, msg::kZeroSkipAdvance) ||
           CompareFlavorFlag(19, msg::kZeroAdvanceOne, msg::kZeroSamePosition) ||
           CompareFlavorFlag(20, msg::kZeroEndSkipAfterBefore, msg::kZeroEndFindAfterBefore) ||
           CompareFlavorFlag(17, msg::kZeroEndSkipAfterEnd, msg::kZeroEndFindAfterEnd));
  }
  // Leftmost-longest against eager quantifiers.
  if (S(1, 15) != T(1, 15) && Tree.HasMultipleQuantifiers() &&
      !(S(3, 13) && Tree.HasLazyQuantifier(Tree.Root.get())))
    AddDifference(S(1, 15), msg::kLongestQuantifiers, msg::kEagerQuantifiers);

  return Output.Text;
}

// ---- the nesting stack ----

TRegexOptionsFlavored& TRegexConverter::SourceOptions() {
  // Options of the innermost nest, or the global ones outside any nest. It is a reference, and a
  // nest without options of its own shares its parent's object, so a change made through it can
  // reach further than the current nest.
  return Nesting.empty() ? GlobalSourceOptions : *Nesting.back()->InForceSource;
}

TRegexOptionsFlavored& TRegexConverter::TargetOptions() {
  return Nesting.empty() ? GlobalTargetOptions : *Nesting.back()->InForceTarget;
}

// Opens a nest and returns its index on the stack. The parent's options and lookaround depth are
// read first and the new entry is pushed last, because SourceOptions and TargetOptions look at the
// top of the stack.
int32_t TRegexConverter::PushNest(TRegexTreeToken* Token, std::unique_ptr<TRegexOptionsFlavored> SourceOpts,
                                  std::unique_ptr<TRegexOptionsFlavored> TargetOpts, TRegexConverterGroup* Group,
                                  uint8_t Kind) {
  auto n = std::make_unique<TNestDetails>();
  n->InForceSource = &SourceOptions();
  n->InForceTarget = &TargetOptions();
  // Kinds 1 and 2 add one level and the others inherit the depth: a kind 1 nest inside a kind 2
  // nest gets 2, and a kind 0 nest within that still has 2.
  n->Lookarounds = (Nesting.empty() ? 0 : Nesting.back()->Lookarounds) + (Kind == 1 || Kind == 2 ? 1 : 0);
  // Null means that the nest keeps the options in force around it.
  if (SourceOpts) n->SetSourceOptions(std::move(SourceOpts));
  if (TargetOpts) n->SetTargetOptions(std::move(TargetOpts));
  n->SourceStart = Token ? Token->StartPos : 0;
  n->OutputStart = OutputLength();
  n->Group = Group;
  n->Kind = Kind;
  Nesting.push_back(std::move(n));
  return static_cast<int32_t>(Nesting.size()) - 1;
}

// Adds to the width of the innermost nest; outside any nest nothing is recorded, not even
// LastWidth. A negative Width is a marker and is left alone by later additions.
void TRegexConverter::AddWidth(int32_t Count) {
  if (Nesting.empty()) return;
  TNestDetails& e = *Nesting.back();
  if (e.Width >= 0) {
    // Summed in 64 bits so that overflow can be seen: 2147483647 plus 1 is stored as -2 rather
    // than wrapping round.
    const int64_t sum = int64_t(e.Width) + Count;
    e.Width = sum > INT32_MAX ? -2 : static_cast<int32_t>(sum);
  }
  LastWidth = Count;
}

void TRegexConverter::CheckCaseChar(char16_t Ch, bool InClass) {
  CheckCaseRange(Ch, Ch, InClass);
  // Inside a class the character is one of several choices, so it adds no width of its own.
  if (!InClass) AddWidth(1);
}

// Gives the first UTF-16 code unit after the token, or false with Ch untouched if there is none.
// For literal tokens it is read from the source text, and a surrogate pair gives only its first
// half; other tokens supply their Char field.
bool TRegexConverter::NextChar(const TRegexTreeToken* Token, char16_t& Ch) {
  const TRegexTreeToken* next = Token->Next.get();
  if (!next) return false;
  if (next->TokenType == rttLiteral || next->TokenType == rttClassLiteral) {
    const std::u16string s = SourceRange(Token->EndPos, Token->EndPos + 2);
    if (s.empty()) return false;
    Ch = s[0];
  } else {
    Ch = next->Char;
  }
  return true;
}

bool TRegexConverter::NextCharIn(const TRegexTreeToken* Token, const TPatternChar& Set) {
  char16_t c = 0;
  return NextChar(Token, c) && Set.Contains(c);
}

std::u16string TRegexConverter::SourceRange(int32_t From, int32_t To) {
  // From is limited first and To then to at least From, so the range is valid for any input. With
  // a size of 5, the range 4 to 9 becomes 4 to 5, and 7 to 9 becomes 5 to 5, which is empty.
  From = std::clamp(From, 0, ParseText->Size);
  To = std::clamp(To, From, ParseText->Size);
  return ParseText->GetText(From, To);
}

void TRegexConverter::CopySource(int32_t From, int32_t To) { Output.AppendString(SourceRange(From, To)); }

void TRegexConverter::CopyToken(const TRegexTreeToken* Token) { CopySource(Token->StartPos, Token->EndPos); }

void TRegexConverter::AddTokenError(const TRegexTreeToken* Token) { Errors.Add(Token->ErrorMessage(Tree)); }

// ---- the token walk ----

TRegexTreeToken* TRegexConverter::ConvertTokens(TRegexTreeToken* First, bool StopAtAlternation) {
  // ConvertToken takes t by reference, so a conversion may move it on over tokens it has dealt
  // with; the loop continues after the one it is left at. The result is the alternation operator
  // where the walk stopped, or null when the tokens ran out.
  for (TRegexTreeToken* t = First; t; t = t->Next.get()) {
    // Has to come before the switch, since a group around the token must be opened before the
    // token's own text is written.
    if (GroupStackedQuantifiers || PossessiveAsAtomic) OpenStackedQuantifierGroups(t);
    switch (t->TokenType) {
      case rttLiteral:
        WriteLiteral(SourceRange(t->StartPos, t->EndPos), false, true);
        break;
      case rttWhitespace:
        // Whitespace is dropped when the target is not in free-spacing mode, where it would be
        // matched literally. The kind 3, index 41 form is dropped in either mode.
        if (TargetOptions().FreeSpacing && !(t->Aspect.Kind == 3 && t->Aspect.Index == 41)) CopyToken(t);
        break;
      case rttToken:
        // Tested before conversion, so the operator is still unwritten when the caller gets it
        // back.
        if (StopAtAlternation && t->IsAlternationOperator()) return t;
        ConvertToken(t);
        break;
      case rttClassItem:
        ConvertCharClass(t);
        break;
      case rttInvalid:
        if (IsInvalidClassAspect(t->Aspect))
          ConvertCharClass(t);
        else if (t->Aspect.Kind == 4)
          ConvertClassItem(t, false);
        else
          ConvertToken(t);
        break;
      // The remaining token types are reported as errors. After a bad quantifier the quantifiers
      // that go with it are skipped, while a bad scope group is still handed to ConvertGroup so
      // that its contents are converted.
      default:
        // A relative reference beyond the groups before it is copied by
        // the reference conversion, which reports it.
        if (t->Aspect.Kind == 6 && t->Aspect.Index >= 15 && t->Aspect.Index <= 20 && t->GroupNumber < 0 &&
            !t->FindGroupBackward()) {
          ConvertGroup(t);
          break;
        }
        AddTokenError(t);
        if (t->Aspect.Kind == 3)
          SkipQuantifiers(t);
        else if (IsScopeGroupAspect(t->Aspect))
          ConvertGroup(t);
        break;
    }
    // A conversion may leave t null, and the loop's step would then read through it.
    if (!t) break;
  }
  return nullptr;
}

// Dispatches on the aspect's kind. The pointer is passed by reference so that a handler can move
// the walk in ConvertTokens forward.
void TRegexConverter::ConvertToken(TRegexTreeToken*& Token) {
  switch (Token->Aspect.Kind) {
    case 0:
      Generator.WriteChar(0, false);
      break;
    case 1:
      ConvertDotOrAlternation(Token);
      break;
    case 2:
      ConvertCharacter(Token, false);
      break;
    case 3:
      ConvertQuantifier(Token);
      break;
    case 4:
      ConvertClassItem(Token, false);
      break;
    case 5:
      ConvertAnchor(Token);
      break;
    case 6:
      ConvertGroup(Token);
      break;
    case 7:
      ConvertUnicodeProperty(Token);
      break;
    default:
      ConvertOtherToken(Token);
      break;
  }
}

// ---- messages ----

void TRegexConverter::AddSidePair(TRegexConverterErrorList& List, const std::u16string& SourceSide,
                                  const std::u16string& TargetSide) {
  // Each half is filled in with its own flavor name and the halves are joined by two spaces. With
  // names X and Y, "%s allows it" and "%s forbids it" give "X allows it  Y forbids it".
  List.Add(FormatMessage(SourceSide, SourceName) + u"  " + FormatMessage(TargetSide, TargetName));
}

// HasText goes to the side that has the feature, and the source side still comes first. If only
// the target has it, the message is HasNotText about the source followed by HasText about the
// target.
void TRegexConverter::AddDifference(bool SourceHas, const std::u16string& HasText, const std::u16string& HasNotText) {
  AddSidePair(Differences, SourceHas ? HasText : HasNotText, SourceHas ? HasNotText : HasText);
}

void TRegexConverter::AddDifferenceWithIntro(bool SourceHas, const std::u16string& Intro,
                                             const std::u16string& HasText, const std::u16string& HasNotText) {
  Differences.Add(Intro + u"  " + FormatMessage(SourceHas ? HasText : HasNotText, SourceName) + u"  " +
                  FormatMessage(SourceHas ? HasNotText : HasText, TargetName));
}

void TRegexConverter::AddSplitDifference(bool SourceHas, const std::u16string& Intro,
                                         const std::u16string& SecondIntro, const std::u16string& HasText,
                                         const std::u16string& HasNotText) {
  // The second intro is optional; when it is empty no separator is added, which avoids a run of
  // four spaces.
  std::u16string intro = Intro;
  if (!SecondIntro.empty()) intro += u"  " + SecondIntro;
  AddDifferenceWithIntro(SourceHas, intro, HasText, HasNotText);
}

void TRegexConverter::AddDifferencePair(bool Flag, const std::u16string& Text1, const std::u16string& Text2,
                                        const std::u16string& Text3, const std::u16string& Text4) {
  // Texts 1 and 2 describe the source and 3 and 4 the target. They are paired crosswise, 1 with 4
  // and 2 with 3.
  if (Flag)
    AddSidePair(Differences, Text1, Text4);
  else
    AddSidePair(Differences, Text2, Text3);
}

namespace {

// One bit of a per-flavor table on both sides; a bit beyond the table's
// width is absent on both.
template <class Report>
bool CompareBit(TRegexFlavor Source, TRegexFlavor Target, int Kind, int Bit, Report&& R) {
  // R runs only when the sides differ, and receives whether the source is the one that has the
  // bit.
  const bool s = RegexFlavorHas(Source, Kind, Bit), t = RegexFlavorHas(Target, Kind, Bit);
  if (s == t) return false;
  R(s);
  return true;
}

}  // namespace

// Returns true when a difference was reported. Callers can thus chain calls with || to report just
// the first one, as ConvertHere does for zero-length matches; the order of such a chain decides
// which message wins.
bool TRegexConverter::CompareFlavorFlag(int Bit, const std::u16string& HasText, const std::u16string& HasNotText) {
  return CompareBit(SourceFlavor, TargetFlavor, 1, Bit, [&](bool s) { AddDifference(s, HasText, HasNotText); });
}

bool TRegexConverter::CompareFlavorBehavior(int Bit, const std::u16string& HasText,
                                            const std::u16string& HasNotText) {
  return CompareBit(SourceFlavor, TargetFlavor, 4, Bit, [&](bool s) { AddDifference(s, HasText, HasNotText); });
}

bool TRegexConverter::CompareFlavorBehaviorWithIntro(int Bit, const std::u16string& Intro,
                                                     const std::u16string& HasText,
                                                     const std::u16string& HasNotText) {
  return CompareBit(SourceFlavor, TargetFlavor, 4, Bit,
                    [&](bool s) { AddDifferenceWithIntro(s, Intro, HasText, HasNotText); });
}

bool TRegexConverter::CompareFlavorGroupBehavior(int Bit, const std::u16string& HasText,
                                                 const std::u16string& HasNotText) {
  return CompareBit(SourceFlavor, TargetFlavor, 6, Bit, [&](bool s) { AddDifference(s, HasText, HasNotText); });
}

bool TRegexConverter::CompareFlavorQuantifierBehavior(int Bit, const std::u16string& HasText,
                                                      const std::u16string& HasNotText) {
  return CompareBit(SourceFlavor, TargetFlavor, 3, Bit, [&](bool s) { AddDifference(s, HasText, HasNotText); });
}

bool TRegexConverter::CompareFlavorAnchorBehavior(int Bit, const std::u16string& HasText,
                                                  const std::u16string& HasNotText) {
  return CompareBit(SourceFlavor, TargetFlavor, 5, Bit, [&](bool s) { AddDifference(s, HasText, HasNotText); });
}

std::u16string TRegexConverter::SkipZeroLengthText(TRegexFlavor Flavor) {
  // Bit 28 matters only when bit 27 is set: it separates skipping as an option from skipping at
  // all times.
  if (!RegexFlavorHas(Flavor, 0, 27)) return msg::kSkipZeroNever;
  return RegexFlavorHas(Flavor, 0, 28) ? msg::kSkipZeroOption : msg::kSkipZeroAlways;
}

}  // namespace vtq
