// Folding across undo and redo of the folding editor's edits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/hexide/edit_ide.h"
#include "editor/hexide/folding_check.h"
#include "editor/text/keyboard_fixture.h"

namespace vtq::test {
namespace {

class FoldingUndoTest : public KeyboardTest {
 protected:
  TKVEditorIDE* Ide() {
    TKVEditorIDE* e = Open<TKVEditorIDE>(Numbered(10), kUtf8);
    e->SetTextLayout(tlLTRMono, false, nullptr);
    e->ApplyFoldingParas({{2, 7, 0}, {3, 5, 1}}, 0);
    return e;
  }
  std::string Points() { return ByStart(static_cast<TKVEditorIDE*>(ed_)->Folding); }
  // The points with "+" after a folded one.
  std::string Folding() {
    std::string s;
    for (const TFoldingPoint* p = static_cast<TKVEditorIDE*>(ed_)->FoldingByStart(); p; p = p->NextByStart)
      s += "(" + std::to_string(p->FirstPara) + "," + std::to_string(p->LastPara) + (p->Folded ? ")+" : ")");
    return s;
  }
};

// Each command changes the folding of (2, 7) around the folded (3, 5) (a
// caret inside unfolds it); one Undo brings back the folding of before,
// folded states included, and Redo the folding of after.
TEST_F(FoldingUndoTest, OneUndoBringsTheFoldingBack) {
  struct Case {
    const char* name;
    std::function<void(TKVEditorIDE&)> select, edit;
    std::string after;
  };
  auto remove = [](TKVEditorIDE& e) { e.DeleteSelection(); };
  const std::vector<Case> cases = {
      {"a paragraph deleted inside the ranges", [&](TKVEditorIDE&) { SelectChars(12, 15); }, remove, "(2,6)(3,4)"},
      {"the inner range deleted whole", [&](TKVEditorIDE&) { SelectChars(9, 18); }, remove, "(2,4)"},
      {"a paragraph deleted beside the folded range", [&](TKVEditorIDE&) { SelectChars(18, 21); }, remove,
       "(2,6)(3,5)"},
      {"a rectangle inside the outer range", [&](TKVEditorIDE& e) { e.SelectOffsets(18, 23, true); }, remove,
       "(2,7)(3,5)"},
      {"a rectangle over every line (the paragraphs are built again)",
       [&](TKVEditorIDE& e) { e.SelectOffsets(1, 29, true); }, remove, ""},
      {"a prefix that breaks the selected paragraphs", [&](TKVEditorIDE&) { SelectChars(18, 21); },
       [](TKVEditorIDE& e) { e.PrefixSelection(u"#\n"); }, "(3,5)"},
  };
  for (const Case& c : cases) {
    TKVEditorIDE* e = Ide();
    c.select(*e);
    Reset();
    const std::string text = Text(), before = Folding();
    c.edit(*e);
    EXPECT_EQ(Points(), c.after) << c.name;
    UndoEdit();
    EXPECT_EQ(Text(), text) << c.name;
    EXPECT_EQ(Folding(), before) << c.name;
    CheckInvariants(e->Folding, c.name);
    undo_.Redo();
    EXPECT_EQ(Points(), c.after) << c.name << ", redone";
  }
}

}  // namespace
}  // namespace vtq::test
