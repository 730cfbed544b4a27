#pragma once
// A navigator, its scheme builder and a parse that waits for its outline.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "buffer/block_store.h"
#include "color_runs.h"
#include "editor/hexide/file_navigator.h"
#include "platform/threads.h"
#include "platform/utf.h"
#include "scheme_builder.h"

namespace vtq::test {

class NavigatorTest : public testing::Test {
 protected:
  // Texts outlive the navigator: a parse may still wind down.
  std::vector<std::unique_ptr<TKVEditorData>> texts;
  TFileNavigator nav;
  SchemeBuilder b{nav};
  std::unique_ptr<TFileNavigatorData> result;
  int parsed = 0;

  ~NavigatorTest() override { nav.WaitForParses(); }

  TKVEditorData* Text(const std::string& s) {
    texts.push_back(TKVEditorDataBuffered::CreateFromString(Utf8ToUtf16(s), encUtf8));
    return texts.back().get();
  }

  // Parses S (UTF-8, so offsets are byte offsets of S) and waits for the
  // outline; false when none came.
  bool Parse(const std::string& s, uint8_t kind = 2) { return ParseText(Text(s), kind); }

  bool ParseText(TKVEditorData* text, uint8_t kind = 2) {
    result.reset();
    const int before = parsed;
    nav.StartParse(text, kind, [this] {
      ++parsed;
      EXPECT_NE(nav.ParsedData, nullptr);
      result = nav.TakeParsedData();
    });
    nav.WaitForParses();
    EXPECT_FALSE(nav.IsParsing());
    EXPECT_EQ(nav.ParsedData, nullptr);
    return parsed == before + 1 && result != nullptr;
  }

  // A whole parse of Text with a navigator of a table row's own (kind 2).
  static std::unique_ptr<TFileNavigatorData> ParseWith(TFileNavigator& n, const std::string& Text) {
    auto text = TKVEditorDataBuffered::CreateFromString(Utf8ToUtf16(Text), encUtf8);
    std::unique_ptr<TFileNavigatorData> got;
    n.StartParse(text.get(), 2, [&] { got = n.TakeParsedData(); });
    n.WaitForParses();
    return got;
  }

  // The outline as "caption(start,stop)[children]" items.
  static std::string Outline(const TFileNavigatorDataNode* n) {
    std::string s;
    for (const TFileNavigatorDataNode* c = n->FirstChild; c; c = c->NextSibling) {
      if (!s.empty()) s += " ";
      s += Utf16ToUtf8(c->Caption);
      for (const TFileNavigatorDataRange* r = c->FirstRange; r; r = r->NextRange)
        s += "(" + std::to_string(r->Start) + "," + std::to_string(r->Stop) + ")";
      if (c->FirstChild) s += "[" + Outline(c) + "]";
    }
    return s;
  }

  std::string Folding() const {
    std::string s;
    for (const TTextFoldingChar& f : nav.FoldingRanges)
      s += "(" + std::to_string(f.StartOffset) + "," + std::to_string(f.StopOffset) + ")";
    return s;
  }
};

}  // namespace vtq::test
