/*
 * Turns editor text and clip collections into the bytes that drag and drop carries, and back
 * again. On a drop, the target's Read clears its earlier results, gathers file names, an address
 * and an HTML description, then lets the data format take the first type it knows; the Get methods
 * build clips or text from that later. On a drag, the source lists what it can offer and renders
 * one type when asked. The clip-file data format holds a collection and an editor buffer side by
 * side and derives one from the other on demand, so setting either must first clear both.
 */
#include "editor/controls/drag_formats_qt.h"

#include <QUrl>
#include <algorithm>
#include <limits>

#include "buffer/contiguous_store.h"
#include "buffer/file_store.h"
#include "editor/controls/clipboard_ext_qt.h"
#include "editor/controls/drop_editor.h"
#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq {

namespace {

std::string StreamBytes(TMemoryStream& Stream) { return Stream.DataString(); }

// Text bytes as UTF-8 without one trailing NUL.
std::u16string TextOfBytes(const std::string& Bytes) {
  std::u16string text = Utf8ToUtf16(Bytes);
  // Just one NUL goes: "ab" followed by two NULs keeps the first of them.
  if (!text.empty() && text.back() == u'\0') text.pop_back();
  return text;
}

void AppendPiece(std::u16string& Text, const std::u16string& Piece) {
  // The separator depends on Text alone, so an empty piece after some text still adds a line
  // break, while empty pieces at the very start leave no trace.
  if (!Text.empty()) Text += u"\r\n";
  Text += Piece;
}

void CollectFrom(const TClipFolder& Folder, std::u16string& Text, std::u16string& After) {
  for (const TClipItem* item = Folder.First; item; item = item->Next) {
    if (const auto* folder = dynamic_cast<const TClipFolder*>(item)) {
      CollectFrom(*folder, Text, After);
    } else if (const auto* clip = dynamic_cast<const TClip*>(item)) {
      if (clip->Kind == ckBeforeAfter) {
        AppendPiece(Text, clip->Before);
        // After-texts nest like brackets: clips with before/after A1/B1 and A2/B2 give Text "A1
        // CRLF A2" and After "B2 CRLF B1", so the clip opened last is closed first.
        After = After.empty() ? clip->After : clip->After + u"\r\n" + After;
      } else {
        AppendPiece(Text, clip->Text);
      }
    }
  }
}

bool HasItems(const TClipFile& File) { return File.First != nullptr; }

}  // namespace

// --- Clipboard formats ---

const char* TKVEditorDataClipboardFormat::Format() const { return kMimeEditorData; }
const char* TRectangularTextClipboardFormat::Format() const { return kMimeColumnSelection; }
const char* TClipClipboardFormat::Format() { return kMimeClip; }
const char* TClipFileClipboardFormat::Format() { return kMimeCollection; }

std::unique_ptr<TKVEditorData> TKVEditorDataClipboardFormat::GetEditorData() const {
  uint8_t style = 0, kind = 0;
  return EditorDataFromBlock(Block, style, kind);
}

void TKVEditorDataClipboardFormat::SetEditorData(TKVEditorData& Data) {
  Block = EditorDataBlock(Data, lbImplicit, cckPlain);
}

TClip* TClipClipboardFormat::GetClip(TClipItem* Owner, TClipFolder* Folder) const {
  if (Stream.empty()) return nullptr;
  // The clip must exist before its document can be read into it, so it starts out as an empty text
  // clip and LoadFromStream fills it.
  TClip* clip = TClip::CreateWithText(Owner, Folder, u"", ckText);
  try {
    TMemoryStream stream;
    stream.Write(Stream.data(), static_cast<int64_t>(Stream.size()));
    // Writing leaves the position at the end of the stream; without going back to the start the
    // load would find nothing to read.
    stream.Seek(0, soBeginning);
    clip->LoadFromStream(stream, false, false);
  } catch (...) {
    // A clip whose document failed to load must not stay behind, so it is deleted before the
    // exception travels on to the caller. GetFolder differs: it swallows an Exception and reports
    // 0.
    delete clip;
    throw;
  }
  return clip;
}

void TClipClipboardFormat::SetClip(const TClip& Clip) {
  TMemoryStream stream;
  Clip.SaveToStream(stream, false);
  Stream = StreamBytes(stream);
}

int32_t TClipFileClipboardFormat::GetFolder(TClipFile& Folder) const {
  Folder.Clear();
  if (Stream.empty()) return 0;
  try {
    TMemoryStream stream;
    stream.Write(Stream.data(), static_cast<int64_t>(Stream.size()));
    stream.Seek(0, soBeginning);
    Folder.LoadFromStream(stream, false, false);
  } catch (const Exception&) {
    // A collection that does not read counts as empty.
    Folder.Clear();
    return 0;
  }
  int32_t count = 0;
  // Counts the top level only; a folder counts as one item whatever it contains.
  for (const TClipItem* item = Folder.First; item; item = item->Next) ++count;
  return count;
}

void TClipFileClipboardFormat::SetFolder(const TClipFolder& Folder) {
  TMemoryStream stream;
  Folder.SaveToStream(stream, false, false);
  Stream = StreamBytes(stream);
}

// --- TKVEditorDataDataFormat ---

std::vector<std::string> TKVEditorDataDataFormat::CompatibleFormats() const {
  return {kMimeColumnSelection, kMimeEditorData, kMimeUnicodeText, kMimePlainText};
}

void TKVEditorDataDataFormat::Clear() {
  Data.reset();
  Rectangular = false;
}

bool TKVEditorDataDataFormat::Assign(const std::string& Format, const std::string& Bytes) {
  if (Format == kMimeColumnSelection || Format == kMimeEditorData) {
    Clear();
    // Both types carry the same block layout, so one reader serves them; only the type name
    // decides whether the data is a rectangle.
    TRectangularTextClipboardFormat block;
    block.Read(Bytes);
    Data = block.GetEditorData();
    Rectangular = Format == kMimeColumnSelection;
    return true;
  }
  if (Format == kMimeUnicodeText || Format == kMimePlainText) {
    Clear();
    Data = TKVEditorDataBigBuffer::CreateFromString(TextOfBytes(Bytes));
    return true;
  }
  return false;
}

bool TKVEditorDataDataFormat::AssignTo(const std::string& Format, std::string& Bytes) {
  TKVEditorData* data = GetData();
  if (!data) return false;
  if (Format == kMimeColumnSelection || Format == kMimeEditorData) {
    // The base class answers for the rectangle from its own flag, which Clear resets.
    if (Format == kMimeColumnSelection && !Rectangular) return false;
    TKVEditorDataClipboardFormat block;
    block.SetEditorData(*data);
    Bytes = block.Block;
    return true;
  }
  if (Format == kMimeUnicodeText || Format == kMimePlainText) {
    Bytes = Utf16ToUtf8(data->GetAllText());
    return true;
  }
  return false;
}

bool TKVEditorDataDataFormat::HasData() const { return Data && Data->Size > 0; }

void TKVEditorDataDataFormat::SetEditorData(std::unique_ptr<TKVEditorData> AData) {
  // Clear is virtual: for a clip-file format it also empties the collection and resets Indent. It
  // resets Rectangular too, so SetRectangular must be called after this, not before.
  Clear();
  Data = std::move(AData);
}

bool TKVEditorDataDataFormat::AssignFrom(const QMimeData& Mime) {
  // The order of the list settles which type wins. A drop with both a collection and plain text is
  // read as a collection, and the text is not looked at, because Assign accepts each type it is
  // offered here.
  for (const std::string& format : CompatibleFormats()) {
    const QString type = QString::fromStdString(format);
    if (!Mime.hasFormat(type)) continue;
    const QByteArray b = Mime.data(type);
    if (Assign(format, std::string(b.constData(), static_cast<size_t>(b.size())))) return true;
  }
  return false;
}

// --- TClipFileDataFormat ---

TClipFileDataFormat::TClipFileDataFormat() : ClipFile(std::make_unique<TClipFile>()) {}
TClipFileDataFormat::~TClipFileDataFormat() = default;

std::vector<std::string> TClipFileDataFormat::CompatibleFormats() const {
  std::vector<std::string> formats{kMimeCollection, kMimeClip};
  // The clip types come before the inherited ones, so a drop that has them keeps its clips instead
  // of being reduced to text.
  for (std::string& f : TKVEditorDataDataFormat::CompatibleFormats()) formats.push_back(std::move(f));
  return formats;
}

void TClipFileDataFormat::Clear() {
  ClipFile->Clear();
  TKVEditorDataDataFormat::Clear();
  Indent = 0;
}

bool TClipFileDataFormat::Assign(const std::string& Format, const std::string& Bytes) {
  if (Format == kMimeClip) {
    Clear();
    TClipClipboardFormat clip;
    clip.Read(Bytes);
    // The returned pointer is not needed: the clip is created inside ClipFile, which holds it from
    // then on.
    clip.GetClip(nullptr, ClipFile.get());
    return true;
  }
  if (Format == kMimeCollection) {
    Clear();
    TClipFileClipboardFormat collection;
    collection.Read(Bytes);
    collection.GetFolder(*ClipFile);
    return true;
  }
  return TKVEditorDataDataFormat::Assign(Format, Bytes);
}

bool TClipFileDataFormat::AssignTo(const std::string& Format, std::string& Bytes) {
  if (Format == kMimeClip) {
    TClipClipboardFormat out;
    if (HasItems(*ClipFile)) {
      // A lone clip is written as it stands. Several items, or a folder in first place, give no
      // single clip and are merged into a new one from their collected texts.
      const auto* single = dynamic_cast<const TClip*>(ClipFile->First);
      if (single && !single->Next) {
        out.SetClip(*single);
      } else {
        std::u16string text, after;
        CollectTexts(text, after);
        // The merged clip is a plain text clip unless some after-text was found; only then does it
        // need separate Before and After parts.
        std::unique_ptr<TClip> clip(after.empty() ? TClip::CreateWithText(nullptr, nullptr, text, ckText)
                                                  : TClip::CreateWithText(nullptr, nullptr, u"", ckBeforeAfter));
        if (!after.empty()) {
          clip->Before = text;
          clip->After = after;
        }
        out.SetClip(*clip);
      }
    } else {
      if (!Data) return false;
      std::unique_ptr<TClip> clip(TClip::CreateWithData(nullptr, nullptr, *Data, Rectangular ? ckRectangular : ckText));
      clip->Indent = Indent != 0;
      out.SetClip(*clip);
    }
    Bytes = out.Stream;
    return true;
  }
  if (Format == kMimeCollection) {
    TClipFileClipboardFormat out;
    // GetClipFile first turns Data into a clip when the collection is empty, so a drag that
    // started with editor data alone can still be written as a collection.
    out.SetFolder(*GetClipFile());
    Bytes = out.Stream;
    return true;
  }
  if (Format == kMimeUnicodeText || Format == kMimePlainText) {
    if (TKVEditorData* data = GetData()) {
      Bytes = Utf16ToUtf8(data->GetAllText());
    } else {
      // Reached when no buffer exists and GetData did not build one, which it does only if both
      // texts are non-empty. A collection of plain text clips, with no after-text, is therefore
      // written straight from its collected texts.
      std::u16string text, after;
      CollectTexts(text, after);
      Bytes = Utf16ToUtf8(text + after);
    }
    return true;
  }
  return TKVEditorDataDataFormat::AssignTo(Format, Bytes);
}

bool TClipFileDataFormat::HasData() const { return HasItems(*ClipFile) || (Data && Data->Size > 0); }

// The cast gives nullptr both for an empty collection and for a folder in first place;
// IsRectangular and GetIndent then fall back to the format's own fields.
const TClip* TClipFileDataFormat::FirstClip() const { return dynamic_cast<const TClip*>(ClipFile->First); }

bool TClipFileDataFormat::IsRectangular() const {
  if (const TClip* clip = FirstClip()) return clip->Kind == ckRectangular;
  return Rectangular;
}

uint8_t TClipFileDataFormat::GetIndent() const {
  if (const TClip* clip = FirstClip()) return clip->Indent ? 1 : 0;
  return Indent;
}

TKVEditorData* TClipFileDataFormat::GetData() {
  if (!Data) {
    std::u16string text, after;
    CollectTexts(text, after);
    // The buffer is kept in Data, so later calls return the same one until Clear or SetEditorData
    // replaces it.
    if (!text.empty() && !after.empty()) Data = TKVEditorDataBigBuffer::CreateFromString(text + after);
  }
  return Data.get();
}

TClipFile* TClipFileDataFormat::GetClipFile() {
  // CreateWithData puts the new clip into ClipFile, so the next call finds an item and does not
  // add a second one.
  if (!HasItems(*ClipFile) && Data)
    TClip::CreateWithData(nullptr, ClipFile.get(), *Data, Rectangular ? ckRectangular : ckText);
  return ClipFile.get();
}

void TClipFileDataFormat::CollectTexts(std::u16string& Text, std::u16string& After) const {
  // CollectFrom only adds to its arguments, so leftovers from the caller would otherwise end up in
  // the result.
  Text.clear();
  After.clear();
  CollectFrom(*ClipFile, Text, After);
}

// --- TDropClipFileSource ---

TDropClipFileSource::TDropClipFileSource() : format_(std::make_unique<TClipFileDataFormat>()) {}
TDropClipFileSource::~TDropClipFileSource() = default;

void TDropClipFileSource::SetEditorData(std::unique_ptr<TKVEditorData> Data) {
  // The address is worked out before Data is moved into the format, since Data is null afterwards.
  // A null Data leaves no address and an empty format.
  url_.reset();
  if (Data) {
    // Very long selections are no addresses; the test stays cheap.
    if (Data->Size <= 65536) url_ = DragUrl(Data->GetAllText());
  }
  format_->SetEditorData(std::move(Data));
}

QStringList TDropClipFileSource::formats() const {
  QStringList out;
  // Without data nothing is listed, not even an address.
  if (!format_->HasData()) return out;
  for (const std::string& f : format_->CompatibleFormats()) {
    if (f == kMimeColumnSelection && !format_->IsRectangular()) continue;
    out << QString::fromStdString(f);
  }
  if (url_) out << QString::fromLatin1(kMimeUriList);
  return out;
}

QVariant TDropClipFileSource::retrieveData(const QString& MimeType, QMetaType Type) const {
  const std::string format = MimeType.toStdString();
  if (format == kMimeUriList) {
    if (!url_) return {};
    // A text/uri-list ends each address line with CR LF.
    return QByteArray::fromStdString(Utf16ToUtf8(*url_) + "\r\n");
  }
  std::string bytes;
  // The check against formats() keeps a type that was not offered from being rendered. AssignTo
  // may fill the format's Data or collection as it works, although this method is const, because
  // the format is held through a pointer.
  if (!formats().contains(MimeType) || !format_->AssignTo(format, bytes)) return QMimeData::retrieveData(MimeType, Type);
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// --- TDropClipMultiTarget ---

TDropClipMultiTarget::TDropClipMultiTarget() = default;
TDropClipMultiTarget::~TDropClipMultiTarget() = default;

void TDropClipMultiTarget::Read(const QMimeData& Mime) {
  // Everything is cleared first because the steps below only fill in what the drop contains; an
  // absent type would otherwise leave the previous drop's value in place.
  Format.Clear();
  Files.clear();
  Url.clear();
  Html.clear();
  const bool own = Mime.hasFormat(QString::fromLatin1(kMimeEditorData)) ||
                   Mime.hasFormat(QString::fromLatin1(kMimeColumnSelection)) ||
                   Mime.hasFormat(QString::fromLatin1(kMimeClip)) || Mime.hasFormat(QString::fromLatin1(kMimeCollection));
  if (Mime.hasUrls()) {
    for (const QUrl& url : Mime.urls()) {
      // Only the first address that is not taken as a file is kept; later ones are ignored.
      if (!own && url.isLocalFile()) Files.push_back(url.toLocalFile().toStdU16String());
      else if (Url.empty()) Url = url.toString().toStdU16String();
    }
    // A list of files is no address.
    if (!Files.empty()) Url.clear();
  }
  if (Mime.hasFormat(QString::fromLatin1(kMimeHtml))) {
    const QByteArray b = Mime.data(QString::fromLatin1(kMimeHtml));
    Html.assign(b.constData(), static_cast<size_t>(b.size()));
  }
  Format.AssignFrom(Mime);
}

TClipFile* TDropClipMultiTarget::GetClipFile() {
  TClipFile* result;
  if (!Files.empty()) {
    // The clips belong to files_, so the returned pointer stays valid but its items are replaced
    // by the next call that handles files.
    if (!files_) files_ = std::make_unique<TClipFile>();
    files_->Clear();
    // Each new clip goes to the head of the collection, so the names are walked backwards: for a,
    // b, c the clips are added c, b, a and end up as a, b, c.
    for (auto it = Files.rbegin(); it != Files.rend(); ++it) {
      TKVEditorFile file;
      file.Open(*it, false, false, false, DefaultAnsiEncoding());
      TClip* clip = TClip::CreateWithData(nullptr, files_.get(), file, ckText);
      // For "/tmp/a.txt" the last slash is at 4 and the label is "a.txt". Qt gives local paths
      // with forward slashes on Windows too; a name without a slash is used whole.
      const size_t slash = it->rfind(u'/');
      clip->Label = slash == std::u16string::npos ? *it : it->substr(slash + 1);
    }
    result = files_.get();
  } else {
    // Setting the address as editor data also empties the format's collection, so the clip made
    // next holds the address and not what the drop's other types brought.
    if (!Url.empty()) Format.SetEditorData(TKVEditorDataBigBuffer::CreateFromString(Url));
    result = Format.GetClipFile();
  }
  auto* first = dynamic_cast<TClip*>(result->First);
  // Only a plain text clip changes kind, and only when a source address is found; a rectangular or
  // before/after clip, or a folder in first place, stays as it is.
  if (first && first->Kind == ckText && !Html.empty()) {
    const std::u16string source = HtmlDescriptionSource(Html);
    if (!source.empty()) {
      first->Url = source;
      first->Kind = ckWebText;
    }
  }
  return result;
}

TKVEditorData* TDropClipMultiTarget::GetData() {
  if (!Files.empty()) {
    std::u16string names;
    for (const std::u16string& f : Files) names += f + u"\r\n";
    // This replaces what Read put into Format. GetClipFile is not disturbed when files were
    // dropped, since it works from Files.
    Format.SetEditorData(TKVEditorDataBigBuffer::CreateFromString(names));
  } else if (!Url.empty()) {
    Format.SetEditorData(TKVEditorDataBigBuffer::CreateFromString(Url));
  }
  return Format.GetData();
}

std::u16string HtmlDescriptionSource(const std::string& Html) {
  static constexpr char kStart[] = "StartHTML:";
  static constexpr char kSource[] = "SourceURL:";
  const size_t at = Html.find(kStart);
  if (at == std::string::npos) return {};
  // The header's length: clamped to the description, so a number beyond it
  // (or beyond the 32-bit range) takes the whole text.
  uint64_t length = 0;
  // sizeof counts the closing NUL, hence the 1 taken off. "StartHTML:0000000105" gives 105;
  // "StartHTML:-1" has no digit at the start, so the length stays 0, the header is empty and no
  // address is found.
  for (size_t i = at + sizeof kStart - 1; i < Html.size() && Html[i] >= '0' && Html[i] <= '9'; ++i) {
    length = length * 10 + static_cast<uint64_t>(Html[i] - '0');
    // Testing after each digit stops a long run of digits before the 64-bit number can overflow.
    // 2147483647 still passes and is clamped below; 2147483648 ends the loop here.
    if (length > std::numeric_limits<int32_t>::max()) {
      length = Html.size();
      break;
    }
  }
  const std::string header = Html.substr(0, static_cast<size_t>(std::min<uint64_t>(length, Html.size())));
  const size_t source = header.find(kSource);
  if (source == std::string::npos) return {};
  std::u16string url;
  for (size_t i = source + sizeof kSource - 1; i < header.size(); ++i) {
    const auto c = static_cast<unsigned char>(header[i]);
    // The CR or LF that ends the header line is below 32 and so ends the address; a byte above 127
    // cuts it off as well.
    if (c < 32 || c > 127) break;
    url += static_cast<char16_t>(c);
  }
  return url;
}

}  // namespace vtq
