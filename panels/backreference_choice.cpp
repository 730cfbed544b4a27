/*
 * Keeps the state behind a reference dialog and turns it into text through a generator. Prepare
 * stores the writers, applies the presets and parses the regex, then TreeParsed limits the choice
 * to groups that exist and that the writer can express. Later input from the caret, the name and
 * number boxes or the radio buttons updates the same fields and keeps OkEnabled in step with the
 * tree. WriteResult finally sends the selected name or number to the stored writer, with call
 * behaviour or case conversion where the kind has one. The writers are borrowed pointers, so they
 * must outlive the last call that uses them.
 */
#include "panels/backreference_choice.h"

#include <algorithm>

#include "buffer/unicode_string_data.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/flavor_lookups.h"
#include "flavors/regex_options_flavored.h"
#include "flavors/regex_parser_flavored.h"
#include "flavors/regex_tree_flavored.h"
#include "regex/regex_feature_sets.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// The case conversions offered, in the order they are tested.
constexpr uint8_t kCaseModes[] = {ccUpper,          ccLower,           ccSentence,        ccSentenceFirstLetter,
                                  ccTitle,          ccUpperLowerFirst, ccCapitalizeFirst, ccLowerFirst};

}  // namespace

// Kept whole: the four steps share the flags.
void UpdateCallBehavior(const TRegexGenerator& W, bool Recursion, bool Named, bool FromAtomicChoice,
                        TCallBehavior& B) {
  using C = TCallBehavior;
  const TAspectSet6& syntaxes = Named ? RegexNamedCalls : RegexNumberedCalls;
  // Whether a syntax behaves so; the recursion syntaxes have no capture flag.
  auto has = [&](bool Atomic, bool Isolated, bool Restores, bool Captures) {
    if (Recursion) return !Captures && W.HasRecursionBehavior(Atomic, Isolated, Restores);
    // HasCallBehavior takes Captures before Restores, the reverse of this lambda's own order;
    // swapping them would still compile, as all are bool.
    return W.HasCallBehavior(syntaxes, Atomic, Isolated, Captures, Restores);
  };
  B.CaptureEnabled = {false, false, false, false};
  // Calls that unset their captures at their return isolate the groups
  // inside from those outside.
  if (RegexFlavorHas(W.Flavor, faCallUnsetsCaptures)) {
    B.BacktrackEnabled = has(false, true, true, false);
    B.AtomicEnabled = has(true, true, true, false);
    // Isolation is the sole capture choice here, so any other selection is moved to it further
    // down.
    B.CaptureEnabled[C::cbIsolated] = true;
  } else {
    B.BacktrackEnabled = B.AtomicEnabled = false;
    for (bool atomic : {false, true})
      for (bool restores : {false, true})
        for (bool captures : {false, true}) {
          // Each supported combination enables its backtracking button, whichever mode is selected
          // now.
          if (!has(atomic, false, restores, captures)) continue;
          (atomic ? B.AtomicEnabled : B.BacktrackEnabled) = true;
          // Capture choices are offered for the selected mode only: a syntax that is atomic and
          // captures does not enable cbCapture while B.Atomic is false.
          if (atomic != B.Atomic) continue;
          // Restoring outranks capturing, so a syntax with both flags counts as cbPopCapture.
          B.CaptureEnabled[restores ? C::cbPopCapture : captures ? C::cbCapture : C::cbNoCapture] = true;
        }
  }
  // Selecting the other backtracking button runs its click, which offers the
  // capture choices of the new selection.
  if (!FromAtomicChoice && ((!B.Atomic && !B.BacktrackEnabled) || (B.Atomic && !B.AtomicEnabled))) {
    B.Atomic = !B.Atomic;
    // Passing true for FromAtomicChoice stops a second flip, so this recurses at most once even
    // when neither mode has a syntax.
    return UpdateCallBehavior(W, Recursion, Named, true, B);
  }
  if (B.CaptureEnabled[B.Capture]) return;
  // Fallbacks in order of preference, the first row for calls and the second for recursion.
  const C::TCapture order[2][3] = {{C::cbPopCapture, C::cbIsolated, C::cbNoCapture},
                                   {C::cbNoCapture, C::cbIsolated, C::cbPopCapture}};
  // Stays selected when nothing in the row is enabled. For calls this is how cbCapture gets
  // picked, as their row leaves it out.
  B.Capture = Recursion ? C::cbPopCapture : C::cbCapture;
  for (C::TCapture c : order[Recursion])
    if (B.CaptureEnabled[c]) {
      B.Capture = c;
      break;
    }
}

TBackreferenceChoice::TBackreferenceChoice(TKind AKind) : Kind(AKind) {}
// Defined here because the header only forward-declares the types held by unique_ptr, and deleting
// them needs the complete types.
TBackreferenceChoice::~TBackreferenceChoice() = default;

void TBackreferenceChoice::Prepare(const std::u16string& Regex, const TRegexOptionsFlavored* Options,
                                   TRegexFlavor Flavor, TRegexGeneratorBase& Writer, TRegexGenerator* RegexWriter,
                                   int32_t ANumber, const std::u16string& AName, uint8_t ACaseMode,
                                   uint8_t CallAspect) {
  writer_ = &Writer;
  regex_writer_ = RegexWriter;
  // A provisional limit: 150 becomes 99 here, and TreeParsed then clamps it to the real group
  // count.
  if (ANumber > 0) {
    NumberMax = 99;
    Number = std::min(ANumber, 99);
    Named = false;
  }
  // Tested after the number, so a name wins when both are given.
  if (!AName.empty()) {
    Name = AName;
    Named = true;
  }
  if (Kind == bkReplace) {
    UpdateCaseOptions();
    if (ANumber > 0 || !AName.empty()) SetCaseMode(ACaseMode);
  }
  if (Kind == bkCall && regex_writer_) {
    UpdateCallBehavior(*regex_writer_, false, Named, false, Behavior);
    // A preset syntax overrides both Named and the behaviour, but only if it is a call the flavor
    // supports.
    if (RegexCalls.Contains(CallAspect) && RegexFlavorHas(Flavor, rakGroups, CallAspect)) {
      Named = RegexNamedCalls.Contains(CallAspect);
      bool atomic = false, restores = false, stores = false;
      RegexFlavorCallBehavior(Flavor, CallAspect, atomic, restores, stores);
      Behavior.Atomic = atomic;
      Behavior.Capture = RegexFlavorHas(Flavor, faCallUnsetsCaptures) ? TCallBehavior::cbIsolated
                         : restores                                  ? TCallBehavior::cbPopCapture
                         : stores                                    ? TCallBehavior::cbCapture
                                                                     : TCallBehavior::cbNoCapture;
      // Run again because the enabled capture choices depend on the Named and Atomic values just
      // set.
      UpdateCallBehavior(*regex_writer_, false, Named, false, Behavior);
    }
  }
  // The regex as the colourer of the dialog's box parses it.
  source_ = std::make_unique<TKVEditorDataUnicodeString>(Regex);
  tree_ = std::make_unique<TRegexTreeFlavored>();
  tree_->Flavor = Flavor;
  tree_->FlavorName = RegexFlavorName(Flavor);
  auto options = std::make_unique<TRegexOptionsFlavored>();
  if (Options) options->Assign(*Options);
  tree_->Options = std::move(options);
  TRegexParserFlavored parser(false);
  parser.Parse(source_.get(), 0, source_->Size, tree_.get());
  // Must come last: it reads the tree, the writers and the preset Name and Number.
  TreeParsed();
}

// For backreferences the count stops at the first number the writer refuses, because the dialog
// offers one unbroken range: with 12 groups and number 10 refused, Count is 9. Calls take all
// groups or none.
void TBackreferenceChoice::ListGroups(int32_t& Count) {
  Names.clear();
  Count = 0;
  if (Kind == bkCall) {
    if (regex_writer_ && regex_writer_->CanWriteNumberedCall()) Count = tree_->GroupCount;
    if (regex_writer_ && regex_writer_->CanWriteNamedCall()) Names.assign(tree_->GroupNames.begin(), tree_->GroupNames.end());
    return;
  }
  while (Count < tree_->GroupCount && writer_->CanWriteNumberedBackreference(Count + 1)) ++Count;
  for (const std::u16string& name : tree_->GroupNames)
    if (writer_->CanWriteNamedBackreference(name)) Names.push_back(name);
}

// The groups of the new tree: the ways of choosing that have any, the
// remembered name kept when the tree still has it.
void TBackreferenceChoice::TreeParsed() {
  const std::u16string remembered = Name;
  int32_t count = 0;
  ListGroups(count);
  NumberEnabled = count > 0;
  if (NumberEnabled) {
    NumberMax = count;
    // Clamping is valid only because count is at least 1 here; with 5 groups a preset of 99
    // becomes 5.
    Number = std::clamp(Number, 1, count);
  }
  NamedEnabled = !Names.empty();
  if (NamedEnabled) {
    Name = std::find(Names.begin(), Names.end(), remembered) != Names.end() ? remembered : Names.front();
    // Switches to names when they are the only way left to refer to a group.
    if (!Named && !NumberEnabled) Named = true;
  } else {
    Name.clear();
    Named = false;
  }
  if (Named)
    ChooseName(Name);
  else
    OkEnabled = NumberEnabled && tree_->GroupByNumber(Number) != nullptr;
}

const TRegexTreeToken* TBackreferenceChoice::CaretMoved(int32_t Caret, int32_t TextSize, bool HasSelection,
                                                        int32_t SelectionStart) {
  if (!tree_) return nullptr;
  // True at the end of the text or at the right end of a selection: with 2 to 5 selected and the
  // caret at 5, it is set.
  const bool at_end = Caret == TextSize || (HasSelection && SelectionStart < Caret);
  // From this token the walk climbs to the nearest capturing group, passing over those that have a
  // name but no positive number.
  const TRegexTreeToken* t = tree_->TokenAt(Caret, at_end);
  while (t && !(t->IsCapturingGroup() && !(t->GroupNumber <= 0 && !t->GroupName.empty()))) t = t->Parent;
  if (!t) return nullptr;
  if (!t->GroupName.empty() && NamedEnabled) {
    Named = true;
    Name = t->GroupName;
  } else {
    Named = false;
    Number = t->GroupNumber;
  }
  OkEnabled = true;
  if (Kind == bkReplace) UpdateCaseOptions();
  return t;
}

// Keeps the name even when no group bears it; OkEnabled then records that it cannot be used.
const TRegexTreeToken* TBackreferenceChoice::ChooseName(const std::u16string& AName) {
  Named = true;
  Name = AName;
  const TRegexTreeToken* g = tree_ && !AName.empty() ? tree_->GroupByName(AName) : nullptr;
  OkEnabled = g != nullptr;
  return g;
}

const TRegexTreeToken* TBackreferenceChoice::ChooseNumber(int32_t ANumber) {
  Named = false;
  Number = ANumber;
  const TRegexTreeToken* g = tree_ ? tree_->GroupByNumber(ANumber) : nullptr;
  OkEnabled = g != nullptr;
  return g;
}

void TBackreferenceChoice::SetNamed(bool Value) {
  // Set before the updates below, since both the case options and the call syntaxes depend on it.
  Named = Value;
  if (Kind == bkReplace) UpdateCaseOptions();
  if (Kind == bkCall && regex_writer_) UpdateCallBehavior(*regex_writer_, false, Named, false, Behavior);
  if (Named)
    ChooseName(Name);
  else
    ChooseNumber(Number);
}

void TBackreferenceChoice::BehaviorChanged(bool FromAtomicChoice) {
  if (regex_writer_) UpdateCallBehavior(*regex_writer_, false, Named, FromAtomicChoice, Behavior);
}

void TBackreferenceChoice::UpdateCaseOptions() {
  auto* w = dynamic_cast<TRegexReplaceGenerator*>(writer_);
  CaseEnabled.fill(false);
  CaseEnabled[0] = true;
  if (!w) return;
  // A named reference asks whether the conversion can be written at all, a numbered one whether it
  // can be written for a backreference.
  for (uint8_t mode : kCaseModes)
    CaseEnabled[mode] = Named ? w->CanWriteCaseConversion(mode) : w->CanWriteBackreferenceCase(mode);
}

// A disabled mode reads as 0 but stays stored, so it returns once the flavor or reference kind
// allows it again. The range test must precede the array access.
uint8_t TBackreferenceChoice::GetCaseMode() const { return CaseMode < 10 && CaseEnabled[CaseMode] ? CaseMode : 0; }

void TBackreferenceChoice::SetCaseMode(uint8_t Mode) {
  CaseMode = std::find(std::begin(kCaseModes), std::end(kCaseModes), Mode) != std::end(kCaseModes) ? Mode : 0;
}

void TBackreferenceChoice::WriteResult() {
  if (!writer_) return;
  if (Kind == bkCall) {
    if (!regex_writer_) return;
    const TCallBehavior& b = Behavior;
    if (Named)
      regex_writer_->WriteNamedCallWithBehavior(Name, b.Atomic, b.Captures(), b.Restores());
    else
      regex_writer_->WriteNumberedCallWithBehavior(Number, b.Atomic, b.Captures(), b.Restores());
  } else if (Kind == bkReplace) {
    // Unchecked cast: a bkReplace choice must have been prepared with a TRegexReplaceGenerator.
    auto* w = static_cast<TRegexReplaceGenerator*>(writer_);
    if (Named)
      w->WriteNamedBackreferenceCased(Name, GetCaseMode());
    else
      w->WriteNumberedBackreferenceCased(Number, GetCaseMode());
  } else if (Named) {
    writer_->WriteNamedBackreference(Name, -1);
  } else {
    writer_->WriteNumberedBackreference(Number, -1);
  }
}

}  // namespace vtq
