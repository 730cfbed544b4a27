/*
 * Frees, links and compares explanation nodes, and grows a tree one node at a time during a build.
 * The node helpers all add through AddNode, which places the new node by two pieces of shared
 * state: Current, the node added last or returned to, and AddAsChild, which a builder sets to open
 * a level below Current and which the next node uses up. EndChildren closes that level. ParseTree
 * must be set before error nodes are added, since their messages are read from it. A build starts
 * from ClearNodes and finishes with EndBuild, which drops the build state but keeps the nodes.
 */
#include "tree/tree_node.h"

#include <vector>

#include "platform/exception.h"
#include "platform/format.h"
#include "text/unicode.h"
#include "tree/messages.h"
#include "tree/tree_tables.h"

namespace vtq {

// --- Nodes ---

TVantoriqueTreeNode::~TVantoriqueTreeNode() {
  // Ends the recursion: the loop below strips both links from a node before freeing it, so that
  // node's own destructor returns here.
  if (!FirstChild && !NextSibling) return;
  std::vector<std::unique_ptr<TVantoriqueTreeNode>> pending;
  if (FirstChild) pending.push_back(std::move(FirstChild));
  if (NextSibling) pending.push_back(std::move(NextSibling));
  while (!pending.empty()) {
    // Ownership leaves the list before the pushes below, which may reallocate it. The node is
    // freed at the end of each pass, once its links have been moved out.
    std::unique_ptr<TVantoriqueTreeNode> n = std::move(pending.back());
    pending.pop_back();
    if (n->FirstChild) pending.push_back(std::move(n->FirstChild));
    if (n->NextSibling) pending.push_back(std::move(n->NextSibling));
  }
}

// Walks the whole sibling chain, so the cost grows with the number of children. Gives null for a
// leaf.
TVantoriqueTreeNode* TVantoriqueTreeNode::LastChild() const {
  TVantoriqueTreeNode* n = FirstChild.get();
  while (n && n->NextSibling) n = n->NextSibling.get();
  return n;
}

TVantoriqueTreeNode* TVantoriqueTreeNode::CreateChild(TVantoriqueTreeNode* Parent) {
  auto node = std::make_unique<TVantoriqueTreeNode>();
  node->Parent = Parent;
  // Taken before the move below empties the unique_ptr. The pointer stays valid as long as the
  // tree owns the node.
  TVantoriqueTreeNode* raw = node.get();
  if (TVantoriqueTreeNode* last = Parent->LastChild())
    last->NextSibling = std::move(node);
  else
    Parent->FirstChild = std::move(node);
  return raw;
}

TVantoriqueTreeNode* TVantoriqueTreeNode::CreateSibling(TVantoriqueTreeNode* Node) {
  auto node = std::make_unique<TVantoriqueTreeNode>();
  node->Parent = Node->Parent;
  TVantoriqueTreeNode* raw = node.get();
  // Assigning here frees whatever chain hung from Node before, which is why Node has to be the
  // last of its chain.
  Node->NextSibling = std::move(node);
  return raw;
}

void TVantoriqueTreeNode::SetToken(const TRegexTreeToken* AToken) {
  StartPos = AToken->StartPos;
  EndPos = AToken->EndPos;
  HelpTopic = AToken->HelpTopic();
  // Only the pointer is kept, so the token has to outlive every use of it through this node.
  Token = AToken;
}

void TVantoriqueTreeNode::SetRange(int32_t AStartPos, int32_t AEndPos, const std::u16string& AHelpTopic,
                                   const TRegexTreeToken* AToken) {
  StartPos = AStartPos;
  EndPos = AEndPos;
  HelpTopic = AHelpTopic;
  Token = AToken;
}

// Compares just what the node itself shows; position and children play no part.
bool TVantoriqueTreeNode::TextDiffers(const TVantoriqueTreeNode& Other) const {
  return ImageIndex != Other.ImageIndex || Text != Other.Text;
}

bool TVantoriqueTreeNode::ShapeDiffers(const TVantoriqueTreeNode& Other) const {
  if (StartPos != Other.StartPos || EndPos != Other.EndPos) return true;
  // Two leaves over the same stretch have the same shape even when their texts differ: leaves at 3
  // to 5 reading "a" and "b" give false here but true from TextDiffers. Once either node has
  // children, icon and text count too.
  if (!FirstChild && !Other.FirstChild) return false;
  return ImageIndex != Other.ImageIndex || Text != Other.Text || !FirstChild != !Other.FirstChild;
}

bool TVantoriqueTreeNode::SameExplanation(const TVantoriqueTreeNode* A, const TVantoriqueTreeNode* B) {
  // Pairs of chains still to compare; a list of our own instead of recursion.
  std::vector<std::pair<const TVantoriqueTreeNode*, const TVantoriqueTreeNode*>> pending{{A, B}};
  while (!pending.empty()) {
    auto [a, b] = pending.back();
    pending.pop_back();
    for (; a && b; a = a->NextSibling.get(), b = b->NextSibling.get()) {
      // The negations compare whether children exist, not the pointers, which always differ
      // between two trees.
      if (a->StartPos != b->StartPos || a->EndPos != b->EndPos || a->ImageIndex != b->ImageIndex ||
          a->Text != b->Text || !a->FirstChild != !b->FirstChild)
        return false;
      // The check above has shown that both nodes have children or neither has, so b's child is
      // not null here.
      if (a->FirstChild) pending.emplace_back(a->FirstChild.get(), b->FirstChild.get());
    }
    // One chain ran out before the other. Two null chains pass, so two empty trees are equal.
    if (a || b) return false;
  }
  return true;
}

// --- Building ---

TVantoriqueTreeNode* TVantoriqueTreeBase::AddNode() {
  // The first node of a build has nothing to hang from, so a pending AddAsChild is dropped.
  if (!Current && !Root) {
    Root = std::make_unique<TVantoriqueTreeNode>();
    Current = Root.get();
    NodeCount = 1;
    AddAsChild = false;
    return Current;
  }
  if (!Current) {
    // A level closed at the top: go on after the last top-level node.
    Current = Root.get();
    while (Current->NextSibling) Current = Current->NextSibling.get();
    AddAsChild = false;
  }
  // The first node sets the count to 1, so node 1000 still passes and the call for node 1001 goes
  // to Truncate, which throws before anything is linked here.
  if (++NodeCount > kMaxNodes) Truncate();
  // The flag holds for one node. Add A, set the flag, add B and C: B becomes a child of A and C a
  // sibling of B. After EndChildren, Current is A again and the next node follows A.
  if (AddAsChild) {
    Current = TVantoriqueTreeNode::CreateChild(Current);
    AddAsChild = false;
  } else {
    Current = TVantoriqueTreeNode::CreateSibling(Current);
  }
  return Current;
}

void TVantoriqueTreeBase::EndChildren() {
  // The level was opened but got no node, so Current is still its owner. Climbing as well would
  // close one level too many.
  if (AddAsChild) {
    AddAsChild = false;
    return;
  }
  // A top-level node stays current: there is no level above it to go to.
  if (Current && Current->Parent) Current = Current->Parent;
}

void TVantoriqueTreeBase::Truncate() {
  TVantoriqueTreeNode* top = Current;
  while (top->Parent) top = top->Parent;
  // Created directly, because going through AddNode would run into the limit again.
  Current = TVantoriqueTreeNode::CreateChild(top);
  Current->Text = Format(msg::kTreeTruncated, {kMaxNodes});
  Current->ImageIndex = 77;
  Current->StartPos = top->EndPos;
  Current->EndPos = top->EndPos;
  // Unwinds through AddNode and the helper that called it, leaving the nodes built so far and the
  // notice in the tree.
  throw EAbort(u"");
}

int32_t TVantoriqueTreeBase::ParsedEnd() const {
  // This Current is the parse tree's token, not the node of the same name in this class.
  return ParseTree && ParseTree->Current ? ParseTree->Current->EndPos : 0;
}

TVantoriqueTreeNode* TVantoriqueTreeBase::AddNodeAtEnd() {
  TVantoriqueTreeNode* n = AddNode();
  n->StartPos = n->EndPos = ParsedEnd();
  return n;
}

TVantoriqueTreeNode* TVantoriqueTreeBase::AddErrorNode(const TRegexTreeToken* Token) {
  TVantoriqueTreeNode* n = AddNode();
  n->Text = Token->ErrorMessage(*ParseTree);
  n->ImageIndex = 77;
  n->SetToken(Token);
  return n;
}

void TVantoriqueTreeBase::AddSplitErrorNode(const TRegexTreeToken* Token, uint8_t FirstCode, uint8_t SecondCode) {
  // The caution carries the first code and the message's second sentence the
  // second, so that both reach the Create panel.
  TVantoriqueTreeNode* a = AddErrorNode(Token);
  const size_t split = a->Text.find(u".  ");
  // Keeps the full stop with the first sentence and skips the two spaces. For "Bad.  Use x" the
  // match is at 3, p is 4, the first node reads "Bad." and the second starts at 6 with "Use x".
  const size_t p = split == std::u16string::npos ? 0 : split + 1;
  const std::u16string whole = a->Text;
  a->Text.resize(p);
  a->ImageIndex = 79;
  a->ContextCode = FirstCode;
  // The caution covers no text; the error node after it keeps the token's full stretch.
  a->EndPos = a->StartPos;
  TVantoriqueTreeNode* b = AddErrorNode(Token);
  b->Text = whole.size() > p + 2 ? whole.substr(p + 2) : std::u16string();
  b->ContextCode = SecondCode;
}

std::u16string TVantoriqueTreeBase::CharacterName(char16_t Code) {
  for (const TCharacterNameRow& row : kCharacterNames)
    if (row.Code == Code) return row.Name;
  return {};
}

namespace {

// The row of a wording table by the four context flags.
int CharacterWordingRow(bool InClass, bool SoleItem, bool Excluding, bool ClassOperand) {
  // An entry among others in a class uses row 0 whatever the remaining flags say. A sole item that
  // is excluded and no operand gets row 3.
  if (InClass && !SoleItem) return 0;
  if (ClassOperand) return Excluding ? 1 : 2;
  return Excluding ? 3 : 4;
}

}  // namespace

TVantoriqueTreeNode* TVantoriqueTreeBase::AddCharacterNode(const TRegexTreeToken* Token, bool InClass, bool SoleItem,
                                                           bool Excluding, bool ClassOperand) {
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(Token);
  n->ImageIndex = ClassOperand && SoleItem ? 87 : InClass ? 83 : 60;
  const int row = CharacterWordingRow(InClass, SoleItem, Excluding, ClassOperand);
  const std::u16string name = CharacterName(Token->Char);
  // Column 0 of the wordings takes a name, column 1 the character itself.
  if (!name.empty())
    n->Text = Format(kCharacterWordings[row][0], {name});
  else
    n->Text = Format(kCharacterWordings[row][1], {std::u16string(1, Token->Char)});
  return n;
}

TVantoriqueTreeNode* TVantoriqueTreeBase::AddCharacterSetNode(const TRegexTreeToken* Token,
                                                              const std::u16string& SetName, bool InClass,
                                                              bool SoleItem, bool Excluding, bool ClassOperand) {
  TVantoriqueTreeNode* n = AddNode();
  n->SetToken(Token);
  // Outside a class, Excluding and ClassOperand have no effect on the text.
  if (!InClass) {
    n->Text = Format(msg::kNamedSentence, {SetName});
    n->ImageIndex = 61;
    return n;
  }
  n->Text = Format(kCharacterWordings[CharacterWordingRow(InClass, SoleItem, Excluding, ClassOperand)][0], {SetName});
  n->ImageIndex = ClassOperand && SoleItem ? 87 : 85;
  return n;
}

TVantoriqueTreeNode* TVantoriqueTreeBase::AddCaseConversionNode(const TRegexTreeToken* Token) {
  TVantoriqueTreeNode* n = AddNode();
  // Falls back on the last character of the token's text, so a text of "\U" gives U. No character
  // at all ends in the default case below.
  const char16_t c = Token->Char ? Token->Char : Token->Text.empty() ? u'\0' : Token->Text.back();
  switch (c) {
    case u'L': n->Text = msg::kConvertLowerUntilEnd; break;
    case u'U': n->Text = msg::kConvertUpperUntilEnd; break;
    case u'l': n->Text = msg::kConvertNextLower; break;
    case u'u': n->Text = msg::kConvertNextUpper; break;
    default: n->Text = msg::kConvertStop; break;
  }
  n->ImageIndex = 62;
  n->SetToken(Token);
  return n;
}

void TVantoriqueTreeBase::AddZeroLengthNotice(bool SkipZeroLength, bool AllowsAtPreviousEnd,
                                              bool AdvancesAfterZeroLength, bool SkipsAtEndAfterEnd,
                                              bool SkipsAtEndAfterZeroLength, bool SkipsByBacktracking,
                                              int32_t Position, const std::u16string& FlavorName) {
  auto add = [&](const char16_t* text, uint8_t code) {
    TVantoriqueTreeNode* n = AddNode();
    n->Text = Format(text, {FlavorName});
    n->ImageIndex = 79;
    n->ContextCode = code;
    n->SetRange(Position, Position, u"zerolength.html", nullptr);
  };
  add(SkipZeroLength ? msg::kZeroLengthSkipped : msg::kZeroLengthFound, 9);
  // The nodes that follow become children of the heading just added. At least one always follows,
  // so EndChildren climbs back to the heading.
  AddAsChild = true;
  if (!SkipZeroLength) {
    add(AllowsAtPreviousEnd ? msg::kZeroLengthAtPreviousEnd : msg::kZeroLengthNotAtPreviousEnd, 10);
    add(AdvancesAfterZeroLength ? msg::kZeroLengthAdvances : msg::kZeroLengthSamePosition, 11);
    if (SkipsAtEndAfterEnd) add(msg::kZeroLengthSkipsAtEndAfterEnd, 13);
    if (SkipsAtEndAfterZeroLength) add(msg::kZeroLengthSkipsAtEndAfterZeroLength, 14);
  }
  // How matches are skipped is told only if some are. With SkipZeroLength the notice is just codes
  // 9 and 15.
  if (SkipZeroLength || !AllowsAtPreviousEnd)
    add(SkipsByBacktracking ? msg::kZeroLengthSkipsByBacktracking : msg::kZeroLengthSkipsByAdvancing, 15);
  EndChildren();
}

void TVantoriqueTreeBase::AddAlikeNodes(const std::u16string& Text1, const std::u16string& Text2,
                                        const std::u16string& DetailedText) {
  auto add = [&](const std::u16string& text) {
    TVantoriqueTreeNode* n = AddNode();
    n->Text = text;
    n->ImageIndex = 80;
    n->HelpTopic = u"compare.html";
  };
  add(AlikeFlavors);
  // The node holds its own copy; clearing keeps these names out of the next group.
  AlikeFlavors.clear();
  add(Detailed ? DetailedText : Text1);
  if (!Detailed) add(Text2);
}

void TVantoriqueTreeBase::AddSameFlavorNodes(const std::u16string& Text1, const std::u16string& Text2) {
  for (const std::u16string* text : std::initializer_list<const std::u16string*>{&SameFlavor, &Text1, &Text2}) {
    TVantoriqueTreeNode* n = AddNode();
    n->Text = *text;
    n->ImageIndex = 80;
    n->HelpTopic = u"compare.html";
  }
  // Has to wait until the loop is done, which reads SameFlavor through a pointer.
  SameFlavor.clear();
}

void TVantoriqueTreeBase::ClearNodes() {
  // Cleared along with Root, so that it never points to a freed node and AddNode starts a new
  // root.
  Current = nullptr;
  AddAsChild = false;
  Root.reset();
  NodeCount = 0;
}

void TVantoriqueTreeBase::EndBuild() {
  // Root and NodeCount stay, so the finished tree can still be read.
  ParseTree = nullptr;
  Current = nullptr;
  AddAsChild = false;
  AlikeFlavors.clear();
  SameFlavor.clear();
}

}  // namespace vtq
