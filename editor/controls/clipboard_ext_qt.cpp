/*
 * Puts text, coloured editor data or a raw stream on the Qt clipboard and reads them back,
 * rendering announced formats only when someone asks. A Write method opens, calls BeginWrite,
 * fills the Pending fields and ends in FinishWrite, which hands the mime object to the clipboard;
 * that object later calls Render, which builds the bytes from those fields. Readers such as
 * ReadText use the Pending fields directly while OwnsPendingData holds, and the clipboard's bytes
 * otherwise. Content to be appended to must be taken from the Pending fields before BeginWrite
 * clears them.
 */
#include "editor/controls/clipboard_ext_qt.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>
#include <algorithm>
#include <cstring>

#include "buffer/unicode_string_data.h"
#include "platform/utf.h"
#include "syntax/rtf_writer.h"
#include "text/encodings.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

QClipboard* Board() { return QGuiApplication::clipboard(); }

// A style other than the three concrete ones, lbImplicit for example, leaves the text as it is.
std::u16string ConvertBreaks(const std::u16string& S, uint8_t Style) {
  if (Style == lbCRLF) return ConvertLineBreaksToCRLF(S);
  if (Style == lbLF) return ConvertLineBreaksToLF(S);
  if (Style == lbCR) return ConvertLineBreaksToCR(S);
  return S;
}

bool IsPlainStyle(uint8_t Style) { return Style == lbCRLF || Style == lbLF || Style == lbCR; }


// Case-insensitive search of ASCII letters in bytes.
size_t FindNoCase(const std::string& Hay, const std::string& Needle, size_t From) {
  // An empty needle counts as not found, as does a From too close to the end for the needle to
  // fit.
  if (Needle.empty() || Hay.size() < Needle.size()) return std::string::npos;
  for (size_t i = From; i + Needle.size() <= Hay.size(); ++i) {
    size_t j = 0;
    while (j < Needle.size() && std::tolower(static_cast<unsigned char>(Hay[i + j])) ==
                                    std::tolower(static_cast<unsigned char>(Needle[j])))
      ++j;
    if (j == Needle.size()) return i;
  }
  return std::string::npos;
}

TEditorClipType EditorClipTypeOf(ClipKind K) {
  switch (K) {
    case ckText: return ectText;
    case ckRectangular: return ectRectangular;
    case ckBinary: return ectBinary;
    case ckBeforeAfter: return ectBeforeAfter;
    case ckWebText: return ectWebText;
  }
  return ectText;
}

}  // namespace


// Makes an empty text clip and lets LoadFromStream fill it from the start of the stream. A block
// that breaks off midway still yields a clip with the part read until then.
TClip* ClipFromBytes(const std::string& Xml, TClipItem* Owner, TClipFolder* Folder) {
  TClip* clip = TClip::CreateWithText(Owner, Folder, u"", ckText);
  TMemoryStream stream;
  stream.Write(Xml.data(), static_cast<int64_t>(Xml.size()));
  stream.Seek(0, soBeginning);
  try {
    clip->LoadFromStream(stream, false, false);
  } catch (const Exception&) {
    // What was read so far is the clip.
  }
  return clip;
}

// --- The mime object ---

QVariant TClipboardMime::retrieveData(const QString& MimeType, QMetaType Type) const {
  // Bytes in immediate_ come first; other announced formats are rendered through owner_ at each
  // request and not kept here. A format that was not announced, or is asked for after the owner is
  // gone, goes to the base class.
  const std::string format = MimeType.toStdString();
  auto it = immediate_.find(format);
  if (it != immediate_.end()) return QByteArray(it->second.data(), static_cast<qsizetype>(it->second.size()));
  if (!formats_.contains(MimeType) || !owner_) return QMimeData::retrieveData(MimeType, Type);
  ++RenderCount;
  const std::string bytes = owner_->Render(format);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// --- The clipboard object ---

TClipboardExt::TClipboardExt() = default;

TClipboardExt::~TClipboardExt() {
  // What other programs may still ask for is rendered before the object goes.
  if (TClipboardMime* mime = OwnMime()) {
    // The clipboard keeps the mime object after this one is destroyed, so the announced formats
    // are turned into bytes while the Pending fields still exist.
    for (const QString& f : mime->formats_) {
      const std::string format = f.toStdString();
      if (!mime->immediate_.count(format)) mime->immediate_[format] = Render(format);
    }
    // With the link cut, a later request cannot call into the destroyed object.
    mime->owner_ = nullptr;
  }
}

// Open and Close only count their nesting; they lock nothing.
void TClipboardExt::Open() { ++OpenCount; }

void TClipboardExt::Close() {
  // A surplus Close is ignored, so the count stays at 0 or above. ReadFailed lasts until the
  // outermost Close, so a caller who wants to test it after a read must hold an Open around both.
  if (OpenCount == 0) return;
  // The outermost Close only clears the flags: there is no blocking product
  // to diagnose on this platform.
  if (--OpenCount == 0) ReadFailed = false;
}

// The content is ours only while the clipboard returns the very same mime object. Without an
// application object there is no clipboard to ask.
TClipboardMime* TClipboardExt::OwnMime() const {
  if (!mime_ || !QGuiApplication::instance()) return nullptr;
  return Board()->mimeData() == mime_.data() ? mime_.data() : nullptr;
}

// Tells whether the Pending fields still describe the clipboard. Once the clipboard is lost, the
// call also drops them, so a pointer into PendingData may not survive it. A pending stream without
// text does not count and gives false; ReadStream tests for that case itself.
bool TClipboardExt::OwnsPendingData() {
  if (PendingText.empty() && !PendingData) return false;
  if (OwnMime()) return true;
  DropPending();
  return false;
}

// Frees the content but leaves PendingKind, PendingLineBreaks and PendingColumnWidth at their old
// values.
void TClipboardExt::DropPending() {
  PendingText.clear();
  PendingData.reset();
  PendingColors.clear();
  PendingStream.reset();
  PendingRuns.clear();
  PendingFolding.clear();
}

void TClipboardExt::Clear() {
  Open();
  if (QGuiApplication::instance()) Board()->clear();
  mime_.clear();
  DropPending();
  Close();
}

bool TClipboardExt::Available(const char* Format) const {
  // For our own data the list of announced formats answers, so asking renders nothing.
  if (TClipboardMime* mime = OwnMime()) return mime->formats_.contains(QString::fromLatin1(Format));
  const QMimeData* data = QGuiApplication::instance() ? Board()->mimeData() : nullptr;
  return data && data->hasFormat(QString::fromLatin1(Format));
}

// Reading our own data this way makes the mime object render it. A missing format and an empty one
// both give an empty string.
std::string TClipboardExt::ClipboardBytes(const char* Format) const {
  const QMimeData* data = QGuiApplication::instance() ? Board()->mimeData() : nullptr;
  if (!data || !data->hasFormat(QString::fromLatin1(Format))) return {};
  const QByteArray b = data->data(QString::fromLatin1(Format));
  return std::string(b.constData(), static_cast<size_t>(b.size()));
}

// Clears the old content, so whatever an append still needs must be moved out before. The new mime
// object belongs to the caller until FinishWrite passes it on.
TClipboardMime* TClipboardExt::BeginWrite() {
  DropPending();
  auto* mime = new TClipboardMime(this);
  return mime;
}

// Expects PendingKind, PendingColumnWidth and the content to be set, and closes the Open made by
// the calling Write method. Folding is only announced and rendered on demand, while the 8-byte
// markers are put in as finished bytes.
void TClipboardExt::FinishWrite(TClipboardMime* Mime, const TTextFoldingParas& Folding) {
  if (!Folding.empty()) {
    PendingFolding = Folding;
    Mime->Announce(kMimeTextFolding);
  }
  if (PendingKind == cckColumn) Mime->Put(kMimeColumnSelection, Marker(PendingColumnWidth));
  if (PendingKind == cckWholeLines) Mime->Put(kMimeWholeLines, Marker(0));
  if ((PendingData && PendingData->Size >= ViewerIgnoreLimit) ||
      static_cast<int64_t>(PendingText.size()) >= ViewerIgnoreLimit)
    Mime->Put(kMimeViewerIgnore, Marker(0));
  // Set before the hand-over, so a handler of the clipboard's change signal already finds the data
  // to be ours. setMimeData takes ownership of the object.
  mime_ = Mime;
  Board()->setMimeData(Mime);
  Close();
}

void TClipboardExt::WriteText(const std::u16string& Text, uint8_t LineBreaks) {
  // Empty text clears the clipboard instead of announcing formats with nothing behind them.
  if (Text.empty()) {
    Clear();
    return;
  }
  Open();
  TClipboardMime* mime = BeginWrite();
  mime->Announce(kMimeUnicodeText);
  mime->Announce(kMimePlainText);
  PendingLineBreaks = LineBreaks;
  PendingText = Text;
  PendingKind = cckPlain;
  FinishWrite(mime, {});
}

// With Append, the present clipboard content is put in front of Data: our own pending content if
// there is any, else an editor data block, else plain text. This merging must be finished before
// BeginWrite drops the pending content.
void TClipboardExt::WriteEditorData(std::unique_ptr<TKVEditorData> Data, bool Append, TEditorClipKind Kind,
                                    uint8_t LineBreaks, int32_t ColumnWidth, const TTextFoldingParas& AFolding) {
  if (!Data) return;
  TTextFoldingParas folding = AFolding;
  if (Append) {
    // What Data grows beyond this size is the length put in front of it. Old content of 10 bytes
    // before 6 new ones makes 16, so the new folding ranges are shifted by 16 - 6 = 10.
    const int32_t oldSize = Data->Size;
    const bool hadFolding = HasFolding();
    TTextFoldingParas existing = hadFolding ? ReadFolding() : TTextFoldingParas{};
    if (OwnsPendingData()) {
      if (PendingData) {
        Data->InsertDataCopy(0, *PendingData);
        // Pieces of different kinds have no common kind, so the result is plain. Differing line
        // breaks become lbImplicit in the same way.
        if (Kind != PendingKind) Kind = cckPlain;
      } else {
        Data->InsertString(0, PendingText);
      }
      if (LineBreaks != PendingLineBreaks) LineBreaks = lbImplicit;
    } else if (HasEditorData()) {
      // The old data is asked for with CRLF breaks, which is why LineBreaks is compared with
      // lbCRLF below.
      std::unique_ptr<TKVEditorData> old = ReadEditorData(lbCRLF, false);
      if (old) {
        const TClipboardCopyKind oldKind = PendingKind;  // the kind read from the block
        Data->InsertDataOwned(0, std::move(old));
        if (Kind != oldKind) Kind = cckPlain;
      }
      if (LineBreaks != lbCRLF) LineBreaks = lbImplicit;
    } else if (HasText()) {
      const std::u16string old = ReadTextLineBreaks(lbCRLF);
      if (!old.empty()) Data->InsertString(0, old);
      if (LineBreaks != lbCRLF) LineBreaks = lbImplicit;
    }
    if (!folding.empty()) {
      ShiftFoldingParas(folding, *Data, Data->Size - oldSize);
      // The old ranges go first, as their text does.
      folding.insert(folding.begin(), existing.begin(), existing.end());
    } else {
      folding = existing;
    }
  }
  Open();
  TClipboardMime* mime = BeginWrite();
  PendingKind = Kind;
  PendingLineBreaks = LineBreaks;
  PendingColumnWidth = ColumnWidth;
  // Data that is already a Unicode string is kept as PendingText alone and offered as text,
  // without the editor data format.
  if (auto* text = dynamic_cast<TKVEditorDataUnicodeString*>(Data.get())) {
    PendingText = text->Text;
    mime->Announce(kMimeUnicodeText);
    mime->Announce(kMimePlainText);
  } else {
    // Must be computed before Data is moved away. With units of 2 bytes, a Size of 1000 counts as
    // 500 characters; the max prevents a division by zero. The text formats are announced only
    // below TextCharLimit.
    const int64_t chars = Data->Size / std::max<int64_t>(Data->MinUnitBytes(), 1);
    PendingData = std::move(Data);
    mime->Announce(kMimeEditorData);
    if (chars < TextCharLimit) {
      mime->Announce(kMimeUnicodeText);
      mime->Announce(kMimePlainText);
    }
  }
  FinishWrite(mime, folding);
}

void TClipboardExt::WriteSyntaxEditorData(std::unique_ptr<TKVEditorData> Data,
                                          std::vector<std::unique_ptr<TSyntaxColor>> Colors, TSyntaxArray Runs,
                                          const TSyntaxClipFont& Font, bool Append, TEditorClipKind Kind,
                                          uint8_t LineBreaks, int32_t ColumnWidth,
                                          const TTextFoldingParas& AFolding) {
  if (!Data) return;
  // From TextCharLimit characters on, colours are given up and the data takes the uncoloured path.
  if (Data->Size / std::max<int64_t>(Data->MinUnitBytes(), 1) >= TextCharLimit) {
    WriteEditorData(std::move(Data), false, Kind, LineBreaks, ColumnWidth, AFolding);
    return;
  }
  const bool owning = OwnsPendingData();
  // Colours can be joined only to coloured data of our own; in other cases WriteEditorData appends
  // without them.
  if (Append && (!owning || PendingColors.empty() || PendingRuns.empty())) {
    WriteEditorData(std::move(Data), true, Kind, LineBreaks, 0, {});
    return;
  }
  TTextFoldingParas folding = AFolding;
  if (Append) {
    const int32_t oldSize = Data->Size;
    if (PendingData) Data->InsertDataCopy(0, *PendingData);
    else Data->InsertString(0, PendingText);
    const int32_t added = Data->Size - oldSize;
    if (added != 0) {
      // Run starts count in the same units as Size: behind 20 units of old content a run that
      // started at 4 starts at 24.
      for (TSyntax& r : Runs) r.Start += added;
      ShiftFoldingParas(folding, *Data, added);
    }
    // If both colour tables are equal, the indexes in old and new runs fit the same table and one
    // is enough. Different sizes end the loop before it starts, so PendingColors is not indexed
    // past its end.
    bool same = Colors.size() == PendingColors.size();
    for (size_t i = Colors.size(); same && i-- > 0;) same = Colors[i]->Equals(*PendingColors[i]);
    if (!same) {
      // The merged list is taken out of the pending state before it is cleared.
      const auto shift = static_cast<int32_t>(PendingColors.size());
      // The new colours go behind the old ones, so the new runs must point there: with 3 old
      // colours, ColorIndex 1 becomes 4.
      for (TSyntax& r : Runs) r.ColorIndex += shift;
      std::vector<std::unique_ptr<TSyntaxColor>> merged = std::move(PendingColors);
      for (auto& c : Colors) merged.push_back(std::move(c));
      Colors = std::move(merged);
    }
    // Old runs go first to follow the order of the text. Their starts stay valid because the old
    // content begins at 0.
    TSyntaxArray runs = std::move(PendingRuns);
    runs.insert(runs.end(), Runs.begin(), Runs.end());
    Runs = std::move(runs);
    TTextFoldingParas all = PendingFolding;
    all.insert(all.end(), folding.begin(), folding.end());
    folding = std::move(all);
    if (Kind != PendingKind) Kind = cckPlain;
    if (LineBreaks != PendingLineBreaks) LineBreaks = lbImplicit;
  }
  Open();
  TClipboardMime* mime = BeginWrite();
  PendingKind = Kind;
  PendingLineBreaks = LineBreaks;
  PendingColumnWidth = ColumnWidth;
  PendingData = std::move(Data);
  PendingColors = std::move(Colors);
  PendingRuns = std::move(Runs);
  PendingFont = Font;
  mime->Announce(kMimeRtf);
  mime->Announce(kMimeEditorData);
  mime->Announce(kMimeUnicodeText);
  mime->Announce(kMimePlainText);
  FinishWrite(mime, folding);
}

// Offers one format chosen by the caller and, if Text is not empty, the text beside it. Text
// should come with CRLF breaks: PendingLineBreaks is set to say so, and RenderedText then hands it
// out unconverted.
void TClipboardExt::WriteStream(const std::string& Format, std::unique_ptr<TMemoryStream> Stream,
                                const std::u16string& Text) {
  Open();
  TClipboardMime* mime = BeginWrite();
  PendingStream = std::move(Stream);
  PendingStreamFormat = Format;
  PendingKind = cckPlain;
  mime->Announce(Format.c_str());
  if (!Text.empty()) {
    PendingLineBreaks = lbCRLF;
    PendingText = Text;
    mime->Announce(kMimeUnicodeText);
    mime->Announce(kMimePlainText);
  }
  FinishWrite(mime, {});
}

// --- Rendering ---

std::u16string TClipboardExt::RenderedText() {
  // The text is made from PendingData on first need and kept in PendingText for later requests,
  // except for UTF-16 data, whose text is returned directly. Data that reaches TextCharLimit gives
  // an empty string.
  if (PendingText.empty() && PendingData &&
      PendingData->Size / std::max<int64_t>(PendingData->MinUnitBytes(), 1) < TextCharLimit) {
    if (PendingKind == cckHexBytes) {
      // The dump is made with CRLF breaks and the style is set to match, so the return at the end
      // does not convert it again.
      PendingText = HexDumpData(*PendingData, lbCRLF)->GetAllText();
      PendingLineBreaks = lbCRLF;
    } else if (PendingData->Encoding == encUtf16le) {
      return PendingData->GetAllText();  // its line breaks as stored
    } else {
      PendingText = PendingData->GetAllText();
    }
  }
  return PendingLineBreaks == lbCRLF ? PendingText : ConvertLineBreaksToCRLF(PendingText);
}

// Runs when the mime object is asked for a format, which can be long after the write, and works
// from the Pending fields alone. An empty string means there is nothing to give, as for editor
// data whose Size reaches RenderByteLimit.
std::string TClipboardExt::Render(const std::string& Format) {
  if (Format == kMimeUnicodeText || Format == kMimePlainText) return Utf16ToUtf8(RenderedText());
  if (Format == kMimeEditorData) {
    if (!PendingData || PendingData->Size >= RenderByteLimit) return {};
    return EditorDataBlock(*PendingData, PendingLineBreaks, PendingKind);
  }
  if (Format == kMimeRtf) {
    if (!PendingData || PendingColors.empty() || PendingRuns.empty()) return {};
    TKVSyntaxRTFWriter writer(*PendingData, PendingColors, PendingRuns, PendingFont.Name, PendingFont.Size);
    return writer.Bytes();
  }
  if (Format == kMimeTextFolding) return PendingFolding.empty() ? std::string() : FoldingBlock(PendingFolding);
  if (PendingStream && Format == PendingStreamFormat) return PendingStream->DataString();
  return {};
}

// --- Readers ---

bool TClipboardExt::HasText() {
  // Pending editor data under the text limit reads as text too.
  if (OwnsPendingData())
    return !PendingText.empty() ||
           (PendingData && PendingData->Size / std::max<int64_t>(PendingData->MinUnitBytes(), 1) < TextCharLimit);
  return Available(kMimeUnicodeText) || Available(kMimePlainText);
}

bool TClipboardExt::HasTextOrFiles() {
  // Pending data counts at any size, because ReadText returns it without the limit that HasText
  // applies.
  if (OwnsPendingData()) return true;
  return HasText() || Available(kMimeUriList);
}

std::u16string TClipboardExt::ReadUnicodeText() {
  Open();
  std::u16string text;
  const QMimeData* data = QGuiApplication::instance() ? Board()->mimeData() : nullptr;
  if (data && (data->hasFormat(kMimeUnicodeText) || data->hasFormat(kMimePlainText))) {
    // The Unicode format is preferred over plain text. Text ends at the first NUL, so a terminator
    // that came along with the bytes does not become part of it.
    std::string bytes = ClipboardBytes(data->hasFormat(kMimeUnicodeText) ? kMimeUnicodeText : kMimePlainText);
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.resize(nul);
    text = Utf8ToUtf16(bytes);
  } else if (data) {
    // Reported only when the clipboard has data but no text format; with no data at all the result
    // is just empty.
    ReadFailed = true;
  }
  Close();
  return text;
}

std::u16string TClipboardExt::ReadText() {
  // PendingData goes first because PendingText may be no more than a text rendered from it, such
  // as a hex dump.
  if (OwnsPendingData()) return PendingData ? PendingData->GetAllText() : PendingText;
  if (Available(kMimeUnicodeText) || Available(kMimePlainText)) return ReadUnicodeText();
  std::u16string out;
  // Two files give two lines, and the last name ends in CRLF too.
  for (const std::u16string& name : ReadFileNames()) out += name + u"\r\n";
  return out;
}

std::u16string TClipboardExt::ReadTextLineBreaks(TKVEditorLineBreakStyle LineBreaks) {
  if (OwnsPendingData()) {
    if (PendingText.empty() && PendingData)
      return ConvertBreaks(PendingData->GetAllText(), IsPlainStyle(LineBreaks) ? LineBreaks : lbImplicit);
    if (IsPlainStyle(LineBreaks) && LineBreaks != PendingLineBreaks) {
      std::u16string converted = ConvertBreaks(PendingText, LineBreaks);
      // Text without a concrete style is replaced by its converted form, so the next request for
      // the same style needs no conversion. Text that has a concrete style is kept as it was
      // written.
      if (PendingLineBreaks == lbImplicit) {
        PendingText = converted;
        PendingLineBreaks = LineBreaks;
      }
      return converted;
    }
    return PendingText;
  }
  const std::u16string text = ReadUnicodeText();
  return LineBreaks == lbLF || LineBreaks == lbCR ? ConvertBreaks(text, LineBreaks) : text;
}

// The caller gets data of its own; pending content is copied, not given away. With Hex, data of
// kind cckHexBytes comes back as a hex dump, and other raw bytes get the default single-byte
// encoding. The variable style records which breaks the result has, so that the last step converts
// only when a different concrete style is wanted.
std::unique_ptr<TKVEditorData> TClipboardExt::ReadEditorData(TKVEditorLineBreakStyle LineBreaks, bool Hex) {
  if (!HasEditorData()) return nullptr;
  std::unique_ptr<TKVEditorData> result;
  uint8_t style = lbImplicit;
  if (OwnsPendingData() && PendingData) {
    if (Hex && PendingKind == cckHexBytes) {
      style = IsPlainStyle(LineBreaks) ? LineBreaks : lbCRLF;
      result = HexDumpData(*PendingData, static_cast<TKVEditorLineBreakStyle>(style));
    } else {
      result = PendingData->CopyRange(0, PendingData->Size);
      if (Hex && result->Encoding == encBytes) {
        result->Encoding = DefaultSingleByteEncoding();
        result->SetupEncoding();
      }
      style = PendingLineBreaks;
    }
  } else {
    uint8_t kind = 0;
    std::unique_ptr<TKVEditorDataBuffered> data = EditorDataFromBlock(ClipboardBytes(kMimeEditorData), style, kind);
    if (!data) {
      // A block that cannot be read falls back to the clipboard's text.
      return std::make_unique<TKVEditorDataUnicodeString>(ReadTextLineBreaks(LineBreaks));
    }
    // WriteEditorData relies on this when it appends to a block read from the clipboard. A kind
    // byte above cckWholeLines is brought down to it before the cast.
    PendingKind = static_cast<TClipboardCopyKind>(std::min<uint8_t>(kind, cckWholeLines));
    if (Hex && kind == cckHexBytes) {
      style = IsPlainStyle(LineBreaks) ? LineBreaks : lbCRLF;
      result = HexDumpData(*data, static_cast<TKVEditorLineBreakStyle>(style));
    } else {
      if (Hex && (kind == cckHexText || data->Encoding == encBytes)) {
        data->Encoding = DefaultSingleByteEncoding();
        data->SetupEncoding();
        style = lbCRLF;
      }
      result = std::move(data);
    }
  }
  if (IsPlainStyle(LineBreaks) && LineBreaks != style) result->ConvertLineBreaks(LineBreaks);
  return result;
}

int32_t TClipboardExt::ReadColumnWidth() {
  if (!HasColumnSelection()) return 0;
  // Our own width is returned as it was given; one read from bytes passes the range check of
  // ColumnWidthOfMarker.
  if (OwnsPendingData()) return PendingColumnWidth;
  const std::string m = ClipboardBytes(kMimeColumnSelection);
  return ColumnWidthOfMarker(m);
}

TTextFoldingParas TClipboardExt::ReadFolding() {
  if (OwnsPendingData()) return PendingFolding;
  TTextFoldingParas paras;
  // The result of the call can be ignored, since a block that is not valid leaves paras empty.
  if (HasFolding()) ReadFoldingBlock(ClipboardBytes(kMimeTextFolding), paras);
  return paras;
}

// URLs that are not local files are left out, so the result can be empty although the clipboard
// holds URLs.
std::vector<std::u16string> TClipboardExt::ReadFileNames() {
  std::vector<std::u16string> names;
  const QMimeData* data = QGuiApplication::instance() ? Board()->mimeData() : nullptr;
  if (!data || !data->hasUrls()) return names;
  for (const QUrl& url : data->urls())
    if (url.isLocalFile()) names.push_back(url.toLocalFile().toStdU16String());
  return names;
}

void TClipboardExt::ReadHtmlSource(std::u16string& Url, std::u16string& Title, bool WithTitle) {
  if (!Available(kMimeHtml)) return;
  const std::string html = ClipboardBytes(kMimeHtml);
  // The source address is part of the header of the HTML clipboard format, so data without a
  // StartHTML field is not searched for it. On an early return Url and Title keep what they held.
  if (FindNoCase(html, "STARTHTML:", 0) == std::string::npos) return;
  const size_t at = FindNoCase(html, "SOURCEURL:", 0);
  if (at == std::string::npos) return;
  // The tag is 10 bytes long and its value runs to the first byte below 32, normally the line end.
  // For SourceURL:abc found at 50, the value is bytes 60 to 62.
  size_t end = at + 10;
  while (end < html.size() && static_cast<unsigned char>(html[end]) >= 32) ++end;
  if (end == at + 10) return;
  Url = Utf8ToUtf16(html.substr(at + 10, end - at - 10));
  if (!WithTitle) return;
  const size_t t = FindNoCase(html, "<TITLE>", 0);
  if (t == std::string::npos) return;
  // The search starts 7 bytes on, behind the opening tag. Without a closing tag Title stays as it
  // was.
  const size_t e = FindNoCase(html, "</TITLE>", t + 7);
  if (e != std::string::npos) Title = Utf8ToUtf16(html.substr(t + 7, e - t - 7));
}

// Tries a stored clip first, then editor data, then text with its web source. Content longer than
// MaxLength or equal to Exclude gives nullptr; a length of exactly MaxLength still passes.
TClip* TClipboardExt::ReadClip(TClipItem* Owner, TClipFolder* Folder, int32_t MaxLength,
                               const std::u16string& Exclude, bool WithTitle) {
  Open();
  // Calls Close on each of the returns below, so the Open above stays balanced.
  struct TCloser {
    TClipboardExt& C;
    ~TCloser() { C.Close(); }
  } closer{*this};
  if (HasClip()) {
    TClip* clip = ClipFromBytes(ClipboardBytes(kMimeClip), Owner, Folder);
    // The three parts together count towards the limit, while Exclude is compared with Text alone.
    const int64_t length = static_cast<int64_t>(clip->Text.size() + clip->Before.size() + clip->After.size());
    if (length > MaxLength || (!Exclude.empty() && Exclude == clip->Text)) {
      delete clip;
      return nullptr;
    }
    return clip;
  }
  if (HasEditorData()) {
    std::unique_ptr<TKVEditorData> read;
    TKVEditorData* data = nullptr;
    if (OwnsPendingData() && PendingData) {
      // Pending data is only borrowed here. In the other case read owns the data and keeps it
      // alive until the clip is made.
      data = PendingData.get();
    } else {
      read = ReadEditorData(lbCRLF, false);
      data = read.get();
    }
    if (!data || data->Size > MaxLength || (!Exclude.empty() && data->EqualsText(Exclude, cmExact)))
      return nullptr;
    // Raw bytes are tested first, so byte data becomes ckBinary even when it was selected in
    // columns.
    const ClipKind kind = data->Encoding == encBytes ? ckBinary : HasColumnSelection() ? ckRectangular : ckText;
    return TClip::CreateWithData(Owner, Folder, *data, kind);
  }
  const std::u16string text = ReadText();
  // An empty Exclude needs no test of its own here, as empty text is refused before the
  // comparison.
  if (text.empty() || static_cast<int64_t>(text.size()) > MaxLength || text == Exclude) return nullptr;
  TClip* clip = TClip::CreateWithText(Owner, Folder, text, ckText);
  std::u16string url, title;
  ReadHtmlSource(url, title, WithTitle);
  if (!url.empty()) {
    clip->Url = url;
    clip->Kind = ckWebText;
  }
  if (WithTitle && !title.empty()) clip->Label = title;
  return clip;
}

std::unique_ptr<TEditorClip> TClipboardExt::ReadClip(int32_t MaxLength, const std::u16string& Exclude) {
  // This clip has no owner or folder and only carries the values across; it is freed on return.
  // The title is not asked for, as none is copied.
  std::unique_ptr<TClip> clip(ReadClip(nullptr, nullptr, MaxLength, Exclude, false));
  if (!clip) return nullptr;
  auto out = std::make_unique<TEditorClip>();
  out->Kind = EditorClipTypeOf(clip->Kind);
  out->Text = clip->Text;
  out->Before = clip->Before;
  out->After = clip->After;
  out->Indent = clip->Indent;
  return out;
}

std::unique_ptr<TMemoryStream> TClipboardExt::ReadStream(const std::string& Format) {
  auto out = std::make_unique<TMemoryStream>();
  // A stream written without text makes OwnsPendingData false, hence the second test. The stream
  // is copied, so it can be read again.
  if (OwnsPendingData() || (PendingStream && OwnMime())) {
    if (PendingStream && Format == PendingStreamFormat) {
      out->Write(PendingStream->Data().data(), static_cast<int64_t>(PendingStream->Data().size()));
      out->Seek(0, soBeginning);
      return out;
    }
  }
  // A null result means the format is absent; a format that is present but empty gives an empty
  // stream.
  if (!Available(Format.c_str())) return nullptr;
  const std::string bytes = ClipboardBytes(Format.c_str());
  out->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
  out->Seek(0, soBeginning);
  return out;
}

// Available takes a zero-terminated name, which a string_view does not promise; the temporary
// string lives until the call returns.
bool TClipboardExt::HasFormat(std::string_view Format) const { return Available(std::string(Format).c_str()); }

std::unique_ptr<TStream> TClipboardExt::GetAsStream(std::string_view Format) {
  return ReadStream(std::string(Format));
}

void TClipboardExt::PutStreamAndText(std::string_view Format, std::unique_ptr<TMemoryStream> Stream,
                                     const std::u16string& Text) {
  WriteStream(std::string(Format), std::move(Stream), Text);
}

// Both registrations get the same object, so users of either one share a single pending state.
void InstallClipboardExt(TClipboardExt* Clipboard) {
  SetEditorClipboard(Clipboard);
  SetClipboardExt(Clipboard);
}

}  // namespace vtq
