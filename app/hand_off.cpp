#include "app/hand_off.h"

#include <QCoreApplication>
#include <QDir>
#include <QLocalSocket>
#include <QtEndian>

namespace vtq {

namespace {
constexpr int kHeaderBytes = 12;
}  // namespace

QString HandOffServerPath(qint64 ProcessId) {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QStringLiteral("/TFormVantorique-") + QString::number(ProcessId);
}

std::u16string HandOffLinkText(const QByteArray& Bytes) {
  std::u16string link;
  for (qsizetype i = 0; i + 1 < Bytes.size(); i += 2) {
    const char16_t unit = qFromLittleEndian<char16_t>(Bytes.constData() + i);
    if (unit == 0) break;
    link += unit;
  }
  return link;
}

THandOffServer::THandOffServer(TReceiver Receive, QObject* Owner) : QObject(Owner), receive_(std::move(Receive)) {
  const QString path = HandOffServerPath(QCoreApplication::applicationPid());
  QLocalServer::removeServer(path);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(path);
  connect(&server_, &QLocalServer::newConnection, this, &THandOffServer::Accept);
}

THandOffServer::~THandOffServer() { server_.close(); }

// A connection's record is read as it arrives; the answer goes back once
// the record is whole, and a record of more than kHandOffMaxBytes is
// answered 0 without being read.
void THandOffServer::Accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
      if (socket->property("answered").toBool()) {
        socket->readAll();
        return;
      }
      if (socket->bytesAvailable() < kHeaderBytes) return;
      const QByteArray header = socket->peek(kHeaderBytes);
      const uint64_t code = qFromLittleEndian<quint64>(header.constData());
      const uint32_t count = qFromLittleEndian<quint32>(header.constData() + 8);
      uint64_t answer = 0;
      if (count <= kHandOffMaxBytes) {
        if (socket->bytesAvailable() < kHeaderBytes + static_cast<qint64>(count)) return;
        socket->read(kHeaderBytes);
        answer = receive_(code, HandOffLinkText(socket->read(count)));
      }
      socket->setProperty("answered", true);
      char bytes[8];
      qToLittleEndian<quint64>(answer, bytes);
      socket->write(bytes, sizeof bytes);
      socket->flush();
    });
  }
}

}  // namespace vtq
