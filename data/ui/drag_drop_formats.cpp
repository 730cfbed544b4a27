/*
 * Turns one action into MIME data and back. SetAction stores the action to offer, and retrieveData
 * writes it out as a document or as its bare regex when a receiver asks, so nothing is rendered in
 * advance. Assign goes the other way and prefers the document over plain text. In both directions
 * a short-lived TVantoriqueClipboardFormat holds the document bytes.
 */
#include "data/ui/drag_drop_formats.h"

#include "data/clipboard_ext.h"
#include "platform/streams.h"

namespace vtq {

namespace {

const QString& TextFormat() {
  static const QString format = QStringLiteral("text/plain");
  return format;
}

QString QText(const std::u16string& Text) {
  return QString(reinterpret_cast<const QChar*>(Text.data()), static_cast<qsizetype>(Text.size()));
}

}  // namespace

// ---------------------------------------------------------------------------
// The payload

QString TVantoriqueClipboardFormat::GetClipboardFormat() { return QString::fromLatin1(kVantoriqueActionFormat); }

std::unique_ptr<TVantoAction> TVantoriqueClipboardFormat::GetAction() const {
  TMemoryStream stream;
  stream.Write(Data.constData(), Data.size());
  // Writing leaves the stream behind the last byte, and the reader has to start at the first.
  stream.SetPosition(0);
  return TVantoAction::CreateFromXMLStream(stream);
}

void TVantoriqueClipboardFormat::SetAction(const TVantoAction& Action) {
  TMemoryStream stream;
  Action.SaveToStream(stream, true);
  const std::vector<uint8_t>& bytes = stream.Data();
  // The bytes are copied, because the stream that owns them is gone after the return.
  Data = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// ---------------------------------------------------------------------------
// The action offered

TVantoriqueDataFormat::TVantoriqueDataFormat() = default;

TVantoriqueDataFormat::~TVantoriqueDataFormat() = default;

void TVantoriqueDataFormat::SetAction(std::unique_ptr<TVantoAction> Value) {
  if (Value && Value.get() == action_.get()) {
    (void)Value.release();  // the one we hold: keep it, own it once
    return;
  }
  Clear();
  action_ = std::move(Value);
}

void TVantoriqueDataFormat::Clear() { action_.reset(); }

bool TVantoriqueDataFormat::Assign(const QMimeData& Source) {
  const QString format = TVantoriqueClipboardFormat::GetClipboardFormat();
  if (Source.hasFormat(format)) {
    TVantoriqueClipboardFormat payload;
    payload.ReadData(Source.data(format));
    // The old action goes before the payload is read, so if GetAction raises, none is held
    // afterwards.
    Clear();
    action_ = payload.GetAction();
    return true;
  }
  if (Source.hasText()) {
    // Text replaces just the regex; the other settings of an action already held stay.
    if (!action_) action_ = std::make_unique<TVantoAction>();
    const QString text = Source.text();
    action_->Regex.assign(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size()));
    return true;
  }
  return false;
}

QStringList TVantoriqueDataFormat::formats() const {
  // With no action the list is empty, which makes hasFormat false for every type.
  if (!action_) return {};
  return {TVantoriqueClipboardFormat::GetClipboardFormat(), TextFormat()};
}

bool TVantoriqueDataFormat::hasFormat(const QString& MimeType) const { return formats().contains(MimeType); }

QVariant TVantoriqueDataFormat::retrieveData(const QString& MimeType, QMetaType Type) const {
  if (!action_) return {};
  if (MimeType == TVantoriqueClipboardFormat::GetClipboardFormat()) {
    TVantoriqueClipboardFormat payload;
    payload.SetAction(*action_);
    return payload.Data;
  }
  if (MimeType == TextFormat()) {
    const QString text = QText(action_->Regex);
    // QMimeData::data asks for bytes, which are given as UTF-8; other requests get the string
    // itself.
    if (Type.id() == QMetaType::QByteArray) return text.toUtf8();
    return text;
  }
  return {};
}

}  // namespace vtq
