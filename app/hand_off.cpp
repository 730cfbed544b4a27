#include "app/hand_off.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QtEndian>
#include <algorithm>
#include <utility>
#include <vector>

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

namespace {

// Sends one record and answers the reply; -1 when the socket refused or
// did not answer in time.
int64_t SendRecord(const QString& Path, uint64_t Code, const std::u16string& Link, int TimeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(Path);
  if (!socket.waitForConnected(TimeoutMs)) return -1;
  QByteArray record(kHeaderBytes, '\0');
  const uint32_t count = static_cast<uint32_t>(2 * (Link.size() + 1));
  qToLittleEndian<quint64>(Code, record.data());
  qToLittleEndian<quint32>(count, record.data() + 8);
  for (char16_t unit : Link) {
    char bytes[2];
    qToLittleEndian<char16_t>(unit, bytes);
    record.append(bytes, 2);
  }
  record.append(2, '\0');
  socket.write(record);
  if (!socket.waitForBytesWritten(TimeoutMs)) return -1;
  while (socket.bytesAvailable() < 8)
    if (!socket.waitForReadyRead(TimeoutMs)) return -1;
  const QByteArray answer = socket.read(8);
  return static_cast<int64_t>(qFromLittleEndian<quint64>(answer.constData()));
}

}  // namespace

bool SendHandOffLink(const std::u16string& Link, const QString& NamePrefix, int TimeoutMs) {
  const QString own = HandOffServerPath(QCoreApplication::applicationPid());
  const QDir folder(QFileInfo(own).absolutePath());
  std::vector<std::pair<qint64, QString>> sockets;
  for (const QString& name : folder.entryList(QDir::System | QDir::Files | QDir::Hidden)) {
    if (!name.startsWith(NamePrefix, Qt::CaseInsensitive)) continue;
    bool ok = false;
    const qint64 pid = name.mid(name.lastIndexOf(QLatin1Char('-')) + 1).toLongLong(&ok);
    const QString path = folder.filePath(name);
    if (ok && path != own) sockets.emplace_back(pid, path);
  }
  std::sort(sockets.begin(), sockets.end());
  QString fallback;
  for (const auto& [pid, path] : sockets) {
    const int64_t answer = SendRecord(path, kHandOffIfLoggedIn, Link, TimeoutMs);
    if (answer > 1) return true;
    if (answer == 1) fallback = path;
  }
  if (fallback.isEmpty()) return false;
  SendRecord(fallback, kHandOffTake, Link, TimeoutMs);
  return true;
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
