#pragma once
// Ordered lists of byte strings, each with an optional object: the abstract
// TAnsiStrings and the array-backed TAnsiStringList. Strings are kept as
// they are, compared byte by byte (ByteStringCompare / ByteStringCompareText)
// and read from and written to text as raw bytes, without any conversion.
//
// Indexes are 0-based. Errors raise EStringListError; every check comes
// before the first change and before any notification.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/persistent.h"
#include "platform/string_list_types.h"

namespace vtq {

class TStream;

class TAnsiStrings : public TPersistent {
 public:
  TAnsiStrings() = default;
  TAnsiStrings(const TAnsiStrings&) = delete;
  TAnsiStrings& operator=(const TAnsiStrings&) = delete;

  std::u16string ClassName() const override { return u"TAnsiStrings"; }

  // Copies the line break, the name-value separator and every entry of
  // another TAnsiStrings (not its sorting or ownership settings). Assigning
  // a list to itself changes nothing.
  void Assign(const TPersistent* source) override;

  // --- Virtual operations ---
  virtual std::string Get(int32_t index) const = 0;
  virtual int32_t GetCapacity() const { return GetCount(); }
  virtual int32_t GetCount() const = 0;
  virtual TObject* GetObject(int32_t index) const;
  // Every string followed by the line break (the last one too).
  virtual std::string GetTextStr() const;
  virtual void Put(int32_t index, std::string_view s);
  virtual void PutObject(int32_t index, TObject* object);
  virtual void SetCapacity(int32_t capacity);
  // Replaces the entries by the lines of `text` (see the .cpp).
  virtual void SetTextStr(std::string_view text);
  virtual void SetUpdateState(bool updating);
  virtual int32_t CompareStrings(std::string_view a, std::string_view b) const;
  virtual int32_t Add(std::string_view s);
  virtual int32_t AddObject(std::string_view s, TObject* object);
  virtual void AddStrings(const TAnsiStrings& list);
  virtual void Clear() = 0;
  virtual void Delete(int32_t index) = 0;
  virtual void Exchange(int32_t index1, int32_t index2);
  // A new NUL-terminated copy of the text.
  virtual std::unique_ptr<char[]> GetText() const;
  virtual int32_t IndexOf(std::string_view s) const;
  // First entry "name<separator>..." whose name compares equal, else -1.
  virtual int32_t IndexOfName(std::string_view name) const;
  virtual int32_t IndexOfObject(const TObject* object) const;
  virtual void Insert(int32_t index, std::string_view s) = 0;
  virtual void InsertObject(int32_t index, std::string_view s, TObject* object);
  // Opens the file for reading (denying writes to others) and loads it.
  virtual void LoadFromFile(const std::u16string& fileName);
  // Sets the text to the bytes from the stream's position to its end, as
  // they are (no byte-order mark handling, no conversion).
  virtual void LoadFromStream(TStream& stream);
  // Creates or truncates the file and saves to it.
  virtual void SaveToFile(const std::u16string& fileName) const;
  // Writes the bytes of GetTextStr; a short write raises EWriteError.
  virtual void SaveToStream(TStream& stream) const;
  // Moves one entry with its object; the object is never destroyed. Both
  // indexes are checked before anything changes.
  virtual void Move(int32_t from, int32_t to);
  // SetTextStr of the bytes before the first NUL.
  virtual void SetText(const char* text);

  // --- Non-virtual members ---
  void BeginUpdate();
  void EndUpdate();
  int32_t UpdateCount() const { return update_count_; }

  int32_t Count() const { return GetCount(); }
  std::string Strings(int32_t index) const { return Get(index); }
  TObject* Objects(int32_t index) const { return GetObject(index); }

  // The line break, CR LF until set.
  const std::string& LineBreak() const;
  void SetLineBreak(std::string_view lineBreak);
  // The name-value separator, '=' until set.
  char NameValueSeparator() const;
  void SetNameValueSeparator(char separator);

 protected:
  // Position of the first occurrence of `what` in `text` at or after `from`
  // (0-based), or npos. When the system's ANSI code page is a double-byte
  // one, a match starting on the second byte of a double-byte character is
  // not taken.
  static size_t FindBytes(std::string_view text, std::string_view what, size_t from);

  [[noreturn]] static void IndexError(int32_t index);
  [[noreturn]] static void SortedListError();

 private:
  // Ends the update even when the operation fails.
  class UpdateScope {
   public:
    explicit UpdateScope(TAnsiStrings& list) : list_(list) { list_.BeginUpdate(); }
    ~UpdateScope() { list_.EndUpdate(); }
    UpdateScope(const UpdateScope&) = delete;
    UpdateScope& operator=(const UpdateScope&) = delete;

   private:
    TAnsiStrings& list_;
  };

  mutable std::string line_break_;
  mutable char name_value_separator_ = '=';
  mutable bool line_break_set_ = false;
  mutable bool name_value_separator_set_ = false;
  int32_t update_count_ = 0;
};

class TAnsiStringList;

// A change notification; receives the list.
using TAnsiStringListEvent = std::function<void(TAnsiStringList& sender)>;
// Compares the entries at two indexes: negative, zero or positive.
using TAnsiStringListSortCompare = int32_t (*)(TAnsiStringList& list, int32_t index1, int32_t index2);

struct TAnsiStringItem {
  std::string string;
  TObject* object = nullptr;
};

class TAnsiStringList : public TAnsiStrings {
 public:
  TAnsiStringList() = default;
  ~TAnsiStringList() override;

  std::u16string ClassName() const override { return u"TAnsiStringList"; }

  std::string Get(int32_t index) const override;
  int32_t GetCapacity() const override { return capacity_; }
  int32_t GetCount() const override { return static_cast<int32_t>(items_.size()); }
  TObject* GetObject(int32_t index) const override;
  void Put(int32_t index, std::string_view s) override;
  void PutObject(int32_t index, TObject* object) override;
  // A capacity below Count is read as Count: entries are never dropped here.
  void SetCapacity(int32_t capacity) override;
  void SetUpdateState(bool updating) override;
  int32_t CompareStrings(std::string_view a, std::string_view b) const override;
  int32_t Add(std::string_view s) override;
  // Unsorted: appends. Sorted: inserts at the place Find reports; a string
  // the list holds is handled as Duplicates says.
  int32_t AddObject(std::string_view s, TObject* object) override;
  void Clear() override;
  void Delete(int32_t index) override;
  // Refused on a sorted list, which would no longer be in order.
  void Exchange(int32_t index1, int32_t index2) override;
  int32_t IndexOf(std::string_view s) const override;
  void Insert(int32_t index, std::string_view s) override;
  void InsertObject(int32_t index, std::string_view s, TObject* object) override;
  // Refused on a sorted list before anything changes.
  void Move(int32_t from, int32_t to) override;

  // New virtual operations.
  virtual void Changed();
  virtual void Changing();
  // Stores an entry at `index` (0..Count) without the sorted-list and
  // duplicate checks; callers that keep the order themselves use it with the
  // index Find reported.
  virtual void InsertItem(int32_t index, std::string_view s, TObject* object);
  // Binary search in CompareStrings order; `index` is the entry found (the
  // first of equal entries under dupAccept) or where `s` keeps the order.
  virtual bool Find(std::string_view s, int32_t& index) const;
  virtual void Sort();
  // Sorts with `compare` unless the list is sorted or has fewer than two
  // entries. Not stable.
  virtual void CustomSort(TAnsiStringListSortCompare compare);

  bool Sorted() const { return sorted_; }
  // Setting true sorts the list first.
  void SetSorted(bool sorted);
  bool CaseSensitive() const { return case_sensitive_; }
  // A new value re-sorts a sorted list under the new comparison.
  void SetCaseSensitive(bool caseSensitive);

  TDuplicates Duplicates = dupIgnore;
  bool OwnsObjects = false;
  TAnsiStringListEvent OnChange;
  TAnsiStringListEvent OnChanging;

 protected:
  void Grow();
  void ExchangeItems(int32_t index1, int32_t index2);
  void QuickSort(int32_t left, int32_t right, TAnsiStringListSortCompare compare);

 private:
  void CheckIndex(int32_t index) const;
  void SortItems(TAnsiStringListSortCompare compare);
  static int32_t DefaultCompare(TAnsiStringList& list, int32_t index1, int32_t index2);

  std::vector<TAnsiStringItem> items_;
  int32_t capacity_ = 0;
  bool sorted_ = false;
  bool case_sensitive_ = false;
};

}  // namespace vtq
