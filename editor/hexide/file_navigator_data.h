#pragma once
// The result of parsing a text with a file navigation scheme: an outline of
// named nodes (the entries of the folding editor's navigator tree) and the
// text ranges that belong to them: where an entry stands, which part of the
// text folds, which ranges are partners.
//
// Ownership: a node owns its children (raw links, freed by FreeNodeChain);
// the root TFileNavigatorData owns every range object of its array, the ones
// kept for reuse after Clear included. Ranges link back to their node.
//
// One parser thread builds a result; afterwards only the main thread uses
// it. No locks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtq {

class TFileNavigatorDataNode;

class TFileNavigatorDataRange {
 public:
  TFileNavigatorDataNode* Node = nullptr;  // nil for a bare folding range
  bool Fold = false;
  TFileNavigatorDataRange* NextRange = nullptr;  // the node's chain, (Start, Stop) order
  TFileNavigatorDataRange* PrevRange = nullptr;
  int32_t Start = 0;
  int32_t Stop = 0;
  // How the link passes of the parser move Start and Stop afterwards.
  uint8_t StartLink = 0;
  uint8_t StopLink = 0;

  // The range has partners: other ranges of its node.
  bool Linked() const { return PrevRange != nullptr || NextRange != nullptr; }
};

class TFileNavigatorDataNode {
 public:
  explicit TFileNavigatorDataNode(std::u16string ACaption = {}, TFileNavigatorDataNode* AParent = nullptr)
      : Parent(AParent), Caption(std::move(ACaption)) {}
  virtual ~TFileNavigatorDataNode();
  TFileNavigatorDataNode(const TFileNavigatorDataNode&) = delete;
  TFileNavigatorDataNode& operator=(const TFileNavigatorDataNode&) = delete;

  TFileNavigatorDataNode* Parent = nullptr;
  TFileNavigatorDataNode* FirstChild = nullptr;  // owned, with its siblings
  TFileNavigatorDataNode* LastChild = nullptr;
  TFileNavigatorDataNode* NextSibling = nullptr;
  TFileNavigatorDataNode* PrevSibling = nullptr;
  std::u16string Caption;
  bool SortChildren = false;
  TFileNavigatorDataRange* FirstRange = nullptr;
  TFileNavigatorDataRange* MainRange = nullptr;
  bool Expanded = false;
  bool ChildrenAdded = false;

  // Adds a child captioned Caption: with Merge an existing child of an equal
  // caption is returned instead; in a sorted parent (or with Merge) the child
  // goes before the first child whose caption is greater, else at the end.
  // The parent's SortChildren is taken from the request that adds its first
  // child.
  TFileNavigatorDataNode* AddChild(const std::u16string& ACaption, bool Merge, bool CaseSensitive, bool Sort);
  // The first range of the chain with Start <= Offset <= Stop, or nil.
  TFileNavigatorDataRange* FindRange(int32_t Offset) const;
  // Clears ChildrenAdded here and in every descendant.
  void ClearChildrenAdded();
  // Carries the tree state (Expanded, the selected node) of an old result
  // over to the matching nodes here, matching children by caption without
  // regard to case.
  void TakeOverState(TFileNavigatorDataNode* Old, TFileNavigatorDataNode*& Selected);
  // Depth below the root (the root's is 0).
  int32_t Depth() const;

  // Frees Node, its following siblings and all their descendants.
  static void FreeNodeChain(TFileNavigatorDataNode* Node);
};

// Caption comparisons: negative, zero or positive; case-sensitive captions
// are equal only when identical.
int32_t CompareNavigatorCaptions(const std::u16string& A, const std::u16string& B, bool CaseSensitive);

class TFileNavigatorData : public TFileNavigatorDataNode {
 public:
  static constexpr int32_t kRangeGrowth = 1024;

  TFileNavigatorData() = default;
  ~TFileNavigatorData() override;

  TFileNavigatorDataRange* AddRange(TFileNavigatorDataNode* ANode, int32_t AStart, int32_t AStop, bool AFold,
                                    bool Main);
  // Gives a range a new Start and Stop and moves it to its place in the
  // array; its node's chain keeps its order.
  void MoveRange(TFileNavigatorDataRange* Range, int32_t NewStart, int32_t NewStop);
  // Empties the outline and the range count; the range objects stay for reuse.
  void Clear();

  TFileNavigatorDataRange* Ranges(int32_t Index) const { return ranges_[size_t(Index)].get(); }
  int32_t RangeCount() const { return range_count_; }
  int32_t RangeCapacity() const { return int32_t(ranges_.size()); }
  // The index of the innermost range around Offset (Start <= Offset <= Stop);
  // with LinkedOnly the innermost one that has partners, when one exists.
  // -1 when no range is around Offset.
  int32_t FindRangeAt(int32_t Offset, bool LinkedOnly) const;

 private:
  std::vector<std::unique_ptr<TFileNavigatorDataRange>> ranges_;
  int32_t range_count_ = 0;
};

}  // namespace vtq
