#pragma once
// TKVSyntaxToHTMLExport writes a text buffer with its colour runs as an HTML
// page: the text in one PRE element, each run in an element whose CSS class
// is named after the run's colour category, one CSS rule per class in the
// page's STYLE element. The owner may turn runs into links (OnLink) and
// indent the lines after line breaks (OnIndent).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "buffer/file_store.h"
#include "syntax/syntax_data.h"
#include "syntax/syntax_parser.h"

namespace vtq {

// Asked once per run with the run and the end offset of its text; a
// non-empty Link makes the run a link.
using TSyntaxHTMLLinkEvent = std::function<void(const TSyntax& Run, int32_t RunEnd, std::u16string& Link)>;
// Asked after every line-break character with the offset just past it; a
// result of 1 or more puts that many spaces there.
using TSyntaxHTMLIndentEvent = std::function<int32_t(int32_t Position)>;

class TKVSyntaxToHTMLExport {
 public:
  TSyntaxHTMLLinkEvent OnLink;
  TSyntaxHTMLIndentEvent OnIndent;

  // Writes the page of Source with the runs of Data (coloured by Parser)
  // in Encoding (0: the source's own) and saves it under FileName. Errors
  // of saving pass to the caller.
  void Execute(TKVEditorData& Source, const TSyntaxData& Data, TSyntaxParser& Parser, const std::u16string& FileName,
               const std::u16string& Title, EncodingId Encoding);
  // The page as Execute writes it, not saved.
  std::unique_ptr<TKVEditorFile> MakePage(TKVEditorData& Source, const TSyntaxData& Data, TSyntaxParser& Parser,
                                          const std::u16string& Title, EncodingId Encoding);

  // The CSS class of a colour index: the display name in lower case with
  // all but a-z and 0-9 removed, or "syntax" and the index when none is left.
  static std::u16string ClassName(TSyntaxParser& Parser, int32_t ColorIndex);
  // The CSS rule of the class for a colour entry, without its line break.
  static std::u16string CssRule(const std::u16string& ClassName, const TSyntaxColor& Entry);
};

}  // namespace vtq
