#include "panels/insert_dialog_qt.h"

#include <QDialogButtonBox>
#include <QPushButton>

namespace vtq {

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
  connect(BtnHelp, &QPushButton::clicked, this, [this] {
    if (OnHelp) OnHelp();
  });
}

}  // namespace vtq
