#pragma once
// The program's own drag-and-drop and clipboard format for one action. The
// payload under kVantoriqueActionFormat is exactly a single-action document
// written regex-only (no byte-order mark, no length, no terminator);
// text/plain carries the regex alone for every other program.
#include <QMimeData>
#include <QByteArray>
#include <memory>

#include "data/vanto_action.h"

namespace vtq {

// The payload of the "Vantorique Action" format: the document bytes.
class TVantoriqueClipboardFormat {
 public:
  // The MIME type of the format.
  static QString GetClipboardFormat();

  void Clear() { Data.clear(); }
  // Takes a copy of the block handed over by a drop or a paste.
  void ReadData(const QByteArray& Block) { Data = Block; }
  qsizetype GetDataSize() const { return Data.size(); }
  // A new action read from the payload; raises the reader's exception
  // (EKVXMLReader, vtq::Exception) for a malformed document.
  std::unique_ptr<TVantoAction> GetAction() const;
  // The payload becomes the action's regex-only document.
  void SetAction(const TVantoAction& Action);

  QByteArray Data;
};

// One action offered in two renderings, produced when a receiver asks: the
// full action under the program's format and the regex as plain text.
class TVantoriqueDataFormat : public QMimeData {
  Q_OBJECT

 public:
  TVantoriqueDataFormat();
  ~TVantoriqueDataFormat() override;

  const TVantoAction* Action() const { return action_.get(); }
  // Frees the action held before and keeps the new one; handing over the
  // action it holds already changes nothing.
  void SetAction(std::unique_ptr<TVantoAction> Value);
  void Clear();
  bool HasData() const { return action_ != nullptr; }
  bool NeedsData() const { return action_ == nullptr; }

  // Takes the action offered by dropped or pasted data: from the program's
  // format when present (raising the reader's exception for a malformed
  // payload), else from its text, which becomes the regex (of a new action
  // when none is held). False when the data offers neither.
  bool Assign(const QMimeData& Source);

  QStringList formats() const override;
  bool hasFormat(const QString& MimeType) const override;

 protected:
  QVariant retrieveData(const QString& MimeType, QMetaType Type) const override;

 private:
  std::unique_ptr<TVantoAction> action_;
};

}  // namespace vtq
