// The RTF writer: prologue, code page, font and colour tables, character
// formatting and the escaping of text.
#include "syntax/rtf_writer.h"

#include <algorithm>
#include <cstdlib>

#include "platform/files.h"
#include "syntax/messages.h"
#include "text/case_conversion.h"
#include "text/encodings.h"

namespace vtq {

namespace {

#include "syntax/export_tables.inc"

// The Mac encodings lie in two separate stretches of EncodingId. IsMacEncoding compares against
// the ends of both, so each stretch has to stay contiguous in the enumeration.
constexpr EncodingId kFirstMacEncoding = encMacArabic;
constexpr EncodingId kLastMacSingleByteEncoding = encMacTurkish;
constexpr EncodingId kFirstMacMultiByteEncoding = encMacChinesesimp;
constexpr EncodingId kLastMacEncoding = encMacKorean;

bool IsMacEncoding(EncodingId E) {
  return (E >= kFirstMacEncoding && E <= kLastMacSingleByteEncoding) ||
         (E >= kFirstMacMultiByteEncoding && E <= kLastMacEncoding);
}

// Gives two digits even for small values, which the "\'" escape requires: 0x0A gives "0A", 0xE9
// gives "E9". Bits above the low eight are ignored.
std::string Hex2(uint32_t Byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(Byte >> 4) & 15], kDigits[Byte & 15]};
}

// Widens char by char without decoding, so the input has to be ASCII; a byte of 128 or more could
// be sign-extended into a wrong character.
std::u16string Widen(const std::string& Ascii) { return std::u16string(Ascii.begin(), Ascii.end()); }

// The character-set control words of a document in the encoding.
std::string CharsetWords(EncodingId E) {
  // These two DOS code pages have control words of their own. The rest name the number, as in
  // "\ansi\ansicpg1252".
  if (E == encDos437) return "\\pc";
  if (E == encDos850) return "\\pca";
  const std::string codePage = std::to_string(EncodingCodePage(E));
  return IsMacEncoding(E) ? "\\mac\\ansicpg" + codePage : "\\ansi\\ansicpg" + codePage;
}

// Letters, digits, the space and the hyphen would run into a control word
// written right before them.
bool ContinuesControlWord(uint32_t C) {
  // A reader swallows one space after a control word as its delimiter, takes a hyphen or digit as
  // the start of a number, and a letter as more of the word.
  return C == ' ' || C == '-' || (C >= '0' && C <= '9') || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

}  // namespace

bool TRTFFont::Matches(const TRTFFont& Other) const {
  return Encoding == Other.Encoding && UnicodeSameText(Name, Other.Name);
}

TKVRTFWriter::TKVRTFWriter(EncodingId Encoding)
    : output_(std::make_unique<TKVEditorDataBuffered>()),
      header_(std::make_unique<TRTFHeader>()),
      group_(std::make_unique<TRTFGroup>()) {
  output_->SetEncoding(Encoding);
  // Keeps index 0 for clDefault, so that "\cf0" selects the automatic colour. ColorTable writes
  // this entry as a bare semicolon.
  header_->Colors.push_back(clDefault);
  output_->AppendString(Widen("{\\rtf1" + CharsetWords(Encoding)));
  // Finish inserts the prologue here. The outer group's brace is already open in front of this
  // position and is closed by Finish.
  header_pos_ = output_->Size;
}

TKVRTFWriter::~TKVRTFWriter() = default;

uint8_t TKVRTFWriter::FontCharset(EncodingId Encoding) {
  // An encoding past the end of the table has no character set and gives 0.
  return Encoding < std::size(kEncodingFontCharsets) ? kEncodingFontCharsets[Encoding] : 0;
}

bool TKVRTFWriter::HasFontCharset(EncodingId Encoding) {
  // Windows-1252 is tested by name because its character set is 0, the same value FontCharset
  // returns for "none".
  return Encoding == encWin1252 || FontCharset(Encoding) != 0;
}

void TKVRTFWriter::WriteAscii(const std::string& Text) { output_->AppendString(Widen(Text)); }

void TKVRTFWriter::WriteWord(const std::string& Word) {
  WriteAscii(Word);
  // The space is not written yet: WriteText adds it if the next character would run into the word,
  // and a following control word needs none.
  need_space_ = true;
}

void TKVRTFWriter::FlushPending(TKVEditorData& Source, int32_t Stop) {
  // Leaves pending_ to the callers, which set it anew after each flush; otherwise the same stretch
  // would be copied twice.
  if (pending_.Offset < Stop) output_->AppendDataRangeFrom(Source, pending_, Stop);
}

// Kept whole: one case per kind of character the document escapes.
void TKVRTFWriter::WriteText(TKVEditorData& Source, PosKVEdit& Cursor, int32_t Stop) {
  // Bytes are read as they are when the document has the source's own
  // one-byte code page, or the source is raw bytes; otherwise characters.
  const bool byteMode = Source.Encoding == encBytes ||
                        (Source.Encoding == output_->Encoding && ByteCharEncodings().Contains(Source.Encoding));
  pending_ = Cursor;
  // Ordinary characters are not written singly but stay pending until an escape or the end. For
  // "a", tab, "b": the tab flushes "a" and writes "\tab", then "b" first writes the owed space,
  // and the final flush adds "b", giving "a\tab b".
  while (Cursor.Offset < Stop) {
    const PosKVEdit start = Cursor;
    const int32_t before = start.Offset;
    uint32_t value;
    if (byteMode) {
      uint8_t b = 0;
      if (!Source.NextAnsiChar(Cursor, b)) break;
      value = b;
    } else {
      value = Source.NextChar(Cursor);
    }
    if (Cursor.Offset <= before) break;  // nothing left to read

    // Writes an escape in place of the character just read.
    const auto escape = [&](const std::string& Text, bool NeedSpace) {
      // The stretch before the character goes out first, or the escape would overtake the text it
      // follows.
      FlushPending(Source, before);
      WriteAscii(Text);
      need_space_ = NeedSpace;
      pending_ = Cursor;
    };
    // The flag is a member, so a CR that ends one call and an LF that starts the next, as when a
    // colour run begins between them, still make one line break. Clearing it here limits this to
    // an LF directly after the CR.
    const bool afterCR = after_cr_;
    after_cr_ = false;
    if (value >= 128) {
      if (byteMode) {
        // Exactly two digits follow, so the escape ends by itself and owes no space.
        escape("\\'" + Hex2(value), false);
      } else {
        std::string word;
        if (group_->UnicodeSkip != 0) {
          // No fallback characters follow a "\u" word, declared once.
          word = "\\uc0";
          group_->UnicodeSkip = 0;
        }
        escape(word + "\\u" + std::to_string(static_cast<int16_t>(value)), true);
      }
      continue;
    }
    switch (value) {
      case '\t':
        escape("\\tab", true);
        break;
      case '\n':
        if (afterCR) {
          // The line feed of a CR LF: dropped.
          FlushPending(Source, before);
          pending_ = Cursor;
        } else {
          // Readers ignore the line break written after "\line", but it ends the control word, so
          // no space is owed.
          escape("\\line\r\n", false);
        }
        break;
      case '\f':
        escape("\\page\r\n", false);
        break;
      case '\r':
        escape("\\line\r\n", false);
        after_cr_ = true;
        break;
      case '\\':
      case '{':
      case '}':
        escape(std::string("\\") + static_cast<char>(value), false);
        break;
      default:
        if (value < 0x20) {
          escape("\\'" + Hex2(value), false);
        } else {
          // Stays pending; a space first ends a control word it would run into.
          if (need_space_ && ContinuesControlWord(value)) {
            FlushPending(Source, before);
            WriteAscii(" ");
            pending_ = start;
          }
          // Cleared even when no space was written: a character such as "(" ends the control word
          // by itself.
          need_space_ = false;
        }
        break;
    }
  }
  // Flushes up to the cursor rather than Stop, because the loop may have ended early when nothing
  // more could be read.
  FlushPending(Source, Cursor.Offset);
  pending_ = Cursor;
}

// Entries are only appended, so an index already written into the body stays valid. With the table
// holding just clDefault, a first new colour gets 1, and asking for it again finds 1.
int32_t TKVRTFWriter::ColorIndex(TColor Value) {
  auto& colors = header_->Colors;
  const auto found = std::find(colors.begin(), colors.end(), Value);
  if (found != colors.end()) return static_cast<int32_t>(found - colors.begin());
  colors.push_back(Value);
  return static_cast<int32_t>(colors.size()) - 1;
}

void TKVRTFWriter::SetColor(TColor Value) {
  const int32_t index = ColorIndex(Value);
  // The group starts at -2, which no index equals, so the first call writes its word even for
  // index 0.
  if (index == group_->ForeColor) return;
  WriteWord("\\cf" + std::to_string(index));
  group_->ForeColor = index;
}

void TKVRTFWriter::SetHighlight(TColor Value) {
  // Highlights share the table with the text colours, so a colour used for both has one entry.
  const int32_t index = ColorIndex(Value);
  if (index == group_->Highlight) return;
  WriteWord("\\highlight" + std::to_string(index));
  group_->Highlight = index;
}

void TKVRTFWriter::SetFont(const std::u16string& Name, EncodingId Encoding) {
  const TRTFFont font{Name, Encoding};
  auto& fonts = header_->Fonts;
  // The bounds test covers the initial -2, before a font has been chosen.
  if (group_->Font >= 0 && group_->Font < static_cast<int32_t>(fonts.size()) && fonts[group_->Font]->Matches(font))
    return;
  int32_t index = static_cast<int32_t>(fonts.size()) - 1;
  while (index >= 0 && !fonts[index]->Matches(font)) --index;
  // The backward search ends at -1 when no entry matches; the new font then gets the next number.
  if (index < 0) {
    fonts.push_back(std::make_unique<TRTFFont>(font));
    index = static_cast<int32_t>(fonts.size()) - 1;
  }
  WriteWord("\\f" + std::to_string(index));
  group_->Font = index;
}

void TKVRTFWriter::SetFontSize(int32_t HalfPoints) {
  if (HalfPoints == group_->FontSize) return;
  // Half-points: 20 selects 10 points.
  WriteWord("\\fs" + std::to_string(HalfPoints));
  group_->FontSize = HalfPoints;
}

void TKVRTFWriter::SetStyle(TRTFStyle Style, bool On) {
  // Both arrays are indexed by TRTFStyle and have to keep its order. Switching off appends a 0, as
  // in "\b0".
  static constexpr const char* kWords[] = {"\\b", "\\i", "\\ul", "\\strike"};
  static constexpr TFontStyles kBits[] = {fsBold, fsItalic, fsUnderline, fsStrikeOut};
  const TFontStyles bit = kBits[Style];
  // Styles starts at 0, so switching off a style that was not yet on writes nothing.
  const bool has = (group_->Styles & bit) != 0;
  if (On == has) return;
  WriteWord(std::string(kWords[Style]) + (On ? "" : "0"));
  group_->Styles = On ? group_->Styles | bit : group_->Styles & ~bit;
}

void TKVRTFWriter::SetStyles(TFontStyles Styles) {
  SetStyle(rtsBold, (Styles & fsBold) != 0);
  SetStyle(rtsItalic, (Styles & fsItalic) != 0);
  SetStyle(rtsUnderline, (Styles & fsUnderline) != 0);
  SetStyle(rtsStrikeOut, (Styles & fsStrikeOut) != 0);
}

std::string TKVRTFWriter::EscapedFontName(const std::u16string& Name) const {
  std::string out;
  for (size_t i = 0; i < Name.size(); ++i) {
    const char16_t c = Name[i];
    if (c == u'\\' || c == u'{' || c == u'}') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // In the document's code page ("?" where it lacks the character); a
      // surrogate pair is one character.
      const bool pair = c >= 0xD800 && c < 0xDC00 && i + 1 < Name.size() && Name[i + 1] >= 0xDC00 &&
                        Name[i + 1] < 0xE000;
      const size_t count = pair ? 2 : 1;
      auto bytes = TKVEditorDataBuffered::CreateFromSubString(Name, static_cast<int32_t>(i + 1),
                                                              static_cast<int32_t>(i + 1 + count), output_->Encoding);
      for (uint8_t b : bytes->GetBytes(0, bytes->Size)) out += "\\'" + Hex2(b);
      // Steps over the second half of a surrogate pair, which was converted together with the
      // first.
      i += count - 1;
    }
  }
  return out;
}

std::string TKVRTFWriter::FontTable() const {
  std::string table = "{\\fonttbl";
  // The index written here is the number that "\f" words in the body refer to, so the order of the
  // entries must not change.
  for (size_t i = 0; i < header_->Fonts.size(); ++i) {
    const TRTFFont& font = *header_->Fonts[i];
    table += "{\\f" + std::to_string(i) + "\\fnil";
    // Without a character set the word is left out, so a written 0 stands for Windows-1252.
    if (HasFontCharset(font.Encoding)) table += "\\fcharset" + std::to_string(FontCharset(font.Encoding));
    if (const int codePage = EncodingCodePage(font.Encoding); codePage != 0)
      table += "\\cpg" + std::to_string(codePage);
    table += " " + EscapedFontName(font.Name) + ";}";
  }
  return table + "}";
}

std::string TKVRTFWriter::ColorTable() const {
  std::string table = "{\\colortbl";
  for (TColor c : header_->Colors) {
    // TColor keeps red in the lowest byte: 0x0000FF gives "\red255\green0\blue0;". The automatic
    // colour has no components.
    if (c != clDefault)
      table += "\\red" + std::to_string(c & 0xFF) + "\\green" + std::to_string((c >> 8) & 0xFF) + "\\blue" +
               std::to_string((c >> 16) & 0xFF);
    table += ";";
  }
  return table + "}";
}

void TKVRTFWriter::Finish() {
  // The closing brace and the tables may go in just once, though every output method calls this.
  // The body has to be complete by then, as later text would land behind the closing brace.
  if (finished_) return;
  finished_ = true;
  WriteAscii("}");
  std::string prologue;
  bool needSpace = true;
  const bool fonts = !header_->Fonts.empty();
  if (fonts) prologue += "\\deff" + std::to_string(header_->DefaultFont);
  prologue += "\\deflang" + std::to_string(header_->DefaultLanguage);
  if (fonts) {
    prologue += FontTable();
    needSpace = false;
  }
  if (!header_->Colors.empty()) {
    prologue += ColorTable();
    needSpace = false;
  }
  if (!header_->Generator.empty()) {
    prologue += "{\\*\\generator " + header_->Generator + "}";
    needSpace = false;
  }
  // With no group following, the number of "\deflang" would run into the body's first characters.
  if (needSpace) prologue += " ";
  // Inserting moves the body back; its words refer to table entries by number, so they are
  // unaffected.
  output_->InsertString(header_pos_, Widen(prologue));
}

TGlobalMemoryHandle TKVRTFWriter::GetGlobalMemory() {
  Finish();
  return output_->GetGlobalMemory(0, 0, 0);
}

void TKVRTFWriter::SaveToStream(TStream& Stream) {
  Finish();
  output_->WriteToStream(Stream);
}

// Bytes() finishes and collects the document before the file operation starts.
void TKVRTFWriter::SaveToFile(const std::u16string& Path) { WriteFileReplacing(Path, Bytes()); }

std::string TKVRTFWriter::Bytes() {
  Finish();
  const TBytes bytes = output_->GetBytes(0, output_->Size);
  return std::string(bytes.begin(), bytes.end());
}

// --- TKVSyntaxRTFWriter ---

TKVSyntaxRTFWriter::TKVSyntaxRTFWriter(TKVEditorData& Text, const std::vector<std::unique_ptr<TSyntaxColor>>& Colors,
                                       const TSyntaxArray& Runs, const std::u16string& FontName, int32_t FontSize)
    : TKVRTFWriter(HasFontCharset(Text.Encoding) ? Text.Encoding : SystemAnsiEncoding()) {
  PosKVEdit cursor = Text.PosAt(0);
  // Uses the text's own encoding even when the document had to fall back to the system code page.
  SetFont(FontName, Text.Encoding);
  // Computed in 64 bits so that neither negating nor doubling overflows: -9 gives 18, and results
  // past INT32_MAX are capped.
  SetFontSize(static_cast<int32_t>(std::min<int64_t>(2 * std::abs(static_cast<int64_t>(FontSize)), INT32_MAX)));
  // The first run's start is not looked at: text before it takes its format too.
  ApplySyntaxColor(Colors, Runs.empty() ? 0 : Runs.front().ColorIndex);
  for (size_t i = 1; i < Runs.size(); ++i) {
    // Each pass writes the text of the previous run, then switches format. The clamp keeps the
    // cursor from going back or past the end: at cursor 10, a start of 5 writes nothing.
    WriteText(Text, cursor, std::clamp(Runs[i].Start, cursor.Offset, Text.Size));
    ApplySyntaxColor(Colors, Runs[i].ColorIndex);
  }
  // The last run reaches to the end of the buffer.
  WriteText(Text, cursor, Text.Size);
}

void TKVSyntaxRTFWriter::ApplySyntaxColor(const std::vector<std::unique_ptr<TSyntaxColor>>& Colors, int32_t Index) {
  // Checked before anything of this run's format is written; thrown from the constructor, it
  // leaves no writer object behind.
  if (Index < 0 || Index >= static_cast<int32_t>(Colors.size())) throw ESyntaxColorsError(kColorsIndexOutOfRange);
  const TSyntaxColor& entry = *Colors[Index];
  SetColor(entry.FGColor);
  SetHighlight(entry.BGColor);
  SetStyles(entry.Style);
}

}  // namespace vtq
