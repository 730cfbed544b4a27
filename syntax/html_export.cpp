// The HTML export of coloured text.
#include "syntax/html_export.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "text/case_conversion.h"
#include "text/charset_names.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

#include "syntax/export_tables.inc"

// The fixed pieces of the page, by their numbers.
enum THtmlPiece : uint8_t {
  hpHeadToCharset = 1,
  hpCharsetToTitle,
  hpEmptyPageEnd,
  hpTitleToStyle,
  hpCommentOpen,
  hpCommentClose,
  hpStyleToBody,
  hpPageEnd,
  hpPreOpen,
  hpPreClose,
  hpLinkOpen,
  hpLinkToClass,
  hpClassEnd,
  hpSpanOpen,
  hpLinkClose,
  hpSpanClose,
};

// The numbers start at 1 and the table at 0, so hpHeadToCharset reads entry 0. The enum's order
// must stay that of the table.
std::u16string Piece(THtmlPiece Number) { return kHtmlPieces[Number - 1]; }

constexpr char16_t kCRLF[] = u"\r\n";

// CssRule leaves out a colour property whose value is above 0xFFFFFF, as it has no plain
// three-byte form.
bool IsRGB(TColor C) { return C <= 0xFFFFFF; }

// The lowest byte is written first, so 0x0000FF becomes "#FF0000".
std::u16string HtmlColor(TColor C) {
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string out = u"#";
  for (int shift : {0, 8, 16}) {
    const uint32_t byte = (C >> shift) & 0xFF;
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  return out;
}

// Text for the page's markup: &, < and > as entities, and " as well inside
// an attribute value.
std::u16string EscapeMarkup(std::u16string_view Text, bool Attribute) {
  // Working character by character into a new string keeps the & of an inserted entity from being
  // escaped again.
  std::u16string out;
  for (char16_t c : Text) {
    switch (c) {
      case u'&': out += u"&amp;"; break;
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'"':
        out += Attribute ? u"&quot;" : u"\"";
        break;
      default: out += c;
    }
  }
  return out;
}

// One Execute: the body, and the rules of the classes it used.
class THtmlPageWriter {
 public:
  THtmlPageWriter(const TKVSyntaxToHTMLExport& Exporter, TKVEditorData& Source, TSyntaxParser& Parser,
                  TKVEditorFile& Out)
      : exporter_(Exporter), source_(Source), parser_(Parser), out_(Out), cursor_(Source.PosAt(0)) {}

  // Complete after WriteBody: one rule for each class used, in order of first use. MakePage then
  // puts them into the head.
  std::vector<std::u16string> Rules;

  void WriteBody(const TSyntaxData& Data) {
    out_.AppendString(Piece(hpPreOpen));
    // A run ends where the next one starts, so each is written only once its successor is known.
    // Without runs, a default TSyntax covers the whole text.
    TSyntax current = Data.RunCount() > 0 ? Data.GetSyntax(0) : TSyntax{};
    for (int32_t i = 1; i < Data.RunCount(); ++i) {
      const TSyntax& next = Data.GetSyntax(i);
      // The end may neither fall behind the text already copied nor pass the source. With the
      // cursor at 5, a next start of 3 gives 5, and the current run comes out empty.
      WriteRun(current, std::clamp(next.Start, cursor_.Offset, source_.Size));
      current = next;
    }
    if (cursor_.Offset < source_.Size) WriteRun(current, source_.Size);
    out_.AppendString(Piece(hpPreClose));
  }

 private:
  void WriteRun(const TSyntax& Run, int32_t End) {
    const std::u16string cls = TKVSyntaxToHTMLExport::ClassName(parser_, Run.ColorIndex);
    const std::u16string prefix = u"." + cls + u" { ";
    // The prefix includes the opening brace, so class "ab" doesn't match a rule for "abc". Colour
    // indexes that share a class name share the rule of the first one used.
    if (std::none_of(Rules.begin(), Rules.end(), [&](const std::u16string& r) { return r.starts_with(prefix); })) {
      const TSyntaxColor* entry = parser_.GetSyntaxColors(Run.ColorIndex);
      Rules.push_back(TKVSyntaxToHTMLExport::CssRule(cls, entry ? *entry : TSyntaxColor()));
    }
    std::u16string link;
    // The handler sees the run and its end before any text is copied. If it leaves the link empty,
    // the run becomes a span.
    if (exporter_.OnLink) exporter_.OnLink(Run, End, link);
    if (!link.empty())
      out_.AppendString(Piece(hpLinkOpen) + EscapeMarkup(link, true) + Piece(hpLinkToClass) + cls + Piece(hpClassEnd));
    else
      out_.AppendString(Piece(hpSpanOpen) + cls + Piece(hpClassEnd));
    CopyText(End);
    out_.AppendString(Piece(link.empty() ? hpSpanClose : hpLinkClose));
  }

  // The source up to End: ordinary text in stretches, &, < and > as
  // entities, each line break followed by the indentation OnIndent asks for.
  void CopyText(int32_t End) {
    // Text from pending up to the cursor has been read but not yet written. For "a<b", the "a" is
    // flushed, the entity written, pending moved to "b", and the last flush writes "b".
    PosKVEdit pending = cursor_;
    const auto flush = [&](int32_t Stop) {
      if (pending.Offset < Stop) out_.AppendDataRangeFrom(source_, pending, Stop);
    };
    while (cursor_.Offset < End) {
      const PosKVEdit start = cursor_;
      const char16_t c = source_.NextChar(cursor_);
      if (cursor_.Offset <= start.Offset) break;  // nothing left to read
      const char16_t* entity = c == u'&' ? u"&amp;" : c == u'<' ? u"&lt;" : c == u'>' ? u"&gt;" : nullptr;
      if (entity) {
        flush(start.Offset);
        out_.AppendString(entity);
        pending = cursor_;
      } else if (IsLineBreakChar(c) && exporter_.OnIndent) {
        const int32_t spaces = exporter_.OnIndent(cursor_.Offset);
        // With no indentation wanted, the break simply stays in the pending stretch. Otherwise the
        // flush includes the break, so that the spaces land after it.
        if (spaces >= 1) {
          flush(cursor_.Offset);
          out_.AppendString(std::u16string(static_cast<size_t>(spaces), u' '));
          pending = cursor_;
        }
      }
    }
    // Uses the cursor instead of End, because the loop can stop early when the source yields
    // nothing more.
    flush(cursor_.Offset);
  }

  const TKVSyntaxToHTMLExport& exporter_;
  TKVEditorData& source_;
  TSyntaxParser& parser_;
  TKVEditorFile& out_;
  PosKVEdit cursor_;
};

}  // namespace

// Keeps only a to z and 0 to 9 of the lower-cased name: "Line Comment 2" gives "linecomment2". A
// name with none of these falls back to the index, such as "syntax7".
std::u16string TKVSyntaxToHTMLExport::ClassName(TSyntaxParser& Parser, int32_t ColorIndex) {
  std::u16string name;
  for (char16_t c : UnicodeLowerCase(Parser.GetSyntaxColorNames(ColorIndex)))
    if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) name += c;
  if (name.empty()) {
    const std::string digits = std::to_string(ColorIndex);
    name = u"syntax" + std::u16string(digits.begin(), digits.end());
  }
  return name;
}

std::u16string TKVSyntaxToHTMLExport::CssRule(const std::u16string& ClassName, const TSyntaxColor& Entry) {
  // WriteRun looks for exactly this beginning to find existing rules, so both must change
  // together.
  std::u16string rule = u"." + ClassName + u" { ";
  if (IsRGB(Entry.FGColor)) rule += u"color: " + HtmlColor(Entry.FGColor) + u"; ";
  if (IsRGB(Entry.BGColor)) rule += u"background-color: " + HtmlColor(Entry.BGColor) + u"; ";
  if (Entry.Style & fsBold) rule += u"font-weight: bold; ";
  if (Entry.Style & fsItalic) rule += u"font-style: italic; ";
  if (Entry.Style & fsUnderline) rule += u"text-decoration: underline; ";
  return rule + u"}";
}

std::unique_ptr<TKVEditorFile> TKVSyntaxToHTMLExport::MakePage(TKVEditorData& Source, const TSyntaxData& Data,
                                                               TSyntaxParser& Parser, const std::u16string& Title,
                                                               EncodingId Encoding) {
  auto out = std::make_unique<TKVEditorFile>();
  // encBytes stands for "same as the source" here.
  const EncodingId encoding = Encoding != encBytes ? Encoding : Source.Encoding;
  out->Reset(encoding);
  std::u16string head = Piece(hpHeadToCharset) + std::u16string(EncodingCharsetNames[encoding]) +
                        Piece(hpCharsetToTitle) + EscapeMarkup(Title, false);
  // An empty source gets a page without style rules or body text, and the writer is never created.
  if (Source.Size == 0) {
    out->AppendString(head + Piece(hpEmptyPageEnd));
    return out;
  }
  THtmlPageWriter writer(*this, Source, Parser, *out);
  writer.WriteBody(Data);
  head += Piece(hpTitleToStyle) + kCRLF + Piece(hpCommentOpen) + kCRLF;
  for (const std::u16string& rule : writer.Rules) head += rule + kCRLF;
  head += Piece(hpCommentClose) + kCRLF + Piece(hpStyleToBody);
  // The rules are known only after the body is written, so the head is inserted in front of it
  // afterwards.
  out->InsertString(0, head);
  out->AppendString(Piece(hpPageEnd));
  return out;
}

void TKVSyntaxToHTMLExport::Execute(TKVEditorData& Source, const TSyntaxData& Data, TSyntaxParser& Parser,
                                    const std::u16string& FileName, const std::u16string& Title,
                                    EncodingId Encoding) {
  // The page is built in memory first, so an exception while building it leaves the target file
  // untouched.
  std::unique_ptr<TKVEditorFile> page = MakePage(Source, Data, Parser, Title, Encoding);
  page->SaveAs(FileName, false, encBytes);
}

}  // namespace vtq
