#pragma once
// The dialogs that introduce the companion products (the regex generator,
// the file search, the text editor) when the workbench needs one it cannot
// reach: a mosaic header with the product's logo, a letter, the sender's
// signature, a mosaic footer, a button to the product's web site and one
// that prints the letter.
#include <QDialog>
#include <QUrl>
#include <functional>
#include <string>
#include <vector>

#include "editor/controls/text_printer_qt.h"
#include "shell/mosaic.h"
#include "shell/product_ads.h"
#include "shell/some_strings.h"

class QLabel;
class QPushButton;

namespace vtq {

// The host of the products' web addresses (a setting; this is its default).
inline constexpr char16_t kProductWebHostDefault[] = u"www.kavrel.example";

class TFormProductAd : public QDialog {
 public:
  TFormProductAd(QWidget* Parent, TProductAd Product, const std::u16string& WebHost = kProductWebHostDefault,
                 int32_t PixelsPerInch = 0, TKavrelineMosaic::TRandom Random = {});

  // The product's address with the referral query of this dialog.
  QUrl WebAddress() const;
  // The lines BtnPrint prints, in order.
  std::vector<std::u16string> PrintLines() const;
  // Puts a letter in; a longer one moves everything below it down and grows the dialog.
  void SetLetter(const std::u16string& Text);

  QLabel *Header = nullptr, *LabelLetter = nullptr, *LabelClosing = nullptr, *Signature = nullptr, *LabelKV = nullptr,
         *LabelKVTitle = nullptr, *Footer = nullptr, *LabelMoreInfo = nullptr,
         *LabelClose = nullptr;
  QPushButton *BtnWeb = nullptr, *BtnPrint = nullptr, *BtnOk = nullptr;
  TTextPrinter Printer;
  // The letter, a line an entry.
  TSomeStrings* Letter = nullptr;
  // Opens an address (the desktop's browser unless replaced).
  std::function<void(const QUrl&)> OpenUrl;
  // The print dialog on the application's printer; true when confirmed.
  std::function<bool()> RunPrintDialog;

  void BtnWebClick();
  void BtnPrintClick();

 protected:
  // The border: a frame in the mosaic's background colour, the gap wide.
  void paintEvent(QPaintEvent* Event) override;

 private:
  TProductAd product_;
  std::u16string host_;
  int32_t designedLetterHeight_ = 0;
  QColor borderColor_;
  int32_t borderWidth_ = 1;
};

// Installs the hook of ShowProductAd: the dialog, shown modally and freed,
// with the products' web address from WebHost (read at each showing).
void InstallProductAdHook(std::function<std::u16string()> WebHost);

}  // namespace vtq
