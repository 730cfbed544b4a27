// The library parameter form: preview while values are typed, the action it
// gives back, Cancel, the grid's columns.
#include <gtest/gtest.h>

#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <cstdlib>
#include <memory>
#include <string>

#include "data/ui/form_library_use.h"
#include "data/vanto_action.h"
#include "data/vanto_flavor.h"
#include "editor/controls/editor_control_qt.h"
#include "platform/utf.h"
#include "support/qt_application.h"

using namespace vtq;

namespace {

std::unique_ptr<TVantoAction> Entry(TRegexPurpose Purpose, const std::u16string& Regex, const std::u16string& Replace,
                                    std::initializer_list<std::pair<std::u16string, std::u16string>> Params) {
  auto a = std::make_unique<TVantoAction>();
  a->SetFlavor(TVantoFlavor::FindBuiltIn(u"perl522"));
  a->SetPurpose(Purpose);
  a->Regex = Regex;
  a->Replace = Replace;
  a->Description = u"entry description";
  a->Parameters = std::make_unique<TVantoActionParams>(false);
  for (const auto& [name, value] : Params)
    a->Parameters->Add(name, std::make_unique<TVantoActionParam>(u"about " + name, value));
  return a;
}

void SetValue(TFormLibraryUse& F, int Row, const QString& Text) { F.GridParam->item(Row, 2)->setText(Text); }

std::string U8(const std::u16string& s) { return Utf16ToUtf8(s); }

// Pictures of the dialogs go to $VTQ_UI_GRABS when it is set.
void Grab(QWidget& Widget, const char* Name) {
  const char* folder = std::getenv("VTQ_UI_GRABS");
  if (!folder || !*folder) return;
  QDir().mkpath(QString::fromUtf8(folder));
  Widget.grab().save(QString::fromUtf8(folder) + QStringLiteral("/") + QString::fromUtf8(Name) + QStringLiteral(".png"));
}

}  // namespace

class FormLibraryUseTest : public test::QtApplicationTest {};

TEST_F(FormLibraryUseTest, ControlsAndGrid) {
  TFormLibraryUse F;
  EXPECT_EQ(F.windowTitle(), QString::fromUtf8("图书馆正则表达式中的替代参数"));
  EXPECT_EQ(F.property("HelpContext").toInt(), 5100);
  EXPECT_GE(F.minimumWidth(), 500);
  EXPECT_GE(F.minimumHeight(), 400);
  const QStringList headers = {F.GridParam->horizontalHeaderItem(0)->text(), F.GridParam->horizontalHeaderItem(1)->text(),
                               F.GridParam->horizontalHeaderItem(2)->text()};
  EXPECT_EQ(headers, QStringList({QString::fromUtf8("参数"), QString::fromUtf8("描述"), QString::fromUtf8("价值")}));

  auto a = Entry(rpReplace, u"%A%-%B%", u"<%B%>", {{u"%A%", u"one"}, {u"%B%", u"two"}});
  F.Prepare(*a);
  ASSERT_EQ(F.GridParam->rowCount(), 2);
  EXPECT_EQ(F.GridParam->item(1, 0)->text(), QStringLiteral("%B%"));
  EXPECT_EQ(F.GridParam->item(1, 1)->text(), QStringLiteral("about %B%"));
  EXPECT_EQ(F.GridParam->item(1, 2)->text(), QStringLiteral("two"));
  // Only the value column is editable.
  EXPECT_FALSE(F.GridParam->item(0, 0)->flags() & Qt::ItemIsEditable);
  EXPECT_FALSE(F.GridParam->item(0, 1)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(F.GridParam->item(0, 2)->flags() & Qt::ItemIsEditable);
  EXPECT_TRUE(F.EditReplace->isEnabled());
  EXPECT_EQ(U8(F.EditRegex->GetText()), "one-two");
  EXPECT_EQ(U8(F.EditReplace->GetText()), "<two>");

  // The description column takes what the other two leave, never less than 160.
  F.resize(900, 500);
  F.show();
  QTest::qWait(10);
  const int scroll = F.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  EXPECT_EQ(F.GridParam->columnWidth(1),
            std::max(160, F.GridParam->width() - F.GridParam->columnWidth(0) - F.GridParam->columnWidth(2) - scroll - 8));
  F.resize(500, 400);
  QTest::qWait(10);
  EXPECT_EQ(F.GridParam->columnWidth(1), 160);
  F.resize(700, 450);
  QTest::qWait(10);
  Grab(F, "form_library_use");
  F.Result(false);
}

TEST_F(FormLibraryUseTest, PreviewRules) {
  TFormLibraryUse F;
  // Twice, in another case: both replaced.
  auto twice = Entry(rpMatch, u"%name%|%NAME%", u"", {{u"%Name%", u"x"}});
  F.Prepare(*twice);
  EXPECT_EQ(U8(F.EditRegex->GetText()), "x|x");
  // An empty value removes the placeholder.
  SetValue(F, 0, QString());
  EXPECT_EQ(U8(F.EditRegex->GetText()), "|");
  // A match action: the replacement editor is disabled and empty.
  EXPECT_FALSE(F.EditReplace->isEnabled());
  EXPECT_FALSE(F.LabelReplace->isEnabled());
  EXPECT_EQ(U8(F.EditReplace->GetText()), "");
  auto match = F.Result(true);
  ASSERT_TRUE(match);
  EXPECT_EQ(U8(match->Replace), "");

  // The first value names the second placeholder: the rows apply in order.
  auto chain = Entry(rpReplace, u"[%A%]", u"%A%", {{u"%A%", u"%B%"}, {u"%B%", u"end"}});
  F.Prepare(*chain);
  EXPECT_EQ(U8(F.EditRegex->GetText()), "[end]");
  EXPECT_EQ(U8(F.EditReplace->GetText()), "end");

  // A value beyond the BMP, CJK and a combining mark, under a name whose
  // case differs beyond ASCII: whole characters in, whole characters out.
  auto wide = Entry(rpReplace, u"<%Ä%>", u"%ä%", {{u"%Ä%", u"😀漢字e\u0301"}});
  F.Prepare(*wide);
  EXPECT_EQ(F.EditRegex->GetText(), u"<😀漢字e\u0301>");
  EXPECT_EQ(F.EditReplace->GetText(), u"😀漢字e\u0301");
  F.Result(false);
}

TEST_F(FormLibraryUseTest, OkGivesTheRegexSettingsOnly) {
  TFormLibraryUse F;
  auto a = Entry(rpReplace, u"%A%+", u"\\1%A%", {{u"%A%", u"b"}});
  a->Options->CaseInsensitive = true;
  a->Helpful = false;
  // Driven through the modal loop with the keyboard: a value typed into the
  // grid, then Enter on OK.
  QTimer::singleShot(0, &F, [&F] {
    F.GridParam->setCurrentCell(0, 2);
    F.GridParam->editItem(F.GridParam->item(0, 2));
    auto* editor = F.GridParam->viewport()->findChild<QLineEdit*>();
    if (!editor) {
      ADD_FAILURE() << "no cell editor";
      F.reject();
      return;
    }
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("zz"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The grid commits a cell's text from its event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(F.EditRegex->GetText(), u"zz+");
    QTest::keyClick(F.BtnOk, Qt::Key_Space);
    if (F.isVisible()) {
      ADD_FAILURE() << "OK did not close the dialog";
      F.reject();
    }
  });
  auto r = F.Execute(*a);
  ASSERT_TRUE(r);
  EXPECT_EQ(U8(r->Regex), "zz+");
  EXPECT_EQ(U8(r->Replace), "\\1zz");
  EXPECT_EQ(r->Purpose, rpReplace);
  EXPECT_TRUE(r->Options->CaseInsensitive);
  EXPECT_FALSE(r->Helpful);
  EXPECT_EQ(r->Flavor.Id, u"perl522");
  EXPECT_TRUE(r->Description.empty());
  EXPECT_TRUE(!r->Parameters || r->Parameters->Empty());
  EXPECT_FALSE(r->TestData);
  // The entry itself is untouched.
  EXPECT_EQ(U8(a->Regex), "%A%+");

  QTimer::singleShot(0, &F, [&F] {
    QTest::keyClick(&F, Qt::Key_Escape);
    if (F.isVisible()) {
      ADD_FAILURE() << "Escape did not close the dialog";
      F.reject();
    }
  });
  EXPECT_FALSE(F.Execute(*a));
}
