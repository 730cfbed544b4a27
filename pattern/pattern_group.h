#pragma once
// One capture group of a compiled pattern with everything the matcher records
// for it during an attempt: the capture stack, the open capture starts, the
// captures taken away by balancing or by a finished call, the recursion
// frames of calls into the group and the deferred undo records. The groups of
// a pattern form a chain (Next) whose first element is group 0, the whole
// match; the chain's owner frees it with FreeList.
//
// Positions are cursors into the subject buffer; an Offset of -1 marks the
// absence of a position. A capture made backwards has Stop before Start and
// every reader orders the two.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "pattern/block_pool.h"
#include "pattern/grow_array.h"

namespace vtq {

class TPatternToken;
class TPatternGroupSaved;
class TPatternGroupSavedHistory;

class TPatternGroup {
 public:
  // Group 0 and one per group of every compile: from the block pool.
  VTQ_BLOCK_POOL_OPERATORS

  // The absent position (Offset -1).
  static PosKVEdit NoPosition() {
    PosKVEdit p{};
    p.Offset = -1;
    return p;
  }
  struct TCapture {
    PosKVEdit Start;
    PosKVEdit Stop;
    int32_t Frame = 0;
    int32_t Level = 0;
  };
  struct TRecurse {
    TPatternToken* Token = nullptr;
    int32_t StackIndex = 0;
    int32_t Depth = 0;
    int32_t FrameId = 0;
    int32_t ParentFrameId = 0;
    int32_t Position = 0;
  };
  // A deferred operation: 8 undo an open, 9 undo a close, 10 unhide,
  // 11 undo a balancing take, any other kind restore frame Value's captures.
  struct TDeleted {
    uint8_t Kind = 0;
    int32_t Value = 0;
  };
  enum : uint8_t {
    pkUndoOpen = 8,
    pkUndoClose = 9,
    pkUnhide = 10,
    pkUndoBalance = 11,
    pkRestoreFrame = 13,
  };

  int32_t OpenCount = 0;
  int32_t CaptureCount = 0;
  int32_t BalanceCount = 0;
  int32_t DeletedCount = 0;
  int32_t RecurseCount = 0;
  int32_t ReturnedCount = 0;
  TGrowArray<PosKVEdit> OpenStarts;
  TGrowArray<TCapture> Captures;
  TGrowArray<TCapture> Deleted;
  std::vector<TRecurse> Recursions;
  std::vector<TRecurse> Returned;
  int32_t PendingCount = 0;
  std::vector<TDeleted> Pending;
  TPatternGroup* Next = nullptr;          // owned by the chain (FreeList)
  TPatternGroup* NextSameName = nullptr;  // not owned
  // The last group of the same-name chain this group heads, as far as the
  // compiler has appended to it (a place to start from, not owned): so that
  // many groups of one name do not walk the chain once each.
  TPatternGroup* SameNameTail = nullptr;
  bool Referenced = false;
  bool Called = false;
  TPatternToken* Token = nullptr;  // not owned
  std::u16string Name;
  int32_t Number = 0;
  TKVEditorData* Subject = nullptr;         // not owned
  std::unique_ptr<TKVEditorData> TextCopy;  // detached copy of the current capture

  TPatternGroup(std::u16string name, int32_t number);
  ~TPatternGroup();
  TPatternGroup(const TPatternGroup&) = delete;
  TPatternGroup& operator=(const TPatternGroup&) = delete;

  // ---- chain ----
  void Append(TPatternGroup* group);
  TPatternGroup* FindByNumber(int32_t number);
  TPatternGroup* FindByName(const std::u16string& name);
  // The group of otherChain at the place of group in this chain; nullptr when
  // group is not in this chain or otherChain is shorter.
  TPatternGroup* Corresponding(const TPatternGroup* group, TPatternGroup* otherChain) const;
  TPatternGroup* FirstWithValue();
  TPatternGroup* CloneList() const;
  void FreeList();

  // ---- subject ----
  void Reset(TKVEditorData* subject) {
    Subject = subject;
    TextCopy.reset();
    OpenCount = CaptureCount = BalanceCount = DeletedCount = 0;
    RecurseCount = ReturnedCount = PendingCount = 0;
  }
  void ClearSubject() { Subject = nullptr; }
  void Detach();

  // ---- captures ----
  // (The commonest operations of every attempt are inline.)
  void OpenCapture(const PosKVEdit& pos) {
    ApplyPending();
    if (size_t(OpenCount) >= OpenStarts.size()) GrowOpenStarts();
    OpenStarts[OpenCount++] = pos;
  }
  void MoveOpen(const PosKVEdit& pos) {
    ApplyPending();
    if (OpenCount > 0) OpenStarts[OpenCount - 1] = pos;
  }
  void UndoOpen() {
    ApplyPending();
    if (OpenCount > 0) --OpenCount;
  }
  void CloseCapture(const PosKVEdit& pos, int32_t frame, int32_t level) {
    ApplyPending();
    TextCopy.reset();
    TCapture c;
    c.Start = OpenCount > 0 ? OpenStarts[--OpenCount] : pos;
    c.Stop = pos;
    c.Frame = frame;
    c.Level = level;
    PushCapture(c);
  }
  void UndoClose();
  void AddUnsetCapture(int32_t frame, int32_t level);
  void DropCapture();
  void DropCaptureAll();
  void HideCapture() { ++BalanceCount; }
  void UnhideCapture();
  void BalanceTake();
  void BalanceUndo();
  PosKVEdit LastDeletedEnd() const;
  void DropFrameCaptures(int32_t frame, bool keep);
  void RestoreDeleted(int32_t frame);
  void RestoreDeletedAll(int32_t frame);
  void AddPending(uint8_t kind, int32_t value);
  void AddPendingAll(uint8_t kind, int32_t value);
  // The deferred undo operations, replayed before the next change.
  void ApplyPending() {
    if (PendingCount > 0) ReplayPending();
  }
  void ReplayPending();

  // ---- recursion frames ----
  bool PushFrame(TPatternToken* token, int32_t& currentFrameId, int32_t& nextFrameId,
                 int32_t stackIndex, int32_t position);
  void PopFrame(int32_t& currentFrameId);
  void ReturnFrame(int32_t& stackIndex, int32_t& frameId, int32_t& parentFrameId);
  void RestoreFrames(int32_t count, int32_t& currentFrameId);
  void DropReturned();
  TPatternToken* TopFrameToken() const;

  // ---- reading the current capture ----
  bool HasValue() const;
  bool Participated() const { return CaptureCount >= 1 && Captures[CaptureCount - 1].Stop.Offset >= 0; }
  PosKVEdit GetStart() const { return CaptureCount > 0 ? Captures[CaptureCount - 1].Start : NoPosition(); }
  PosKVEdit GetStop() const { return CaptureCount > 0 ? Captures[CaptureCount - 1].Stop : NoPosition(); }
  PosKVEdit GetOpenStart() const { return OpenCount > 0 ? OpenStarts[OpenCount - 1] : NoPosition(); }
  int32_t Length() const {
    if (!Participated()) return 0;
    const TCapture& c = Captures[CaptureCount - 1];
    return c.Stop.Offset >= c.Start.Offset ? c.Stop.Offset - c.Start.Offset : c.Start.Offset - c.Stop.Offset;
  }
  int32_t CaptureIndexOfLevel(int32_t level) const;
  std::u16string GetText() const;
  std::u16string GetTextConverted(uint8_t kind, uint8_t mode) const;
  uint8_t DetectCaseStyle(uint8_t mode) const;
  TKVEditorData* GetTextData();
  void InsertTextInto(TKVEditorData* buffer, PosKVEdit& cursor);
  void InsertTextConverted(TKVEditorData* buffer, PosKVEdit& cursor, uint8_t kind, uint8_t mode);
  char16_t FirstChar() const;
  bool GetSingleChar(char16_t& ch) const;
  bool IsChar(char16_t ch) const;
  // The capture read as a number. The plain readers do not check the digits
  // (a character that is no digit counts by its code); values are 32-bit and
  // wrap around. The Try readers answer false at the first character that is
  // not a digit, and for an empty capture.
  uint32_t AsCardinal() const;
  int32_t AsInteger() const;
  uint32_t AsHex() const;
  uint32_t AsOctal() const;
  bool TryAsCardinal(uint32_t& value) const;
  bool TryAsInteger(int32_t& value) const;
  bool TryAsHex(uint32_t& value) const;
  bool TryAsOctal(uint32_t& value) const;

  // ---- snapshots ----
  TPatternGroupSaved* SaveGroups() const;
  void UpdateSaved(TPatternGroupSaved* saved) const;
  void RestoreSaved(TKVEditorData* subject, const TPatternGroupSaved* saved);
  TPatternGroupSavedHistory* SaveHistory() const;

 private:
  // The ordered range of the last capture; false when there is none.
  bool LastRange(PosKVEdit& from, int32_t& to) const;
  void PushCapture(const TCapture& c) {
    if (size_t(CaptureCount) >= Captures.size()) GrowCaptures();
    Captures[CaptureCount++] = c;
  }
  void PushDeleted(const TCapture& c);
  void GrowOpenStarts();
  void GrowCaptures();
};

// A detached snapshot of one group's current capture, chained per pattern.
class TPatternGroupSaved {
 public:
  int32_t Start = -1;
  int32_t Stop = -1;
  std::u16string Name;
  int32_t Number = 0;
  TPatternGroupSaved* Next = nullptr;  // owned by the chain (FreeList)

  TPatternGroupSaved(TPatternGroupSaved* previous, int32_t start, int32_t stop,
                     std::u16string name, int32_t number);
  virtual ~TPatternGroupSaved() = default;
  int32_t Length() const { return Stop >= Start ? Stop - Start : Start - Stop; }
  void FreeList();
};

// Owns a snapshot chain and frees it with FreeList.
struct TPatternGroupSavedFree {
  void operator()(TPatternGroupSaved* saved) const {
    if (saved) saved->FreeList();
  }
};
using TPatternGroupSavedOwner = std::unique_ptr<TPatternGroupSaved, TPatternGroupSavedFree>;

// A snapshot with the whole capture stack, oldest first.
class TPatternGroupSavedHistory : public TPatternGroupSaved {
 public:
  using TPatternGroupSaved::TPatternGroupSaved;
  int32_t Count = 0;
  std::vector<int32_t> Starts;
  std::vector<int32_t> Stops;
};

}  // namespace vtq
