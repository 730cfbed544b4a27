#pragma once
// A text editor object on a real view (offscreen) over a real buffer, with an
// optional alternate view, and helpers that read its indexes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "buffer/block_store.h"
#include "editor/core/editor_view_qt.h"
#include "editor/text/edit_text.h"
#include "support/qt_application.h"
#include "text/unicode.h"

namespace vtq::test {

inline constexpr EncodingId kUtf8 = 1;
inline constexpr EncodingId kUtf16 = 6;

using Entries = std::vector<std::pair<int32_t, int32_t>>;  // offset, style

inline Entries Paragraphs(TKVEditorText& E) {
  Entries out;
  for (int32_t i = 0; i < E.LineBreakCount; ++i) out.push_back({E.LineBreaks[i].offset, E.LineBreaks[i].style});
  return out;
}

inline Entries Lines(TKVEditorText& E, TAlternateView AV) {
  Entries out;
  auto& lines = E.ViewLines(AV);
  for (int32_t i = 0; i < E.ViewLineCount[AV]; ++i) out.push_back({lines[i].offset, lines[i].style});
  return out;
}

// The paragraph index a full build gives for the same text: a second editor
// object that reads the buffer without listening to it.
inline Entries FreshParagraphs(TKVEditorData* Data) {
  TKVEditorText fresh(nullptr);
  fresh.Data = Data;
  fresh.BuildParagraphs(false);
  Entries out = Paragraphs(fresh);
  fresh.Data = nullptr;
  return out;
}

// Gives a view a font that measures 8 pixels per character, 4 for "i", 5 for
// a space, 16 for the wide East Asian characters and 0 for marks: its width
// table (an entry of the process-wide list that only these tests use) is
// filled before anything measures.
inline void UseFixedTestWidths(TKVEditorBaseView& View) {
  QFont f(QStringLiteral("Vantorique Fixed Widths Test"));
  f.setPixelSize(13);
  View.SetViewFont(f);
  for (int style = 0; style < 4; ++style) {
    TFontMetricsArray& t = *View.FontMetrics->Widths[static_cast<size_t>(style)];
    if (t.Get(u'i') == 4 && t.Get(u'x') == 8) continue;  // filled by an earlier view
    for (uint32_t c = 0; c < 0x10000; ++c) {
      const auto ch = static_cast<char16_t>(c);
      const uint8_t category = UnicodeCategoryTable()[ch];
      if (category == ugcMn || category == ugcMc || category == ugcMe) continue;
      const bool wide = (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0xD7AF) ||
                        (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
                        (c >= 0xFF01 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6);
      t.Set(ch, ch == u'i' ? 4 : ch == u' ' ? 5 : wide ? 16 : 8);
    }
  }
}

// A view of class TBase with the fixed test widths.
template <class TBase>
class TFixedWidthViewOf : public TBase {
 public:
  TFixedWidthViewOf() { UseFixedTestWidths(*this); }
};
using TFixedWidthView = TFixedWidthViewOf<TKVEditorView>;

// Count one-letter paragraphs "a\nb\n...": paragraph i starts at character 2 i.
inline std::u16string OneLetterLines(int Count) {
  std::u16string s;
  for (int i = 0; i < Count; ++i) {
    if (i) s += u'\n';
    s += static_cast<char16_t>(u'a' + i % 26);
  }
  return s;
}

class TextEditorTest : public QtApplicationTest {
 protected:
  std::unique_ptr<TKVEditorDataBuffered> data_;
  std::unique_ptr<TKVEditorView> view_, alt_;
  TKVEditorText* ed_ = nullptr;
  int modeChanges_ = 0;

  template <class TEditor = TKVEditorText, class TView = TKVEditorView>
  TEditor* Make(const std::u16string& Text, EncodingId Encoding = kUtf16, bool WaitForCount = true) {
    TearDown();
    data_ = TKVEditorDataBuffered::CreateFromString(Text, Encoding);
    view_ = std::make_unique<TView>();
    view_->resize(400, 300);
    view_->show();
    view_->OnModeChanged = [this] { ++modeChanges_; };
    auto e = std::make_unique<TEditor>(view_.get());
    TEditor* editor = e.get();
    ed_ = editor;
    view_->SetEditor(std::move(e));
    ed_->SetData(data_.get());
    // A text above 64 KiB is counted by a thread: these tests read complete indexes.
    if (WaitForCount) ed_->CompleteParagraphs();
    return editor;
  }

  void AttachAlternate(int Width = 400) {
    alt_ = std::make_unique<TKVEditorView>();
    alt_->resize(Width, 300);
    alt_->show();
    alt_->Editor = ed_;
    alt_->AV = avAlternate;
    ed_->AttachAlternateView(alt_.get(), false, false);
  }

  void DetachAlternate() {
    if (!alt_) return;
    ed_->AttachAlternateView(nullptr, false, false);
    alt_->Editor = nullptr;
    alt_.reset();
  }

  void TearDown() override {
    DetachAlternate();
    view_.reset();
    data_.reset();
  }

  int32_t Unit() const { return data_->MinCharBytes; }
};

}  // namespace vtq::test
