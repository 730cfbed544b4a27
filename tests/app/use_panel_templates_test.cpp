// The program's own templates in the running window: the Use panel lists
// them and shows the code of the current regex.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <QTest>

#include "codegen/ui/dm_use.h"
#include "codegen/ui/template_editor_qt.h"
#include "editor/controls/editor_control_qt.h"
#include "tests/app/main_window_fixture.h"

namespace vtq {
namespace {

// The running window lists the program's templates and shows their code.
class UseTemplatesInTheWindow : public TMainWindowTest {};

TEST_F(UseTemplatesInTheWindow, TheProgramsTemplatesWriteTheCurrentRegex) {
  DMUse()->ProgramTemplateFolder = Utf8ToUtf16(std::string(VTQ_TEMPLATE_DIR) + "/");
  DMUse()->ClearLanguage();
  DMUse()->ScanTemplates();
  ASSERT_GE(DMUse()->IndexOfFileName(u"Python34"), 0);
  // The user picks the preset; its template comes with it.
  QComboBox* presets = form().Combo("ComboFlavor");
  const int python = presets->findText(QString::fromStdU16String(TVantoFlavor::FindBuiltIn(u"python35").Caption));
  ASSERT_GT(python, 0);
  presets->setCurrentIndex(python);
  emit presets->activated(python);
  ASSERT_EQ(vanto().CurrentAction().Flavor.Template, u"Python34");
  form().ShowPanel(TFormVantorique::pUse);
  QComboBox* functions = form().Combo("ComboUseFunction");
  ASSERT_GT(functions->count(), 2);
  EXPECT_EQ(functions->currentText(), QStringLiteral("测试正则表达式能否匹配字符串的一部分"));
  form().EditRegex()->SetText(u"a\"(b)");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !form().EditUse()->GetText().empty(); }));
  EXPECT_NE(form().EditUse()->GetText().find(u"re.search('a\"(b)', subject) is not None"), std::u16string::npos)
      << Utf16ToUtf8(form().EditUse()->GetText());
  Grab(form(), "use_panel_python");
}

// The template editor command opens the editor on the preset's template and
// lets the Use panel follow the preset again afterwards.
TEST_F(UseTemplatesInTheWindow, TheTemplateEditorCommandOpensThePresetsTemplate) {
  DMUse()->ProgramTemplateFolder = Utf8ToUtf16(std::string(VTQ_TEMPLATE_DIR) + "/");
  DMUse()->ClearLanguage();
  DMUse()->ScanTemplates();
  QComboBox* presets = form().Combo("ComboFlavor");
  const int python = presets->findText(QString::fromStdU16String(TVantoFlavor::FindBuiltIn(u"python35").Caption));
  ASSERT_GT(python, 0);
  presets->setCurrentIndex(python);
  emit presets->activated(python);
  QAction* command = vanto().FindAction(u"ActionUseTemplateEditor");
  ASSERT_NE(command, nullptr);
  ASSERT_TRUE(command->isEnabled());
  QString caption, language;
  QTimer::singleShot(0, [&] {
    TFormTemplateEditor* editor = TemplateEditor();
    if (!editor) return;
    caption = editor->windowTitle();
    language = editor->EditLanguage->text();
    editor->reject();
  });
  command->trigger();
  EXPECT_TRUE(caption.endsWith(QStringLiteral(" - [Python34]"))) << caption.toStdString();
  EXPECT_FALSE(language.isEmpty());
  EXPECT_EQ(DMUse()->GetFileTitle(), u"Python34");
  delete TemplateEditor();
}

}  // namespace
}  // namespace vtq
