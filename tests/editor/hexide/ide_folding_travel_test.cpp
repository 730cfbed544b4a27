// Folding travels with copied, pasted, duplicated and exchanged text of the
// folding editor, and one Undo takes the change back.
#include <gtest/gtest.h>

#include <string>

#include "editor/core/editor_undo.h"
#include "editor/hexide/edit_ide.h"
#include "editor/hexide/folding_check.h"
#include "editor/text/text_editor_fixture.h"
#include "platform/utf.h"
#include "tests/support/fake_editor_clipboard.h"

namespace vtq::test {
namespace {

// Paragraphs "p0\n", "p1\n", ...: paragraph i starts at byte 3 i.
std::u16string Paras(int Count) {
  // The last paragraph gets no break, so ten of them make 29 bytes; the modulo keeps the 3-byte
  // step for larger counts.
  std::u16string s;
  for (int i = 0; i < Count; ++i) {
    if (i) s += u'\n';
    s += u'p';
    s += char16_t(u'0' + i % 10);
  }
  return s;
}

// Hooks an editor up to an undo list and a fake clipboard that the fixture owns. scope_ takes the
// address of clip_ and must stay declared after it, since members are destroyed in reverse order.
class FoldingTravelTest : public TextEditorTest {
 protected:
  TUndoBase undo_;
  TFakeEditorClipboard clip_;
  TEditorClipboardScope scope_{&clip_};
  TKVEditorIDE* E = nullptr;

  TKVEditorIDE* Ide(const std::u16string& Text) {
    E = Make<TKVEditorIDE>(Text, kUtf8);
    E->Undo = &undo_;
    return E;
  }
  void TearDown() override {
    // The editor lets go of undo_ before the base class tears down, and undo_ is emptied only
    // after that. E is null when a test never called Ide.
    if (E) E->Undo = nullptr;
    E = nullptr;
    TextEditorTest::TearDown();
    undo_.Clear();
  }
  std::string Points() { return ByStart(E->Folding); }
  void Check(const char* Where) { CheckInvariants(E->Folding, Where); }
};

TEST_F(FoldingTravelTest, CopyAndPasteCarryTheFolding) {
  Ide(Paras(10));
  E->ApplyFoldingParas({{2, 4, 1}, {6, 8, 0}}, 0);
  E->SelectOffsets(3, 18, false);  // paragraphs 1 to 5 whole: holds (2, 4) only
  E->CopyToClipboard(false);
  ASSERT_EQ(clip_.Folding.size(), 1u);
  // Ranges are stored relative to the first copied paragraph: (2,4) less 1 gives (1,3).
  EXPECT_EQ(+clip_.Folding[0].FirstPara, 1);
  EXPECT_EQ(+clip_.Folding[0].LastPara, 3);
  EXPECT_EQ(+clip_.Folding[0].Folded, 1);

  E->SelectOffsets(27, 27, false);  // the start of paragraph 9
  E->SetCaretOffset(27);
  undo_.Clear();
  E->PasteFromClipboard(false);
  EXPECT_EQ(Utf16ToUtf8(data_->GetText(0, data_->Size)), "p0\np1\np2\np3\np4\np5\np6\np7\np8\np1\np2\np3\np4\np5\np9");
  // The text goes in at paragraph 9, so the stored (1,3) lands at (10,12), while both older ranges
  // lie before it and keep their numbers.
  EXPECT_EQ(Points(), "(2,4)(6,8)(10,12)");
  Check("after the paste");
  undo_.Undo();
  EXPECT_EQ(Points(), "(2,4)(6,8)");
  EXPECT_EQ(Utf16ToUtf8(data_->GetText(0, data_->Size)), Utf16ToUtf8(Paras(10)));
  undo_.Redo();
  EXPECT_EQ(Points(), "(2,4)(6,8)(10,12)");
  Check("after the redo");

  // A rectangular paste carries none.
  clip_.Kind = eckRectangle;
  E->Monospaced = true;
  E->SelectOffsets(0, 0, false);
  E->SetCaretOffset(0);
  // The clipboard still holds the range from the copy, so unchanged points show that this paste
  // passed over it.
  E->PasteFromClipboard(false);
  EXPECT_EQ(Points(), "(2,4)(6,8)(10,12)");
  Check("after the rectangle");
}

TEST_F(FoldingTravelTest, AppendedCopiesShiftTheNewRanges) {
  Ide(Paras(10));
  E->ApplyFoldingParas({{1, 2, 0}, {6, 8, 0}}, 0);
  E->SelectOffsets(3, 12, false);  // paragraphs 1 to 3
  E->CopyToClipboard(false);
  E->SelectOffsets(15, 27, false);  // paragraphs 5 to 8
  E->CopyToClipboard(true);
  ASSERT_EQ(clip_.Folding.size(), 2u);
  EXPECT_EQ(+clip_.Folding[0].FirstPara, 0);  // the old range first
  // (6,8) is (1,3) when counted from paragraph 5, and the three paragraphs already in the
  // clipboard push it down to (4,6).
  EXPECT_EQ(+clip_.Folding[1].FirstPara, 1 + 3);
  EXPECT_EQ(+clip_.Folding[1].LastPara, 3 + 3);
}

TEST_F(FoldingTravelTest, DuplicatingAndSwappingCarryTheFolding) {
  Ide(Paras(10));
  E->ApplyFoldingParas({{1, 3, 1}}, 0);
  E->SelectOffsets(3, 12, false);  // paragraphs 1 to 3
  E->SetCaretOffset(12);
  undo_.Clear();
  E->DuplicateSelection(nullptr);
  EXPECT_EQ(Points(), "(1,3)(4,6)");
  Check("after the duplicate");
  undo_.Undo();
  EXPECT_EQ(Points(), "(1,3)");
  undo_.Redo();
  EXPECT_EQ(Points(), "(1,3)(4,6)");

  // Exchanging paragraphs 0 to 3 with paragraph 8: the range goes along.
  Ide(Paras(10));
  TKVEditorView alt;
  alt.resize(400, 300);
  alt.show();
  alt.Editor = E;
  alt.AV = avAlternate;
  E->AttachAlternateView(&alt, false, false);
  E->ApplyFoldingParas({{1, 3, 0}}, 0);
  E->SelectOffsetsInView(0, 12, false, avMain);
  E->SelectOffsetsInView(24, 27, false, avAlternate);
  E->SwapSelections();
  EXPECT_EQ(Utf16ToUtf8(data_->GetText(0, data_->Size)), "p8\np4\np5\np6\np7\np0\np1\np2\np3\np9");
  // One paragraph now stands in front of p4 to p7, so p0 moves to paragraph 1 + 4 = 5 and the
  // range headed by p1 to (6,8).
  EXPECT_EQ(Points(), "(6,8)");
  Check("after the swap");
  // alt is a local object, so editor and view drop their pointers to each other before it is
  // destroyed.
  E->AttachAlternateView(nullptr, false, false);
  alt.Editor = nullptr;
}

}  // namespace
}  // namespace vtq::test
