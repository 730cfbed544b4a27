#pragma once
// Helpers of the editor-component tests: grabs saved for a look, and string
// controls whose text editor logs the commands the keys reach.
#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <string>
#include <vector>

#include "editor/controls/editor_control_qt.h"
#include "support/qt_application.h"

namespace vtq::test {

// With VTQ_UI_GRABS=<folder> a grab is saved there under Name.
inline void SaveGrab(const QImage& Image, const char* Name) {
  if (const char* dir = std::getenv("VTQ_UI_GRABS")) Image.save(QString(dir) + "/" + Name + ".png");
}

// A text editor whose line and page breaks and typed characters are logged.
class TLoggingTextEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  std::vector<std::u16string>* Log = nullptr;
  void NewLine() override { Log->push_back(u"NewLine"); }
  void InsertPageBreak() override { Log->push_back(u"InsertPageBreak"); }
  void InsertTypedCharWide(char16_t C) override { Log->push_back(std::u16string(1, C)); }
  void Tab(bool Backward) override { Log->push_back(Backward ? u"BackTab" : u"Tab"); }
};

class TLoggingStringControl : public TKVStringEditorControl {
 public:
  explicit TLoggingStringControl(QWidget* Parent = nullptr) : TKVStringEditorControl(Parent) {
    auto editor = std::make_unique<TLoggingTextEditor>(this);
    editor->Log = &Log;
    ReplaceEditor(std::move(editor), 0);
  }
  std::vector<std::u16string> Log;
};

}  // namespace vtq::test
