#pragma once
// TPopupExternalEditors: the drop-down with which the user opens a file of
// the GREP results in another program: the desktop's default application
// for its type, the text editor Pagrune, the file manager, or the Test
// panel; and every matched file or every target file of the results in
// Pagrune, each at its first match. The GREP panel fills it before it opens.
//
// Pagrune is found running as a local socket named after its window class
// ("TFormPagrunePro7", "TFormPagruneLite7"; "TFormPagrunePro" for the older
// editor, which takes 8-bit text) in $XDG_RUNTIME_DIR (the temporary folder
// when unset). A message is one connection with one record, little-endian:
// an 8-byte code, a 4-byte byte count, the bytes; the answer is 8 bytes. A
// running editor answers the probe (code 1031, no bytes) with 7; code
// 0xFFFFFFFF (no bytes) brings it to the front, code 0 opens the file named
// by the bytes, code 1 selects the span "/s" start "-" end. Text is UTF-16LE
// (the older editor: the locale's 8-bit encoding) ending in a zero. Without
// a running editor the executable is started with the path and, when there
// is a span, "/s" start "-" end as arguments.
#include <QMenu>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <string>

namespace vtq {

class IGREPHost;
class TBrontavelResults;
class TFSFolder;
struct TFileAction;

// The command codes of the items.
enum : int32_t {
  kEditInVantoriqueCode = -1,
  kEditInPagruneCode = -2,
  kEditMatchedCode = -3,
  kEditTargetsCode = -4,
  kShellOpenCode = -5,
  kShellEditCode = -6,
  kBrowseFolderCode = -7
};

class TPopupExternalEditors : public QMenu {
  Q_OBJECT

 public:
  explicit TPopupExternalEditors(QWidget* Parent = nullptr);

  std::u16string FilePath;
  std::u16string FolderPath;
  TFSFolder* FileNode = nullptr;
  int32_t SelStart = 0, SelEnd = 0;
  TBrontavelResults* Results = nullptr;
  IGREPHost* Host = nullptr;

  // The desktop's programs for an extension (".txt"); nullptr when none.
  // By default the process-wide file actions; tests give their own.
  std::function<const TFileAction*(const std::u16string& Extension)> FileActions;

  void FillForFile(TFSFolder* Node, int32_t Start, int32_t End, TBrontavelResults* Results);
  void FillForResults(TBrontavelResults* Results);
  void ShowNoFiles();
  // Runs the command of an item's code.
  void RunCommand(int32_t Code);
  // The code of an item (its data); 0 for none.
  static int32_t CodeOf(const QAction* Item);

  // Opens Path in the text editor with the span when End > 0; with Wait,
  // after a start, waits for the editor to listen. False when no editor
  // could be reached or started (then its information dialog shows).
  bool OpenInPagrune(const std::u16string& Path, int32_t Start, int32_t End, bool Wait);
  // The editor's executable: in portable mode beside the program, else on
  // PATH; empty when none.
  std::u16string FindPagrune() const;
  // The socket folder and the time each socket wait may take.
  static QString EditorSocketPath(const QString& WindowClass);
  int32_t WaitTries = 500;
  int32_t WaitStepMs = 20;

 private:
  void AddItem(const QString& Caption, const QString& Hint, int32_t Code, bool BeginGroup);
  void AddResultsItems();
  // Sends one record to the socket; the answer, -1 when none came.
  static int64_t SendToEditor(const QString& Socket, uint64_t Code, const QByteArray& Bytes);
  static QString FindEditorSocket();
  static QString FindOlderEditorSocket();
};

}  // namespace vtq
