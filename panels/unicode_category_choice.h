#pragma once
// The choices of the Unicode category dialog, without the dialog: one check
// box per general category, per category group (L, M, Z, N, P, S, C) and for
// the cased letters (L&), how a click on one box checks or unchecks the
// others, reading the categories named in a text, and writing the checked
// categories through the regex writer.
//
// Exclusive mode (a negated token inside a class that cannot be negated as a
// whole): checking a box leaves only that category or that group checked, so
// that the negation can be written as one negated property.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "text/unicode.h"

namespace vtq {

class TPatternMatcher;
class TRegexGenerator;

enum TCategoryBox : uint8_t {
  cbL, cbLu, cbLl, cbLt, cbLm, cbLo, cbLlut,
  cbM, cbMn, cbMc, cbMe,
  cbZ, cbZs, cbZl, cbZp,
  cbS, cbSm, cbSc, cbSk, cbSo,
  cbN, cbNd, cbNl, cbNo,
  cbP, cbPc, cbPd, cbPs, cbPe, cbPi, cbPf, cbPo,
  cbC, cbCc, cbCf, cbCs, cbCo, cbCn,
  cbCount
};

// The categories a box stands for.
TUnicodeCategorySet CategoryBoxSet(TCategoryBox Box);
// The box of a group (cbL .. cbC) a box belongs to; the box itself for a group.
TCategoryBox CategoryBoxGroup(TCategoryBox Box);
bool IsCategoryGroupBox(TCategoryBox Box);

class TUnicodeCategoryChoice {
 public:
  TUnicodeCategoryChoice();
  ~TUnicodeCategoryChoice();

  bool InClass = false;         // the token goes inside an existing class
  bool CanNegateClass = false;  // that class holds only this token
  bool Negated = false;         // "one character in none of the categories"

  bool Checked(TCategoryBox Box) const { return checked_[Box]; }
  // The user clicked Box so that it is now Value; the coupled boxes follow.
  void Click(TCategoryBox Box, bool Value);
  // Exclusive := in a class that cannot be negated and negated; called when
  // the dialog shows and when the negation changes.
  void UpdateExclusive() { exclusive_ = InClass && !CanNegateClass && Negated; }
  bool Exclusive() const { return exclusive_; }
  // Unchecks every group (and so every member) but Except (cbCount: none).
  void ClearGroups(TCategoryBox Except);
  // Checks the one box that stands for exactly Set (nothing for other sets).
  void CheckCategory(TUnicodeCategorySet Set);
  // ClearGroups, then CheckCategory.
  void ShowCategory(TUnicodeCategorySet Set);
  // Unchecks everything, then checks each category property ("\p{Lu}",
  // "\pN", "\P{^L&}") the text names; the negation stays as it is.
  void LoadFromText(const std::u16string& Text);
  // The checked categories and how many items they make (a whole group,
  // L& or a single category each count one).
  TUnicodeCategorySet Collect(int& Items) const;
  // Writes the checked categories; false (nothing written) when none is.
  bool WriteRegex(TRegexGenerator& Writer) const;

 private:
  void Set(TCategoryBox Box, bool Value) { checked_[Box] = Value; }
  // A box changed by the coupling runs its own coupling too.
  void Change(TCategoryBox Box, bool Value);
  void Couple(TCategoryBox Box, bool Value);
  void CoupleLetter(TCategoryBox Box, bool Value);
  void CheckLetterGroupIfComplete();

  std::array<bool, cbCount> checked_{};
  bool exclusive_ = false;
  bool updating_ = false;
  std::unique_ptr<TPatternMatcher> matcher_;  // the property finder, made on first use
};

}  // namespace vtq
