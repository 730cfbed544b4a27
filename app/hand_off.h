#pragma once
// The receiver side of the single-instance hand-off: every instance listens
// on a local socket named "TFormVantorique-" and its process id, in
// $XDG_RUNTIME_DIR (the temporary folder when that is unset), removed when
// the instance ends. A message is a record (hand_off_record.h); the answer
// is 8 bytes: 0, 1 or a positive token for the receiver's window.
#include <QLocalServer>
#include <QObject>
#include <cstdint>
#include <functional>
#include <string>

#include "app/hand_off_record.h"

namespace vtq {

// The socket's path for a process id.
QString HandOffServerPath(qint64 ProcessId);

// HandOffLinkText of a byte array.
std::u16string HandOffLinkText(const QByteArray& Bytes);

// The sender: offers Link with code 256 to each instance socket in the
// sockets' folder whose name starts with NamePrefix (without case), in
// ascending order of the process id in the name (this process's skipped),
// waiting at most TimeoutMs for each; a socket that refuses is skipped. An
// answer above 1 took the link: true at once. Otherwise the last instance
// that answered 1 gets code 257 and true; without one, false.
bool SendHandOffLink(const std::u16string& Link, const QString& NamePrefix, int TimeoutMs = 2000);

class THandOffServer : public QObject {
  Q_OBJECT

 public:
  // Receive answers a code and the link text the way the main window does.
  using TReceiver = std::function<uint64_t(uint64_t Code, const std::u16string& Link)>;
  THandOffServer(TReceiver Receive, QObject* Owner);
  ~THandOffServer() override;
  bool Listening() const { return server_.isListening(); }
  QString Path() const { return server_.fullServerName(); }

 private:
  void Accept();
  TReceiver receive_;
  QLocalServer server_;
};

}  // namespace vtq
