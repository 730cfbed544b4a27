#include "shell/product_ads.h"

namespace vtq {

TProductAdHook& ProductAdHook() {
  static TProductAdHook hook;
  return hook;
}

void ShowProductAd(TProductAd Product, QWidget* Parent) {
  // A copy: the dialog's event loop may install another hook.
  if (const TProductAdHook hook = ProductAdHook()) hook(Product, Parent);
}

}  // namespace vtq
