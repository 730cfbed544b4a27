/*
 * Keeps an array of check marks for the Unicode categories consistent and turns it into a category
 * set. A click stores the box's mark, then Couple adjusts the related boxes: the letters go
 * through CoupleLetter because L& overlaps their group, while the other groups share one rule.
 * Loading from a text also ends in Click and gets the same coupling. Collect relies on coupled
 * marks: it takes a checked group as one item without looking at its members.
 */
#include "panels/unicode_category_choice.h"

#include "buffer/unicode_string_data.h"
#include "convert/regex_generator.h"
#include "pattern/pattern_group.h"
#include "pattern/pattern_matcher.h"
#include "regex/regex_search.h"
#include "regex/unicode_property_names.h"

namespace vtq {

namespace {

// First to Last must be an unbroken run of TCategoryBox values, since loops step through it and
// range tests rely on it.
struct TGroup {
  TCategoryBox Box;  // the group's own box
  TCategoryBox First, Last;  // its members
};
// kFirst in CategoryBoxSet is indexed in step with this table, so both need the same order. L&
// lies outside the L range, which ends at Lo.
constexpr TGroup kGroups[] = {{cbL, cbLu, cbLo}, {cbM, cbMn, cbMe}, {cbZ, cbZs, cbZp}, {cbN, cbNd, cbNo},
                              {cbP, cbPc, cbPo}, {cbS, cbSm, cbSo}, {cbC, cbCc, cbCn}};

const TGroup& GroupOf(TCategoryBox Box) {
  for (const TGroup& g : kGroups)
    if (Box == g.Box || (Box >= g.First && Box <= g.Last)) return g;
  return kGroups[0];  // cbLlut
}

TCategoryBox operator+(TCategoryBox Box, int N) { return TCategoryBox(int(Box) + N); }

}  // namespace

TUnicodeCategorySet CategoryBoxSet(TCategoryBox Box) {
  switch (Box) {
    case cbL: return UnicodeGroupLetter;
    case cbLlut: return UnicodeGroupCasedLetter;
    case cbM: return UnicodeGroupMark;
    case cbZ: return UnicodeGroupSeparator;
    case cbS: return UnicodeGroupSymbol;
    case cbN: return UnicodeGroupNumber;
    case cbP: return UnicodeGroupPunctuation;
    case cbC: return UnicodeGroupOther;
    default: break;
  }
  // A member: its category is its place among the group's members.
  static constexpr TUnicodeGeneralCategory kFirst[] = {ugcLu, ugcMn, ugcZs, ugcNd, ugcPc, ugcSm, ugcCc};
  // For cbNl the offset from cbNd is 1, which gives the bit of the category after ugcNd. This
  // needs both enums to run in the same order within a group.
  for (size_t i = 0; i < std::size(kGroups); ++i)
    if (Box >= kGroups[i].First && Box <= kGroups[i].Last)
      return UnicodeCategoryBit(TUnicodeGeneralCategory(kFirst[i] + (Box - kGroups[i].First)));
  return 0;
}

TCategoryBox CategoryBoxGroup(TCategoryBox Box) { return GroupOf(Box).Box; }

bool IsCategoryGroupBox(TCategoryBox Box) {
  for (const TGroup& g : kGroups)
    if (g.Box == Box) return true;
  return false;
}

TUnicodeCategoryChoice::TUnicodeCategoryChoice() = default;
// Defined here, where TPatternMatcher is a complete type; the header only declares it, and
// unique_ptr needs the full type to delete it.
TUnicodeCategoryChoice::~TUnicodeCategoryChoice() = default;

void TUnicodeCategoryChoice::Click(TCategoryBox Box, bool Value) {
  if (updating_) return;
  Set(Box, Value);
  updating_ = true;
  Couple(Box, Value);
  updating_ = false;
}

void TUnicodeCategoryChoice::Change(TCategoryBox Box, bool Value) {
  Set(Box, Value);
  Couple(Box, Value);
}

void TUnicodeCategoryChoice::ClearGroups(TCategoryBox Except) {
  // Couple calls this with the guard up, and Click would then do nothing. The nested clicks only
  // uncheck whole groups, a path that doesn't call ClearGroups again, so the recursion ends.
  updating_ = false;
  for (const TGroup& g : kGroups)
    if (g.Box != Except) Click(g.Box, false);
}

// The coupling of one box that changed to Value, with the guard set.
void TUnicodeCategoryChoice::Couple(TCategoryBox Box, bool Value) {
  if (Box == cbL || (Box >= cbLu && Box <= cbLlut)) return CoupleLetter(Box, Value);
  const TGroup& g = GroupOf(Box);
  if (Box == g.Box) {
    for (TCategoryBox m = g.First; m <= g.Last; m = m + 1) Set(m, Value);
    if (Value && exclusive_) ClearGroups(Box);
    return;
  }
  // In exclusive mode a group that loses a member can't stay one item, so everything goes: with N
  // checked, unchecking Nd clears Nl and No too.
  if (!Value) {
    Set(g.Box, false);
    if (exclusive_) ClearGroups(cbCount);
    return;
  }
  bool all = true;
  for (TCategoryBox m = g.First; m <= g.Last; m = m + 1) all = all && checked_[m];
  if (all) {
    Set(g.Box, true);
  } else if (exclusive_) {
    for (TCategoryBox m = g.First; m <= g.Last; m = m + 1)
      if (m != Box) Set(m, false);
  }
  if (exclusive_) ClearGroups(g.Box);
}

// Called once L& is checked with its three letters, so only Lm and Lo are left to test. In
// exclusive mode an incomplete rest is dropped and L& remains.
void TUnicodeCategoryChoice::CheckLetterGroupIfComplete() {
  if (checked_[cbLm] && checked_[cbLo]) {
    Set(cbL, true);
    if (exclusive_) ClearGroups(cbL);
  } else if (exclusive_) {
    Set(cbLm, false);
    Set(cbLo, false);
  }
}

// The letters: the group, the cased letters L& and the five members.
void TUnicodeCategoryChoice::CoupleLetter(TCategoryBox Box, bool Value) {
  // Read after the clicked box got its mark: with Ll and Lt checked, checking Lu makes this true.
  const bool cased = checked_[cbLu] && checked_[cbLl] && checked_[cbLt];
  switch (Box) {
    case cbL:
      for (TCategoryBox m = cbLu; m <= cbLlut; m = m + 1) Set(m, Value);
      if (Value && exclusive_) ClearGroups(cbL);
      return;
    case cbLlut:
      if (!Value) {
        for (TCategoryBox m : {cbLu, cbLl, cbLt, cbL}) Set(m, false);
        return;
      }
      for (TCategoryBox m : {cbLu, cbLl, cbLt}) Set(m, true);
      return CheckLetterGroupIfComplete();
    case cbLl:
      if (!Value) break;
      if (cased) {
        Set(cbLlut, true);
        return CheckLetterGroupIfComplete();
      }
      if (exclusive_)
        for (TCategoryBox m : {cbLu, cbLt, cbLm, cbLo}) Set(m, false);
      return;
    case cbLu:
    case cbLt:
      if (!Value) break;
      if (cased) {
        Set(cbLlut, true);
        if (checked_[cbLm] && checked_[cbLo]) Set(cbL, true);
      }
      return;
    default: {  // cbLm, cbLo
      if (!Value) return Set(cbL, false);
      const TCategoryBox other = Box == cbLm ? cbLo : cbLm;
      if (checked_[cbLlut] && checked_[other]) {
        Set(cbL, true);
        if (exclusive_) ClearGroups(cbL);
      } else if (exclusive_) {
        // Change instead of Click, which the guard would stop; its coupling also unchecks Lu, Ll,
        // Lt and L.
        Change(cbLlut, false);
        Set(other, false);
      }
      return;
    }
  }
  // A cased letter unchecked.
  Set(cbL, false);
  Set(cbLlut, false);
}

void TUnicodeCategoryChoice::CheckCategory(TUnicodeCategorySet Set) {
  for (TCategoryBox box = cbL; box < cbCount; box = box + 1)
    if (CategoryBoxSet(box) == Set) return Click(box, true);
}

void TUnicodeCategoryChoice::ShowCategory(TUnicodeCategorySet Set) {
  ClearGroups(cbCount);
  CheckCategory(Set);
}

void TUnicodeCategoryChoice::LoadFromText(const std::u16string& Text) {
  // The name inside the braces (after a "^"), or the one letter without them.
  if (!matcher_)
    matcher_ = CreateRegexMatcher(u"\\\\[pP]\\{\\^?([-_ &a-zA-Z0-9]+)\\}|\\\\[pP]([CLMNPSZclmnpsz])", false, false,
                                  false);
  ClearGroups(cbCount);
  TKVEditorDataUnicodeString data(Text);
  for (bool found = matcher_->FindInData(&data); found; found = matcher_->FindNext()) {
    std::u16string name;
    for (int32_t n : {1, 2}) {
      TPatternGroup* g = matcher_->GroupByNumber(n);
      if (g && g->HasValue()) name = g->GetText();
    }
    CheckCategory(UnicodeCategoryByName(name));
  }
  // The matcher is kept for the next call while data is a local, so it is cleared while data still
  // exists.
  matcher_->Clear();
}

TUnicodeCategorySet TUnicodeCategoryChoice::Collect(int& Items) const {
  TUnicodeCategorySet set = 0;
  Items = 0;
  auto add = [&](TCategoryBox Box) {
    if (!checked_[Box]) return;
    set |= CategoryBoxSet(Box);
    ++Items;
  };
  for (const TCategoryBox group : {cbL, cbM, cbZ, cbN, cbP, cbS, cbC}) {
    const TGroup& g = GroupOf(group);
    if (checked_[group]) {
      add(group);
    } else if (group == cbL && checked_[cbLlut]) {
      // L& covers Lu, Ll and Lt, so these are skipped: with them and Nd checked, the count is 2,
      // for L& and Nd.
      for (TCategoryBox m : {cbLlut, cbLm, cbLo}) add(m);
    } else {
      for (TCategoryBox m = g.First; m <= g.Last; m = m + 1) add(m);
    }
  }
  return set;
}

bool TUnicodeCategoryChoice::WriteRegex(TRegexGenerator& Writer) const {
  int items = 0;
  const TUnicodeCategorySet set = Collect(items);
  if (items == 0) return false;
  // The item count decides, not the number of bits: N alone has the bits of three categories but
  // is written as one property.
  if (items == 1)
    Writer.WriteUnicodeCategory(set, Negated, InClass, CanNegateClass);
  else
    Writer.WriteUnicodeCategories(set, Negated, InClass, CanNegateClass);
  return true;
}

}  // namespace vtq
