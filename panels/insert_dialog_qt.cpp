/*
 * Builds the common button row of a dialog and wires it: OK and Cancel end the dialog through
 * accept and reject, while Help, or F1 by way of a click on Help, runs the dialog's handler.
 */
#include "panels/insert_dialog_qt.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QShortcut>

namespace vtq {

void ConnectHelpButton(QDialog* Dialog, QPushButton* BtnHelp, const std::function<void()>& OnHelp) {
  // OnHelp is captured by reference because the constructor connects while it is still empty; a
  // handler assigned later is then found at click time. The function object must outlive the
  // connection.
  QObject::connect(BtnHelp, &QPushButton::clicked, Dialog, [&OnHelp] {
    if (OnHelp) OnHelp();
  });
  auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), Dialog);
  f1->setObjectName(QStringLiteral("HelpKey"));
  QObject::connect(f1, &QShortcut::activated, BtnHelp, &QPushButton::click);
}

TInsertDialog::TInsertDialog(QWidget* Parent) : QDialog(Parent) {
  Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  BtnOk = Buttons->button(QDialogButtonBox::Ok);
  BtnCancel = Buttons->button(QDialogButtonBox::Cancel);
  BtnHelp = Buttons->button(QDialogButtonBox::Help);
  BtnOk->setObjectName(QStringLiteral("BtnOk"));
  BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
  BtnHelp->setObjectName(QStringLiteral("BtnHelp"));
  BtnOk->setDefault(true);
  connect(Buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(Buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  ConnectHelpButton(this, BtnHelp, OnHelp);
}

}  // namespace vtq
