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

// Each command button is a tool-bar entry of its own, which the purpose
// shows or hides (UpdatePurpose); the command's action stays shown in the
// menus and enabled by its own rule. A button made by the bar from the
// action itself would come back at the bar's next layout.
void TFormVantorique::CreateTestCommandButtons() {
  QToolBar* bar = Bar("BarTest");
  if (!bar) return;
  QAction* list_all = vanto_.FindAction(u"ActionTestListAll");
  if (!list_all) return;
  const QList<QAction*> items = bar->actions();
  const qsizetype at = items.indexOf(list_all);
  QAction* before = at >= 0 && at + 1 < items.size() ? items[at + 1] : nullptr;
  bar->removeAction(list_all);
  auto add = [this, bar, before](QAction* Command, const char* Name) {
    auto* button = new QToolButton(bar);
    button->setObjectName(QString::fromLatin1(Name));
    button->setDefaultAction(Command);
    button->setToolButtonStyle(bar->toolButtonStyle());
    button->setIconSize(bar->iconSize());
    connect(bar, &QToolBar::toolButtonStyleChanged, button, &QToolButton::setToolButtonStyle);
    connect(bar, &QToolBar::iconSizeChanged, button, &QToolButton::setIconSize);
    bar->insertWidget(before, button)->setObjectName(QString::fromLatin1(Name));
    return button;
  };
  QToolButton* button = add(list_all, "BtnTestListAll");
  auto* popup = new QMenu(button);
  popup->setObjectName(QStringLiteral("PopupTestListAll"));
  for (const char16_t* name : kListAllLeading)
    if (QAction* action = vanto_.FindAction(name)) popup->addAction(action);
  for (const char16_t* name : kListAllTrailing)
    if (QAction* action = vanto_.FindAction(name)) popup->addAction(action);
  button->setMenu(popup);
  button->setPopupMode(QToolButton::MenuButtonPopup);
  connect(popup, &QMenu::aboutToShow, this, [this] { BtnTestListAllPopup(); });
  for (const auto& [name, object] : {std::pair{u"ActionTestReplaceAll", "BtnTestReplaceAll"},
                                     std::pair{u"ActionTestSplit", "BtnTestSplit"}})
    if (QAction* action = vanto_.FindAction(name)) add(action, object);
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
