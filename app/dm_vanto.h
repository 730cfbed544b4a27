#pragma once
// TDMVanto: the action data module. It holds the action list of every
// command; menus and tool bars only link its actions. No shortcut is
// registered with Qt: the main window's key dispatcher looks an action up by
// its shortcut (FindActionByShortCut) and executes it.
#include <QAction>
#include <QKeySequence>
#include <QObject>
#include <vector>

namespace vtq {

class TDMVanto : public QObject {
  Q_OBJECT

 public:
  explicit TDMVanto(QObject* Owner = nullptr);

  // The actions in the list's order. Each has the object name, the text and
  // tool tip of its row; its category, shortcut and help context are the
  // properties "category", "shortCut" (a QKeySequence) and "helpContext".
  const std::vector<QAction*>& Actions() const { return actions_; }
  QAction* FindAction(QStringView Name) const;
  // The last action of the list whose shortcut is Key (nullptr: none).
  QAction* FindActionByShortCut(const QKeyCombination& Key) const;
  static QKeySequence ActionShortCut(const QAction* Action);

 private:
  std::vector<QAction*> actions_;
};

}  // namespace vtq
