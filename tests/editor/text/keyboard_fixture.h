#pragma once
// The keyboard commands on a text editor object with an undo object and a
// recording macro recorder: text, carets and selections are read in
// characters (the buffer is UTF-16 unless a test says otherwise).
#include <string>
#include <vector>

#include "editor/core/editor_undo.h"
#include "editor/core/macro_recording.h"
#include "platform/utf.h"
#include "tests/editor/text/text_editor_fixture.h"

namespace vtq::test {

// A fixed-width view that counts the lost-characters notifications.
class TLostCharsView : public TFixedWidthView {
 public:
  int Lost = 0;
  void CharactersLost(bool Value) override { Lost += Value ? 1 : 0; }
};

// An editor that counts the full rebuilds that close a data-sync bracket.
class TRebuildCountingEditor : public TKVEditorText {
 public:
  using TKVEditorText::TKVEditorText;
  int Rebuilds = 0;
  void SyncDataRebuild(bool Flag) override {
    ++Rebuilds;
    TKVEditorText::SyncDataRebuild(Flag);
  }
};

class KeyboardTest : public TextEditorTest {
 protected:
  TUndoBase undo_;
  TMacro macro_;
  TMacroRecordingState recording_{&macro_, 0};
  TMacroRecorder recorder_{&recording_};

  template <class TEditor = TKVEditorText, class TView = TLostCharsView>
  TEditor* Open(const std::u16string& Text, EncodingId Encoding = kUtf16) {
    TEditor* e = Make<TEditor, TView>(Text, Encoding);
    e->Undo = &undo_;
    view_->Recorder = &recorder_;
    e->LineBreakStyle = lbLF;
    return e;
  }
  void TearDown() override {
    if (ed_) ed_->Undo = nullptr;
    TextEditorTest::TearDown();
    ed_ = nullptr;
    undo_.Clear();
  }
  TLostCharsView& View() { return static_cast<TLostCharsView&>(*view_); }
  int32_t U() const { return Unit(); }
  std::string Text() { return Utf16ToUtf8(data_->GetText(0, data_->Size)); }
  TTextCaretPos& Caret() { return *ed_->Carets[avMain]; }
  int32_t At() { return Caret().Offset / U(); }
  // The caret at a character index, the undo list and the macro empty.
  void Put(int32_t Char) {
    ed_->SetCaretOffset(Char * U());
    ed_->PlaceCaret(Caret(), Char * U(), avMain, false, false);  // as a key press leaves it
    Reset();
  }
  void Reset() {
    undo_.Clear();
    macro_.Commands.clear();
  }
  void SelectChars(int32_t From, int32_t To, bool Rectangular = false) {
    ed_->SelectOffsets(From * U(), To * U(), Rectangular);
    ed_->SetCaretOffset(To * U());
    Reset();
  }
  // The selection as character indexes "from-to".
  std::string Selection() {
    const TTextSelectionRange& s = *ed_->Selections[avMain];
    return std::to_string(s.From->Offset / U()) + "-" + std::to_string(s.To->Offset / U());
  }
  // The recorded steps, each "Name" or "Name Param,Param".
  std::vector<std::string> Steps() {
    std::vector<std::string> out;
    for (const auto& c : macro_.Commands) {
      std::string line = Utf16ToUtf8(c->Name);
      if (c->Params) {
        line += ' ';
        for (size_t i = 0; i < c->Params->size(); ++i) line += (i ? "," : "") + Utf16ToUtf8((*c->Params)[i]);
      }
      out.push_back(line);
    }
    return out;
  }
  // Undo steps that changed the text (caret and selection moves left out).
  int EditSteps() {
    int n = 0;
    for (int32_t i = 0; i < undo_.UndoCount(); ++i)
      if (dynamic_cast<TKVEditorUndoEdit*>(undo_.UndoItems(i))) ++n;
    return n;
  }
  // Undoes the last step that changed the text (and the caret moves after it).
  void UndoEdit() {
    while (undo_.UndoCount() > 0) {
      const bool edit = dynamic_cast<TKVEditorUndoEdit*>(undo_.UndoItems(undo_.UndoCount() - 1)) != nullptr;
      undo_.Undo();
      if (edit) return;
    }
  }
};

}  // namespace vtq::test
