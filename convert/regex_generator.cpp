// The regex writer: its modes, the simple tokens, shorthands, groups,
// references, calls and recursion.
#include "convert/number_forms.h"
#include "convert/regex_generator.h"

#include "buffer/edit_data.h"
#include "flavors/flavor_capabilities.h"
#include "flavors/flavor_lookups.h"

namespace vtq {

namespace {


// Puts an explicit plus before positive numbers, so 2 becomes "+2"; zero and negative numbers come
// out just as DecimalText renders them. The forward call forms need the sign to tell a relative
// target from an absolute one.
std::u16string Signed(int32_t n) { return n > 0 ? u"+" + DecimalText(n) : DecimalText(n); }

}  // namespace

// Options exists from construction on, which is why the mode queries can dereference it without a
// null check.
TRegexGenerator::TRegexGenerator() : Options(std::make_unique<TRegexOptionsFlavored>()) {}

TRegexGenerator::~TRegexGenerator() = default;

bool TRegexGenerator::Has(int Kind, int Index) const { return RegexFlavorHas(Flavor, Kind, Index); }

// True when the flavor has at least one of the listed features of this kind; an empty list gives
// false.
bool TRegexGenerator::HasAny(int Kind, std::initializer_list<int> Indices) const {
  for (int i : Indices)
    if (Has(Kind, i)) return true;
  return false;
}

// Both ends are inclusive, and a First above Last gives false.
bool TRegexGenerator::HasRange(int Kind, int First, int Last) const {
  for (int i = First; i <= Last; ++i)
    if (Has(Kind, i)) return true;
  return false;
}

// Without an Output the text is dropped, but callers still go on to update their own state, such
// as group numbers.
void TRegexGenerator::Append(const std::u16string& Text) {
  if (Output) Output->AppendString(Text);
}

// A negative Position means append. Others insert there, clamped to the end of the buffer: with
// Size 10, Position 25 inserts at 10.
void TRegexGenerator::Place(const std::u16string& Text, int32_t Position) {
  if (!Output) return;
  if (Position < 0)
    Output->AppendString(Text);
  else
    Output->InsertString(std::min(Position, Output->Size), Text);
}

void TRegexGenerator::Clear() {
  if (Output) Output->Clear();
  // -1 marks both positions as unset, because 0 is a valid offset in the output.
  GuardedPos = -1;
  ClassOpenEnd = -1;
  LastGroupNumber = 0;
  LastGroupName.clear();
  GroupCount = 0;
  // An unshared CharSet is owned by the generator and freed here, while a shared one is just let
  // go. The pointer is cleared either way, so a second Clear cannot delete it twice.
  if (CharSet && !CharSet->Shared) delete CharSet;
  CharSet = nullptr;
}

// Records the current end of the output along with the pointer, so call this before writing the
// text the characters relate to.
void TRegexGenerator::SetGuardedChars(TPatternChar* Chars) {
  GuardedChars = Chars;
  GuardedPos = Output ? Output->Size : 0;
}

// ---- modes ----

bool TRegexGenerator::CurrentDotAll() {
  // A handler takes precedence over the tree: it is passed the generator's own Options object, and
  // the field is read after the call. Without a handler the tree answers for the current Token,
  // and with neither the mode counts as off. The free-spacing and multi-line queries work the same
  // way.
  if (OnOptions) {
    OnOptions(*Options);
    return Options->DotAll;
  }
  return Tree && Tree->DotAllAt(Token);
}

bool TRegexGenerator::CurrentFreeSpacing() {
  if (OnOptions) {
    OnOptions(*Options);
    return Options->FreeSpacing;
  }
  return Tree && Tree->FreeSpacingAt(Token);
}

bool TRegexGenerator::CurrentMultiLine() {
  if (OnOptions) {
    OnOptions(*Options);
    return Options->MultiLine;
  }
  return Tree && Tree->MultiLineAt(Token);
}

bool TRegexGenerator::CurrentStringSyntax() {
  if (OnOptions) {
    OnOptions(*Options);
    return Options->StringSyntax;
  }
  // Unlike the other modes, this one is read from the options of the whole tree and does not
  // depend on Token.
  return Tree && Tree->Options && Tree->Options->StringSyntax;
}

// Returns 0 for case sensitive and a nonzero code otherwise. With an options handler the code is 1
// or 2, depending on faCaseModeOne; with just the tree it is 1. Inside a class the result is 0
// whatever the mode, unless the flavor has faClassCaseInsensitive.
uint8_t TRegexGenerator::CaseInsensitivity(bool InClass) {
  if (InClass && !Has(faClassCaseInsensitive)) return 0;
  if (OnOptions) {
    OnOptions(*Options);
    if (!Options->CaseInsensitive) return 0;
    return Has(faCaseModeOne) ? 1 : 2;
  }
  return Tree && Tree->CaseInsensitiveAt(Token) ? 1 : 0;
}

// Asks whether the mode can have this value at the write position, not just whether it has it now.
// Without an OnDotAll handler the mode cannot be changed, so the current value must already match.
// With one, the tree decides whether a change is possible at Token, and having no tree counts as
// yes. MultiLineIs follows the same rule.
bool TRegexGenerator::DotAllIs(bool Value) {
  if (!OnDotAll) return CurrentDotAll() == Value;
  return !Tree || Tree->CanSetDotAllAt(Token, Value);
}

bool TRegexGenerator::MultiLineIs(bool Value) {
  if (!OnMultiLine) return CurrentMultiLine() == Value;
  return !Tree || Tree->CanSetMultiLineAt(Token, Value);
}

void TRegexGenerator::SetDotAll(bool Value) {
  // The handler is called just for a real change, so asking for the mode already in force has no
  // side effect. With no handler a mismatch is silently left alone; check DotAllIs first.
  if (CurrentDotAll() != Value && OnDotAll) OnDotAll(Value);
}

void TRegexGenerator::SetMultiLine(bool Value) {
  if (CurrentMultiLine() != Value && OnMultiLine) OnMultiLine(Value);
}

// ---- simple tokens ----

void TRegexGenerator::WriteAlternation() {
  if (Has(faAlternation))
    Append(u"|");
  else if (Has(faEscapedAlternation))
    Append(u"\\|");
  else
    Append(u"\n");
}

bool TRegexGenerator::CanWriteAlternation(bool AllowLineBreak) const {
  return Has(faAlternation) || Has(faEscapedAlternation) || (AllowLineBreak && Has(faLineBreakAlternation));
}

// Writes an expression that can match nowhere, in the first form the flavor has. The lookahead
// form is passed over when the flavor has lookbehind but does not allow lookahead within it, as
// the token might land inside a lookbehind. The final class intersection is written untested, so
// CanWriteNoMatch must have approved it.
void TRegexGenerator::WriteNoMatch() {
  if (Has(faEmptyClass))
    Append(u"[]");
  else if (Has(faNegativeLookahead) && (!Has(faLookbehind) || Has(faLookaheadInLookbehind)))
    Append(u"(?!)");
  else if (Has(faPropertyAny))
    Append(u"\\P{Any}");
  else
    Append(u"[&&]");
}

bool TRegexGenerator::CanWriteNoMatch() const {
  if (Has(faEmptyClass) || (Has(faNegativeLookahead) && (!Has(faLookbehind) || Has(faLookaheadInLookbehind))) ||
      Has(faPropertyAny))
    return true;
  // The intersection form begins with the operator directly after the bracket, so flavors with
  // either of the special rules for an intersection at the start are ruled out.
  return Has(faClassIntersectionOperator) && !Has(faIntersectionAtStart) && !Has(faIntersectionAtStartIgnored);
}

void TRegexGenerator::WriteAtomicGroup() { Append(u"(?>"); }
bool TRegexGenerator::CanWriteAtomicGroup() const { return Has(faAtomicGroup); }
void TRegexGenerator::WriteLookahead(bool Negative) { Append(Negative ? u"(?!" : u"(?="); }
bool TRegexGenerator::CanWriteLookahead() const { return Has(faLookahead); }
void TRegexGenerator::WriteLookbehind(bool Negative) { Append(Negative ? u"(?<!" : u"(?<="); }
bool TRegexGenerator::CanWriteLookbehind() const { return Has(faLookbehind); }

// Writes an anchor whose meaning depends on the multi-line mode. If the mode can be had at this
// position, it is set first and the bare anchor follows. Otherwise the anchor gets its own
// modifier group: a caret needing multi-line mode becomes (?m:^), which leaves the mode of the
// surrounding regex as it was.
void TRegexGenerator::WriteModeToken(const std::u16string& Anchor, bool MultiLine) {
  if (MultiLineIs(MultiLine)) {
    // Must come before the anchor is appended, so that the mode handler runs while the output
    // still ends in front of it.
    SetMultiLine(MultiLine);
    Append(Anchor);
    return;
  }
  // The mode cannot be had at the write position: a modifier group.
  WriteMultiLineGroup(MultiLine);
  Append(Anchor);
  WriteGroupClose();
}

void TRegexGenerator::WriteMultiLineGroup(bool Value) { Append(Value ? u"(?m:" : u"(?-m:"); }

bool TRegexGenerator::CanWriteMultiLineGroup(bool Value) const {
  // Switching the mode off takes a minus sign in the group, hence the extra feature needed when
  // Value is false.
  return Has(faModeSpan) && (Has(faModeLetterM) || Has(faModeLetterTclM)) && (Value || Has(faModeLetterOff));
}

void TRegexGenerator::WriteCaret() { WriteModeToken(u"^", true); }

// Either way out of WriteModeToken is enough: the modifier group, or having the mode at this
// position.
bool TRegexGenerator::CanWriteCaret() { return Has(faCaret) && (CanWriteMultiLineGroup(true) || MultiLineIs(true)); }

void TRegexGenerator::WriteDollar() { WriteModeToken(u"$", true); }

bool TRegexGenerator::CanWriteDollar() { return Has(faDollar) && (CanWriteMultiLineGroup(true) || MultiLineIs(true)); }

void TRegexGenerator::WriteDollarSingleLine() { WriteModeToken(u"$", false); }

void TRegexGenerator::WriteAttemptStart() {
  if (Has(faPreviousMatchEnd))
    Append(u"\\G");
  else if (Has(faAttemptStartA))
    Append(u"\\A");
  else
    Append(u"\\`");
}

bool TRegexGenerator::CanWriteAttemptStart() const { return HasAny(5, {5, 7, 8}); }
void TRegexGenerator::WriteContinue() { Append(u"\\G"); }
bool TRegexGenerator::CanWriteContinue() const { return Has(faAttemptStartG); }
void TRegexGenerator::WriteWordBoundary() { Append(Has(faWordBoundary) ? u"\\b" : u"\\y"); }
bool TRegexGenerator::CanWriteWordBoundary() const { return Has(faWordBoundary) || Has(faWordBoundaryY); }
void TRegexGenerator::WriteNonWordBoundary() { Append(Has(faNotWordBoundary) ? u"\\B" : u"\\Y"); }
bool TRegexGenerator::CanWriteNonWordBoundary() const { return Has(faNotWordBoundary) || Has(faNotWordBoundaryY); }

void TRegexGenerator::WriteWordStart() {
  Append(Has(faWordStartM) ? u"\\m" : Has(faWordStartAngle) ? u"\\<" : u"[[:<:]]");
}
bool TRegexGenerator::CanWriteWordStart() const { return HasAny(5, {26, 28, 31}); }
void TRegexGenerator::WriteWordEnd() { Append(Has(faWordEndM) ? u"\\M" : Has(faWordEndAngle) ? u"\\>" : u"[[:>:]]"); }
bool TRegexGenerator::CanWriteWordEnd() const { return HasAny(5, {27, 29, 32}); }

// A word boundary matches at both ends of a word, so the fallback is less strict than a true word
// start. WriteWordEndOrBoundary makes the same compromise.
void TRegexGenerator::WriteWordStartOrBoundary() {
  if (CanWriteWordStart())
    WriteWordStart();
  else
    WriteWordBoundary();
}
bool TRegexGenerator::CanWriteWordStartOrBoundary() const { return CanWriteWordStart() || CanWriteWordBoundary(); }

void TRegexGenerator::WriteWordEndOrBoundary() {
  if (CanWriteWordEnd())
    WriteWordEnd();
  else
    WriteWordBoundary();
}
bool TRegexGenerator::CanWriteWordEndOrBoundary() const { return CanWriteWordEnd() || CanWriteWordBoundary(); }

void TRegexGenerator::WriteKeep() { Append(u"\\K"); }
bool TRegexGenerator::CanWriteKeep() const { return Has(faKeepOut); }
// The fallback is a literal carriage return and line feed, which matches that pair alone, whereas
// \R also matches other line breaks.
void TRegexGenerator::WriteLineBreakAny() { Append(Has(faAnyLineBreakEscape) ? u"\\R" : u"\r\n"); }
bool TRegexGenerator::CanWriteLineBreakAny() const { return Has(faAnyLineBreakEscape) || Has(faLiteralLineBreak); }

// ---- shorthands ----

bool TRegexGenerator::ShorthandAllowed(bool Negated, bool InClass) const {
  if (!InClass) return true;
  return !Has(faClassBackslashLiteral) && (!Negated || Has(faClassNegatedShorthand));
}

void TRegexGenerator::WriteDigitClass(bool Negated) { Append(Negated ? u"\\D" : u"\\d"); }
bool TRegexGenerator::CanWriteDigitClass(bool Negated, bool InClass) const {
  return Has(faDigitShorthand) && ShorthandAllowed(Negated, InClass);
}
void TRegexGenerator::WriteWordClass(bool Negated) { Append(Negated ? u"\\W" : u"\\w"); }
bool TRegexGenerator::CanWriteWordClass(bool Negated, bool InClass) const {
  return Has(faWordShorthand) && ShorthandAllowed(Negated, InClass);
}
void TRegexGenerator::WriteWhitespaceClass(bool Negated) { Append(Negated ? u"\\S" : u"\\s"); }
bool TRegexGenerator::CanWriteWhitespaceClass(bool Negated, bool InClass) const {
  return Has(faSpaceShorthand) && ShorthandAllowed(Negated, InClass);
}
void TRegexGenerator::WriteHShorthand(bool Negated) { Append(Negated ? u"\\H" : u"\\h"); }
bool TRegexGenerator::CanWriteHorizontalClass(bool Negated, bool InClass) const {
  return Has(faHorizontalSpaceShorthand) && ShorthandAllowed(Negated, InClass);
}
bool TRegexGenerator::CanWriteHexDigitClass(bool Negated, bool InClass) const {
  return Has(faHexDigitShorthand) && ShorthandAllowed(Negated, InClass);
}
void TRegexGenerator::WriteVerticalClass(bool Negated) { Append(Negated ? u"\\V" : u"\\v"); }
bool TRegexGenerator::CanWriteVerticalClass(bool Negated, bool InClass) const {
  return Has(faVerticalSpaceShorthand) && ShorthandAllowed(Negated, InClass);
}
void TRegexGenerator::WriteXMLNameClass(bool Negated) { Append(Negated ? u"\\C" : u"\\c"); }
void TRegexGenerator::WriteXMLInitialClass(bool Negated) { Append(Negated ? u"\\I" : u"\\i"); }
bool TRegexGenerator::CanWriteXMLClass(bool Negated, bool InClass) const {
  return Has(faXmlNameShorthands) && ShorthandAllowed(Negated, InClass);
}

// ---- groups ----

void TRegexGenerator::TakeGroupNumber() {
  if (OnNewGroup)
    LastGroupNumber = OnNewGroup();
  else
    LastGroupNumber = ++GroupCount;
}

// Passing the current size as the position makes the insertion an append.
void TRegexGenerator::WriteNumberedGroup() { InsertNumberedGroup(Output ? Output->Size : 0); }

void TRegexGenerator::InsertNumberedGroup(int32_t Position) {
  Place(Has(faEscapedGroup) ? u"\\(" : u"(", Position);
  TakeGroupNumber();
  // An unnamed group must not leave the name of an earlier group behind, since LastGroupNumber and
  // LastGroupName together describe the latest capturing group.
  LastGroupName.clear();
}

bool TRegexGenerator::CanWriteNumberedGroup() const { return Has(faGroup) || Has(faEscapedGroup); }

void TRegexGenerator::WriteNonCapturingGroup() { InsertNonCapturingGroup(Output ? Output->Size : 0); }

void TRegexGenerator::InsertNonCapturingGroup(int32_t Position) {
  if (Has(faNonCapturingGroup))
    Place(u"(?:", Position);
  else
    InsertNumberedGroup(Position);
}

bool TRegexGenerator::CanWriteNonCapturingGroup() const { return Has(faNonCapturingGroup); }

void TRegexGenerator::WriteNamedGroup(const std::u16string& Name) {
  if (Has(faNamedGroupAngle))
    Append(u"(?<" + Name + u">");
  else if (Has(faNamedGroupQuote))
    Append(u"(?'" + Name + u"'");
  else
    Append(u"(?P<" + Name + u">");
  LastGroupName = Name;
  if (Has(faNamedGroupsNumberedLast))
    LastGroupNumber = 0;
  else
    TakeGroupNumber();
}

bool TRegexGenerator::CanWriteNamedGroup() const { return HasAny(6, {32, 34, 37}); }

// The close has to mirror the opening written by InsertNumberedGroup: a flavor that opens with an
// escaped parenthesis treats a bare one as a literal.
void TRegexGenerator::WriteGroupClose() { Append(Has(faEscapedGroup) ? u"\\)" : u")"); }

// Judges names by their leading digit alone; an empty name or one starting with anything but an
// ASCII digit passes. "12" is all digits and needs faGroupNameNumber, while "1a" needs
// faGroupNameDigitFirst.
bool TRegexGenerator::CanUseGroupName(const std::u16string& Name) const {
  if (Name.empty() || Name[0] < u'0' || Name[0] > u'9') return true;
  bool number = true;
  for (char16_t c : Name) number = number && c >= u'0' && c <= u'9';
  return number ? Has(faGroupNameNumber) : Has(faGroupNameDigitFirst);
}

// ---- references ----

void TRegexGenerator::WriteNamedBackreference(const std::u16string& Name, int32_t Position) {
  std::u16string t;
  if (Has(faNamedBackrefAngle))
    t = u"\\k<" + Name + u">";
  else if (Has(faNamedBackrefQuote))
    t = u"\\k'" + Name + u"'";
  else if (Has(faNamedBackrefBraces))
    t = u"\\k{" + Name + u"}";
  else if (Has(faNamedBackrefG))
    t = u"\\g{" + Name + u"}";
  else
    t = u"(?P=" + Name + u")";
  Place(t, Position);
}

bool TRegexGenerator::CanWriteNamedBackreference(const std::u16string& Name) const {
  return HasAny(6, {39, 40, 41, 42, 43, 48, 49}) && CanUseGroupName(Name);
}

// The number of a backreference in the first form the flavor has: the six
// kind-6 bits from First on stand for \k<n>, \k'n', \k{n}, \gn, \g{n}
// and (?P=n); a flavor with none takes \n.
std::u16string TRegexGenerator::BackreferenceText(int32_t Number, uint8_t First) const {
  const std::u16string n = DecimalText(Number);
  if (Has(6, First)) return u"\\k<" + n + u">";
  if (Has(6, First + 1)) return u"\\k'" + n + u"'";
  if (Has(6, First + 2)) return u"\\k{" + n + u"}";
  if (Has(6, First + 4)) return u"\\g{" + n + u"}";
  if (Has(6, First + 5)) return u"(?P=" + n + u")";
  // Tried after the delimited forms although its bit comes before theirs: nothing ends the number
  // here, so a literal digit written next would be read as part of it.
  if (Has(6, First + 3)) return u"\\g" + n;
  return u"\\" + n;
}

void TRegexGenerator::WriteNumberedBackreference(int32_t Number, int32_t Position) {
  // Base 7 makes bits 7 to 12 the candidates. For group 3, a flavor with just bit 11 gets \g{3},
  // and one with none of the six gets \3.
  Place(BackreferenceText(Number, 7), Position);
}

bool TRegexGenerator::CanWriteNumberedBackreference(int32_t Number) const {
  if (HasAny(6, {4, 7, 8, 9, 10, 11, 12, 44, 45})) return true;
  // The plain backslash form is trusted for a single digit only, because something like \10 can
  // also be read as an octal escape or as \1 followed by a zero.
  return Number <= 9 && Has(faBackref);
}

void TRegexGenerator::WriteRelativeBackreference(int32_t Number, int32_t Position) {
  // Base 15 selects bits 15 to 20, laid out like the absolute ones. The number is written without
  // an added plus, so a backward reference must arrive negative.
  Place(BackreferenceText(Number, 15), Position);
}

bool TRegexGenerator::CanWriteRelativeBackreference() const { return HasRange(6, 15, 20) || HasAny(6, {46, 47}); }

// ---- calls and recursion ----

void TRegexGenerator::WriteCallForm(uint8_t Form, const std::u16string& Target) {
  switch (Form) {
    case 0: Append(u"(?" + Target + u")"); break;
    case 1: Append(u"(?&" + Target + u")"); break;
    case 2: Append(u"(?P>" + Target + u")"); break;
    case 3: Append(u"\\g<" + Target + u">"); break;
    default: Append(u"\\g'" + Target + u"'"); break;
  }
}

// Returns the lowest kind-6 feature the flavor has in the inclusive range. Zero means none, which
// works because all ranges passed in start well above 0.
uint8_t TRegexGenerator::FirstAspect(int First, int Last) const {
  for (int i = First; i <= Last; ++i)
    if (Has(6, i)) return uint8_t(i);
  return 0;
}

void TRegexGenerator::WriteNamedCallSyntax(const std::u16string& Name, uint8_t Aspect) {
  // Named calls have no counterpart to form 0, hence the shift by one: 120 gives form 1, (?&name),
  // and 123 gives form 4, \g'name'.
  const int form = Aspect >= 120 && Aspect <= 123 ? Aspect - 120 + 1 : 4;
  WriteCallForm(uint8_t(form), Name);
}

void TRegexGenerator::WriteNumberedCallSyntax(int32_t Number, uint8_t Aspect) {
  // Aspects 104 to 108 map straight to forms 0 to 4, so 106 with number 1 gives (?P>1).
  WriteCallForm(Aspect >= 104 && Aspect <= 108 ? Aspect - 104 : 4, DecimalText(Number));
}

void TRegexGenerator::WriteRelativeCallSyntax(int32_t Number, uint8_t Aspect) {
  // The sign has to be in Number already, as no plus is added: -1 with aspect 110 gives (?-1).
  WriteCallForm(Aspect >= 110 && Aspect <= 114 ? Aspect - 110 : 4, DecimalText(Number));
}

void TRegexGenerator::WriteForwardCallSyntax(int32_t Number, uint8_t Aspect) {
  // The plus is what makes the call relative: 2 with aspect 115 gives (?+2), where (?2) would call
  // group 2.
  WriteCallForm(Aspect >= 115 && Aspect <= 119 ? Aspect - 115 : 4, Signed(Number));
}

void TRegexGenerator::WriteNamedCall(const std::u16string& Name) {
  // Nothing at all is written when the flavor has no syntax for the call. The numbered, relative
  // and forward variants behave alike.
  if (const uint8_t a = FirstAspect(120, 123)) WriteNamedCallSyntax(Name, a);
}

void TRegexGenerator::WriteNumberedCall(int32_t Number) {
  if (const uint8_t a = FirstAspect(104, 108)) WriteNumberedCallSyntax(Number, a);
}

void TRegexGenerator::WriteRelativeCall(int32_t Number) {
  if (const uint8_t a = FirstAspect(110, 114)) WriteRelativeCallSyntax(Number, a);
}

void TRegexGenerator::WriteForwardCall(int32_t Number) {
  if (const uint8_t a = FirstAspect(115, 119)) WriteForwardCallSyntax(Number, a);
}

// Compares the flavor's behavior for one call syntax with the wanted one. Atomicity and match
// keeping must be equal, not merely sufficient; capture restoring counts only if CompareRestores
// is set.
bool TRegexGenerator::Behaves(uint8_t Aspect, bool Atomic, bool KeepsMatch, bool Restores,
                              bool CompareRestores) const {
  bool atomic = false, restores = false, stores = false;
  RegexFlavorCallBehavior(Flavor, Aspect, atomic, restores, stores);
  return atomic == Atomic && stores == KeepsMatch && (!CompareRestores || restores == Restores);
}

// Picks a syntax by how the call behaves. An atomic call prefers the Python form and a restoring
// call the \g<name> form, provided they behave exactly as asked; after that the lowest matching
// aspect wins. If 120 and 121 both fit an atomic call, (?P>name) is written. With no match nothing
// is written.
void TRegexGenerator::WriteNamedCallWithBehavior(const std::u16string& Name, bool Atomic, bool KeepsMatch,
                                                 bool Restores) {
  if (Atomic && Has(faNamedCallPython) && Behaves(121, true, KeepsMatch, Restores, true)) {
    WriteNamedCallSyntax(Name, 121);
    return;
  }
  if (Restores && Has(faNamedCallAngle) && Behaves(122, Atomic, KeepsMatch, true, true)) {
    WriteNamedCallSyntax(Name, 122);
    return;
  }
  for (uint8_t a = 120; a <= 123; ++a) {
    if (Has(6, a) && Behaves(a, Atomic, KeepsMatch, Restores, true)) {
      WriteNamedCallSyntax(Name, a);
      return;
    }
  }
}

void TRegexGenerator::WriteNumberedCallWithBehavior(int32_t Number, bool Atomic, bool KeepsMatch, bool Restores) {
  if (Atomic && Has(faCallPython) && Behaves(106, true, KeepsMatch, Restores, true)) {
    WriteNumberedCallSyntax(Number, 106);
    return;
  }
  if (Restores && Has(faCallAngle) && Behaves(107, Atomic, KeepsMatch, true, true)) {
    WriteNumberedCallSyntax(Number, 107);
    return;
  }
  for (uint8_t a = 104; a <= 108; ++a) {
    if (Has(6, a) && Behaves(a, Atomic, KeepsMatch, Restores, true)) {
      WriteNumberedCallSyntax(Number, a);
      return;
    }
  }
}

bool TRegexGenerator::CanWriteNamedCall() const { return Has(faQuantifiedNamedCall) && HasRange(6, 120, 123); }
bool TRegexGenerator::CanWriteNumberedCall() const { return Has(faQuantifiedNamedCall) && HasRange(6, 104, 108); }
bool TRegexGenerator::CanWriteRelativeCall() const { return Has(faQuantifiedNamedCall) && HasRange(6, 110, 114); }
bool TRegexGenerator::CanWriteForwardCall() const { return Has(faQuantifiedNamedCall) && HasRange(6, 115, 119); }
bool TRegexGenerator::CanWriteCall() const {
  // The second range spans relative, forward and named calls at once; index 109 lies between the
  // two ranges and is not tested.
  return Has(faQuantifiedNamedCall) && (HasRange(6, 104, 108) || HasRange(6, 110, 123));
}

// Tells whether one of the given syntaxes exists in the flavor and behaves exactly as asked.
// FlavorRule must equal the flavor's faCallUnsetsCaptures setting, so a mismatch gives false
// before any syntax is looked at.
bool TRegexGenerator::HasCallBehavior(const TAspectSet6& Aspects, bool Atomic, bool FlavorRule, bool KeepsMatch,
                                      bool Restores) const {
  if (!Has(faQuantifiedNamedCall) || FlavorRule != Has(faCallUnsetsCaptures)) return false;
  for (int a = 0; a < 192; ++a)
    if (Aspects.Contains(uint8_t(a)) && Has(6, a) && Behaves(uint8_t(a), Atomic, KeepsMatch, Restores, true))
      return true;
  return false;
}

// Aspect 98 has a spelling of its own. The others are calls to group 0, the whole regex: 99 gives
// (?0) and 102 gives \g<0>.
void TRegexGenerator::WriteRecursionSyntax(uint8_t Aspect) {
  if (Aspect == 98)
    Append(u"(?R)");
  else
    WriteCallForm(Aspect >= 99 && Aspect <= 103 ? Aspect - 99 : 4, u"0");
}

void TRegexGenerator::WriteRecursion() {
  if (const uint8_t a = FirstAspect(98, 103)) WriteRecursionSyntax(a);
}

void TRegexGenerator::WriteRecursionWithBehavior(bool Atomic, bool KeepsMatch) {
  // Recursion is matched on atomicity and match keeping alone; the last argument leaves capture
  // restoring out of the comparison.
  if (Atomic && Has(faRecursionPython) && Behaves(101, true, KeepsMatch, false, false)) {
    WriteRecursionSyntax(101);
    return;
  }
  for (uint8_t a = 98; a <= 103; ++a) {
    if (Has(6, a) && Behaves(a, Atomic, KeepsMatch, false, false)) {
      WriteRecursionSyntax(a);
      return;
    }
  }
}

bool TRegexGenerator::CanWriteRecursion() const { return HasRange(6, 98, 103); }

bool TRegexGenerator::HasRecursionBehavior(bool Atomic, bool FlavorRule, bool KeepsMatch) const {
  if (FlavorRule != Has(faCallUnsetsCaptures)) return false;
  for (uint8_t a = 98; a <= 103; ++a)
    if (Has(6, a) && Behaves(a, Atomic, KeepsMatch, false, false)) return true;
  return false;
}

// True if the flavor offers recursion in at least two different behaviors. One syntax fits just
// one combination of atomic and keeps, so a count of 2 takes two syntaxes that differ. For flavors
// where calls unset captures, the choice is narrower: both atomic and non-atomic recursion must
// exist among those that keep the match.
bool TRegexGenerator::HasRecursionChoice() const {
  if (!Has(faCallUnsetsCaptures)) {
    int available = 0;
    for (const bool atomic : {false, true})
      for (const bool keeps : {false, true}) available += HasRecursionBehavior(atomic, false, keeps);
    return available >= 2;
  }
  return HasRecursionBehavior(false, true, true) && HasRecursionBehavior(true, true, true);
}

}  // namespace vtq
