#pragma once
// The program's one clipboard object. Every copy, cut and paste goes through
// it: it keeps what was copied inside the program (the pending state) and only
// announces the formats; the bytes are rendered when a reader asks for them
// (TClipboardMime::retrieveData), which is the delayed rendering. While the
// clipboard still holds our own mime object, readers take the pending state
// directly. It carries the copy kind, the line-break style, the column width
// and the folding of the copied paragraphs with the text, and appends to what
// is on the clipboard. It serves the editor objects (IKVEditorClipboard,
// IKVSyntaxClipboard) and the data layer (IClipboardExt).
//
// Formats are MIME types; the program's own formats keep their byte layouts,
// the standard types carry their standard encodings (text as UTF-8).
#include <QMimeData>
#include <QPointer>
#include <QStringList>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "data/clip_items.h"
#include "data/clipboard_ext.h"
#include "editor/controls/clipboard_blocks.h"
#include "editor/core/editor_clipboard.h"
#include "platform/exception.h"
#include "syntax/syntax_clipboard.h"

namespace vtq {

inline constexpr char kMimeUnicodeText[] = "text/plain;charset=utf-8";
inline constexpr char kMimePlainText[] = "text/plain";
inline constexpr char kMimeUriList[] = "text/uri-list";
inline constexpr char kMimeHtml[] = "text/html";
inline constexpr char kMimeRtf[] = "text/rtf";
inline constexpr char kMimeEditorData[] = "application/x-kavrel-editor-data";
inline constexpr char kMimeRawEditorData[] = "application/x-kavrel-raw-editor-data";
inline constexpr char kMimeTextFolding[] = "application/x-kavrel-text-folding";
inline constexpr char kMimeColumnSelection[] = "application/x-plain-text-column-selection";
inline constexpr char kMimeWholeLines[] = "application/x-plain-text-whole-lines";
inline constexpr char kMimeClip[] = "application/x-snivrel-clip";
inline constexpr char kMimeCollection[] = "application/x-snivrel-collection";
inline constexpr char kMimeViewerIgnore[] = "application/x-clipboard-viewer-ignore";

inline constexpr TClipboardCopyKind cckPlain = eckStream;
inline constexpr TClipboardCopyKind cckColumn = eckRectangle;
inline constexpr TClipboardCopyKind cckHexBytes = eckHexColumn;
inline constexpr TClipboardCopyKind cckHexText = eckHexText;
inline constexpr TClipboardCopyKind cckWholeLines = eckWholeLines;

// Declared for callers that catch it; QClipboard cannot refuse to open, so
// nothing raises it.
VTQ_DECLARE_EXCEPTION(EClipboardException, Exception);


// A new clip (under Owner or into Folder) read from a clip document; a
// document that breaks off gives what was read so far.
TClip* ClipFromBytes(const std::string& Xml, TClipItem* Owner, TClipFolder* Folder);

class TClipboardExt;

// The mime object this program puts on the clipboard: the announced formats,
// the markers put at once, and the rendering of the rest by the clipboard
// object that made it.
class TClipboardMime : public QMimeData {
  Q_OBJECT

 public:
  explicit TClipboardMime(TClipboardExt* Owner) : owner_(Owner) {}
  QStringList formats() const override { return formats_; }
  bool hasFormat(const QString& MimeType) const override { return formats_.contains(MimeType); }
  // How often a format was rendered (the tests' window on delayed rendering).
  mutable int RenderCount = 0;

 protected:
  QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

 private:
  friend class TClipboardExt;
  void Announce(const char* Format) {
    if (!formats_.contains(QString::fromLatin1(Format))) formats_ << QString::fromLatin1(Format);
  }
  void Put(const char* Format, const std::string& Bytes) {
    Announce(Format);
    immediate_[Format] = Bytes;
  }
  QPointer<TClipboardExt> owner_;
  QStringList formats_;
  std::map<std::string, std::string> immediate_;
};

class TClipboardExt : public QObject, public IKVEditorClipboard, public IKVSyntaxClipboard, public IClipboardExt {
  Q_OBJECT

 public:
  TClipboardExt();
  ~TClipboardExt() override;

  // Size limits (constants of the object; tests lower them).
  int64_t TextCharLimit = 104857600;    // editor data offers text below this many characters
  int64_t RenderByteLimit = 2146435071;  // editor data is rendered below this many bytes
  int64_t ViewerIgnoreLimit = 33554432;  // from this size on the viewer-ignore marker is put

  // --- Pending state ---
  std::u16string PendingText;
  std::unique_ptr<TKVEditorData> PendingData;
  std::vector<std::unique_ptr<TSyntaxColor>> PendingColors;
  TSyntaxArray PendingRuns;
  TSyntaxClipFont PendingFont;
  TTextFoldingParas PendingFolding;
  std::unique_ptr<TMemoryStream> PendingStream;
  std::string PendingStreamFormat;
  TClipboardCopyKind PendingKind = cckPlain;
  uint8_t PendingLineBreaks = lbImplicit;
  int32_t PendingColumnWidth = 0;
  bool ReadFailed = false;

  // Nesting of Open and Close; the outermost Close clears the read flags.
  int32_t OpenCount = 0;
  void Open();
  void Close();

  // --- Writers ---
  void WriteText(const std::u16string& Text, uint8_t LineBreaks);
  void WriteEditorData(std::unique_ptr<TKVEditorData> Data, bool Append, TEditorClipKind Kind, uint8_t LineBreaks,
                       int32_t ColumnWidth, const TTextFoldingParas& Folding) override;
  void WriteSyntaxEditorData(std::unique_ptr<TKVEditorData> Data, std::vector<std::unique_ptr<TSyntaxColor>> Colors,
                             TSyntaxArray Runs, const TSyntaxClipFont& Font, bool Append, TEditorClipKind Kind,
                             uint8_t LineBreaks, int32_t ColumnWidth, const TTextFoldingParas& Folding) override;
  void WriteStream(const std::string& Format, std::unique_ptr<TMemoryStream> Stream, const std::u16string& Text);
  // Empties the clipboard and drops the pending state.
  void Clear();
  void DropPending();

  // --- Readers ---
  // There is pending text or data and the clipboard still holds our mime
  // object; otherwise the pending state is dropped.
  bool OwnsPendingData();
  bool HasText() override;
  bool HasTextOrFiles();
  bool HasEditorData() override { return Available(kMimeEditorData); }
  bool HasColumnSelection() override { return Available(kMimeColumnSelection); }
  bool HasWholeLines() override { return Available(kMimeWholeLines); }
  bool HasFolding() override { return Available(kMimeTextFolding); }
  bool HasClip() override { return Available(kMimeClip); }
  std::u16string ReadText();
  std::u16string ReadUnicodeText();
  std::u16string ReadTextLineBreaks(TKVEditorLineBreakStyle LineBreaks) override;
  std::unique_ptr<TKVEditorData> ReadEditorData(TKVEditorLineBreakStyle LineBreaks, bool Hex) override;
  // The width of a column selection; 0 (the text's own width) when none is
  // marked, and for a marked width above kMaxColumnSelectionWidth, which
  // would pad every line of the paste with that many spaces.
  int32_t ReadColumnWidth();
  int32_t ColumnSelectionWidth() override { return ReadColumnWidth(); }
  TTextFoldingParas ReadFolding();
  TTextFoldingParas ReadFoldingParas() override { return ReadFolding(); }
  std::vector<std::u16string> ReadFileNames();
  // The source address (and with WithTitle the title) of an HTML description
  // on the clipboard; Url and Title stay unchanged where nothing is found.
  void ReadHtmlSource(std::u16string& Url, std::u16string& Title, bool WithTitle);
  // A new clip made from the clipboard (linked under Owner or into Folder),
  // or nullptr: nothing usable, longer than MaxLength, or equal to Exclude.
  TClip* ReadClip(TClipItem* Owner, TClipFolder* Folder, int32_t MaxLength, const std::u16string& Exclude,
                  bool WithTitle);
  std::unique_ptr<TEditorClip> ReadClip(int32_t MaxLength, const std::u16string& Exclude) override;
  std::unique_ptr<TMemoryStream> ReadStream(const std::string& Format);

  // --- IClipboardExt ---
  bool HasFormat(std::string_view Format) const override;
  std::unique_ptr<TStream> GetAsStream(std::string_view Format) override;
  void PutStreamAndText(std::string_view Format, std::unique_ptr<TMemoryStream> Stream,
                        const std::u16string& Text) override;

  // The mime object of the last write while the clipboard holds it.
  TClipboardMime* OwnMime() const;
  // The bytes of a format as rendered now (the mime object's retrieveData).
  std::string Render(const std::string& Format);

 private:
  bool Available(const char* Format) const;
  std::string ClipboardBytes(const char* Format) const;
  // A new mime object for a write (the old pending state is dropped first).
  TClipboardMime* BeginWrite();
  // Folding, markers, the viewer-ignore marker and the hand-over to QClipboard.
  void FinishWrite(TClipboardMime* Mime, const TTextFoldingParas& Folding);
  // The text that goes out as Unicode text (CR LF breaks), computed once.
  std::u16string RenderedText();
  QPointer<TClipboardMime> mime_;
};

// Installs the object as the editors' and the data layer's clipboard
// (nullptr removes it).
void InstallClipboardExt(TClipboardExt* Clipboard);

}  // namespace vtq
