#pragma once
// The formats that drag and drop carries between the program's editors, the
// clip-collection program and other programs: editor data, rectangular text,
// one clip and a clip collection. A clipboard format holds the bytes of one
// MIME type; a data format holds the data in the program's terms and converts
// it from and to its compatible clipboard formats, tried in priority order.
// The MIME types and byte layouts are the clipboard object's
// (clipboard_ext_qt.h): in drag and drop the column-selection type carries a
// whole editor data block, not the clipboard's 8-byte width marker.
//
// TDropClipFileSource is the mime object of a drag out of an editor: it
// renders its formats only when the drop asks for them. TDropClipMultiTarget
// reads a drop: the clip-file data format, file names, a URL and an HTML
// description.
#include <QMimeData>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "data/clip_files.h"

namespace vtq {

// --- Clipboard formats ---

// "Kavrel Editor Data": one editor data block.
class TKVEditorDataClipboardFormat {
 public:
  virtual ~TKVEditorDataClipboardFormat() = default;
  virtual const char* Format() const;
  void Clear() { Block.clear(); }
  // Reading a medium: its bytes.
  void Read(std::string Bytes) { Block = std::move(Bytes); }
  size_t Size() const { return Block.size(); }
  // The block's data (its line-break style and kind ignored), or nullptr.
  std::unique_ptr<TKVEditorData> GetEditorData() const;
  // The block of Data, line-break style 0 and kind 0.
  void SetEditorData(TKVEditorData& Data);
  std::string Block;
};

// "Plain Text Column Selection": the same block, meaning a rectangle.
class TRectangularTextClipboardFormat : public TKVEditorDataClipboardFormat {
 public:
  const char* Format() const override;
};

// "Snivrel Clip": one clip as a document.
class TClipClipboardFormat {
 public:
  static const char* Format();
  void Clear() { Stream.clear(); }
  void Read(std::string Bytes) { Stream = std::move(Bytes); }
  // nullptr for an empty stream; else a new clip under Owner or at the head
  // of Folder, read from the stream (a document that does not read raises).
  TClip* GetClip(TClipItem* Owner, TClipFolder* Folder) const;
  void SetClip(const TClip& Clip);
  std::string Stream;
};

// "Snivrel Collection": a clip collection as a document.
class TClipFileClipboardFormat {
 public:
  static const char* Format();
  void Clear() { Stream.clear(); }
  void Read(std::string Bytes) { Stream = std::move(Bytes); }
  bool HasData() const { return !Stream.empty(); }
  // Empties Folder and reads the stream into it; the number of items read,
  // 0 when the document does not read.
  int32_t GetFolder(TClipFile& Folder) const;
  void SetFolder(const TClipFolder& Folder);
  std::string Stream;
};

// --- Data formats ---

// Editor data: from a rectangle block (column-selection type, priority 0),
// an editor data block (1), Unicode text (2) and plain text (3, read and
// written as UTF-8 too). One trailing NUL of a text is dropped.
class TKVEditorDataDataFormat {
 public:
  virtual ~TKVEditorDataDataFormat() = default;

  std::unique_ptr<TKVEditorData> Data;
  bool Rectangular = false;

  // The MIME types in priority order (both directions).
  virtual std::vector<std::string> CompatibleFormats() const;
  virtual void Clear();
  // Reading a drop: takes the bytes of Format; false for a type it does not know.
  virtual bool Assign(const std::string& Format, const std::string& Bytes);
  // Serving a drag: the bytes of Format; false when it is not offered (the
  // column-selection type without a rectangle, no data).
  virtual bool AssignTo(const std::string& Format, std::string& Bytes);
  virtual bool HasData() const;
  bool NeedsData() const { return !HasData(); }
  virtual bool IsRectangular() const { return Rectangular; }
  virtual TKVEditorData* GetData() { return Data.get(); }
  void SetEditorData(std::unique_ptr<TKVEditorData> AData);
  void SetRectangular(bool Value) { Rectangular = Value; }

  // Reads the first compatible type Mime carries, in priority order; true
  // when one was taken.
  bool AssignFrom(const QMimeData& Mime);
};

// A clip collection: the collection type (priority 0), one clip (1), then the
// four of the editor data.
class TClipFileDataFormat : public TKVEditorDataDataFormat {
 public:
  TClipFileDataFormat();
  ~TClipFileDataFormat() override;

  std::unique_ptr<TClipFile> ClipFile;
  uint8_t Indent = 0;

  std::vector<std::string> CompatibleFormats() const override;
  void Clear() override;
  bool Assign(const std::string& Format, const std::string& Bytes) override;
  bool AssignTo(const std::string& Format, std::string& Bytes) override;
  bool HasData() const override;
  bool IsRectangular() const override;
  // Data, or else (both texts there) a buffer of Text followed by After.
  TKVEditorData* GetData() override;
  // The collection; a clip made from Data when it has no items.
  TClipFile* GetClipFile();
  uint8_t GetIndent() const;
  // The texts of the clips, depth first: a before/after clip adds its
  // before-text to Text and puts its after-text in front of After, any other
  // clip adds its text; CR LF joins pieces.
  void CollectTexts(std::u16string& Text, std::u16string& After) const;

 private:
  // The first item of the collection when it is a clip.
  const TClip* FirstClip() const;
};

// --- Drag source ---

// The mime object of a drag out of an editor: the clip-file data format over
// the dragged data, and the URL when the text is a web address. Formats are
// rendered when the drop asks for them.
class TDropClipFileSource : public QMimeData {
  Q_OBJECT

 public:
  TDropClipFileSource();
  ~TDropClipFileSource() override;
  // Takes the data to drag: the URL is offered when its text is a web address.
  void SetEditorData(std::unique_ptr<TKVEditorData> Data);
  TClipFileDataFormat& DataFormat() { return *format_; }
  const std::optional<std::u16string>& Url() const { return url_; }

  QStringList formats() const override;
  bool hasFormat(const QString& MimeType) const override { return formats().contains(MimeType); }

 protected:
  QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

 private:
  std::unique_ptr<TClipFileDataFormat> format_;
  std::optional<std::u16string> url_;
};

// --- Drop target ---

// What a drop brought: the clip-file data format, dropped file names, a URL
// and an HTML description. A mime object that carries the program's own
// formats brings no file names: its URL list is an address.
class TDropClipMultiTarget {
 public:
  TDropClipMultiTarget();
  ~TDropClipMultiTarget();

  TClipFileDataFormat Format;
  std::vector<std::u16string> Files;
  std::u16string Url;
  std::string Html;

  // Reads a drop (what was read before goes).
  void Read(const QMimeData& Mime);
  // The clips of the drop: for files one "text" clip per file (labelled with
  // its name without folder) in the order of the names; else the data
  // format's collection, over the URL when there is one. A first "text" clip
  // becomes a "webtext" clip with the HTML description's source address.
  TClipFile* GetClipFile();
  // The names (each followed by CR LF), the URL, or the data format's data.
  TKVEditorData* GetData();

 private:
  std::unique_ptr<TClipFile> files_;
};

// The source address of a CF_HTML description: "SourceURL:" searched in its
// header, whose length is the number after "StartHTML:" (exact case). The
// length is clamped to the description; digits beyond the 32-bit range
// count as its whole length. The characters of codes 32 to 127 after
// "SourceURL:" are the address; empty when there is none.
std::u16string HtmlDescriptionSource(const std::string& Html);

}  // namespace vtq
