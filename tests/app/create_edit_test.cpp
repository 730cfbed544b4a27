// Token edits from the regex tree that rewrite a token the flavor cannot
// read as written: an escaped anchor it lacks, a negated shorthand alone in
// a class, an empty quoted span, the advice on a repeated group, relative
// references and calls; and the category dialog told where the token stands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <cstdio>
#include <functional>
#include <string>

#include "app/create_dialogs.h"
#include "app/dm_create.h"
#include "app/dm_vanto.h"
#include "editor/controls/editor_control_qt.h"
#include "editor/core/undo_base.h"
#include "flavors/flavor_catalogue.h"
#include "flavors/regex_tree_flavored.h"
#include "panels/unicode_dialogs_qt.h"
#include "platform/utf.h"
#include "tests/app/main_window_fixture.h"
#include "tests/app/token_in_flavor.h"
#include "convert/regex_generator.h"
#include "text/unicode.h"

namespace vtq {
namespace {

std::string Utf8(const std::u16string& Text) { return Utf16ToUtf8(Text); }

class CreateEditTest : public TMainWindowTest {
 protected:
  void SetUp() override {
    TMainWindowTest::SetUp();
    QObject::connect(&closer_, &QTimer::timeout, [] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        ADD_FAILURE() << "a dialog was left open: " << modal->objectName().toStdString();
        modal->close();
      }
    });
    closer_.start(2000);
  }
  void TearDown() override {
    closer_.stop();
    form().EditRegex()->SetUndo(nullptr);
  }
  TDMCreate& create() { return form().DMCreateModule(); }
  void UseFlavor(TRegexFlavor Flavor) {
    TVantoFlavor preset = vanto().CurrentAction().Flavor;
    preset.RegexFlavor = Flavor;
    vanto().CurrentActionRef().SetFlavor(preset);
    form().ShowAction();
  }
  void SetRegex(const std::u16string& Regex) {
    form().EditRegex()->SetUndo(nullptr);
    form().EditRegex()->SetText(Regex);
    create().UpdateTrees(true);
    form().EditRegex()->SetUndo(&undo);
  }
  std::u16string Regex() { return form().EditRegex()->GetText(); }
  // The deepest tree item whose node starts at the character offset (with
  // the fix code, when given); nullptr when none.
  QTreeWidgetItem* ItemAt(int32_t Char, int Fix = -1) {
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(form().TreeCreate()); *it; ++it)
      if (TDMCreate::ItemStart(*it) == 2 * Char && TDMCreate::ItemToken(*it) &&
          (Fix < 0 || TDMCreate::ItemFix(*it) == Fix))
        found = *it;
    return found;
  }
  // A double click on the item, as the tree's handlers run it.
  void DoubleClick(QTreeWidgetItem* Item) {
    form().TreeCreate()->setCurrentItem(Item);
    form().TreeCreateClick();
    form().TreeCreateDblClick();
  }
  // Edits the token at the character offset, as a double click on its node
  // does, for tokens explained by their class's node.
  void EditTokenAt(int32_t Char) {
    TRegexTreeToken* t = create().RegexParseTree()->TokenAt(2 * Char + 1, false);
    ASSERT_NE(t, nullptr);
    create().SetRegexInsertContext(t, t->EndPos, 0);
    create().EditRegexToken();
  }
  std::u16string LastCaption() {
    return undo.UndoCount() ? undo.UndoItems(undo.UndoCount() - 1)->GetCaption() : std::u16string();
  }
  TUndoBase undo;
  QTimer closer_;
};

// Each row: a flavor, a regex, the node double-clicked (its start and fix
// code) and the regex afterwards, with the undo caption.
struct TEditCase {
  const char* Name;
  TRegexFlavor Flavor;
  bool Detailed;
  const char16_t* Regex;
  int32_t At;  // character offset of the node's start
  int Fix;     // -1: the deepest node there
  const char16_t* Expected;
  const char16_t* Caption;  // nullptr: no step recorded
};

TEST_F(CreateEditTest, InvalidTokensAndAdviceNodesAreRewrittenInTheFlavorsSyntax) {
  const TEditCase cases[] = {
      // A backslash before a character that is no metacharacter: the advice
      // removes it, the error's other fix writes the anchor meant.
      {"escaped angle bracket, advice", rfPCRE820, false, u"x\\<y", 1, 1, u"x<y", u"编辑 原义字符"},
      {"escaped backquote, advice", rfPCRE820, false, u"x\\`y", 1, 1, u"x`y", u"编辑 原义字符"},
      {"escaped angle bracket, anchor", rfPCRE820, false, u"x\\<y", 1, 2, u"x\\by", u"编辑 单词边界"},
      // An empty quoted span goes, either end clicked.
      {"empty quote, start", rfDotNET20, false, u"a\\Q\\Eb", 1, -1, u"ab", u"编辑 文本"},
      {"empty quote, end", rfJavaScriptChrome, false, u"a\\Q\\Eb", 3, -1, u"ab", u"编辑 文本"},
      {"quoted text", rfJavaScriptChrome, false, u"a\\Q.*\\Eb", 1, -1, u"a\\.\\*b", u"编辑 文本"},
      // A negated shorthand alone in a class negates the class; among other
      // items it cannot, and nothing changes.
      {"sole \\D", rfTcl86, false, u"[\\D]", 1, -1, u"[^[:digit:]]", u"编辑 数字"},
      {"\\D among others", rfTcl86, false, u"[a\\D]", 2, -1, u"[a\\D]", nullptr},
      // The advice on a repeated capturing group captures every iteration.
      {"repeated group", rfPCRE820, true, u"(abc)+", 5, 5, u"((?:abc)+)", u"编辑 非捕获组"},
      // A relative reference the flavor lacks: by name, else by number.
      {"relative reference by number", rfDotNET20, false, u"(a)\\g{-1}", 3, -1, u"(a)\\k<1>", u"编辑 反向引用"},
      {"relative reference by name", rfDotNET20, false, u"(?<n>a)\\g{-1}", 7, -1, u"(?<n>a)\\k<n>",
       u"编辑 反向引用"},
      {"relative reference by Python's name", rfPython27, false, u"(?P<n>a)\\g{-1}", 8, -1, u"(?P<n>a)(?P=n)",
       u"编辑 反向引用"},
      // A call: relative, else forward, else named, else numbered.
      {"relative call stays relative", rfRuby19, false, u"(a)(?-1)", 3, -1, u"(a)\\g<-1>", u"编辑 子程序调用"},
      {"named call", rfRuby19, false, u"(?<n>a)(?&n)", 7, -1, u"(?<n>a)\\g<n>", u"编辑 子程序调用"},
      {"numbered call", rfRuby19, false, u"(a)(?1)", 3, -1, u"(a)\\g<1>", u"编辑 子程序调用"},
      {"relative call by number", rfPCRE70, false, u"(a)(?-1)", 3, -1, u"(a)(?1)", u"编辑 子程序调用"},
      {"forward call by number", rfPCRE70, false, u"(?+1)(a)", 0, -1, u"(?1)(a)", u"编辑 子程序调用"},
  };
  QComboBox* detail = form().findChild<QComboBox*>(QStringLiteral("ComboCreateDetail"));
  ASSERT_NE(detail, nullptr);
  for (const TEditCase& c : cases) {
    UseFlavor(c.Flavor);
    detail->setCurrentIndex(c.Detailed ? 1 : 0);
    SetRegex(c.Regex);
    QTreeWidgetItem* item = ItemAt(c.At, c.Fix);
    const int32_t steps = undo.UndoCount();
    if (item) {
      DoubleClick(item);
    } else {
      ASSERT_LT(c.Fix, 0) << c.Name;
      EditTokenAt(c.At);
    }
    EXPECT_EQ(Regex(), c.Expected) << c.Name;
    if (!c.Caption) {
      // At most the click's selection of the node.
      for (int32_t i = steps; i < undo.UndoCount(); ++i)
        EXPECT_NE(undo.UndoItems(i)->ClassName(), u"TUndoEditRegexToken") << c.Name;
      continue;
    }
    ASSERT_GE(undo.UndoCount(), steps + 1) << c.Name;
    EXPECT_EQ(LastCaption(), c.Caption) << c.Name;
    EXPECT_EQ(undo.UndoItems(undo.UndoCount() - 1)->ClassName(), u"TUndoEditRegexToken") << c.Name;
    // One undo restores the regex.
    undo.Undo();
    EXPECT_EQ(Regex(), c.Regex) << c.Name;
  }
}

TEST_F(CreateEditTest, AnEmptyQuotedSpanLeavesTheCaretWhereItBegan) {
  UseFlavor(rfDotNET20);
  SetRegex(u"ab\\Q\\Ec");
  DoubleClick(ItemAt(2));
  EXPECT_EQ(Regex(), u"abc");
  EXPECT_EQ(form().EditRegex()->GetCaretOffset(), 4);
  EXPECT_EQ(form().EditRegex()->GetSelectionFrom(), form().EditRegex()->GetSelectionTo());
}

// The category dialog opens where the token stands: inside its class, and
// able to negate the class when it is the class's only item.
TEST_F(CreateEditTest, TheCategoryDialogIsToldWhereTheTokenStands) {
  UseFlavor(rfPCRE820);
  struct {
    const char16_t* Regex;
    int32_t At;
    bool InClass, CanNegate;
  } const cases[] = {{u"[\\p{L}]", 1, true, true}, {u"[a\\p{L}]", 2, true, false}, {u"x\\p{L}", 1, false, false},
                     {u"[\\p{L}]", 1, true, true}};
  TFormUnicodeCategory& dialog = create().Dialogs().Category();
  for (const auto& c : cases) {
    SetRegex(c.Regex);
    bool shown = false, in_class = !c.InClass, can_negate = !c.CanNegate;
    QTimer::singleShot(0, &dialog, [&] {
      shown = dialog.isVisible();
      in_class = dialog.InClass;
      can_negate = dialog.CanNegateClass;
      dialog.reject();
    });
    EditTokenAt(c.At);
    EXPECT_TRUE(shown) << Utf8(c.Regex);
    EXPECT_EQ(in_class, c.InClass) << Utf8(c.Regex);
    EXPECT_EQ(can_negate, c.CanNegate) << Utf8(c.Regex);
    EXPECT_EQ(Regex(), c.Regex);
  }
}

// A double click on a tree that is behind the text (the colourer's pass
// has freed its tokens) rebuilds the trees and edits the token at the caret.
TEST_F(CreateEditTest, ADoubleClickOnATreeBehindTheTextTakesTheCaret) {
  UseFlavor(rfDotNET20);
  SetRegex(u"xyz");
  form().EditRegex()->SetText(u"a\\Q\\Eb");
  ASSERT_TRUE(create().UpdatePending());
  TDMCreate::CaretTo(form().EditRegex(), 4);
  QTreeWidgetItem* stale = form().TreeCreate()->topLevelItem(0);
  ASSERT_NE(stale, nullptr);
  EXPECT_EQ(TDMCreate::ItemToken(stale), nullptr);
  form().TreeCreate()->setCurrentItem(stale);
  form().TreeCreateClick();
  EXPECT_FALSE(create().UpdatePending());
  ASSERT_NE(create().ContextToken, nullptr);
  form().TreeCreateDblClick();
  EXPECT_EQ(Regex(), u"ab");
}

}  // namespace
}  // namespace vtq
