#pragma once
// Helpers of the RTF and HTML export tests: a colourer with a fixed list of
// colour entries and names, texts in a chosen encoding with their runs,
// golden files and the external decoders that read the exports back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "support/golden.h"
#include "syntax/syntax_parser.h"

namespace vtq::test {

// Colours nothing itself; answers its entries and names by index.
class TFixedColorsParser : public TSyntaxParserStatic {
 public:
  std::vector<std::unique_ptr<TSyntaxColor>> Entries;
  std::vector<std::u16string> Names;

  TSyntaxColor* Add(const std::u16string& Name, TColor FG = clDefault, TColor BG = clDefault, TFontStyles Style = 0) {
    auto entry = std::make_unique<TSyntaxColor>();
    entry->FGColor = FG;
    entry->BGColor = BG;
    entry->Style = Style;
    Entries.push_back(std::move(entry));
    Names.push_back(Name);
    return Entries.back().get();
  }
  int32_t GetColorCount() override { return static_cast<int32_t>(Entries.size()); }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override {
    return Index >= 0 && Index < GetColorCount() ? Entries[Index].get() : nullptr;
  }
  std::u16string GetSyntaxColorNames(int32_t Index) override {
    return Index >= 0 && Index < GetColorCount() ? Names[Index] : std::u16string();
  }
  void ApplyColors(const TSyntaxColors&) override {}
};

// A text in an encoding and its runs, given as (character index, colour).
struct TRunText {
  std::unique_ptr<TKVEditorDataBuffered> Text;
  TSyntaxArray Runs;
};

using TRunList = std::vector<std::pair<int32_t, int32_t>>;

inline TRunText MakeRunText(const std::u16string& S, EncodingId Encoding, const TRunList& Runs = {{0, 0}}) {
  TRunText r;
  r.Text = TKVEditorDataBuffered::CreateFromString(S, Encoding);
  for (auto [index, color] : Runs) {
    PosKVEdit cursor = r.Text->PosAt(0);
    r.Text->SkipChars(cursor, index);
    r.Runs.push_back({cursor.Offset, color});
  }
  return r;
}

inline void ExpectGolden(const std::string& Name, const std::string& Actual) {
  ExpectGoldenFile(std::string(VTQ_SOURCE_DIR) + "/tests/syntax/data/" + Name, Actual);
}

}  // namespace vtq::test
