/*
 * Builds a fixed-size dialog entirely in its constructor from the two strings passed in; its
 * buttons merely end it with accept or reject, leaving the caller to act on the result.
 */
#include "app/tech_support_form.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/url_label.h"

namespace vtq {

namespace {
constexpr char16_t kVersion[] = u"4.5.0";
}  // namespace

TFormTechSupport::TFormTechSupport(QWidget* Parent, const std::u16string& SystemName,
                                   const std::u16string& SupportEmail)
    : QDialog(Parent) {
  setWindowTitle(QStringLiteral("Vantorique 技术支持"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("请在您的请求中写明以下版本:"), this));
  Memo = new QPlainTextEdit(this);
  // Read-only still lets the user select and copy the versions into a request.
  Memo->setReadOnly(true);
  Memo->setPlainText(QString::fromStdU16String(u"Vantorique 版本︰ " + std::u16string(kVersion) + u"\n" +
                                               u"Windows 版本︰ " + SystemName));
  layout->addWidget(Memo);
  LabelEmail = new TURLLabel(this);
  LabelEmail->setText(QString::fromStdU16String(SupportEmail));
  LabelEmail->URL = u"mailto:" + SupportEmail + u"?Subject=Vantorique " + kVersion + u" Windows";
  layout->addWidget(LabelEmail);
  // Made without a parent; addLayout below hands it to the outer layout, which then owns it.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  BtnForum = new QPushButton(QStringLiteral("论坛"), this);
  BtnClose = new QPushButton(QStringLiteral("关闭"), this);
  // Enter therefore accepts the dialog, which is the forum answer.
  BtnForum->setDefault(true);
  buttons->addWidget(BtnForum);
  buttons->addWidget(BtnClose);
  layout->addLayout(buttons);
  connect(BtnForum, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnClose, &QPushButton::clicked, this, &QDialog::reject);
  // Comes last because sizeHint must see the finished layout; 420 by 220 is the least size.
  setFixedSize(sizeHint().expandedTo(QSize(420, 220)));
}

}  // namespace vtq
