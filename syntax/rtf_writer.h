#pragma once
// A small writer of Rich Text Format documents for syntax-coloured text (the
// clipboard's "Rich Text Format" of a copy with colours, the RTF export of
// file-search results). TKVRTFWriter writes into a text buffer in the
// document's code page: the body is written as it comes, and the font and
// colour tables, known only once the body is done, are put in front of it by
// Finish. TKVSyntaxRTFWriter writes a whole buffer with its colour runs.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "editor/core/colors.h"
#include "editor/core/font_styles.h"
#include "syntax/syntax_colors.h"
#include "syntax/syntax_data.h"

namespace vtq {

// An entry of the font table. Two entries are the same font when their
// encodings are equal and their names equal ignoring case.
struct TRTFFont {
  std::u16string Name;
  EncodingId Encoding = encBytes;
  bool Matches(const TRTFFont& Other) const;
};

// What the prologue will hold.
struct TRTFHeader {
  int32_t DefaultFont = 0;
  int32_t DefaultLanguage = 0;
  std::vector<std::unique_ptr<TRTFFont>> Fonts;  // an entry's number is its index
  std::vector<TColor> Colors;                    // entry 0 is the automatic colour (clDefault)
  std::string Generator;                         // written as a generator group when not empty
};

// The character formatting in force at the end of the body; -2: not yet written.
struct TRTFGroup {
  int32_t UnicodeSkip = -2;  // fallback bytes after "\u" last declared
  TFontStyles Styles = 0;
  int32_t ForeColor = -2;
  int32_t Highlight = -2;
  int32_t Font = -2;
  int32_t FontSize = -2;  // half-points
};

enum TRTFStyle : uint8_t { rtsBold, rtsItalic, rtsUnderline, rtsStrikeOut };

class TKVRTFWriter {
 public:
  // An empty document in the encoding (its code page is the document's).
  explicit TKVRTFWriter(EncodingId Encoding);
  virtual ~TKVRTFWriter();
  TKVRTFWriter(const TKVRTFWriter&) = delete;
  TKVRTFWriter& operator=(const TKVRTFWriter&) = delete;

  // The encoding names a font character set of its own (Windows-1252's is 0).
  static bool HasFontCharset(EncodingId Encoding);
  // The Windows font character set of an encoding; 0 where it has none.
  static uint8_t FontCharset(EncodingId Encoding);

  // The source text from the cursor up to Stop, escaped; the cursor ends at Stop.
  void WriteText(TKVEditorData& Source, PosKVEdit& Cursor, int32_t Stop);
  void SetColor(TColor Value);
  void SetHighlight(TColor Value);
  void SetFont(const std::u16string& Name, EncodingId Encoding);
  void SetFontSize(int32_t HalfPoints);
  void SetStyle(TRTFStyle Style, bool On);
  // Bold, italic, underline and strike-out in that order.
  void SetStyles(TFontStyles Styles);

  // Puts the tables in front of the body and closes the document; the
  // operations below call it when it has not run yet.
  void Finish();
  // The document as a clipboard block (the bytes and a NUL).
  TGlobalMemoryHandle GetGlobalMemory();
  void SaveToStream(TStream& Stream);
  // Replaces the file through a new file beside it, so a failed save leaves
  // an existing file as it was.
  void SaveToFile(const std::u16string& Path);
  // The document's bytes (finished first).
  std::string Bytes();

  const TRTFHeader& Header() const { return *header_; }
  const TRTFGroup& Group() const { return *group_; }

 private:
  // Body output: a control word (sets NeedSpace), or plain ASCII text.
  void WriteWord(const std::string& Word);
  void WriteAscii(const std::string& Text);
  // Copies the pending stretch of the source (ordinary ASCII) into the body.
  void FlushPending(TKVEditorData& Source, int32_t Stop);
  int32_t ColorIndex(TColor Value);
  std::string FontTable() const;
  std::string ColorTable() const;
  // A font name in the document's code page, escaped.
  std::string EscapedFontName(const std::u16string& Name) const;

  int32_t header_pos_ = 0;  // just after the character-set words
  std::unique_ptr<TKVEditorDataBuffered> output_;
  std::unique_ptr<TRTFHeader> header_;
  std::unique_ptr<TRTFGroup> group_;
  bool need_space_ = false;
  bool after_cr_ = false;
  bool finished_ = false;
  // Where the source text not yet copied starts.
  PosKVEdit pending_{};
};

class TKVSyntaxRTFWriter : public TKVRTFWriter {
 public:
  // The whole buffer with its runs (starts relative to the buffer's start;
  // an empty array counts as one run of entry 0), each run formatted by its
  // colour entry (the colourer's export colours), in the font of that name
  // and size in points (its absolute value). A run whose colour index has
  // no entry raises ESyntaxColorsError.
  TKVSyntaxRTFWriter(TKVEditorData& Text, const std::vector<std::unique_ptr<TSyntaxColor>>& Colors,
                     const TSyntaxArray& Runs, const std::u16string& FontName, int32_t FontSize);

 private:
  void ApplySyntaxColor(const std::vector<std::unique_ptr<TSyntaxColor>>& Colors, int32_t Index);
};

}  // namespace vtq
