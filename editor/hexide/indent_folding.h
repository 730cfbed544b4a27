#pragma once
// Folding by indentation: a non-blank paragraph followed by more deeply
// indented paragraphs becomes a folding range. The scan sees each paragraph
// once, in order, with its indentation, and keeps a stack of at most 64 open
// blocks of strictly increasing indentation. A block closes at the first
// paragraph that is not indented more; one nested deeper than four levels
// folds only when it spans more than half a page. Blocks still open at the
// end of the text reach its last paragraph, blank ones included, except one
// that starts at the first paragraph.
#include <cstdint>
#include <vector>

#include "buffer/edit_data.h"
#include "editor/core/text_folding.h"

namespace vtq {

struct TIndentTabs {
  int32_t TabSize = 8;
  std::vector<int32_t> TabStops;  // explicit stops, ascending; empty for none
};

// The indentation in columns of the paragraph at Cursor, which ends before
// NextStart; -1 for a blank paragraph. Reads up to the first character that
// is neither a space nor a tab.
int32_t ParagraphIndent(TKVEditorData& Text, PosKVEdit& Cursor, int32_t NextStart, const TIndentTabs& Tabs);

class TIndentFoldingScan {
 public:
  static constexpr int32_t kMaxOpen = 64;

  // LinesPerPage: of the main view, for the depth rule.
  explicit TIndentFoldingScan(int32_t LinesPerPage) : lines_per_page_(LinesPerPage) {}

  // Paragraph R (ascending) with its indentation, -1 when blank.
  void Paragraph(int32_t R, int32_t Indent);
  // The scan stopped at paragraph R (the number of paragraphs): the ranges
  // found, none folded.
  TTextFoldingParas Finish(int32_t R);

 private:
  struct TOpen {
    int32_t Para;
    int32_t Indent;
  };
  int32_t lines_per_page_;
  int32_t last_non_blank_ = -1;
  std::vector<TOpen> open_;
  TTextFoldingParas ranges_;
};

}  // namespace vtq
