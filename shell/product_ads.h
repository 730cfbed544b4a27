#pragma once
// The way from the panels to the dialogs that introduce the companion
// products. The dialogs live with the main window; a panel below it that
// cannot reach a product (no regex generator answers, the file search or the
// text editor is not installed) calls ShowProductAd, and the program installs
// the hook that shows the dialog modally. Unset, nothing is shown.
#include <cstdint>
#include <functional>

class QWidget;

namespace vtq {

enum TProductAd : uint8_t { paMarvisquel, paBrontavel, paPagrunePro };

// Shows the product's dialog modally (Parent: the window it belongs to).
using TProductAdHook = std::function<void(TProductAd Product, QWidget* Parent)>;
TProductAdHook& ProductAdHook();
void ShowProductAd(TProductAd Product, QWidget* Parent = nullptr);
// The regex generator's (the Create panel), the file search's and the text
// editor's (the GREP panel) dialogs.
inline void ShowMarvisquelAd(QWidget* Parent = nullptr) { ShowProductAd(paMarvisquel, Parent); }
inline void ShowBrontavelAd(QWidget* Parent = nullptr) { ShowProductAd(paBrontavel, Parent); }
inline void ShowPagruneProAd(QWidget* Parent = nullptr) { ShowProductAd(paPagrunePro, Parent); }

}  // namespace vtq
