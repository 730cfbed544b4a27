// The merge of the explanations of several flavors into one tree.
#include "platform/exception.h"
#include "platform/format.h"
#include "tree/compare_flavors.h"
#include "tree/messages.h"
#include "tree/tree_node.h"

namespace vtq {

namespace {

std::u16string JoinedNames(const std::vector<TCompareFlavorBase*>& List) {
  std::u16string names;
  for (const TCompareFlavorBase* item : List) {
    if (!names.empty()) names += u" & ";
    names += item->Name;
  }
  return names;
}

// Puts Names in place of the first flavor-name marker of the text; False
// when the text has none.
bool ReplaceMarker(std::u16string& Text, const std::u16string& Names) {
  const size_t at = Text.find(FlavorNameMarker);
  if (at == std::u16string::npos) return false;
  Text.replace(at, 1, Names);
  return true;
}

std::vector<TCompareFlavorBase*> Raw(const std::vector<std::unique_ptr<TCompareFlavorBase>>& Items) {
  std::vector<TCompareFlavorBase*> raw;
  for (const auto& item : Items) raw.push_back(item.get());
  return raw;
}

}  // namespace

void TVantoriqueTreeBase::AddDifferenceNode(const std::u16string& Names, int32_t StartPos, int32_t EndPos) {
  TVantoriqueTreeNode* n = AddNode();
  n->Text = Format(msg::kDifferentReading, {Names});
  n->ImageIndex = 81;
  n->SetRange(StartPos, EndPos, u"compare.html", nullptr);
  AddAsChild = true;
}

void TVantoriqueTreeBase::AddFlavorNode(const TVantoriqueTreeNode* Node, const std::u16string& Names) {
  std::u16string text = Node->Text;
  if (!ReplaceMarker(text, Names)) text = Names + u": " + text;
  TVantoriqueTreeNode* n = AddNode();
  n->Text = text;
  n->ImageIndex = 81;
  n->SetRange(Node->StartPos, Node->EndPos, Node->HelpTopic, nullptr);
}

void TVantoriqueTreeBase::AddCopyNode(const TVantoriqueTreeNode* Node, const std::u16string& Names) {
  std::u16string text = Node->Text;
  ReplaceMarker(text, Names);
  TVantoriqueTreeNode* n = AddNode();
  n->Text = text;
  n->ImageIndex = Node->ImageIndex;
  n->SetRange(Node->StartPos, Node->EndPos, Node->HelpTopic, nullptr);
}

void TVantoriqueTreeBase::BuildComparison(const std::vector<TCompareFlavorBase*>& List) {
  ClearNodes();
  try {
    if (!List.empty()) MergeFlavorTrees(List, false);
  } catch (const EAbort&) {
    // The truncation after the node limit: keep what was merged.
  } catch (...) {
    Current = nullptr;
    AddAsChild = false;
    throw;
  }
  Current = nullptr;
  AddAsChild = false;
}

// Kept whole: one walk over the flavors' node lists in step; the stretch bookkeeping
// is shared by every step.
void TVantoriqueTreeBase::MergeFlavorTrees(std::vector<TCompareFlavorBase*> L, bool Header) {
  if (L.empty()) return;
  if (Header) {
    const TCompareFlavorBase* first = L[0];
    int32_t end;
    if (first->Limit) {
      end = first->Limit->StartPos;
    } else {
      const TVantoriqueTreeNode* last = first->Node;
      while (last->NextSibling) last = last->NextSibling.get();
      end = last->EndPos;
    }
    AddDifferenceNode(JoinedNames(L), first->Node->StartPos, end);
  }
  // Items leave the list when their stretch ends; returns whether the
  // stretches of some but not all items ended.
  auto advance = [&L](auto next) {
    const size_t before = L.size();
    for (size_t i = L.size(); i-- > 0;) {
      TCompareFlavorBase* item = L[i];
      item->Node = next(item);
      if (!item->Node || item->Node == item->Limit) L.erase(L.begin() + std::ptrdiff_t(i));
    }
    return !L.empty() && L.size() != before;
  };
  while (!L.empty()) {
    const TVantoriqueTreeNode* R = L[0]->Node;
    bool shape = false, text = false;
    for (size_t i = 1; i < L.size(); ++i) {
      shape = shape || R->ShapeDiffers(*L[i]->Node);
      text = text || R->TextDiffers(*L[i]->Node);
    }
    bool partial;
    if (shape) {
      // The resynchronisation point: the first later sibling of R that
      // every other item meets with a node of the same shape.
      const TVantoriqueTreeNode* C = R->NextSibling.get();
      bool stoppedAtLimit = false, found = false;
      for (; C; C = C->NextSibling.get()) {
        if (C == L[0]->Limit) {
          stoppedAtLimit = true;
          break;
        }
        bool all = true;
        for (size_t i = L.size() - 1; i >= 1 && all; --i) {
          TCompareFlavorBase* item = L[i];
          item->Resync = nullptr;
          for (const TVantoriqueTreeNode* n = item->Node->NextSibling.get(); n && n != item->Limit;
               n = n->NextSibling.get())
            if (!n->ShapeDiffers(*C)) {
              item->Resync = n;
              break;
            }
          all = item->Resync != nullptr;
        }
        if (all) {
          found = true;
          break;
        }
      }
      if (stoppedAtLimit) {
        for (TCompareFlavorBase* item : L) item->Resync = item->Limit;
      } else if (!found) {
        for (TCompareFlavorBase* item : L) item->Resync = nullptr;
      } else {
        L[0]->Resync = C;
      }
      std::vector<std::unique_ptr<TCompareFlavorBase>> same, different;
      same.push_back(L[0]->CloneForMatch());
      for (size_t i = 1; i < L.size(); ++i)
        (L[i]->Node->ShapeDiffers(*R) ? different : same).push_back(L[i]->CloneForMatch());
      MergeFlavorTrees(Raw(same), true);
      MergeFlavorTrees(Raw(different), true);
      partial = advance([](TCompareFlavorBase* item) { return item->Resync; });
    } else {
      if (text) {
        for (TCompareFlavorBase* item : L) item->Done = false;
        for (size_t i = 0; i < L.size(); ++i) {
          if (L[i]->Done) continue;
          std::u16string names = L[i]->Name;
          for (size_t j = i + 1; j < L.size(); ++j)
            if (!L[j]->Done && !L[j]->Node->TextDiffers(*L[i]->Node)) {
              names += u" & " + L[j]->Name;
              L[j]->Done = true;
            }
          AddFlavorNode(L[i]->Node, names);
        }
      } else {
        AddCopyNode(R, JoinedNames(L));
        if (R->FirstChild) {
          std::vector<std::unique_ptr<TCompareFlavorBase>> children;
          for (TCompareFlavorBase* item : L) children.push_back(item->CloneForChildren());
          AddAsChild = true;
          MergeFlavorTrees(Raw(children), false);
          EndChildren();
        }
      }
      partial = advance([](TCompareFlavorBase* item) { return item->Node->NextSibling.get(); });
    }
    if (partial) {
      // Some chains of this level ended and others go on: the rest belongs
      // to the applications whose chains go on only.
      std::vector<std::unique_ptr<TCompareFlavorBase>> rest;
      for (TCompareFlavorBase* item : L) {
        rest.push_back(item->CloneForMatch());
        rest.back()->Limit = item->Limit;
      }
      MergeFlavorTrees(Raw(rest), true);
      break;
    }
  }
  if (Header) EndChildren();
}

}  // namespace vtq
