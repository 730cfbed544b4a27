/*
 * Keeps ordered lists of byte strings in two layers. TAnsiStrings builds text splitting, joining,
 * assignment, lookup and moving out of a few virtual calls; TAnsiStringList supplies storage,
 * sorting and notifications. Text enters through SetTextStr, which cuts it into lines for Add; in
 * TAnsiStringList that leads through AddObject to InsertItem. Find depends on the entries being in
 * CompareStrings order, so positional edits such as Insert and Exchange are refused while sorted_
 * is set. Nested operations share update_count_, which silences Changing and Changed between the
 * outermost BeginUpdate and its EndUpdate.
 */
#include "text/byte_string_list.h"

#include <bitset>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "platform/ansi_lead_bytes.h"
#include "platform/format.h"
#include "text/case_conversion.h"
#include "text/messages.h"

namespace vtq {

namespace {

constexpr std::string_view kCRLF = "\r\n";

// The search of FindBytes with the lead bytes given (none for a single-byte
// code page): from a character boundary, a match is tried at each character
// start only.
size_t FindBytesWith(std::string_view text, std::string_view what, size_t from, const std::bitset<256>* lead) {
  if (lead == nullptr) return text.find(what, from);
  const size_t n = what.size();
  size_t i = from;
  // The first test protects the second: with i past the end, the unsigned subtraction would wrap
  // to a huge value.
  while (i <= text.size() && text.size() - i >= n) {
    if (text.compare(i, n, what) == 0) return i;
    // A lead byte takes its second byte along, so a second byte equal to the one searched for is
    // passed over. If 0x81 is a lead byte, searching 81 5C 5C for 5C moves i from 0 to 2 and
    // returns 2, not 1. A lead byte at the very end counts as one byte, which keeps i within the
    // text.
    i += lead->test(static_cast<uint8_t>(text[i])) && i + 1 < text.size() ? 2 : 1;
  }
  return std::string_view::npos;
}

}  // namespace

// ---------------------------------------------------------------------------
// TAnsiStrings

void TAnsiStrings::IndexError(int32_t index) { throw EStringListError(Format(msg::kListIndexError, {index})); }

void TAnsiStrings::SortedListError() { throw EStringListError(msg::kSortedListError); }

size_t TAnsiStrings::FindBytes(std::string_view text, std::string_view what, size_t from) {
  if (!SystemLocaleIsDoubleByte()) return text.find(what, from);
  const std::bitset<256> lead = AnsiLeadBytes();
  return FindBytesWith(text, what, from, &lead);
}

// A null source and one of another class both make the cast null and go to TPersistent. The set
// flags travel with the values, so a default not yet filled in stays unfilled. Entries arrive
// through AddStrings, so a sorted target applies its own order and duplicate rule, and object
// pointers are passed on, not cloned.
void TAnsiStrings::Assign(const TPersistent* source) {
  const auto* other = dynamic_cast<const TAnsiStrings*>(source);
  if (other == nullptr) {
    TPersistent::Assign(source);
    return;
  }
  if (other == this) return;
  UpdateScope update(*this);
  Clear();
  line_break_ = other->line_break_;
  line_break_set_ = other->line_break_set_;
  name_value_separator_ = other->name_value_separator_;
  name_value_separator_set_ = other->name_value_separator_set_;
  AddStrings(*other);
}

TObject* TAnsiStrings::GetObject(int32_t) const { return nullptr; }

// Sums the sizes first so that the second pass appends into reserved memory. An empty list gives
// an empty text, while a single empty entry gives one line break.
std::string TAnsiStrings::GetTextStr() const {
  const int32_t count = GetCount();
  const std::string& lb = LineBreak();
  size_t size = 0;
  for (int32_t i = 0; i < count; ++i) size += Get(i).size() + lb.size();
  std::string text;
  text.reserve(size);
  for (int32_t i = 0; i < count; ++i) {
    text += Get(i);
    text += lb;
  }
  return text;
}

// Replaces by removing and inserting again, so the object is read before Delete takes the entry
// away. TAnsiStringList overrides this and changes the string in place.
void TAnsiStrings::Put(int32_t index, std::string_view s) {
  TObject* object = GetObject(index);
  Delete(index);
  InsertObject(index, s, object);
}

void TAnsiStrings::PutObject(int32_t, TObject*) {}

void TAnsiStrings::SetCapacity(int32_t) {}

// Lines end at CR, LF or CR LF when the line break is CR LF (LF CR ends a
// line and then an empty one), else at the line break itself. A break at the
// very end adds no empty line; the text ends at its first NUL byte.
void TAnsiStrings::SetTextStr(std::string_view text) {
  // A copy, because LineBreak returns a reference to the member and a change handler run below may
  // set another break.
  const std::string lb = LineBreak();
  // Thrown before Clear, so the old entries survive. An empty break would be found at pos each
  // time and the loop below would never advance.
  if (lb.empty()) throw EStringListError(msg::kEmptyLineBreak);
  text = text.substr(0, text.find('\0'));
  UpdateScope update(*this);
  Clear();
  size_t pos = 0;
  if (lb == kCRLF) {
    while (pos < text.size()) {
      size_t end = text.find_first_of(kCRLF, pos);
      if (end == std::string_view::npos) end = text.size();
      Add(text.substr(pos, end - pos));
      pos = end;
      // Testing CR before LF makes CR LF one break. After a lone LF the following CR is left for
      // the next round, so a, LF, CR, b gives the lines "a", "" and "b".
      if (pos < text.size() && text[pos] == '\r') ++pos;
      if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return;
  }
  std::bitset<256> lead;
  const bool double_byte = SystemLocaleIsDoubleByte();
  if (double_byte) lead = AnsiLeadBytes();
  while (pos < text.size()) {
    const size_t end = FindBytesWith(text, lb, pos, double_byte ? &lead : nullptr);
    if (end == std::string_view::npos) {
      Add(text.substr(pos));
      break;
    }
    Add(text.substr(pos, end - pos));
    pos = end + lb.size();
  }
}

void TAnsiStrings::SetUpdateState(bool) {}

int32_t TAnsiStrings::CompareStrings(std::string_view a, std::string_view b) const {
  return ByteStringCompareText(a, b);
}

int32_t TAnsiStrings::Add(std::string_view s) {
  const int32_t index = GetCount();
  Insert(index, s);
  return index;
}

int32_t TAnsiStrings::AddObject(std::string_view s, TObject* object) {
  const int32_t index = Add(s);
  PutObject(index, object);
  return index;
}

// The count is read once before the loop, so an unsorted list added to itself receives its
// original entries once and the loop ends.
void TAnsiStrings::AddStrings(const TAnsiStrings& list) {
  UpdateScope update(*this);
  const int32_t count = list.GetCount();
  for (int32_t i = 0; i < count; ++i) AddObject(list.Get(i), list.GetObject(i));
}

void TAnsiStrings::Exchange(int32_t index1, int32_t index2) {
  UpdateScope update(*this);
  // Entry 1 is saved first because the next Put overwrites it.
  const std::string s1 = Get(index1);
  TObject* o1 = GetObject(index1);
  Put(index1, Get(index2));
  PutObject(index1, GetObject(index2));
  Put(index2, s1);
  PutObject(index2, o1);
}

std::unique_ptr<char[]> TAnsiStrings::GetText() const {
  const std::string text = GetTextStr();
  auto copy = std::make_unique<char[]>(text.size() + 1);
  std::memcpy(copy.get(), text.data(), text.size());
  copy[text.size()] = '\0';
  return copy;
}

int32_t TAnsiStrings::IndexOf(std::string_view s) const {
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

// Scans from the start, even on a sorted list, and compares just the part before the first
// separator. Entries without a separator are skipped; "=x" has an empty name and is found by an
// empty one.
int32_t TAnsiStrings::IndexOfName(std::string_view name) const {
  const char separator = NameValueSeparator();
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i) {
    const std::string s = Get(i);
    const size_t p = FindBytes(s, std::string_view(&separator, 1), 0);
    if (p != std::string::npos && CompareStrings(std::string_view(s).substr(0, p), name) == 0) return i;
  }
  return -1;
}

int32_t TAnsiStrings::IndexOfObject(const TObject* object) const {
  const int32_t count = GetCount();
  for (int32_t i = 0; i < count; ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

void TAnsiStrings::InsertObject(int32_t index, std::string_view s, TObject* object) {
  Insert(index, s);
  PutObject(index, object);
}

// The target index counts after the removal: moving 0 to 2 in A B C D leaves B C D, then inserts
// at 2 for B C A D. As one entry is gone by then, the highest valid target, count - 1, is the end
// of the shortened list.
void TAnsiStrings::Move(int32_t from, int32_t to) {
  if (from == to) return;
  const int32_t count = GetCount();
  if (from < 0 || from >= count) IndexError(from);
  if (to < 0 || to >= count) IndexError(to);
  UpdateScope update(*this);
  const std::string s = Get(from);
  TObject* object = GetObject(from);
  PutObject(from, nullptr);  // so that an owning list does not destroy it
  Delete(from);
  InsertObject(to, s, object);
}

void TAnsiStrings::SetText(const char* text) { SetTextStr(text ? std::string_view(text) : std::string_view()); }

void TAnsiStrings::BeginUpdate() {
  // Called while the count is still 0, since Changing stays silent at any higher count.
  if (update_count_ == 0) SetUpdateState(true);
  ++update_count_;
}

void TAnsiStrings::EndUpdate() {
  if (update_count_ <= 0) return;  // unbalanced: nothing to end
  // Lowered before SetUpdateState for the same reason: Changed notifies only at count 0.
  --update_count_;
  if (update_count_ == 0) SetUpdateState(false);
}

// Fills in the default on first use, hence the mutable fields in a const method. The flag tells a
// break never set from one set to empty, which is kept and makes SetTextStr throw.
const std::string& TAnsiStrings::LineBreak() const {
  if (!line_break_set_) {
    line_break_ = kCRLF;
    line_break_set_ = true;
  }
  return line_break_;
}

void TAnsiStrings::SetLineBreak(std::string_view lineBreak) {
  line_break_ = lineBreak;
  line_break_set_ = true;
}

char TAnsiStrings::NameValueSeparator() const {
  if (!name_value_separator_set_) {
    name_value_separator_ = '=';
    name_value_separator_set_ = true;
  }
  return name_value_separator_;
}

void TAnsiStrings::SetNameValueSeparator(char separator) {
  name_value_separator_ = separator;
  name_value_separator_set_ = true;
}

// ---------------------------------------------------------------------------
// TAnsiStringList

TAnsiStringList::~TAnsiStringList() {
  // Handlers are dropped first so that none is called with a list that is being destroyed.
  OnChange = nullptr;
  OnChanging = nullptr;
  if (OwnsObjects)
    for (auto& item : items_) delete std::exchange(item.object, nullptr);
}

void TAnsiStringList::CheckIndex(int32_t index) const {
  if (index < 0 || index >= GetCount()) IndexError(index);
}

std::string TAnsiStringList::Get(int32_t index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].string;
}

TObject* TAnsiStringList::GetObject(int32_t index) const {
  CheckIndex(index);
  return items_[static_cast<size_t>(index)].object;
}

void TAnsiStringList::Put(int32_t index, std::string_view s) {
  if (sorted_) SortedListError();
  CheckIndex(index);
  Changing();
  items_[static_cast<size_t>(index)].string = s;
  Changed();
}

// Allowed on a sorted list, because objects play no part in the order.
void TAnsiStringList::PutObject(int32_t index, TObject* object) {
  CheckIndex(index);
  Changing();
  items_[static_cast<size_t>(index)].object = object;  // the old one is not destroyed
  Changed();
}

// capacity_ is the list's own figure, kept at or above Count, and InsertItem calls Grow when the
// two meet. Lowering it does not release memory, as reserve never shrinks the vector.
void TAnsiStringList::SetCapacity(int32_t capacity) {
  if (capacity < GetCount()) capacity = GetCount();
  items_.reserve(static_cast<size_t>(capacity));
  capacity_ = capacity;
}

void TAnsiStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

int32_t TAnsiStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return case_sensitive_ ? ByteStringCompare(a, b) : ByteStringCompareText(a, b);
}

int32_t TAnsiStringList::Add(std::string_view s) { return AddObject(s, nullptr); }

// Find overwrites index even when it finds nothing, which gives the insertion place. Under
// dupIgnore the existing index is returned and the new object is neither stored nor deleted, so it
// stays with the caller. InsertItem is used because InsertObject refuses sorted lists.
int32_t TAnsiStringList::AddObject(std::string_view s, TObject* object) {
  int32_t index = GetCount();
  if (sorted_ && Find(s, index)) {
    switch (Duplicates) {
      case dupIgnore: return index;
      case dupError: throw EStringListError(msg::kDuplicateString);
      default: break;  // dupAccept: before the first equal entry
    }
  }
  InsertItem(index, s, object);
  return index;
}

void TAnsiStringList::Clear() {
  if (items_.empty()) return;
  Changing();
  if (OwnsObjects)
    for (auto& item : items_) delete std::exchange(item.object, nullptr);
  // Swapping with an empty vector gives the memory back, which clear() would not do; capacity_
  // must then restart at 0 to match.
  std::vector<TAnsiStringItem>().swap(items_);
  capacity_ = 0;
  Changed();
}

void TAnsiStringList::Delete(int32_t index) {
  CheckIndex(index);
  Changing();
  auto it = items_.begin() + index;
  // The pointer is nulled before the object is destroyed, so its destructor cannot reach it
  // through this list.
  if (OwnsObjects) delete std::exchange(it->object, nullptr);
  items_.erase(it);
  Changed();
}

void TAnsiStringList::Exchange(int32_t index1, int32_t index2) {
  if (sorted_) SortedListError();
  CheckIndex(index1);
  CheckIndex(index2);
  Changing();
  ExchangeItems(index1, index2);
  Changed();
}

int32_t TAnsiStringList::IndexOf(std::string_view s) const {
  if (!sorted_) return TAnsiStrings::IndexOf(s);
  int32_t index = -1;
  return Find(s, index) ? index : -1;
}

void TAnsiStringList::Insert(int32_t index, std::string_view s) { InsertObject(index, s, nullptr); }

void TAnsiStringList::InsertObject(int32_t index, std::string_view s, TObject* object) {
  if (sorted_) SortedListError();
  if (index < 0 || index > GetCount()) IndexError(index);
  InsertItem(index, s, object);
}

void TAnsiStringList::Move(int32_t from, int32_t to) {
  // The base Move deletes before it inserts, and InsertObject would refuse a sorted list only
  // after the entry was gone. Equal indexes pass, as the base then returns at once.
  if (sorted_ && from != to) SortedListError();
  TAnsiStrings::Move(from, to);
}

void TAnsiStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(*this);
}

void TAnsiStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(*this);
}

void TAnsiStringList::InsertItem(int32_t index, std::string_view s, TObject* object) {
  // The callers pass a checked index or one from Find; the guard keeps a
  // wrong one from writing outside the entries.
  if (index < 0 || index > GetCount()) IndexError(index);
  Changing();
  if (GetCount() == capacity_) Grow();
  items_.insert(items_.begin() + index, TAnsiStringItem{std::string(s), object});
  Changed();
}

// Needs entries in CompareStrings order. For a missing string low ends at the first greater entry:
// "b" in a, c gives 1.
bool TAnsiStringList::Find(std::string_view s, int32_t& index) const {
  bool found = false;
  int32_t low = 0;
  int32_t high = GetCount() - 1;
  while (low <= high) {
    const int32_t i = low + (high - low) / 2;
    const int32_t c = CompareStrings(items_[static_cast<size_t>(i)].string, s);
    if (c < 0) {
      low = i + 1;
    } else {
      high = i - 1;
      if (c == 0) {
        found = true;
        // Setting low to i with high at i - 1 ends the loop on this entry. Under dupAccept the
        // search goes on to the left instead: for "b" in a, b, b, c it hits 1, rules out 0 and
        // ends with index 1.
        if (Duplicates != dupAccept) low = i;
      }
    }
  }
  index = low;
  return found;
}

// Goes through the virtual CompareStrings, the same comparison Find uses, so a sort by it yields
// the order Find needs.
int32_t TAnsiStringList::DefaultCompare(TAnsiStringList& list, int32_t index1, int32_t index2) {
  return list.CompareStrings(list.items_[static_cast<size_t>(index1)].string,
                             list.items_[static_cast<size_t>(index2)].string);
}

void TAnsiStringList::Sort() { CustomSort(DefaultCompare); }

void TAnsiStringList::CustomSort(TAnsiStringListSortCompare compare) {
  if (!sorted_ && GetCount() > 1) SortItems(compare ? compare : DefaultCompare);
}

void TAnsiStringList::SortItems(TAnsiStringListSortCompare compare) {
  if (GetCount() < 2) return;
  Changing();
  QuickSort(0, GetCount() - 1, compare);
  Changed();
}

void TAnsiStringList::SetSorted(bool sorted) {
  if (sorted == sorted_) return;
  // Sorting comes before the flag is set, because CustomSort does nothing on a list already marked
  // sorted. Switching off just clears the flag and leaves the order as it is.
  if (sorted) Sort();
  sorted_ = sorted;
}

void TAnsiStringList::SetCaseSensitive(bool caseSensitive) {
  if (caseSensitive == case_sensitive_) return;
  // Set before sorting, since DefaultCompare reads it through CompareStrings. SortItems is called
  // directly because CustomSort would skip a sorted list.
  case_sensitive_ = caseSensitive;
  // A sorted list must stay in the order Find relies on.
  if (sorted_) SortItems(DefaultCompare);
}

void TAnsiStringList::Grow() {
  // From 0 the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: steps of 4, then 16, then a quarter.
  // The sum is taken in 64 bits so that the limit check sees the true value.
  const int64_t delta = capacity_ > 64 ? capacity_ / 4 : capacity_ > 8 ? 16 : 4;
  const int64_t capacity = capacity_ + delta;
  if (capacity > INT32_MAX) throw std::length_error("byte-string list too long");
  SetCapacity(static_cast<int32_t>(capacity));
}

void TAnsiStringList::ExchangeItems(int32_t index1, int32_t index2) {
  std::swap(items_[static_cast<size_t>(index1)], items_[static_cast<size_t>(index2)]);
}

// Partitions around the entry in the middle, tracking the pivot by index as
// the exchanges move it. The two parts are independent, so the smaller one is
// sorted by recursion and the larger one by the loop, which bounds the depth
// without changing the result. The scans also stop at the range's ends, so a
// comparison that is not consistent cannot lead them out of the list.
void TAnsiStringList::QuickSort(int32_t left, int32_t right, TAnsiStringListSortCompare compare) {
  while (left < right) {
    int32_t i = left;
    int32_t j = right;
    int32_t p = left + (right - left) / 2;
    do {
      while (i < right && compare(*this, i, p) < 0) ++i;
      while (j > left && compare(*this, j, p) > 0) --j;
      if (i <= j) {
        // Also runs when i equals j: swapping an entry with itself is harmless, and the steps
        // after it let i and j cross, which ends the partition. The pivot index must follow the
        // swap, or later comparisons would use another entry.
        ExchangeItems(i, j);
        if (p == i)
          p = j;
        else if (p == j)
          p = i;
        ++i;
        --j;
      }
    } while (i <= j);
    if (j - left < right - i) {
      if (left < j) QuickSort(left, j, compare);
      left = i;
    } else {
      if (i < right) QuickSort(i, right, compare);
      right = j;
    }
  }
}

}  // namespace vtq
