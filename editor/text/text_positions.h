#pragma once
// The text editor's position (a byte offset with its displayed line and
// column) and range (a stream of text or a column block between two such
// positions).
#include <cstdint>
#include <memory>

#include "editor/core/linear_editor.h"

namespace vtq {

class TTextCaretPos : public TLinearCaretPos {
 public:
  explicit TTextCaretPos(int32_t AOffset = 0) : TLinearCaretPos(AOffset) {}
  std::u16string ClassName() const override { return u"TTextCaretPos"; }

  int32_t Column = 0;
  int32_t DesiredColumn = 0;
  int32_t VirtualSpaces = 0;
  int32_t DesiredX = 0;
  int32_t Line = -1;  // -1: not computed
  bool Trailing = false;

  void Assign(const TTextCaretPos& Source);
  void InvalidateLine() { Line = -1; }
  // Offset, column, desired column, virtual spaces, desired x and line 0.
  void Reset();

  std::unique_ptr<TCaretPos> Clone() const override;
  std::unique_ptr<TCaretPos> CloneOffset() const override;
  // A line of -1 on either side matches any line.
  bool Equals(const TCaretPos& Other) const override;
};

class TTextSelectionRange : public TSelectionRange {
 public:
  TTextSelectionRange();
  std::u16string ClassName() const override { return u"TTextSelectionRange"; }

  std::unique_ptr<TTextCaretPos> From, To;

  TCaretPos* GetFrom() const override { return From.get(); }
  TCaretPos* GetTo() const override { return To.get(); }
  std::unique_ptr<TSelectionRange> Clone() const override;
  std::unique_ptr<TSelectionRange> CloneOffsets() const override;
  bool Contains(const TCaretPos& Pos) const override;
  bool ContainsOffset(int32_t Pos) const override;
  bool ContainsOffsetInside(int32_t Pos) const override;
  bool IsWide() const override;
  bool Equals(const TSelectionRange& Other) const override;
  bool IsForward() const override;
  bool ContainsRange(const TSelectionRange& Other) const override;

  // The column test of the rectangular forms, for a position given by its column and line.
  bool ContainsColumn(int32_t Column, int32_t Line, bool Inside) const;
  bool EqualsEnds(const TTextCaretPos& NewFrom, const TTextCaretPos& NewTo, bool ARectangular) const;
  bool IsEmpty() const;
  void GetOffsets(int32_t& Start, int32_t& End) const;
  int32_t GetFromOffset() const { return From->Offset; }
  int32_t GetToOffset() const { return To->Offset; }
  void GetLines(int32_t& Top, int32_t& Bottom) const;
  void GetColumnsAndLines(int32_t& Left, int32_t& Right, int32_t& Top, int32_t& Bottom) const;
  int32_t RectWidth() const;
  bool TouchesRange(int32_t A, int32_t B) const;
  bool CoversWholeLines() const;
  // Both ends and the flag of Source.
  void Assign(const TTextSelectionRange& Source);
};

}  // namespace vtq
