#include "app/dm_vanto.h"

#include "app/vanto_actions.h"

namespace vtq {

namespace {
QString ToQString(std::u16string_view Text) {
  return QString::fromUtf16(Text.data(), static_cast<qsizetype>(Text.size()));
}
}  // namespace

TDMVanto::TDMVanto(QObject* Owner) : QObject(Owner) {
  setObjectName(QStringLiteral("DMVanto"));
  for (const TVantoActionRow& row : VantoActionRows()) {
    auto* action = new QAction(ToQString(row.Caption), this);
    action->setObjectName(ToQString(row.Name));
    action->setToolTip(ToQString(row.Caption));
    action->setStatusTip(ToQString(row.Caption));
    action->setVisible(row.Visible);
    action->setProperty("category", ToQString(row.Category));
    action->setProperty("shortCut", QKeySequence::fromString(ToQString(row.ShortCut), QKeySequence::PortableText));
    action->setProperty("helpContext", row.HelpContext);
    actions_.push_back(action);
  }
}

QAction* TDMVanto::FindAction(QStringView Name) const {
  for (QAction* action : actions_)
    if (action->objectName() == Name) return action;
  return nullptr;
}

QKeySequence TDMVanto::ActionShortCut(const QAction* Action) {
  return Action->property("shortCut").value<QKeySequence>();
}

QAction* TDMVanto::FindActionByShortCut(const QKeyCombination& Key) const {
  for (auto it = actions_.rbegin(); it != actions_.rend(); ++it) {
    const QKeySequence shortcut = ActionShortCut(*it);
    if (shortcut.count() == 1 && shortcut[0] == Key) return *it;
  }
  return nullptr;
}

}  // namespace vtq
