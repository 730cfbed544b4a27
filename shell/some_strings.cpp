/*
 * Keeps a list of text lines, optionally sorted, and copies it between objects. Lines enter
 * through Add, so SetText and Assign follow the receiving list's own sorted flag.
 */
#include "shell/some_strings.h"

#include <algorithm>

namespace vtq {

int32_t TStringList::Add(const std::u16string& Line) {
  if (!sorted_) {
    lines_.push_back(Line);
    return Count() - 1;
  }
  // Equal lines go after those already there: adding b to a, b, c answers 2.
  const auto at = std::upper_bound(lines_.begin(), lines_.end(), Line);
  return static_cast<int32_t>(lines_.insert(at, Line) - lines_.begin());
}

void TStringList::SetSorted(bool Value) {
  if (Value && !sorted_) std::stable_sort(lines_.begin(), lines_.end());
  sorted_ = Value;
}

std::u16string TStringList::Text() const {
  std::u16string text;
  for (const std::u16string& line : lines_) text += line + u"\r\n";
  return text;
}

// The lines are collected before the list is cleared, so Value may be a line of this very list. An
// empty Value leaves an empty list.
void TStringList::SetText(const std::u16string& Value) {
  std::vector<std::u16string> lines;
  size_t start = 0;
  for (size_t i = 0; i < Value.size(); ++i) {
    if (Value[i] != u'\r' && Value[i] != u'\n') continue;
    lines.push_back(Value.substr(start, i - start));
    if (Value[i] == u'\r' && i + 1 < Value.size() && Value[i + 1] == u'\n') ++i;
    start = i + 1;
  }
  if (start < Value.size()) lines.push_back(Value.substr(start));
  lines_.clear();
  for (const std::u16string& line : lines) Add(line);
}

void TStringList::Assign(const TPersistent* Source) {
  if (const auto* other = dynamic_cast<const TStringList*>(Source)) {
    if (other == this) return;
    lines_.clear();
    for (const std::u16string& line : other->lines_) Add(line);
    return;
  }
  TPersistent::Assign(Source);
}

void TSomeStrings::AssignTo(TPersistent* Dest) const {
  if (auto* list = dynamic_cast<TStringList*>(Dest)) {
    list->Assign(&strings_);
    return;
  }
  TPersistent::AssignTo(Dest);
}

}  // namespace vtq
