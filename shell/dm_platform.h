#pragma once
// TDMPlatform: the data module that holds the message boxes the whole
// program shares. The main window creates it in its program block.
#include <QObject>

#include "shell/messenger.h"

namespace vtq {

class TDMPlatform : public QObject {
  Q_OBJECT

 public:
  explicit TDMPlatform(QObject* Owner = nullptr);

  TMessenger MsgCreateInsertLiteral{this};
  TMessenger MsgReopen{this};
  TMessenger MsgError{this};
  TMessenger MsgAlert{this};
  TMessenger MsgCreateFormat{this};
  TMessenger MsgCanClose{this};
  TMessenger MsgCreateInsertNamed{this};
  TMessenger MsgTestURL{this};
  TMessenger MsgCreateReplaceLiteral{this};
  TMessenger MsgCreateInsertComment{this};
  TMessenger MsgEditNumbered{this};
  TMessenger MsgCreatePrint{this};
};

}  // namespace vtq
