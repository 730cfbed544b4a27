#pragma once
// The editor's line indexes (the paragraph index and the views' line
// arrays): entries in order of their offsets, read by value.
//
// An edit moves every entry after it by the same number of bytes. A text of
// millions of lines would pay that move entry by entry on every keystroke, so
// the index keeps one move pending: the entries from StepFrom on read Delta
// bytes further than they are stored. A move from the same entry on only
// changes Delta; a move from another entry applies the pending one to the
// entries between the two places first, so typing in one place costs the
// same however many lines follow it, and moving the caret costs the lines
// between the two places once.
//
// The array's size is the room its user allocated; the user keeps its own
// count of the entries in use and moves the tail after an edit with
// MoveEntries(From, Count, Dest); the stored entries keep a gap where the
// last edit was (see gap_storage.h), so that move costs the entries between
// two edits, not the tail.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "editor/text/gap_storage.h"
#include "editor/text/paragraph_scan.h"

namespace vtq {

class TLineIndex : public TGapStorage<TKVEditorLineBreakArray> {
 public:

  TLineIndex() = default;
  TLineIndex(std::initializer_list<TKVEditorLineBreak> Entries) : TGapStorage(TKVEditorLineBreakArray(Entries)) {}
  explicit TLineIndex(TKVEditorLineBreakArray Entries) : TGapStorage(std::move(Entries)) {}
  TLineIndex(const TLineIndex&) = default;
  TLineIndex& operator=(const TLineIndex&) = default;
  // The source is left empty (its gap and step with it).
  TLineIndex(TLineIndex&& Other) noexcept { swap(Other); }
  TLineIndex& operator=(TLineIndex&& Other) noexcept {
    TLineIndex taken;
    taken.swap(Other);
    swap(taken);
    return *this;
  }

  size_t size() const { return raw_.size(); }
  bool empty() const { return raw_.empty(); }
  // New entries are {0, lbImplicit}.
  void resize(size_t Count);
  void clear();
  // Room for Count entries without moving them again (the entries stay as they are).
  void reserve(size_t Count) { raw_.reserve(Count); }
  size_t capacity() const { return raw_.capacity(); }
  void swap(TLineIndex& Other) noexcept;
  // Exchanges the entries with a plain array (the pending move applied first).
  void swap(TKVEditorLineBreakArray& Entries);
  // Takes the memory of Entries with what it holds (read as stored, no move
  // pending); Entries is left empty with the memory the index had.
  void Adopt(TKVEditorLineBreakArray& Entries) {
    raw_.swap(Entries);
    Entries.clear();
    stepFrom_ = SIZE_MAX;
    stepDelta_ = 0;
    gapAt_ = gapEnd_ = 0;
  }
  bool operator==(const TLineIndex& Other) const;

  // A const value: an assignment to it does not compile (Set writes).
  const TKVEditorLineBreak operator[](size_t I) const {
    TKVEditorLineBreak e = raw_[Stored(I)];
    if (I >= stepFrom_) e.offset += stepDelta_;
    return e;
  }
  int32_t Offset(size_t I) const { return raw_[Stored(I)].offset + (I >= stepFrom_ ? stepDelta_ : 0); }
  void Set(size_t I, TKVEditorLineBreak Entry) {
    if (I >= stepFrom_) Entry.offset -= stepDelta_;
    raw_[Stored(I)] = Entry;
  }
  void SetOffset(size_t I, int32_t Offset) {
    raw_[Stored(I)].offset = I >= stepFrom_ ? Offset - stepDelta_ : Offset;
  }
  void SetStyle(size_t I, TKVEditorLineBreakStyle Style) { raw_[Stored(I)].style = Style; }

  // Adds Delta to the offsets of every entry from From on (to the end of the
  // array's room, whatever its users count as used).
  void ShiftFrom(size_t From, int32_t Delta);
  // Adds Delta to the offsets of the entries [From, To).
  void AddToOffsets(size_t From, size_t To, int32_t Delta);
  // The entries [From, To) go to Dest on (overlapping ranges as memmove does).
  void MoveEntries(size_t From, size_t To, size_t Dest);
  // Count entries go to At on.
  void CopyIn(size_t At, const TKVEditorLineBreak* Entries, size_t Count);
  // Count entries are inserted before entry At.
  void Insert(size_t At, const TKVEditorLineBreak* Entries, size_t Count);
  // A plain copy of the entries [From, To).
  TKVEditorLineBreakArray Slice(size_t From, size_t To) const;
  // Becomes a copy of Source's first Count entries (in the memory it has).
  void AssignFrom(const TLineIndex& Source, size_t Count);
  // The largest index in [0, Last] whose entry starts at or before Offset (0
  // when there is none); Last is clipped to the array.
  int32_t LastAtOrBefore(int32_t Last, int32_t Offset) const;
  // The first index in [From, To) whose entry starts after Offset (To when none).
  size_t UpperBound(size_t From, size_t To, int32_t Offset) const;

  // Reading iterators (their elements are values).
  class const_iterator {
   public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = TKVEditorLineBreak;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = const TKVEditorLineBreak;
    const_iterator() = default;
    const_iterator(const TLineIndex* A, difference_type I) : a_(A), i_(I) {}
    const TKVEditorLineBreak operator*() const { return (*a_)[static_cast<size_t>(i_)]; }
    const TKVEditorLineBreak operator[](difference_type N) const { return (*a_)[static_cast<size_t>(i_ + N)]; }
    const_iterator& operator++() { ++i_; return *this; }
    const_iterator operator++(int) { const_iterator t = *this; ++i_; return t; }
    const_iterator& operator--() { --i_; return *this; }
    const_iterator operator--(int) { const_iterator t = *this; --i_; return t; }
    const_iterator& operator+=(difference_type N) { i_ += N; return *this; }
    const_iterator& operator-=(difference_type N) { i_ -= N; return *this; }
    friend const_iterator operator+(const_iterator A, difference_type N) { return A += N; }
    friend const_iterator operator+(difference_type N, const_iterator A) { return A += N; }
    friend const_iterator operator-(const_iterator A, difference_type N) { return A -= N; }
    friend difference_type operator-(const const_iterator& A, const const_iterator& B) { return A.i_ - B.i_; }
    friend bool operator==(const const_iterator& A, const const_iterator& B) { return A.i_ == B.i_; }
    friend auto operator<=>(const const_iterator& A, const const_iterator& B) { return A.i_ <=> B.i_; }

   private:
    const TLineIndex* a_ = nullptr;
    difference_type i_ = 0;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, static_cast<std::ptrdiff_t>(raw_.size())}; }

  // The pending move (for tests): entries from StepFrom() on read StepDelta() further.
  size_t StepFrom() const { return stepFrom_; }
  int32_t StepDelta() const { return stepDelta_; }

 private:
  // Adds Delta to the stored offsets of entries [From, To).
  void AddStored(size_t From, size_t To, int32_t Delta);
  // Applies the pending move to every entry.
  void Settle();
  // Moves the step to entry At, keeping every entry's offset.
  void MoveStep(size_t At);

  size_t stepFrom_ = SIZE_MAX;
  int32_t stepDelta_ = 0;
};

}  // namespace vtq
