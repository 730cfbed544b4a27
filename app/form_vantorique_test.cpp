// The Test panel's command buttons: List all with its drop-down of list
// commands and one item per capturing group, Replace all and Split.
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

#include "app/form_vantorique.h"
#include "app/qt_text.h"

namespace vtq {

namespace {

// The drop-down's fixed items before and after the group items.
constexpr const char16_t* kListAllLeading[] = {u"ActionTestListAll", u"ActionTestListAllColumns",
                                               u"ActionTestListAllDetails", u"ActionTestListNoLine",
                                               u"ActionTestListNoPage"};
constexpr const char16_t* kListAllTrailing[] = {u"ActionTestShowNoMatch", u"ActionTestUpdate"};

}  // namespace

void TFormVantorique::CreateTestCommandButtons() {
  QToolBar* bar = Bar("BarTest");
  if (!bar) return;
  QAction* list_all = vanto_.FindAction(u"ActionTestListAll");
  auto* button = list_all ? qobject_cast<QToolButton*>(bar->widgetForAction(list_all)) : nullptr;
  if (button) {
    button->setObjectName(QStringLiteral("BtnTestListAll"));
    auto* popup = new QMenu(button);
    popup->setObjectName(QStringLiteral("PopupTestListAll"));
    for (const char16_t* name : kListAllLeading)
      if (QAction* action = vanto_.FindAction(name)) popup->addAction(action);
    for (const char16_t* name : kListAllTrailing)
      if (QAction* action = vanto_.FindAction(name)) popup->addAction(action);
    button->setMenu(popup);
    button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(popup, &QMenu::aboutToShow, this, [this] { BtnTestListAllPopup(); });
  }
  QAction* before = button ? list_all : nullptr;
  const QList<QAction*> items = bar->actions();
  const qsizetype at = items.indexOf(list_all);
  if (at >= 0 && at + 1 < items.size()) before = items[at + 1];
  for (const auto& [name, object] : {std::pair{u"ActionTestReplaceAll", "BtnTestReplaceAll"},
                                     std::pair{u"ActionTestSplit", "BtnTestSplit"}}) {
    QAction* action = vanto_.FindAction(name);
    if (!action) continue;
    bar->insertAction(before, action);
    if (QWidget* widget = bar->widgetForAction(action)) widget->setObjectName(QString::fromLatin1(object));
  }
}

// The group items between the fixed ones are made anew, each with its index
// as tag; a remembered per-group command moves to the new item of its tag.
void TFormVantorique::BtnTestListAllPopup() {
  auto* button = findChild<QToolButton*>(QStringLiteral("BtnTestListAll"));
  QMenu* popup = button ? button->menu() : nullptr;
  if (!popup) return;
  vanto_.BeginTestCommandItems();
  const qsizetype leading = std::size(kListAllLeading);
  const qsizetype trailing = std::size(kListAllTrailing);
  QList<QAction*> items = popup->actions();
  for (qsizetype i = items.size() - trailing - 1; i >= leading; --i) {
    vanto_.ForgetTestCommandItem(items[i]);
    popup->removeAction(items[i]);
    delete items[i];
  }
  const std::vector<std::u16string> captions = vanto_.GetListGroupItems();
  if (captions.empty()) return;
  // Leading items, a separator, the group items, a separator, trailing items.
  QAction* after_groups = popup->insertSeparator(popup->actions().value(leading, nullptr));
  QAction* first = nullptr;
  for (size_t i = 0; i < captions.size(); ++i) {
    auto* item = new QAction(ToQString(captions[i]), popup);
    item->setProperty("tag", int(i));
    connect(item, &QAction::triggered, this, [this, item] { vanto_.ListGroupClick(item); });
    popup->insertAction(after_groups, item);
    if (!first) first = item;
    vanto_.RebindTestCommandItem(item, [this](QObject* Sender) { vanto_.ListGroupClick(Sender); });
  }
  popup->insertSeparator(first);
}

}  // namespace vtq
