/*
 * Fills two menus from the undo and redo lists and turns a click into a run of steps. Bind ties a
 * menu to this object, the menu's aboutToShow leads to Build, and each item made there calls
 * UndoTo or RedoTo with its list index. An index fits only the list as it stood at that moment, so
 * Build starts from a cleared menu each time.
 */
#include "shell/undo_dx.h"

#include <QAction>
#include <QMenu>
#include <QtGlobal>
#include <algorithm>

#include "platform/format.h"

namespace vtq {

TUndo::~TUndo() {
  // The lambdas connected in Bind capture this, and a menu can outlive the object, so the links
  // are cut here.
  for (auto* links : {undo_links_, redo_links_})
    for (int i = 0; i < 2; ++i) QObject::disconnect(links[i]);
}

void TUndo::SetPopupUndo(QMenu* Value) { Bind(popup_undo_, undo_links_, Value, false); }
void TUndo::SetPopupRedo(QMenu* Value) { Bind(popup_redo_, redo_links_, Value, true); }

void TUndo::Bind(QMenu*& Slot, QMetaObject::Connection (&Links)[2], QMenu* Value, bool Redo) {
  if (Slot == Value) return;
  if (Slot) {
    Slot->clear();
    for (auto& link : Links) QObject::disconnect(link);
  }
  Slot = Value;
  if (!Value) return;
  Value->clear();
  Links[0] = QObject::connect(Value, &QMenu::aboutToShow, [this, Redo] {
    if (Redo)
      BuildRedoMenu();
    else
      BuildUndoMenu();
  });
  // A menu that goes away is forgotten.
  Links[1] = QObject::connect(Value, &QObject::destroyed, [this, Redo] {
    (Redo ? popup_redo_ : popup_undo_) = nullptr;
  });
}

void TUndo::BuildUndoMenu() { Build(popup_undo_, false); }
void TUndo::BuildRedoMenu() { Build(popup_redo_, true); }

void TUndo::Build(QMenu* Menu, bool Redo) {
  if (!Menu) return;
  Menu->clear();
  const int32_t count = Redo ? RedoCount() : UndoCount();
  if (count == 0) {
    QAction* item = Menu->addAction(QString::fromStdU16String(Format(Redo ? RedoCaption : UndoCaption, {Nothing})));
    item->setToolTip(QString::fromStdU16String(Redo ? HintNoRedo : HintNoUndo));
    item->setEnabled(false);
    return;
  }
  // The highest index is the newest step: with 20 steps the items run from 19 down to 4.
  for (int32_t i = count - 1; i >= std::max(count - kUndoMenuMaxItems, 0); --i) {
    TUndoItem* step = Redo ? RedoItems(i) : UndoItems(i);
    const std::u16string description = step->GetDescription();
    QAction* item = Menu->addAction(
        QString::fromStdU16String(Format(Redo ? RedoLongCaption : UndoLongCaption, {description})));
    item->setToolTip(QString::fromStdU16String(Format(Redo ? RedoHint : UndoHint, {description})));
    item->setData(i);
    item->setEnabled(Enabled);
    QObject::connect(item, &QAction::triggered, [this, i, Redo] {
      // A step that fails to revert is gone from both lists; the rest stay.
      try {
        if (Redo)
          RedoTo(i);
        else
          UndoTo(i);
      } catch (const Exception& e) {
        qWarning("%s", e.what());
      }
    });
  }
}

// Tag is the number of steps left, so step Tag itself is undone too: with 20 steps, Tag 17 undoes
// 19, 18 and 17. A negative Tag counts as 0.
void TUndo::UndoTo(int32_t Tag) {
  while (UndoCount() > std::max(Tag, 0)) Undo();
}

void TUndo::RedoTo(int32_t Tag) {
  while (RedoCount() > std::max(Tag, 0)) Redo();
}

}  // namespace vtq
