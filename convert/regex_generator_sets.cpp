// The regex writer's named classes: POSIX classes in their three syntaxes,
// Unicode general categories, scripts and blocks, and the grapheme token.
#include <bit>
#include <iterator>

#include "convert/regex_generator.h"
#include "flavors/flavor_capability_names.h"
#include "regex/unicode_property_names.h"

namespace vtq {

namespace {

// The bits of one POSIX class syntax; its base bit's index names it.
struct TPosixVariant {
  uint8_t Form;
  // Kept as separate bits because a flavor may know the ordinary class names in a syntax and still
  // lack "ascii", "word" or the one-letter names there.
  TRegexAspect Base, Ascii, Word, OneLetter;
  TRegexAspect CodePage;  // its classes match the code page's non-ASCII characters
  TRegexAspect Unicode;   // its classes match Unicode characters
};

// Indexes into a variant's bits, in the order of TPosixVariant.
enum TPosixColumn : uint8_t { pcBase, pcAscii, pcWord, pcOneLetter, pcCodePage, pcUnicode };

// Written as "[:name:]". Such an item is valid only within a class, so WritePosixClassForm adds
// the outer brackets when it stands alone.
constexpr uint8_t kPosixBracketForm = 37;
// Written as "\\p{name}", negated as "\\P{name}", inside a class and outside.
constexpr uint8_t kPosixPropertyForm = 55;
// Like the property form, with "Is" in front of the name.
constexpr uint8_t kPosixIsForm = 67;

// In the order the writer prefers them: property, Is-property, bracket.
constexpr TPosixVariant kPosixVariants[3] = {
    {kPosixPropertyForm, faPosixProperty, faPosixPropertyAscii, faPosixPropertyWord, faPosixPropertyOneLetter,
     faPosixPropertyCodePage, faPosixPropertyUnicode},
    {kPosixIsForm, faPosixIs, faPosixIsAscii, faPosixIsWord, faPosixIsOneLetter, faPosixIsCodePage, faPosixIsUnicode},
    {kPosixBracketForm, faPosixBracket, faPosixBracketAscii, faPosixBracketWord, faPosixBracketOneLetter,
     faPosixBracketCodePage, faPosixBracketUnicode},
};

// Lets the probing code below name a bit by its column and ask the same question of all three
// syntaxes.
TRegexAspect Column(const TPosixVariant& V, TPosixColumn C) {
  switch (C) {
    case pcBase: return V.Base;
    case pcAscii: return V.Ascii;
    case pcWord: return V.Word;
    case pcOneLetter: return V.OneLetter;
    case pcCodePage: return V.CodePage;
    case pcUnicode: return V.Unicode;
  }
  return V.Base;
}

// The variant of a form; nil for a form that is none of the three.
const TPosixVariant* VariantOf(uint8_t Form) {
  for (const TPosixVariant& V : kPosixVariants)
    if (V.Form == Form) return &V;
  // FindPosixClassForm treats a null result as having no bits at all, so an unknown form leads it
  // to look for one that fits.
  return nullptr;
}

bool Holds(TUnicodeCategorySet Mask, TUnicodeGeneralCategory C) { return (Mask & UnicodeCategoryBit(C)) != 0; }

}  // namespace

// ---- POSIX classes ----

bool TRegexGenerator::CanWritePosixClass(const std::u16string& Name, bool Negated, bool InClass,
                                         bool ClassStart) const {
  // The length is tested first, so any name of one character goes by the one-letter bits. The two
  // names after it have bits of their own, and the remaining names share the base bit without
  // being checked themselves.
  if (Name.size() == 1) return CanWritePosixShorthand(Negated, InClass, ClassStart);
  if (Name == u"ascii") return CanWritePosixAscii(Negated, InClass, ClassStart);
  if (Name == u"word") return CanWritePosixWord(Negated, InClass, ClassStart);
  return CanWritePosixClassName(Negated, InClass, ClassStart);
}

namespace {

// One of the column's three bits, and a property form where a negated item
// stands inside a class after its start (a bracket item cannot be negated
// there).
bool CanWritePosixColumn(TRegexFlavor Flavor, TPosixColumn C, bool Negated, bool InClass, bool ClassStart) {
  const TRegexAspect property = Column(kPosixVariants[0], C), is = Column(kPosixVariants[1], C),
                     bracket = Column(kPosixVariants[2], C);
  // Both property syntaxes carry their negation in the escape, so they serve in any position.
  const bool propertyForm = RegexFlavorHas(Flavor, property) || RegexFlavorHas(Flavor, is);
  // Where a backslash is literal inside a class only the bracket form can
  // stand there, and it cannot be negated after the class start.
  if (InClass && RegexFlavorHas(Flavor, faClassBackslashLiteral))
    return RegexFlavorHas(Flavor, bracket) && (!Negated || ClassStart);
  // The bracket syntax negates with a caret, which works at the start of a class alone; further on
  // a property form is required.
  if (InClass && Negated && !ClassStart) return propertyForm;
  return propertyForm || RegexFlavorHas(Flavor, bracket);
}

}  // namespace

bool TRegexGenerator::CanWritePosixShorthand(bool Negated, bool InClass, bool ClassStart) const {
  return CanWritePosixColumn(Flavor, pcOneLetter, Negated, InClass, ClassStart);
}

bool TRegexGenerator::CanWritePosixAscii(bool Negated, bool InClass, bool ClassStart) const {
  return CanWritePosixColumn(Flavor, pcAscii, Negated, InClass, ClassStart);
}

bool TRegexGenerator::CanWritePosixWord(bool Negated, bool InClass, bool ClassStart) const {
  return CanWritePosixColumn(Flavor, pcWord, Negated, InClass, ClassStart);
}

bool TRegexGenerator::CanWritePosixClassName(bool Negated, bool InClass, bool ClassStart) const {
  return CanWritePosixColumn(Flavor, pcBase, Negated, InClass, ClassStart);
}

// Starts from the requested Variant and leaves it when another syntax fits the wanted characters
// better. A probe that finds nothing keeps the current choice, so the result may match more or
// fewer characters than asked for. For "alpha" outside a class, in a flavor with the bracket
// syntax alone, any request ends as the bracket form.
uint8_t TRegexGenerator::FindPosixClassForm(uint8_t Variant, const std::u16string& Name, bool Negated, bool InClass,
                                            bool ClassStart, bool CodePage, bool Unicode) const {
  // An escape would be read as literal characters inside such a class, which rules out both
  // property syntaxes.
  if (InClass && Has(faClassBackslashLiteral)) return kPosixBracketForm;
  const bool bracketOK = !InClass || ClassStart || !Negated;
  uint8_t v = Variant;
  // The first variant (property, Is-property, bracket) that has every bit
  // of Required and none of Absent; else v unchanged.
  auto probe = [&](std::initializer_list<TPosixColumn> Required, std::initializer_list<TPosixColumn> Absent) {
    for (const TPosixVariant& candidate : kPosixVariants) {
      // Skipped even when its bits fit, because its negation could not be written in this
      // position.
      if (candidate.Form == kPosixBracketForm && !bracketOK) continue;
      bool fits = true;
      for (TPosixColumn c : Required) fits = fits && Has(Column(candidate, c));
      for (TPosixColumn c : Absent) fits = fits && !Has(Column(candidate, c));
      if (fits) {
        v = candidate.Form;
        return;
      }
    }
  };
  // Reads v at the time of the call, so the answer changes after a successful probe.
  auto has = [&](TPosixColumn C) {
    const TPosixVariant* current = VariantOf(v);
    return current && Has(Column(*current, C));
  };
  // A bracket item cannot be negated inside a class after its start.
  if (!has(pcBase) || (v == kPosixBracketForm && !bracketOK)) probe({pcBase}, {});
  // Neither the code page nor the Unicode bits matter for this name, so it returns before they are
  // compared.
  if (Name == u"ascii") {
    if (!has(pcAscii)) probe({pcAscii}, {});
    return v;
  }
  // Hexadecimal digits keep the syntax found so far, whatever range of characters was requested.
  if (Name == u"xdigit") return v;
  // Moves to a syntax whose classes cover the requested range: Unicode if asked for, else the code
  // page without Unicode, else one that stays clear of the code page.
  if (has(pcBase)) {
    if (Unicode) {
      if (!has(pcUnicode)) probe({pcUnicode}, {});
    } else if (CodePage) {
      if (!has(pcCodePage) || has(pcUnicode)) probe({pcBase, pcCodePage}, {pcUnicode});
    } else if (has(pcCodePage)) {
      probe({pcBase}, {pcCodePage});
    }
  }
  // "word" and the one-letter names have bits of their own.
  auto special = [&](TPosixColumn Own) {
    // The name's own bit comes first; matching the range is tried after that, and each later probe
    // requires the same bit again.
    if (!has(Own)) probe({Own}, {});
    // Nothing to improve when no syntax has the name, or when the chosen one already agrees on
    // Unicode.
    if (!has(Own) || Unicode == has(pcUnicode)) return;
    if (Unicode)
      probe({Own, pcUnicode}, {});
    else if (!CodePage) {
      if (has(pcCodePage)) probe({Own}, {pcCodePage});
    } else if (!has(pcCodePage) || has(pcUnicode)) {
      probe({pcCodePage, Own}, {pcUnicode});
    }
  };
  if (Name == u"word")
    special(pcWord);
  else if (Name.size() == 1)
    special(pcOneLetter);
  return v;
}

void TRegexGenerator::WritePosixClassForm(uint8_t Form, const std::u16string& Name, bool Negated, bool InClass,
                                          bool ClassStart) {
  // Alone, "alpha" gives "[[:alpha:]]", or "[^[:alpha:]]" when negated. In a class it gives the
  // inner item, with a caret in front if negated at the start.
  if (Form == kPosixBracketForm) {
    const std::u16string item = u"[:" + Name + u":]";
    if (InClass)
      // A negated item after the class start cannot be written here;
      // CanWritePosixClass says so, and the negation is dropped.
      Append(Negated && ClassStart ? u"^" + item : item);
    else
      Append((Negated ? u"[^" : u"[") + item + u"]");
    return;
  }
  const std::u16string prefix = Form == kPosixPropertyForm ? u"{" : u"{Is";
  // Negation lies in the case of the letter P, so ClassStart plays no part in this form.
  Append((Negated ? u"\\P" : u"\\p") + prefix + PosixClassJavaName(Name) + u"}");
}

void TRegexGenerator::WritePosixClass(uint8_t Variant, const std::u16string& Name, bool Negated, bool InClass,
                                      bool ClassStart, bool CodePage, bool Unicode) {
  // The form is chosen and written with the same position arguments; with different ones a bracket
  // item could be picked where its negation cannot be written.
  WritePosixClassForm(FindPosixClassForm(Variant, Name, Negated, InClass, ClassStart, CodePage, Unicode), Name,
                      Negated, InClass, ClassStart);
}

// ---- Unicode categories ----

std::u16string TRegexGenerator::CategoryPropertyText(TUnicodeGeneralCategory Category) const {
  // These flavors have the initial and final quote categories the wrong way round, so the opposite
  // name selects the wanted characters.
  if (Has(faPiPfSwapped) && (Category == ugcPi || Category == ugcPf)) Category = Category == ugcPi ? ugcPf : ugcPi;
  return u"\\p{" + std::u16string(UnicodeCategoryAbbreviations[Category]) + u"}";
}

// Uses the one-letter name when Mask holds the complete group, and single categories otherwise.
// Categories must list every member of Group: one left out would disappear from the output without
// notice.
void TRegexGenerator::WriteCategoryGroup(TUnicodeCategorySet Mask, TUnicodeCategorySet Group,
                                         const std::u16string& Whole,
                                         std::initializer_list<TUnicodeGeneralCategory> Categories) {
  if ((Mask & Group) == Group) {
    Append(Whole);
    return;
  }
  for (TUnicodeGeneralCategory c : Categories)
    if (Holds(Mask, c)) Append(CategoryPropertyText(c));
}

void TRegexGenerator::WriteUnicodeCategories(TUnicodeCategorySet Mask, bool Negated, bool InClass, bool ClassStart) {
  // Drops bits outside the known categories, so the comparisons with whole groups and the
  // complement below work on valid bits.
  Mask &= UnicodeGroupAll;
  if (!InClass) {
    WriteCharClassStart(Negated);
  } else if (Negated) {
    if (ClassStart)
      Append(u"^");
    else
      Mask = ~Mask & UnicodeGroupAll;
  }
  // Letters.
  if ((Mask & UnicodeGroupLetter) == UnicodeGroupLetter) {
    Append(u"\\p{L}");
  } else {
    // The cased letters have a joint name in some flavors. Without one, or with an incomplete
    // trio, they are written one by one.
    if ((Mask & UnicodeGroupCasedLetter) == UnicodeGroupCasedLetter &&
        (Has(faCategoryLAmpersand) || Has(faCategoryLetterAmpersand) || Has(faCategoryCasedLetter))) {
      if (Has(faCategoryLAmpersand))
        Append(u"\\p{L&}");
      else if (Has(faCategoryLong) && Has(faCategoryCasedLetter))
        Append(u"\\p{CasedLetter}");
      else
        Append(u"\\p{IsCasedLetter}");
    } else {
      for (TUnicodeGeneralCategory c : {ugcLl, ugcLu, ugcLt})
        if (Holds(Mask, c)) Append(CategoryPropertyText(c));
    }
    // Modifier and other letters are not part of the cased trio, so they are handled apart from it
    // whichever way that was written.
    for (TUnicodeGeneralCategory c : {ugcLm, ugcLo})
      if (Holds(Mask, c)) Append(CategoryPropertyText(c));
  }
  WriteCategoryGroup(Mask, UnicodeGroupMark, u"\\p{M}", {ugcMn, ugcMc, ugcMe});
  WriteCategoryGroup(Mask, UnicodeGroupSeparator, u"\\p{Z}", {ugcZs, ugcZl, ugcZp});
  WriteCategoryGroup(Mask, UnicodeGroupNumber, u"\\p{N}", {ugcNd, ugcNl, ugcNo});
  WriteCategoryGroup(Mask, UnicodeGroupPunctuation, u"\\p{P}", {ugcPd, ugcPs, ugcPe, ugcPi, ugcPf, ugcPc, ugcPo});
  WriteCategoryGroup(Mask, UnicodeGroupSymbol, u"\\p{S}", {ugcSm, ugcSc, ugcSk, ugcSo});
  WriteCategoryGroup(Mask, UnicodeGroupOther, u"\\p{C}", {ugcCc, ugcCf, ugcCo, ugcCs, ugcCn});
  // Closes just the class opened above; one that was already open belongs to the caller.
  if (!InClass) WriteCharClassClose();
}

// Writes one property for a mask that has a name: a single category, a group, the cased letters,
// the assigned characters or everything. Mixed masks belong to WriteUnicodeCategories.
void TRegexGenerator::WriteUnicodeCategory(TUnicodeCategorySet Mask, bool Negated, bool InClass, bool ClassStart) {
  Mask &= UnicodeGroupAll;
  static constexpr const char16_t* kGroupNames[] = {u"L", u"M", u"N", u"P", u"S", u"Z", u"C"};
  static constexpr TUnicodeCategorySet kGroups[] = {UnicodeGroupLetter,      UnicodeGroupMark,   UnicodeGroupNumber,
                                                    UnicodeGroupPunctuation, UnicodeGroupSymbol, UnicodeGroupSeparator,
                                                    UnicodeGroupOther};
  // Also the starting point for the assigned characters below, which are expressed as the opposite
  // of this category.
  std::u16string text = u"\\p{Cn}";
  // A mask with one bit set becomes 0 when combined with itself minus one: 32 and 31 share no
  // bits. The count of trailing zeros, 5 in that case, is then the category's index.
  if (Mask != 0 && (Mask & (Mask - 1)) == 0) {
    text = CategoryPropertyText(TUnicodeGeneralCategory(std::countr_zero(Mask)));
  } else if (Mask == UnicodeGroupAll) {
    text = u"\\p{Any}";
  } else if (Mask == UnicodeGroupCasedLetter) {
    if (Has(faCategoryLAmpersand)) {
      text = u"\\p{L&}";
    } else if (Has(faCategoryLong) && Has(faCategoryCasedLetter)) {
      text = u"\\p{CasedLetter}";
    } else if (Has(faIsCategoryLong) && Has(faCategoryCasedLetter)) {
      text = u"\\p{IsCasedLetter}";
    } else {
      // Spelled out; these forms carry their own negation.
      const std::u16string members = u"\\p{Ll}\\p{Lu}\\p{Lt}";
      // Further on in a class the complement is spelled out: the two uncased kinds of letter plus
      // everything that is no letter.
      if (InClass)
        Append(!Negated ? members : ClassStart ? u"^" + members : u"\\p{Lm}\\p{Lo}\\P{L}");
      else
        Append((Negated ? u"[^" : u"[") + members + u"]");
      // Returns here because the switch to the upper-case P at the end would change just the first
      // of the three properties.
      return;
    }
  } else if (Mask == UnicodeGroupAssigned) {
    // Without a property of its own the set becomes the negated unassigned category: a plain
    // request gives "\\P{Cn}", a negated one "\\p{Cn}".
    if (Has(faPropertyAssigned)) {
      text = u"\\p{Assigned}";
    } else if (Has(faPropertyIsAssigned)) {
      text = u"\\p{IsAssigned}";
    } else {
      // Assigned is everything but the unassigned category.
      Negated = !Negated;
    }
  } else {
    for (size_t i = 0; i < std::size(kGroups); ++i)
      if (Mask == kGroups[i]) text = u"\\p{" + std::u16string(kGroupNames[i]) + u"}";
  }
  // Relies on every text above starting with "\\p", and has to come after the assigned case, which
  // may have flipped Negated.
  if (Negated) text[1] = u'P';
  Append(text);
}

bool TRegexGenerator::CanWriteUnicodeCategories(TUnicodeCategorySet Mask) const {
  if (!Has(faCategoryOneLetter) || !Has(faCategoryTwoLetters)) return false;
  const TUnicodeCategorySet initialFinal = UnicodeCategoryBit(ugcPi) | UnicodeCategoryBit(ugcPf);
  // Such a flavor cannot name the two quote categories by themselves, but the whole punctuation
  // group still covers them.
  if (Has(faNoPiPf) && (Mask & initialFinal) != 0 && (Mask & UnicodeGroupPunctuation) != UnicodeGroupPunctuation)
    return false;
  // The set of all categories needs a property that stands for any character, so it has a test of
  // its own.
  if ((Mask & UnicodeGroupAll) != UnicodeGroupAll) return true;
  return Has(faPropertyAll) || Has(faPropertyIsAll) || Has(faPropertyAny) || Has(faPropertyIsAny) ||
         Has(faPropertyUnicode) || Has(faPropertyIsUnicode);
}

// ---- scripts and blocks ----

void TRegexGenerator::WriteUnicodeScript(uint8_t Index, bool Negated) {
  const TUnicodeNameList& names = UnicodeScriptNamesUnderscore();
  const std::u16string name = Index < names.size() ? names[Index] : std::u16string();
  // A flavor without plain script names gets the "Is" prefix; CanWriteUnicodeScript makes sure
  // that one of the two is known.
  Append((Negated ? u"\\P{" : u"\\p{") + std::u16string(Has(faScript) ? u"" : u"Is") + name + u"}");
}

bool TRegexGenerator::CanWriteUnicodeScript() const { return Has(faScript) || Has(faIsScript); }

void TRegexGenerator::WriteUnicodeBlock(uint8_t Index, bool Negated) {
  const TUnicodeNameList& names = UnicodeBlockNamesNoSpace();
  const std::u16string name = Index < names.size() ? names[Index] : std::u16string();
  // The "In" prefix is preferred, then the bare name, and "Is" remains for flavors with neither.
  const char16_t* prefix = Has(faInBlock) ? u"In" : Has(faBlock) ? u"" : u"Is";
  Append((Negated ? u"\\P{" : u"\\p{") + std::u16string(prefix) + name + u"}");
}

bool TRegexGenerator::CanWriteUnicodeBlock() const { return Has(faBlock) || Has(faInBlock) || Has(faIsBlock); }

bool TRegexGenerator::CanWriteUnicodeBlockName(uint8_t Index) const {
  if (!CanWriteUnicodeBlock()) return false;
  // Flavors that take any block name need no look at the list. The others reject a hyphen, and an
  // index past the list counts as not writable.
  if (!Has(faBlockNoHyphenNames)) return true;
  const TUnicodeNameList& names = UnicodeBlockNamesNoSpace();
  return Index < names.size() && names[Index].find(u'-') == std::u16string::npos;
}

// ---- graphemes ----

void TRegexGenerator::WriteUnicodeGrapheme(bool InLookbehind, bool Grouped) {
  if (Has(faGrapheme)) {
    Append(u"\\X");
    return;
  }
  if (!Has(faCategoryOneLetter)) return;
  // Kind 0 greedy, 4 possessive where the flavor has it for the range.
  uint8_t kind = 4;
  bool group = Grouped;
  if (Has(faAtomicGroup)) {
    if (Grouped) {
      WriteAtomicGroup();
      // The atomic group already prevents giving marks back, so the quantifier inside can stay
      // greedy.
      kind = 0;
    }
  } else if (Grouped) {
    WriteNonCapturingGroup();
  }
  // Marks are requested twice, first negated for the base character and then plain for what
  // follows; the quantifier below applies to the second one.
  WriteUnicodeCategory(UnicodeGroupMark, true, false, false);
  WriteUnicodeCategory(UnicodeGroupMark, false, false, false);
  // Some flavors refuse a possessive repetition inside a lookbehind; there
  // the greedy one matches the same.
  if (InLookbehind) kind = 0;
  // A lookbehind that needs a limited length gets at most 8 marks, "{0,8}", instead of an
  // open-ended repetition.
  WriteQuantifier(0, InLookbehind && !Has(faLookbehindUnbounded) ? 8 : -1, kind);
  // Ends whichever group was opened above, atomic or non-capturing, so the two conditions must
  // stay in step.
  if (group) WriteGroupClose();
}

bool TRegexGenerator::CanWriteUnicodeGrapheme(bool InLookbehind) const {
  if (Has(faGrapheme)) return true;
  // The substitute needs the category names and, in a lookbehind, support for a repetition with an
  // upper limit.
  return CanWriteUnicodeCategories(UnicodeGroupMark) && (!InLookbehind || Has(faLookbehindBounded));
}

}  // namespace vtq
