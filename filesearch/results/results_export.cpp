// The exports of a results text: plain text, an HTML page with links and an
// RTF document. The text and HTML exports write the fold points as spaces, so
// that they show the indentation the view shows; the RTF export does not.
#include <algorithm>
#include <cstdio>

#include "buffer/encoding_helpers.h"
#include "filesearch/results/brontavel_data.h"
#include "filesearch/results/messages.h"
#include "platform/file_replace.h"
#include "platform/utf.h"
#include "syntax/html_export.h"
#include "syntax/rtf_writer.h"
#include "syntax/syntax_parser.h"
#include "text/encodings.h"

namespace vtq {

namespace {

char16_t AsciiLower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

}  // namespace

TResultsExportKind ResultsExportKindOf(std::u16string_view FileName) {
  const size_t dot = FileName.find_last_of(u'.');
  if (dot == std::u16string_view::npos) return TResultsExportKind::Text;
  std::u16string ext;
  for (char16_t c : FileName.substr(dot)) ext.push_back(AsciiLower(c));
  if (ext == u".html" || ext == u".htm") return TResultsExportKind::Html;
  if (ext == u".rtf") return TResultsExportKind::Rtf;
  return TResultsExportKind::Text;
}

// RFC 3986: every byte of the path's UTF-8 form but the unreserved characters
// and the slashes is written as %XX, so that no name can end the attribute,
// start a fragment or a query, or read as a scheme.
std::u16string ResultsPathLink(std::u16string_view Path) {
  const std::string bytes = Utf16ToUtf8(Path);
  std::u16string out = !Path.empty() && Path[0] == u'/' ? u"file://" : u"";
  for (unsigned char b : bytes) {
    const bool keep = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                      b == '.' || b == '_' || b == '~' || b == '/';
    if (keep) {
      out.push_back(b);
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", b);
      out.append(hex, hex + 3);
    }
  }
  return out;
}

void TBrontavelData::ExportLinkAt(const TSyntax& Run, int32_t RunEnd, std::u16string& Link) {
  Link.clear();
  if (Run.ColorIndex < rcSourcePath || Run.ColorIndex > rcBackupPath) return;
  const std::u16string path = GetText(Run.Start, RunEnd);
  if (!path.empty()) Link = ResultsPathLink(path);
}

void TBrontavelData::ExportHTML(const std::u16string& FileName, TSyntaxParser& Parser, EncodingId Encoding) {
  ExportFoldCursor = 0;
  TKVSyntaxToHTMLExport exporter;
  exporter.OnLink = [this](const TSyntax& Run, int32_t End, std::u16string& Link) { ExportLinkAt(Run, End, Link); };
  exporter.OnIndent = [this](int32_t Offset) { return NextExportFoldLevel(Offset); };
  exporter.Execute(*this, *SyntaxData, Parser, FileName, msg::kExportTitle, Encoding);
}

void TBrontavelData::ExportRTF(const std::u16string& FileName, TSyntaxParser& Parser, const std::u16string& FontName,
                               int32_t FontSize) {
  const auto colors = Parser.GetExportColors([](TColor C) { return C; });
  const TSyntaxArray runs = SyntaxData->ExtractSyntax(0, Size);
  TKVSyntaxRTFWriter writer(*this, colors, runs, FontName, FontSize);
  writer.SaveToFile(FileName);
}

void TBrontavelData::ExportText(const std::u16string& FileName, EncodingId Encoding) {
  const EncodingId e = Encoding == encBytes ? DefaultAnsiEncoding() : Encoding;
  ReplaceFileContent(FileName, [&](TStream& stream) {
    if (FoldPointCount == 0) {
      if (e == this->Encoding) {
        SaveToStream(&stream, true, false, false, false);
      } else {
        auto copy = TKVEditorDataBuffered::CreateFromData(*this, e);
        copy->SaveToStream(&stream, true, false, false, false);
      }
      return;
    }
    const auto writeRange = [&](int32_t From, int32_t To) {
      if (From >= To) return;
      if (e == this->Encoding) {
        WriteRangeToStream(stream, PosAt(From), To);
      } else {
        auto part = TKVEditorDataBuffered::CreateFromDataOffsets(*this, From, To, e);
        part->WriteToStream(stream);
      }
    };
    int32_t highest = 0;
    for (int32_t i = 0; i < FoldPointCount; ++i) highest = std::max(highest, FoldPoints[static_cast<size_t>(i)].Level);
    auto spaces = TKVEditorDataBuffered::CreateFromString(std::u16string(static_cast<size_t>(highest), u' '), e);
    const int32_t spaceBytes = spaces->MinUnitBytes();
    WriteBOM(stream, e);
    int32_t p = 0;
    for (int32_t i = 0; i < FoldPointCount; ++i) {
      const TFoldPoint& f = FoldPoints[static_cast<size_t>(i)];
      if (p < f.Offset) {
        writeRange(p, f.Offset);
        p = f.Offset;
      }
      if (f.Level > 0) spaces->WriteRangeToStream(stream, spaces->PosAt(0), f.Level * spaceBytes);
    }
    writeRange(p, Size);
  });
}

}  // namespace vtq
