/*
 * Turns a set of nested POSIX class check boxes into regex text, and finds the characters which
 * that text matches. Prepare must come first, since it supplies the generator the rest writes
 * through. A box set with SetChecked passes through Changed, which runs Downward and Upward over
 * the related boxes; one Update then clears the writer, writes the items and compiles them for the
 * preview. The two cascade counters and updating_ hold back that Update while boxes are still
 * moving. Finish writes the final text or clears the writer.
 */
#include "panels/posix_class_choice.h"

#include <algorithm>

#include "buffer/edit_data.h"
#include "convert/regex_generator.h"
#include "flavors/flavor_capability_names.h"
#include "flavors/regex_compiler_flavored.h"
#include "pattern/pattern.h"
#include "pattern/single_unit_test.h"

namespace vtq {

namespace {

// The three families of POSIX class forms ("[:name:]", "\p{Name}",
// "\p{IsName}") with their ASCII, code-page and Unicode forms.
struct TFamily {
  TRegexAspect Base, Ascii, CodePage, Unicode;
};
constexpr TFamily kFamilies[] = {
    {faPosixBracket, faPosixBracketAscii, faPosixBracketCodePage, faPosixBracketUnicode},
    {faPosixProperty, faPosixPropertyAscii, faPosixPropertyCodePage, faPosixPropertyUnicode},
    {faPosixIs, faPosixIsAscii, faPosixIsCodePage, faPosixIsUnicode}};
// The word class and the one-letter names, in the three syntaxes.
constexpr TRegexAspect kWordForms[] = {faPosixBracketWord,       faPosixBracketOneLetter, faPosixPropertyWord,
                                       faPosixPropertyOneLetter, faPosixIsWord,           faPosixIsOneLetter};

std::u16string Lower(std::u16string Text) {
  for (char16_t& c : Text)
    if (c >= u'A' && c <= u'Z') c = char16_t(c + 32);
  return Text;
}

bool Contains(const std::u16string& Text, const char16_t* Part) { return Text.find(Part) != std::u16string::npos; }

}  // namespace

TPosixClassChoice::TPosixClassChoice() = default;
TPosixClassChoice::~TPosixClassChoice() = default;

// Without Text the boxes keep their state from the last use, and only those the flavor lacks are
// unchecked. Writer is kept by address, so it must live until Finish.
void TPosixClassChoice::Prepare(const std::u16string* Text, TRegexGenerator& Writer, bool AInClass,
                                bool ACanNegateClass) {
  Generator = &Writer;
  InClass = AInClass;
  CanNegateClass = ACanNegateClass;
  // Each box set below would otherwise compile a pattern and could test 65536 codes; the single
  // Update at the end covers them all.
  updating_ = true;
  const TRegexFlavor flavor = Writer.Flavor;
  AsciiEnabled = std::any_of(std::begin(kFamilies), std::end(kFamilies),
                             [flavor](const TFamily& F) { return RegexFlavorHas(flavor, F.Ascii); });
  WordEnabled = std::any_of(std::begin(kWordForms), std::end(kWordForms),
                            [flavor](TRegexAspect A) { return RegexFlavorHas(flavor, A); });
  if (Text) {
    ReadText(*Text);
  } else {
    if (!AsciiEnabled) SetChecked(pbASCII, false);
    if (!WordEnabled) SetChecked(pbWORD, false);
  }
  UpdateCharSets();
  updating_ = false;
  Update(false);
}

// The boxes of the classes a token's text names, largest first, so that a
// larger class checks what it contains.
//
// The boxes start unchecked: a class left checked from the previous use would
// otherwise pull the text's classes along through the cascade (a left-over
// alpha unchecks the xdigit read from "\P{XDigit}").
void TPosixClassChoice::ReadText(const std::u16string& Text) {
  Checked.fill(false);
  // Tested on the text as given, because after Lower a \P would look like a \p.
  Negated = Contains(Text, u"^") || Contains(Text, u"\\P");
  const std::u16string t = Lower(Text);
  // A name that is not found sets its box to false, and for a box that a larger class has checked
  // this would uncheck the larger class too. The skips and early returns below prevent it:
  // "[:space:]" checks blank as well, and a search for "blank" would then uncheck both.
  auto set = [this, &t](TPosixBox Box, std::initializer_list<const char16_t*> Names) {
    bool found = false;
    for (const char16_t* name : Names) found = found || Contains(t, name);
    SetChecked(Box, found);
  };
  if (AsciiEnabled) set(pbASCII, {u"ascii"});
  set(pbCNTRL, {u"cntrl"});
  set(pbSPACE, {u"space", u":s:"});
  if (!Checked[pbSPACE]) set(pbBLANK, {u"blank"});
  set(pbPRINT, {u"print"});
  if (Checked[pbPRINT]) return;
  set(pbGRAPH, {u"graph"});
  if (Checked[pbGRAPH]) return;
  set(pbPUNCT, {u"punct"});
  if (WordEnabled) set(pbWORD, {u"word", u":w:"});
  if (Checked[pbWORD]) return;
  set(pbALNUM, {u"alnum"});
  if (Checked[pbALNUM]) return;
  set(pbXDIGIT, {u"xdigit"});
  if (!Checked[pbXDIGIT]) set(pbDIGIT, {u"digit", u":d:"});
  set(pbALPHA, {u"alpha"});
  if (Checked[pbALPHA]) return;
  set(pbUPPER, {u"upper"});
  set(pbLOWER, {u"lower"});
}

// Each family the flavor has adds one set, so several can be enabled. With no family all three are
// disabled and CharSet ends at ASCII.
void TPosixClassChoice::UpdateCharSets() {
  CharSetEnabled = {false, false, false};
  const TRegexFlavor flavor = Generator->Flavor;
  for (const TFamily& f : kFamilies) {
    if (!RegexFlavorHas(flavor, f.Base)) continue;
    if (RegexFlavorHas(flavor, f.Unicode))
      CharSetEnabled[pcsUnicode] = true;
    else if (RegexFlavorHas(flavor, f.CodePage))
      CharSetEnabled[pcsAnsi] = true;
    else
      CharSetEnabled[pcsASCII] = true;
  }
  // An earlier choice is kept while it is enabled. PreviewList is not adjusted here, so the caller
  // has to match it to a changed CharSet.
  if (!CharSetEnabled[CharSet])
    CharSet = CharSetEnabled[pcsUnicode] ? pcsUnicode : CharSetEnabled[pcsAnsi] ? pcsAnsi : pcsASCII;
}

bool TPosixClassChoice::Finish(bool Accepted) {
  if (!Generator) return false;
  if (!Accepted) {
    Generator->Clear();
    return false;
  }
  Update(true);
  return true;
}

void TPosixClassChoice::SetChecked(TPosixBox Box, bool Value) {
  if (Checked[Box] == Value) return;
  Checked[Box] = Value;
  Changed(Box);
}

void TPosixClassChoice::SetNegated(bool Value) {
  Negated = Value;
  Update(false);
}

void TPosixClassChoice::SetCharSet(TPosixCharSet Value) {
  CharSet = Value;
  PreviewList = Value != pcsASCII;
  Update(false);
}

// A box changed: what it contains follows it down, what contains it up.
void TPosixClassChoice::Changed(TPosixBox Box) {
  const bool value = Checked[Box];
  // Boxes changed on the way up must not cascade down again: unchecking upper unchecks alpha above
  // it, and alpha would then uncheck lower too.
  if (cascade_up_ == 0) {
    ++cascade_down_;
    Downward(Box, value);
    --cascade_down_;
  }
  // The print class with the control characters holds every space.
  if ((Box == pbPRINT && value && Checked[pbCNTRL]) || (Box == pbCNTRL && value && Checked[pbPRINT])) {
    // With both counters raised these calls change their own box and nothing else, so blank has to
    // be named as well.
    ++cascade_down_;
    ++cascade_up_;
    SetChecked(pbSPACE, true);
    SetChecked(pbBLANK, true);
    --cascade_up_;
    --cascade_down_;
  }
  if (cascade_down_ == 0) {
    const bool outermost = cascade_up_ == 0;
    ++cascade_up_;
    Upward(Box, value, outermost);
    --cascade_up_;
  }
  Update(false);
}

void TPosixClassChoice::Downward(TPosixBox Box, bool Value) {
  switch (Box) {
    case pbALNUM: SetChecked(pbXDIGIT, Value), SetChecked(pbALPHA, Value); break;
    case pbALPHA: SetChecked(pbUPPER, Value), SetChecked(pbLOWER, Value); break;
    case pbXDIGIT: SetChecked(pbDIGIT, Value); break;
    case pbWORD: SetChecked(pbALNUM, Value); break;
    case pbGRAPH: SetChecked(pbPUNCT, Value), SetChecked(pbWORD, Value); break;
    case pbSPACE: SetChecked(pbBLANK, Value); break;
    case pbPRINT: SetChecked(pbGRAPH, Value); break;
    default: break;
  }
}

// Kept whole: one case per class.
void TPosixClassChoice::Upward(TPosixBox Box, bool Value, bool Outermost) {
  // Checked together with Other, the larger class Whole is checked; unchecked,
  // every class in Containers is.
  auto pair = [this, Value](TPosixBox Other, TPosixBox Whole, std::initializer_list<TPosixBox> Containers) {
    // For example, checking lower while upper and digit are checked gives alpha, alpha with digit
    // gives xdigit, and xdigit with alpha gives alnum.
    if (Value) {
      if (Checked[Other]) SetChecked(Whole, true);
    } else {
      for (TPosixBox c : Containers) SetChecked(c, false);
    }
  };
  switch (Box) {
    case pbALNUM:
      // Checking alnum checks nothing larger, since word also needs the underscore, which has no
      // box of its own.
      if (!Value) SetChecked(pbWORD, false);
      break;
    case pbALPHA:
      if (!Value) {
        SetChecked(pbALNUM, false);
        SetChecked(pbXDIGIT, false);
      } else if (Checked[pbXDIGIT]) {
        SetChecked(pbALNUM, true);
      } else if (Checked[pbDIGIT]) {
        SetChecked(pbXDIGIT, true);
      }
      break;
    case pbXDIGIT:
      pair(pbALPHA, pbALNUM, {pbALNUM});
      // Unchecking xdigit directly takes the letters with it. When it falls because digit was
      // unchecked, Outermost is false and the letters stay. No downward cascade runs at this
      // point, so upper and lower are named beside alpha.
      if (!Value && Outermost) {
        ++cascade_down_;
        for (TPosixBox b : {pbALPHA, pbUPPER, pbLOWER}) SetChecked(b, false);
        --cascade_down_;
      }
      break;
    case pbWORD: pair(pbPUNCT, pbGRAPH, {pbGRAPH}); break;
    case pbGRAPH: pair(pbBLANK, pbPRINT, {pbPRINT}); break;
    // Blank, checked by space on the way down, starts no upward step, so space needs the graph
    // rule itself.
    case pbSPACE: pair(pbGRAPH, pbPRINT, {pbPRINT}); break;
    case pbDIGIT: pair(pbALPHA, pbXDIGIT, {pbXDIGIT}); break;
    case pbUPPER: pair(pbLOWER, pbALPHA, {pbALPHA}); break;
    case pbLOWER: pair(pbUPPER, pbALPHA, {pbALPHA}); break;
    case pbPUNCT: pair(pbWORD, pbGRAPH, {pbGRAPH}); break;
    case pbBLANK: pair(pbGRAPH, pbPRINT, {pbSPACE, pbPRINT}); break;
    default: break;
  }
}

// Has to count exactly what WriteItems writes, because Update chooses brackets and negation by it.
// Punct, digit and upper make 3; cntrl and graph make 2, as graph covers every class tested after
// it.
int TPosixClassChoice::ItemCount() const {
  const auto& c = Checked;
  int n = int(c[pbASCII]) + int(c[pbCNTRL]) + int(c[pbSPACE] || c[pbBLANK]);
  if (c[pbPRINT] || c[pbGRAPH]) return n + 1;
  n += int(c[pbPUNCT]);
  if (c[pbWORD] || c[pbALNUM]) return n + 1;
  return n + int(c[pbXDIGIT] || c[pbDIGIT]) + int(c[pbALPHA] || c[pbUPPER] || c[pbLOWER]);
}

void TPosixClassChoice::WriteNamedItem(const std::u16string& Name) {
  Generator->WritePosixClass(faPosixBracket.Index, Name, NegateItem, Bracketed, SingleItem, CharSet == pcsAnsi,
                             CharSet == pcsUnicode);
}

// The items in counting order, each by its largest checked class.
void TPosixClassChoice::WriteItems() {
  const auto& c = Checked;
  if (c[pbASCII]) WriteNamedItem(u"ascii");
  if (c[pbCNTRL]) WriteNamedItem(u"cntrl");
  if (c[pbSPACE]) WriteNamedItem(u"space");
  else if (c[pbBLANK]) WriteNamedItem(u"blank");
  // The returns match those in ItemCount. Blank stays an item beside print because it holds the
  // tab, which print lacks.
  if (c[pbPRINT]) return WriteNamedItem(u"print");
  if (c[pbGRAPH]) return WriteNamedItem(u"graph");
  if (c[pbPUNCT]) WriteNamedItem(u"punct");
  if (c[pbWORD]) return WriteNamedItem(Generator->CanWritePosixWord(NegateItem, Bracketed, SingleItem) ? u"word" : u"w");
  if (c[pbALNUM]) return WriteNamedItem(u"alnum");
  if (c[pbXDIGIT]) WriteNamedItem(u"xdigit");
  else if (c[pbDIGIT]) WriteNamedItem(u"digit");
  if (c[pbALPHA]) WriteNamedItem(u"alpha");
  else if (c[pbUPPER]) WriteNamedItem(u"upper");
  else if (c[pbLOWER]) WriteNamedItem(u"lower");
}

void TPosixClassChoice::Update(bool Final) {
  if (!Generator || (!Final && (cascade_down_ || cascade_up_ || updating_))) return;
  const int c = ItemCount();
  const TRegexFlavor flavor = Generator->Flavor;
  // Several items in a class that cannot be negated cannot be negated together.
  const bool property_forms = RegexFlavorHas(flavor, faPosixProperty) || RegexFlavorHas(flavor, faPosixIs);
  // A single item can still be negated in such a class if the flavor has a property form. With
  // upper and digit checked c is 2, so the choice is disabled and Negated is dropped.
  NegatedEnabled = !(InClass && !CanNegateClass && (c > 1 || !property_forms));
  if (!NegatedEnabled) Negated = false;
  Generator->Clear();
  pattern_.reset();
  PreviewChars.clear();
  OkEnabled = c > 0;
  if (c > 0) {
    Bracketed = InClass || c > 1 || !Generator->CanWritePosixClassName(false, false, false);
    SingleItem = c == 1 && (!InClass || CanNegateClass);
    NegateItem = Negated && c == 1;
    // Final text for a class goes between brackets that exist already, so only the items are
    // written, after a negation if several are negated. The preview must compile alone and gets
    // its own brackets.
    if (!Bracketed || (InClass && Final)) {
      if (Negated && !NegateItem) Generator->WriteCharClassNegation();
    } else {
      Generator->WriteCharClassStart(Negated);
    }
    WriteItems();
    if (Bracketed && (!InClass || !Final)) Generator->WriteCharClassClose();
  }
  if (!Final) BuildPreview();
}

void TPosixClassChoice::BuildPreview() {
  if (!Generator->Output || Generator->Output->Size == 0) return;
  if (!compiler_) compiler_ = std::make_unique<TRegexCompilerFlavored>(false);
  compiler_->Flavor = Generator->Flavor;
  compiler_->FlavorName.clear();
  pattern_ = compiler_->CompileRegex(Generator->Output->GetAllText(), false, false, false);
  // The pattern is compiled even without the list, because InPreview needs it.
  if (!PreviewList) return;
  // The counter is wider than char16_t, which would wrap from 0xFFFF to 0 and never end the loop.
  for (uint32_t code = 0; code <= 0xFFFF; ++code)
    if (InPreview(char16_t(code))) PreviewChars.push_back(char16_t(code));
}

bool TPosixClassChoice::InPreview(char16_t Code) const {
  // Only the first token is asked; without a pattern, or with another kind of token, no character
  // matches.
  const TPatternToken* first = pattern_ ? pattern_->Start : nullptr;
  if (!first || !IsSingleUnitKind(TPatternTokenKind(first->Kind))) return false;
  return SingleUnitAccepts(first, Code);
}

}  // namespace vtq
