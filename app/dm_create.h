#pragma once
// TDMCreate: the Create panel's data module. The main window's compare combo
// reads and writes its compare state: one preset to compare the regex with
// (its Compare flag set when one is chosen; empty for none) or all presets
// ticked for comparison.
//
// It explains the current action's regex (and, for a replace action, its
// replacement) and shows the explanation trees in the panel's tree controls,
// TreeCreate and TreeCreateReplace. Every item keeps the stretch of the text
// its node explains, as byte offsets into the box's UTF-16 text (kStartRole,
// kEndRole), so that the main window can select, move or delete that text.
// An edit rebuilds the trees at once when asked to (a tree has the focus),
// otherwise through the Create timer: after it has ticked more than
// min(length of the regex div 256 + 1, 8) times of 50 ms without a further
// change.
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

#include "data/vanto_flavor.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace vtq {

class TDMVanto;
class TKVEditorDataUnicodeString;
class TRegexTreeFlavored;
class TRegexTreeReplaceFlavored;
class TVantoriqueTree;
class TVantoriqueTreeNode;
class TVantoriqueTreeReplace;

class TDMCreate : public QObject {
  Q_OBJECT

 public:
  static constexpr int kStartRole = Qt::UserRole;
  static constexpr int kEndRole = Qt::UserRole + 1;
  static constexpr int kTimerInterval = 50;

  explicit TDMCreate(TDMVanto& Vanto, QObject* Owner = nullptr);
  ~TDMCreate() override;

  TVantoFlavor ComparePreset;
  bool CompareWithAll = false;
  bool HasComparePreset() const { return ComparePreset.Compare; }
  void ClearComparePreset() { ComparePreset = TVantoFlavor(); }

  // The action's preset changed from Previous (or the presets were edited):
  // a compare preset that is gone from the list or is the action's own is
  // dropped, compare-with-all is dropped when fewer than two other presets
  // are ticked; when that changed the compare state and Rebuild is set, the
  // trees are rebuilt, through the panel's timer when Delayed.
  void FlavorChanged(const TVantoFlavor& Previous, bool PresetsEdited, bool Rebuild, bool Delayed);
  // Rebuilds the explanation trees now.
  void UpdateTrees(bool Force);

  // Called with every rebuild of the trees (Delayed: through the timer).
  std::function<void(bool Delayed)> OnRebuildTrees;

  // --- The explanation trees ---
  void SetTrees(QTreeWidget* RegexTree, QTreeWidget* ReplaceTree);
  // The regex or replacement changed: rebuild now (Delay false) or through
  // the Create timer.
  void RegexChanged(bool Delay);
  // Selects the deepest node whose stretch holds the box's caret offset.
  void SyncRegexTreeToCaret(int32_t Offset);
  void SyncReplaceTreeToCaret(int32_t Offset);
  bool UpdatePending() const { return timer_.isActive(); }
  static int32_t ItemStart(const QTreeWidgetItem* Item);
  static int32_t ItemEnd(const QTreeWidgetItem* Item);

 private:
  void TimerTick();
  void BuildTrees();
  static void Fill(QTreeWidget* Widget, const TVantoriqueTreeNode* Root);
  static void SyncTreeToCaret(QTreeWidget* Widget, int32_t Offset);

  TDMVanto& vanto_;
  QTreeWidget* regex_widget_ = nullptr;
  QTreeWidget* replace_widget_ = nullptr;
  QTimer timer_;
  int32_t ticks_ = 0;
  int32_t ticks_needed_ = 1;
  // The parse trees stay alive while the explanation nodes point at their tokens.
  std::unique_ptr<TKVEditorDataUnicodeString> regex_source_;
  std::unique_ptr<TRegexTreeFlavored> regex_parse_;
  std::unique_ptr<TVantoriqueTree> regex_tree_;
  std::unique_ptr<TKVEditorDataUnicodeString> replace_source_;
  std::unique_ptr<TRegexTreeReplaceFlavored> replace_parse_;
  std::unique_ptr<TVantoriqueTreeReplace> replace_tree_;
};

// The Create panel's data module of the program, made by the program block
// (nullptr before and after).
TDMCreate*& DMCreate();

}  // namespace vtq
