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

class TextEditorTest : public QtApplicationTest {
 protected:
  std::unique_ptr<TKVEditorDataBuffered> data_;
  std::unique_ptr<TKVEditorView> view_, alt_;
  TKVEditorText* ed_ = nullptr;
  int modeChanges_ = 0;

  template <class TEditor = TKVEditorText>
  TEditor* Make(const std::u16string& Text, EncodingId Encoding = kUtf16) {
    TearDown();
    data_ = TKVEditorDataBuffered::CreateFromString(Text, Encoding);
    view_ = std::make_unique<TKVEditorView>();
    view_->resize(400, 300);
    view_->show();
    view_->OnModeChanged = [this] { ++modeChanges_; };
    auto e = std::make_unique<TEditor>(view_.get());
    TEditor* editor = e.get();
    ed_ = editor;
    view_->SetEditor(std::move(e));
    ed_->SetData(data_.get());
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
