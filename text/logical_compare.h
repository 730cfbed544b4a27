#pragma once
// The logical order of display names (preset captions and the like): text
// compared without regard to case, with runs of digits compared by their
// numeric value, so "Perl 5.8" sorts before "Perl 5.10".
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace vtq {

// Negative, zero or positive as A sorts before, with or after B:
// - a run of ASCII digits 0-9 in both texts at the same place compares by
//   its value, leading zeros ignored; equal values put the shorter run first;
// - a run of digits sorts before any other character;
// - every other character compares by its UTF-16 code unit after lower-casing
//   through the Unicode lower-case table;
// - a text that ends first sorts first;
// - texts equal under these rules compare by plain code units, so the order
//   is total: only identical texts compare equal.
int32_t CompareLogical(std::u16string_view A, std::u16string_view B);

// A number that orders texts as CompareLogical does wherever two texts' numbers
// differ; equal numbers say nothing. It stands for the text's first units: a
// digit run sorts before any character and by its digits' count without
// leading zeros, then the digits; any other character by its lower-case unit;
// a text that ends first, first.
uint64_t LogicalHead(std::u16string_view Text);

// Sorts Items by CompareLogical of NameOf(item), items of the same name in
// their order. Each name's head is taken once (past the start all names
// share); CompareLogical walks only names whose heads are equal.
template <typename T, typename FName>
void SortLogically(std::vector<T>& Items, FName NameOf) {
  if (Items.size() < 2) return;
  struct TKeyed {
    uint64_t Head;
    size_t Index;
  };
  // The units all names start with, backed up to the start of a digit run
  // they end in, order no two of them: the heads are taken after them (a
  // folder of "IMG_2023..." names).
  const std::u16string_view first = NameOf(Items[0]);
  size_t shared = first.size();
  for (size_t i = 1; i < Items.size() && shared > 0; ++i) {
    const std::u16string_view name = NameOf(Items[i]);
    const size_t most = std::min(shared, name.size());
    size_t k = 0;
    while (k < most && name[k] == first[k]) ++k;
    shared = k;
  }
  while (shared > 0 && first[shared - 1] >= u'0' && first[shared - 1] <= u'9') --shared;
  std::vector<TKeyed> order;
  order.reserve(Items.size());
  for (size_t i = 0; i < Items.size(); ++i) order.push_back({LogicalHead(NameOf(Items[i]).substr(shared)), i});
  // (A merge sort: names whose heads are equal, such as names of one long
  // stem, are compared fewer times than by a quick sort.)
  std::stable_sort(order.begin(), order.end(), [&](const TKeyed& A, const TKeyed& B) {
    return A.Head != B.Head ? A.Head < B.Head : CompareLogical(NameOf(Items[A.Index]), NameOf(Items[B.Index])) < 0;
  });
  std::vector<T> sorted;
  sorted.reserve(Items.size());
  for (const TKeyed& k : order) sorted.push_back(std::move(Items[k.Index]));
  Items.swap(sorted);
}

}  // namespace vtq
