#pragma once
// The explanation tree: nodes of plain-language explanation, each over a
// stretch of the regex (or replacement) text, and the base of the trees that
// the explanation builders fill, with the node-adding protocol (children or
// siblings of the current node, at most 1000 nodes, then a truncation notice
// and a silent abort) and the node helpers that every builder shares.
//
// A node owns its first child and its next sibling. Freeing walks the nodes
// with a list of its own, so no chain length or depth reaches the stack.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "regex/regex_tree.h"

namespace vtq {

class TCompareFlavorBase;
class TKVEditorFile;
class TVantoAction;
enum TStringStyle : uint8_t;

// Stands for the flavor's name in every text of a flavor comparison.
inline constexpr char16_t FlavorNameMarker[] = u"\uF1AF";

// The icon of a repetition (quantifier) node.
inline constexpr int32_t kRepetitionImageIndex = 66;

class TVantoriqueTreeNode {
 public:
  TVantoriqueTreeNode() = default;
  ~TVantoriqueTreeNode();
  TVantoriqueTreeNode(const TVantoriqueTreeNode&) = delete;
  TVantoriqueTreeNode& operator=(const TVantoriqueTreeNode&) = delete;

  std::u16string Text;
  int32_t ImageIndex = 0;
  int32_t StartPos = 0;
  int32_t EndPos = 0;
  std::u16string HelpTopic;
  const TRegexTreeToken* Token = nullptr;  // not owned
  uint8_t ContextCode = 0;
  std::unique_ptr<TVantoriqueTreeNode> FirstChild;
  std::unique_ptr<TVantoriqueTreeNode> NextSibling;
  TVantoriqueTreeNode* Parent = nullptr;

  // A new last child of Parent.
  static TVantoriqueTreeNode* CreateChild(TVantoriqueTreeNode* Parent);
  // A new next sibling of Node, which is the last of its chain.
  static TVantoriqueTreeNode* CreateSibling(TVantoriqueTreeNode* Node);

  // Start, end, help topic and token from the token.
  void SetToken(const TRegexTreeToken* AToken);
  void SetRange(int32_t AStartPos, int32_t AEndPos, const std::u16string& AHelpTopic,
                const TRegexTreeToken* AToken);

  bool TextDiffers(const TVantoriqueTreeNode& Other) const;
  bool ShapeDiffers(const TVantoriqueTreeNode& Other) const;
  // The chains from A and B are equal node by node (stretch, icon, text and
  // children; help topic, token and context code take no part).
  static bool SameExplanation(const TVantoriqueTreeNode* A, const TVantoriqueTreeNode* B);

  TVantoriqueTreeNode* LastChild() const;
};

class TVantoriqueTreeBase {
 public:
  // Nodes a build adds before it is truncated.
  static constexpr int32_t kMaxNodes = 1000;

  TVantoriqueTreeBase() = default;
  virtual ~TVantoriqueTreeBase() = default;
  TVantoriqueTreeBase(const TVantoriqueTreeBase&) = delete;
  TVantoriqueTreeBase& operator=(const TVantoriqueTreeBase&) = delete;

  std::unique_ptr<TVantoriqueTreeNode> Root;
  TVantoriqueTreeNode* Current = nullptr;
  bool AddAsChild = false;
  int32_t NodeCount = 0;
  std::u16string AlikeFlavors;
  std::u16string SameFlavor;
  bool Helpful = false;
  bool Detailed = false;
  const TRegexTree* ParseTree = nullptr;  // set only while a build runs

  // --- Building ---
  TVantoriqueTreeNode* AddNode();
  void EndChildren();
  TVantoriqueTreeNode* AddNodeAtEnd();
  TVantoriqueTreeNode* AddErrorNode(const TRegexTreeToken* Token);
  void AddSplitErrorNode(const TRegexTreeToken* Token, uint8_t FirstCode, uint8_t SecondCode);
  TVantoriqueTreeNode* AddCharacterNode(const TRegexTreeToken* Token, bool InClass, bool SoleItem, bool Excluding,
                                        bool ClassOperand);
  TVantoriqueTreeNode* AddCharacterSetNode(const TRegexTreeToken* Token, const std::u16string& SetName, bool InClass,
                                           bool SoleItem, bool Excluding, bool ClassOperand);
  TVantoriqueTreeNode* AddCaseConversionNode(const TRegexTreeToken* Token);
  void AddZeroLengthNotice(bool SkipZeroLength, bool AllowsAtPreviousEnd, bool AdvancesAfterZeroLength,
                           bool SkipsAtEndAfterEnd, bool SkipsAtEndAfterZeroLength, bool SkipsByBacktracking,
                           int32_t Position, const std::u16string& FlavorName);
  void AddAlikeNodes(const std::u16string& Text1, const std::u16string& Text2, const std::u16string& DetailedText);
  void AddSameFlavorNodes(const std::u16string& Text1, const std::u16string& Text2);

  // The display name of a control or separator character; empty for others.
  static std::u16string CharacterName(char16_t Code);

  // --- Flavor comparison ---
  // Replaces the tree by the merge of the items' explanations (each item
  // stands at the first node of its tree).
  void BuildComparison(const std::vector<TCompareFlavorBase*>& List);
  void MergeFlavorTrees(std::vector<TCompareFlavorBase*> List, bool Header);
  void AddDifferenceNode(const std::u16string& Names, int32_t StartPos, int32_t EndPos);
  void AddFlavorNode(const TVantoriqueTreeNode* Node, const std::u16string& Names);
  void AddCopyNode(const TVantoriqueTreeNode* Node, const std::u16string& Names);

  // --- Exports (tree/tree_export.cpp) ---
  // The regex (or replacement text) and the tree as an indented list in
  // UTF-8: Format 0 plain text, 1 markdown with reference links to the help
  // topics, 2 markdown without links. SecondTree (the replacement tree of the
  // regex tree) may be nullptr. The stretches of the nodes are byte offsets
  // into the action's text held as UTF-16.
  std::unique_ptr<TKVEditorFile> Export(bool Title, const std::u16string& TitleText, const TVantoAction& Action,
                                        const TVantoriqueTreeBase* SecondTree, uint8_t Format) const;
  // Sets Result to the regex (or replacement text) written as a string
  // literal of the style with a comment beside each piece; CommentStart and
  // CommentEnd enclose each comment. Result stays as it was for a tree
  // without nodes, and for the styles tcl and xml when the flavor has no
  // free-spacing comments.
  void AsComment(std::u16string& Result, const TVantoAction& Action, TStringStyle Style,
                 const std::u16string& CommentStart, const std::u16string& CommentEnd) const;

 protected:
  // The truncation notice under the top-level node that holds Current, then
  // the silent abort.
  [[noreturn]] void Truncate();
  // The end offset of the parsed text (the end of the token added last).
  int32_t ParsedEnd() const;
  // Start and end of a build: frees the nodes; on the way out resets the
  // build state.
  void ClearNodes();
  void EndBuild();
};

}  // namespace vtq
