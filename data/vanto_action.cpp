/*
 * Keeps one regular expression consistent with its preset's flavors and turns it into compiled
 * patterns, writer setups and display texts. The setters call Validate, which fits the options and
 * split settings to the flavor flags; Assign and AssignRegex copy most fields straight over and so
 * rely on a source that is already consistent. Compile runs the action through compilers shared by
 * the whole process, and GetCompileError reads the error from those same compilers, so ask for it
 * before another action compiles. UpdateParameters passes the placeholders through a spare list,
 * from which CollectParameters gives returning names their old descriptions and defaults.
 */
#include "data/vanto_action.h"

#include <algorithm>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "convert/regex_generator.h"
#include "convert/regex_replace_generator.h"
#include "data/messages.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/regex_compiler_flavored.h"
#include "flavors/replace_compiler_flavored.h"
#include "pattern/split_flavors.h"
#include "pattern/split_flavors.h"
#include "platform/exception.h"
#include "platform/utf.h"
#include "text/case_conversion.h"
#include "text/line_breaks.h"
#include "text/string_tools.h"

namespace vtq {

namespace {

// Option rules of a regex flavor (aspect kind 0): an option is the user's
// choice when the flavor offers it and lets it be off.
enum : int {
  // The offered and can-be-off bits work as pairs: OptionsDescription lists such an option only
  // when both are set, since otherwise the user has nothing to choose.
  oaCaseOffered = 0,
  oaCaseCanBeOff = 1,
  oaFreeSpacingOffered = 3,
  oaFreeSpacingCanBeOff = 4,
  oaDotAllOffered = 6,
  oaDotAllCanBeOff = 7,
  oaMultiLineOffered = 9,
  oaMultiLineCanBeOff = 10,
  // With this bit set, OptionsDescription gives one combined entry for the multi-line option and
  // leaves the two dot-all bits unread.
  oaMultiLineSwitchesDot = 12,  // one option switches both multi-line and dot-all
  oaExplicitCaptureOffered = 18,
  oaExplicitCaptureCanBeOff = 19,
  oaNamedDuplicatesOffered = 21,
  oaNamedDuplicatesCanBeOff = 22,
  oaUngreedyOffered = 24,
  oaUngreedyCanBeOff = 25,
  oaSkipZeroLengthOffered = 27,
  oaSkipZeroLengthCanBeOff = 28,
  // Has no can-be-off partner; the bit alone makes the option appear.
  oaStringSyntax = 31,
};
// Bits 13-17: the multi-line line-break choices the flavor offers.
constexpr int kLineBreakChoiceFirst = 13, kLineBreakChoiceLast = 17;
// Replacement flavor (aspect kind 9): the replacement may use string syntax.
constexpr int kReplaceStringSyntax = 104;

// The shift must be done in 64 bits because the split flags go past bit 31; n must stay below 64.
constexpr uint64_t Bit(unsigned n) { return uint64_t{1} << n; }
constexpr uint64_t kPositiveLimitKinds = 0xE;   // bits 1-3: some positive limit is taken
constexpr uint64_t kZeroLimitKinds = 0x3E;      // bits 1-5: a zero limit means something
// Contains the bits of kOtherNegativeKinds, so a flavor that takes other negative limits counts as
// taking -1 too.
constexpr uint64_t kMinusOneLimitKinds = 0x3C0; // bits 6-9
constexpr uint64_t kOtherNegativeKinds = 0x380; // bits 7-9: negative limits other than -1
constexpr uint64_t kCapturedTextKinds = Bit(sfGroups) | Bit(sfLastGroupOnly);
// Bits 10, 11, 13-16, 18, 20-24, 30-35, 37-42: ways empty strings enter the result.
constexpr uint64_t kEmptyStringKinds = 0x7EFC1F5EC00;
// Used by DefaultLimit for a flavor where neither 0 nor -1 means unbounded: a limit large enough
// to act almost like none.
constexpr int32_t kDefaultPositiveLimit = 99999;
constexpr size_t kMaxCaption = 128;
constexpr size_t kMaxIdentifier = 63;

bool Has(uint64_t Flags, unsigned B) { return (Flags & Bit(B)) != 0; }

bool A0(TRegexFlavor f, int bit) { return RegexFlavorHas(f, 0, bit); }

// Deliberately ASCII only: a letter of another script inside %...% stops the text from being a
// placeholder.
bool IsAsciiAlnum(char16_t c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Picks the value that comes closest to unlimited in the flavor's own terms: 0 first, then -1,
// then the large positive limit.
int32_t DefaultLimit(uint64_t F) {
  if (Has(F, sfZeroUnbounded)) return 0;
  if (Has(F, sfMinusOneUnbounded)) return -1;
  return kDefaultPositiveLimit;
}

// The process-wide compilers and writers (main thread only).
std::unique_ptr<TRegexCompilerFlavored>& SharedRegexCompiler() {
  // Starts out null and is filled by the first Compile, not here, so that GetCompileError can tell
  // that nothing has been compiled yet. The reference to the pointer is what lets Compile fill it.
  static std::unique_ptr<TRegexCompilerFlavored> compiler;
  return compiler;
}
std::unique_ptr<TRegexReplaceCompilerFlavored>& SharedReplaceCompiler() {
  static std::unique_ptr<TRegexReplaceCompilerFlavored> compiler;
  return compiler;
}

// Copies the error out, so the result stays valid when the shared compiler moves on to another
// action. A null compiler gives empty texts and positions of 0.
TCompileError ErrorOf(const TRegexCompilerBase* Compiler) {
  TCompileError e;
  if (!Compiler) return e;
  e.Message = Compiler->ErrorMessage();
  e.HelpTopic = Compiler->ErrorHelpTopic();
  e.Start = Compiler->ErrorStart();
  e.End = Compiler->ErrorEnd();
  return e;
}

std::u16string Decimal(int64_t v) { return Utf8ToUtf16(std::to_string(v)); }

}  // namespace

// ---------------------------------------------------------------------------
// Parameter lists

int32_t TVantoActionParams::IndexOf(std::u16string_view Name) const {
  // Searches from the front even in a sorted list, so one method serves both kinds; with
  // duplicates in a plain list the first entry wins.
  for (size_t i = 0; i < items_.size(); ++i)
    if (UnicodeSameText(items_[i].first, Name)) return static_cast<int32_t>(i);
  return -1;
}

void TVantoActionParams::Add(std::u16string Name, std::unique_ptr<TVantoActionParam> Param) {
  if (!Sorted) {
    items_.emplace_back(std::move(Name), std::move(Param));
    return;
  }
  // This check comes before Name is moved from and before anything is inserted, so a refused name
  // leaves the list unchanged.
  if (IndexOf(Name) >= 0) throw Exception(msg::kDuplicateParameter);
  const std::u16string key = UnicodeUpperCase(Name);
  // Compares upper-case forms so that order ignores case: adding %b% to %A%, %C% uses the key %B%
  // and lands between them, while the entry keeps the spelling it was given.
  const auto at = std::upper_bound(items_.begin(), items_.end(), key, [](const std::u16string& k, const auto& item) {
    return k < UnicodeUpperCase(item.first);
  });
  items_.emplace(at, std::move(Name), std::move(Param));
}

// The index is not checked here, unlike in Name and Param, so it must be from 0 to Count() - 1.
// Later entries move down by one, which matters to a caller that loops over the list.
std::unique_ptr<TVantoActionParam> TVantoActionParams::Extract(int32_t Index) {
  auto it = items_.begin() + Index;
  std::unique_ptr<TVantoActionParam> p = std::move(it->second);
  items_.erase(it);
  return p;
}

// ---------------------------------------------------------------------------
// The action

TVantoAction::TVantoAction() : Options(std::make_unique<TRegexOptionsFlavored>()) {}

TVantoAction::~TVantoAction() = default;

std::unique_ptr<TVantoAction> TVantoAction::Clone(const TVantoAction& Source) {
  auto a = std::make_unique<TVantoAction>();
  a->Assign(Source);
  return a;
}

// Copies the regex part through AssignRegex, then description, parameters, test data and scope.
// SpareParameters and BinaryStringFormat of this action stay as they are.
void TVantoAction::Assign(const TVantoAction& Source) {
  // Without this, clearing Parameters below would empty the source as well.
  if (&Source == this) return;
  AssignRegex(Source);
  Description = Source.Description;
  if (Source.Parameters && !Source.Parameters->Empty()) {
    // A list that exists is reused and keeps its Sorted setting; a new one is plain, so it repeats
    // the order of the source.
    if (Parameters) Parameters->Clear();
    else Parameters = std::make_unique<TVantoActionParams>(false);
    for (int32_t i = 0; i < Source.Parameters->Count(); ++i)
      Parameters->Add(Source.Parameters->Name(i), TVantoActionParam::CreateCopy(Source.Parameters->Param(i)));
  } else if (Parameters) {
    Parameters->Clear();
  }
  // Dropped first, so a source with missing or empty test data leaves this action with none.
  TestData.reset();
  if (Source.TestData && Source.TestData->Size > 0) {
    TKVEditorData& src = *Source.TestData;
    TestData = TKVEditorDataBigBuffer::Create(src.ReadBytes(src.PosAt(0), src.Size), src.Encoding);
  }
  TestScope = Source.TestScope;
}

void TVantoAction::AssignRegex(const TVantoAction& Source) {
  if (&Source == this) return;
  // Comes first because the setter may run Validate against the old preset and change options or
  // split settings; the assignments below then overwrite whatever it changed.
  SetPurpose(Source.Purpose);
  Regex = Source.Regex;
  Replace = Source.Replace;
  Flavor = Source.Flavor;
  Helpful = Source.Helpful;
  Options->Assign(*Source.Options);
  SplitLimit = Source.SplitLimit;
  SplitCapture = Source.SplitCapture;
  SplitEmpty = Source.SplitEmpty;
}

// Validation depends on the purpose: a replace action's options must suit two flavors, and split
// settings are checked only for a split. A change can therefore alter other fields too.
void TVantoAction::SetPurpose(TRegexPurpose Value) {
  if (Value == Purpose) return;
  Purpose = Value;
  Validate();
}

// For a split action, Validate may replace the value at once, so read SplitLimit back instead of
// assuming that Value was taken.
void TVantoAction::SetSplitLimit(int32_t Value) {
  if (Value == SplitLimit) return;
  SplitLimit = Value;
  Validate();
}

void TVantoAction::SetSplitCapture(bool Value) {
  if (Value == SplitCapture) return;
  SplitCapture = Value;
  Validate();
}

void TVantoAction::SetSplitEmpty(bool Value) {
  if (Value == SplitEmpty) return;
  SplitEmpty = Value;
  Validate();
}

void TVantoAction::SetOptions(const TRegexOptionsFlavored& Value) {
  // The caller may change Options in place and pass the same object; the copy is then skipped but
  // validation still runs.
  if (&Value != Options.get()) Options->Assign(Value);
  Validate();
}

void TVantoAction::SetFlavor(const TVantoFlavor& Value) {
  // Favorite and Compare are list marks that do not affect how the regex runs, so when Differs
  // finds no other change they are copied without validating.
  if (!Flavor.Differs(Value)) {
    Flavor.Favorite = Value.Favorite;
    Flavor.Compare = Value.Compare;
    return;
  }
  Flavor = Value;
  // Falls back to a plain match when the new preset cannot do the current purpose. SetPurpose
  // validates in that case; the call below covers a preset that does support it.
  if (!Flavor.SupportsPurpose(Purpose)) SetPurpose(rpMatch);
  Validate();
}

void TVantoAction::Validate() {
  if (Purpose == rpReplace) Options->RestrictToFlavors(Flavor.RegexFlavor, Flavor.ReplaceFlavor);
  else Options->RestrictToFlavor(Flavor.RegexFlavor);
  // For other purposes the split settings are left untouched, so they are still there if the
  // action becomes a split again.
  if (Purpose != rpSplit) return;
  const uint64_t F = SplitFlavorFlags(Flavor.SplitFlavor);
  // The flavor takes no positive limit at all, so any number is dropped.
  if ((F & kPositiveLimitKinds) == 0) {
    SplitLimit = SplitNoLimit;
  } else {
    const int32_t L = SplitLimit;
    // Replaces a special limit that means nothing to this flavor. For example, 0 under a flavor
    // with no bit of kZeroLimitKinds and no sfZeroUnbounded, but with sfMinusOneUnbounded, becomes
    // -1.
    if ((L == SplitNoLimit && !Has(F, sfNoLimit)) || (L == 0 && (F & kZeroLimitKinds) == 0) ||
        (L == -1 && (F & kMinusOneLimitKinds) == 0)) {
      SplitLimit = DefaultLimit(F);
    } else if (L < -1 && (F & kOtherNegativeKinds) == 0) {
      // The absolute value; the most negative limit has none and becomes the largest.
      SplitLimit = L == INT32_MIN ? INT32_MAX : -L;
    }
  }
  // The flag follows the flavor unless the caller may choose: false when captured text cannot be
  // returned, true when it is returned regardless. The lines for SplitEmpty work the same way.
  if ((F & kCapturedTextKinds) == 0) SplitCapture = false;
  else if (!Has(F, sfGroupsCallerChooses)) SplitCapture = true;
  if (!Has(F, sfEmptyStrings)) SplitEmpty = false;
  else if (!Has(F, sfEmptyCallerChooses)) SplitEmpty = true;
}

// Unlike Validate, which keeps what the flavor allows, this discards the current options and, for
// a split, the current split settings.
void TVantoAction::ResetToFlavorDefaults() {
  if (Purpose == rpReplace) Options->SetFlavorsDefaults(Flavor.RegexFlavor, Flavor.ReplaceFlavor);
  else Options->SetFlavorDefaults(Flavor.RegexFlavor);
  if (Purpose != rpSplit) return;
  const uint64_t F = SplitFlavorFlags(Flavor.SplitFlavor);
  SplitLimit = Has(F, sfNoLimit) ? SplitNoLimit : DefaultLimit(F);
  SplitCapture = !Has(F, sfGroupsCallerChooses);
  SplitEmpty = !Has(F, sfEmptyCallerChooses);
}

void TVantoAction::Compile(std::unique_ptr<TPattern>& Pattern, std::unique_ptr<TPatternReplacement>& Replacement) {
  // Returns with both outputs untouched and without running a compiler, so GetCompileError still
  // reports on an earlier compile.
  if (Regex.empty()) return;
  auto& compiler = SharedRegexCompiler();
  if (!compiler) compiler = std::make_unique<TRegexCompilerFlavored>(false);
  // The compiler is shared, so every setting that depends on the action is written anew before
  // each compile; a setting left out here would carry over from the previous action.
  compiler->Helpful = Helpful;
  compiler->Flavor = Flavor.RegexFlavor;
  compiler->FlavorName = Flavor.Caption;
  Pattern = compiler->CompileWithOptions(Regex, *Options);
  // The replacement is compiled against the finished pattern, so a regex that fails ends the work
  // here.
  if (!Pattern || Purpose != rpReplace) return;
  // An empty replacement is valid and yields an empty object; a null Replacement for a replace
  // action therefore signals an error.
  if (Replace.empty()) {
    Replacement = std::make_unique<TPatternReplacement>();
    return;
  }
  auto& replacer = SharedReplaceCompiler();
  if (!replacer) replacer = std::make_unique<TRegexReplaceCompilerFlavored>(false);
  replacer->Helpful = Helpful;
  replacer->ReplaceFlavor = Flavor.ReplaceFlavor;
  replacer->FlavorName = Flavor.Caption;
  Replacement = replacer->CompileWithOptions(Pattern.get(), Replace, *Options);
}

TCompileError TVantoAction::GetCompileError(bool ReplaceCompiler) const {
  if (ReplaceCompiler) return ErrorOf(SharedReplaceCompiler().get());
  return ErrorOf(SharedRegexCompiler().get());
}

// Each call clears and reconfigures the same object, so finish with the returned writer and its
// output before calling again, for this or another action.
TRegexGenerator& TVantoAction::RegexGenerator(TRegexTreeFlavored* Tree, TRegexTreeToken* Token) const {
  // The writer and its output live until the process ends.
  static TKVEditorDataBuffered& output = *new TKVEditorDataBuffered();
  static TRegexGenerator& generator = *new TRegexGenerator();
  generator.Output = &output;
  generator.Clear();
  generator.Flavor = FlavorForChoice(Flavor.RegexFlavor, Options->FlavorChoice);
  generator.Tree = Tree;
  generator.Token = Token;
  return generator;
}

TRegexReplaceGenerator& TVantoAction::ReplaceGenerator() const {
  static TRegexReplaceGenerator& generator = *new TRegexReplaceGenerator();
  generator.Clear();
  generator.ReplaceFlavor = Flavor.ReplaceFlavor;
  // The option counts only when the replacement flavor has string syntax, since it may be set for
  // the sake of the regex flavor alone.
  generator.StringSyntax = Options->StringSyntax && ReplaceFlavorHas(Flavor.ReplaceFlavor, kReplaceStringSyntax);
  return generator;
}

// Takes the first line of the description, or the whole regex when there is no description, and
// cuts either to 128 UTF-16 units. A description that begins with a line break gives an empty
// caption.
std::u16string TVantoAction::GetCaption() const {
  std::u16string caption;
  if (!Description.empty()) {
    const auto end = std::find_if(Description.begin(), Description.end(), IsLineBreakChar);
    caption.assign(Description.begin(), end);
  } else {
    caption = Regex;
  }
  if (caption.size() > kMaxCaption) caption.resize(kMaxCaption);
  return caption;
}

// Builds a name from the first line of the description by dropping what cannot stand in an
// identifier, including digits before the first letter or underscore. "2nd try: e-mail" gives
// "ndtryemail". The result may be empty.
std::u16string TVantoAction::GetIdentifier() const {
  std::u16string id;
  for (char16_t c : Description) {
    if (IsLineBreakChar(c) || id.size() >= kMaxIdentifier) break;
    if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_') id.push_back(c);
    else if (c >= u'0' && c <= u'9' && !id.empty()) id.push_back(c);
  }
  return id;
}

std::u16string TVantoAction::GetSummary() const {
  const std::u16string options = OptionsDescription();
  std::u16string summary = Flavor.Caption + u"; ";
  switch (Purpose) {
    case rpMatch:
      summary += msg::kPurposeMatch;
      break;
    case rpReplace:
      summary += msg::kPurposeReplace;
      break;
    case rpSplit:
      summary += msg::kPurposeSplit;
      break;
  }
  // Skipped when no option is listed, which avoids an empty entry before the colon.
  if (!options.empty()) summary += u"; " + options;
  summary += u":\r\n" + Regex;
  // The form feed marks where the regex ends and the replacement begins, as either may contain
  // line breaks.
  if (Purpose == rpReplace) summary += u"\f" + Replace;
  return summary;
}

std::u16string TVantoAction::OptionsDescription() const {
  std::u16string result;
  // Puts the separator before each entry except the first, so callers need not know which options
  // came earlier.
  const auto add = [&result](std::u16string_view text) {
    if (!result.empty()) result += u"; ";
    result += text;
  };
  const auto item = [&add](bool value, const char16_t* on, const char16_t* off) {
    add(SpacesToNonBreaking(StripAccelerators(value ? on : off)));
  };
  const TRegexFlavor f = Flavor.RegexFlavor;
  const TRegexOptionsFlavored& o = *Options;
  // An option that is missing or fixed on in this flavor says nothing about the user's choice and
  // is left out.
  const auto choice = [f](int offered, int canBeOff) { return A0(f, offered) && A0(f, canBeOff); };
  if (choice(oaCaseOffered, oaCaseCanBeOff))
    item(o.CaseInsensitive, msg::kOptCaseInsensitive, msg::kOptCaseSensitive);
  if (choice(oaFreeSpacingOffered, oaFreeSpacingCanBeOff))
    item(o.FreeSpacing, msg::kOptFreeSpacing, msg::kOptExactSpacing);
  if (A0(f, oaMultiLineSwitchesDot)) {
    if (choice(oaMultiLineOffered, oaMultiLineCanBeOff))
      item(o.MultiLine, msg::kOptMultiLineDotNoBreaks, msg::kOptSingleLineDotBreaks);
  } else {
    if (choice(oaDotAllOffered, oaDotAllCanBeOff)) item(o.DotAll, msg::kOptDotAll, msg::kOptDotNoBreaks);
    if (choice(oaMultiLineOffered, oaMultiLineCanBeOff)) item(o.MultiLine, msg::kOptMultiLine, msg::kOptSingleLine);
  }
  bool lineBreaks = false;
  // One flavor may offer just some of the choices; any one of the five bits is enough for the
  // entry.
  for (int b = kLineBreakChoiceFirst; b <= kLineBreakChoiceLast; ++b) lineBreaks = lineBreaks || A0(f, b);
  if (lineBreaks) {
    const char16_t* text = msg::kOptBreaksDefault;
    switch (o.MultiLineBreaks) {
      case romlbLF:
        text = msg::kOptBreaksLF;
        break;
      case romlbCR:
        text = msg::kOptBreaksCR;
        break;
      case romlbCRLFonly:
        text = msg::kOptBreaksCRLFOnly;
        break;
      case romlbCRLF:
        text = msg::kOptBreaksCRLF;
        break;
      case romlbUnicode:
        text = msg::kOptBreaksUnicode;
        break;
      case romlbDefault:
        break;
    }
    add(StripAccelerators(text));
  }
  if (choice(oaExplicitCaptureOffered, oaExplicitCaptureCanBeOff))
    item(o.ExplicitCapture, msg::kOptExplicitCapture, msg::kOptNumberedCapture);
  if (choice(oaNamedDuplicatesOffered, oaNamedDuplicatesCanBeOff))
    item(o.NamedDuplicates, msg::kOptNamedDuplicates, msg::kOptUniqueNames);
  if (choice(oaUngreedyOffered, oaUngreedyCanBeOff)) item(o.Ungreedy, msg::kOptUngreedy, msg::kOptGreedy);
  if (choice(oaSkipZeroLengthOffered, oaSkipZeroLengthCanBeOff))
    item(o.SkipZeroLength, msg::kOptSkipZeroLength, msg::kOptAllowZeroLength);
  // A replace action also lists this when only its replacement flavor has string syntax.
  if (A0(f, oaStringSyntax) || (Purpose == rpReplace && ReplaceFlavorHas(Flavor.ReplaceFlavor, kReplaceStringSyntax)))
    item(o.StringSyntax, msg::kOptStringSyntax, msg::kOptRegexSyntaxOnly);
  if (Purpose == rpSplit) {
    const uint64_t F = SplitFlavorFlags(Flavor.SplitFlavor);
    if ((F & kPositiveLimitKinds) != 0 && Has(F, sfNoLimit)) {
      if (SplitLimit != SplitNoLimit)
        add(SpacesToNonBreaking(StripAccelerators(msg::kOptSplitLimit)) + u" " + Decimal(SplitLimit));
      else
        add(SpacesToNonBreaking(StripAccelerators(msg::kOptSplitNoLimit)));
    }
    if ((F & kCapturedTextKinds) != 0 && Has(F, sfGroupsCallerChooses))
      item(SplitCapture, msg::kOptSplitCapture, msg::kOptSplitNoCapture);
    if ((F & kEmptyStringKinds) != 0 && Has(F, sfEmptyCallerChooses))
      item(SplitEmpty, msg::kOptSplitEmpty, msg::kOptSplitNoEmpty);
  }
  return result;
}

// Adds each %NAME% of the text once, in upper case, to the existing list, so it can be called for
// several texts in turn.
void TVantoAction::CollectParameters(const std::u16string& Text) {
  const size_t n = Text.size();
  size_t i = 0;
  // Written as i + 1 < n because n is unsigned and n - 1 would wrap for an empty text.
  while (i + 1 < n) {
    const char16_t c = Text[i];
    // An escape hides the character after it, so the percent sign in \%A% does not open a
    // placeholder.
    if (c == u'\\') {
      i += 2;
      continue;
    }
    if (c == u'%') {
      size_t j = i + 1;
      while (j < n && IsAsciiAlnum(Text[j])) ++j;
      // Needs at least one character between the signs. On a failure the scan moves on by one
      // only, so %%A% still finds %A% at the second sign.
      if (j > i + 1 && j < n && Text[j] == u'%') {
        const std::u16string name = AsciiUpperCase(std::u16string_view(Text).substr(i, j - i + 1));
        if (!Parameters) Parameters = std::make_unique<TVantoActionParams>(true);
        if (Parameters->IndexOf(name) < 0) {
          std::unique_ptr<TVantoActionParam> p;
          // Taking the parameter out of the spare list restores the description and default the
          // user had entered for this name.
          const int32_t spare = SpareParameters ? SpareParameters->IndexOf(name) : -1;
          if (spare >= 0) p = SpareParameters->Extract(spare);
          else p = std::make_unique<TVantoActionParam>();
          Parameters->Add(name, std::move(p));
        }
        // Skips the closing sign too, so it cannot open another name: %A%B% holds only %A%.
        i = j + 1;
        continue;
      }
    }
    ++i;
  }
}

// Rebuilds the list from the current texts. Names no longer used remain in SpareParameters, so
// they get their descriptions and defaults back if the placeholder returns.
void TVantoAction::UpdateParameters() {
  if (Parameters && !Parameters->Empty()) {
    if (!SpareParameters) SpareParameters = std::make_unique<TVantoActionParams>(true);
    // Runs from the end so that each Extract leaves the remaining indexes valid.
    for (int32_t i = Parameters->Count() - 1; i >= 0; --i) {
      // Must be a copy: Extract erases the entry that owns the string.
      const std::u16string name = Parameters->Name(i);
      std::unique_ptr<TVantoActionParam> p = Parameters->Extract(i);
      const int32_t old = SpareParameters->IndexOf(name);
      // The sorted spare list refuses duplicates, so an older entry of this name is discarded in
      // favor of the current one.
      if (old >= 0) SpareParameters->Extract(old);
      SpareParameters->Add(name, std::move(p));
    }
  }
  CollectParameters(Regex);
  if (Purpose == rpReplace) CollectParameters(Replace);
}

}  // namespace vtq
