/*
 * Passes a link from one running instance to another over local sockets. The sending side finds
 * other instances by the process ids in their socket names and offers them the link in turn, going
 * back to a willing one only when none took it outright. The receiving side waits until a record
 * is whole, hands it to receive_ and writes the number it returns as the answer. Both sides take
 * the folder from HandOffServerPath, so a change there moves them together.
 */
#include "app/hand_off.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <algorithm>
#include <utility>
#include <vector>

namespace vtq {

QString HandOffServerPath(qint64 ProcessId) {
  QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
  if (folder.isEmpty()) folder = QDir::tempPath();
  return folder + QStringLiteral("/TFormVantorique-") + QString::number(ProcessId);
}

std::u16string HandOffLinkText(const QByteArray& Bytes) {
  return HandOffLinkText(std::string_view(Bytes.constData(), static_cast<size_t>(Bytes.size())));
}

namespace {

// Sends one record and answers the reply; -1 when the socket refused or
// did not answer in time.
int64_t SendRecord(const QString& Path, uint64_t Code, const std::u16string& Link, int TimeoutMs) {
  // Each record has a connection of its own, closed when this socket goes out of scope. TimeoutMs
  // bounds each wait below, not their sum.
  QLocalSocket socket;
  socket.connectToServer(Path);
  if (!socket.waitForConnected(TimeoutMs)) return -1;
  const std::string record = HandOffRecordBytes(Code, Link);
  socket.write(record.data(), static_cast<qint64>(record.size()));
  if (!socket.waitForBytesWritten(TimeoutMs)) return -1;
  // The answer may arrive in pieces; the view built below needs all 8 bytes to be there.
  while (socket.bytesAvailable() < static_cast<qint64>(kHandOffAnswerBytes))
    if (!socket.waitForReadyRead(TimeoutMs)) return -1;
  const QByteArray answer = socket.read(kHandOffAnswerBytes);
  return static_cast<int64_t>(HandOffAnswerOf(std::string_view(answer.constData(), kHandOffAnswerBytes)));
}

}  // namespace

bool SendHandOffLink(const std::u16string& Link, const QString& NamePrefix, int TimeoutMs) {
  const QString own = HandOffServerPath(QCoreApplication::applicationPid());
  const QDir folder(QFileInfo(own).absolutePath());
  std::vector<std::pair<qint64, QString>> sockets;
  // QDir::System is needed because Qt lists Unix sockets as system files.
  for (const QString& name : folder.entryList(QDir::System | QDir::Files | QDir::Hidden)) {
    if (!name.startsWith(NamePrefix, Qt::CaseInsensitive)) continue;
    bool ok = false;
    // "TFormVantorique-4711" gives 4711; a name that does not end in a number clears ok and is
    // dropped.
    const qint64 pid = name.mid(name.lastIndexOf(QLatin1Char('-')) + 1).toLongLong(&ok);
    const QString path = folder.filePath(name);
    if (ok && path != own) sockets.emplace_back(pid, path);
  }
  // Pairs compare by the number first, so 999 comes before 1000, which sorting by name would
  // reverse.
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
  // A process that crashed may have left a socket file under the same id, and listen would fail on
  // it.
  QLocalServer::removeServer(path);
  // Has to precede listen, which applies the option: only the same user may connect.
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
      // Peeking leaves a partial record in the buffer, so the next readyRead parses it again from
      // its start. The limit, 12 + 65536 = 65548 bytes, holds the longest record that is accepted.
      const QByteArray bytes = socket->peek(static_cast<qint64>(kHandOffHeaderBytes + kHandOffMaxBytes));
      THandOffRecord record;
      size_t used = 0;
      const THandOffRead read =
          ReadHandOffRecord(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), record, used);
      if (read == THandOffRead::NeedMore) return;
      uint64_t answer = 0;
      if (read == THandOffRead::Whole) {
        socket->read(static_cast<qint64>(used));
        answer = receive_(record.Code, record.Link);
      }
      // Marks the connection as done: bytes that arrive later are dropped, and receive_ is not
      // called again for it.
      socket->setProperty("answered", true);
      const std::string bytesOut = HandOffAnswerBytes(answer);
      socket->write(bytesOut.data(), static_cast<qint64>(bytesOut.size()));
      socket->flush();
    });
  }
}

}  // namespace vtq
