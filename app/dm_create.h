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
// It explains the parse trees the boxes' colourers hand over (SetRegexTree,
// SetReplaceTree); the trees are the boxes' syntax data's, and a tree that
// goes (ForgetTree) takes along everything here that points into it. A new
// tree is explained at once when asked to (a tree has the focus, or the Use
// panel writes its code from the explanation), otherwise through the Create
// timer: after it has ticked more than min(length of the regex div 256 + 1,
// 8) times of 50 ms without a further change. Until then the explanation
// items and the insertion context keep their texts and places but no
// tokens, since the colourer's pass has freed them.
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/vanto_flavor.h"
#include "panels/quantifier_choice.h"
#include "pattern/regex_purposes.h"

class QAction;
class QComboBox;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

namespace vtq {

class TDMVanto;
class TFormASCII;
class TFormCharClass;
class TFormUnicode;
struct TCreateDialogs;
class TKVEditorDataUnicodeString;
class TKVEditorFile;
class TKVEditorText;
class TKVStringEditorControl;
class TMessenger;
class TPatternChar;
class TRegexGenerator;
class TRegexReplaceGenerator;
class TRegexTree;
class TRegexTreeToken;
class TRegexTreeFlavored;
class TRegexTreeReplaceFlavored;
class TCompareFlavorsRegex;
class TCompareFlavorsReplace;
class TVantoriqueTree;
class TVantoriqueTreeNode;
class TVantoriqueTreeReplace;

class TDMCreate : public QObject {
  Q_OBJECT
  // Makes the insert actions (dm_create_actions.cpp).
  friend class TCreateActionTable;

 public:
  static constexpr int kStartRole = Qt::UserRole;
  static constexpr int kEndRole = Qt::UserRole + 1;
  // The help topic of the node an item explains.
  static constexpr int kHelpRole = Qt::UserRole + 2;
  // The parse-tree token of the node, and its fix code (0 for a plain node).
  static constexpr int kTokenRole = Qt::UserRole + 3;
  static constexpr int kFixRole = Qt::UserRole + 4;
  // The image kind of the node (66: the repetition of a quantified token).
  static constexpr int kImageRole = Qt::UserRole + 5;
  static constexpr int kTimerInterval = 50;

  explicit TDMCreate(TDMVanto& Vanto, QObject* Owner = nullptr);
  ~TDMCreate() override;

  TVantoFlavor ComparePreset;
  bool CompareWithAll = false;
  bool HasComparePreset() const { return ComparePreset.Compare; }
  void ClearComparePreset() { ComparePreset = TVantoFlavor(); }

  // The action's preset changed from Previous (or the presets were edited):
  // after an edit a compare preset that is gone from the list or no longer
  // ticked is dropped (an edited one is taken from the list), and
  // compare-with-all is dropped when no other preset is ticked; a compare
  // preset that is now the action's own gives way to Previous when that is
  // ticked, listed and different, else to none. When the compare state
  // changed and Rebuild is set, the trees are rebuilt, through the panel's
  // timer when Delayed.
  void FlavorChanged(const TVantoFlavor& Previous, bool PresetsEdited, bool Rebuild, bool Delayed);
  // Rebuilds the explanation trees that are behind their parse trees, or
  // both with Force; stops the Create timer.
  void UpdateTrees(bool Force);

  // Called with every rebuild of the trees (Delayed: through the timer).
  std::function<void(bool Delayed)> OnRebuildTrees;

  // --- The explanation trees ---
  // The tree controls and the detail combo (item 1: detailed explanations).
  void SetTrees(QTreeWidget* RegexTree, QTreeWidget* ReplaceTree, QComboBox* Detail = nullptr);
  bool Detailed() const;
  // Rebuild from the trees held: now (Delay false) or through the Create timer.
  void RegexChanged(bool Delay);
  // A colourer's new tree of the regex or the replacement (nullptr: none),
  // explained now (Delay false) or through the Create timer.
  void SetRegexTree(TRegexTreeFlavored* Tree, bool Delay);
  void SetReplaceTree(TRegexTreeReplaceFlavored* Tree, bool Delay);
  // A tree is freed: it is dropped, with the explanation and the insertion
  // context that point into it.
  void ForgetTree(const TRegexTree* Tree);
  // The regex and replacement boxes the insert commands write into.
  void SetBoxes(TKVStringEditorControl* Regex, TKVStringEditorControl* Replace);
  // Selects the deepest node whose stretch holds the box's caret and makes
  // its token the insertion context. A node ending at the caret counts when
  // the caret is at the end of the text or a selection runs up to it from
  // before. Nothing while a rebuild is pending.
  void SyncRegexTreeToCaret();
  // The regex tree (with the replacement tree after it) in a new buffer,
  // in the text format Format (TTreeExportFormat), under Title when Kind is
  // not 0: what the print command prints and the text exports write. The
  // trees are rebuilt first when they are behind the regex.
  std::unique_ptr<TKVEditorFile> ExportTree(int Kind, const std::u16string& Title, uint8_t Format);
  // The regex and its tree as an HTML page titled Title, in UTF-8: pointing
  // at a tree item highlights the stretch of the regex it explains and the
  // other way round. With Links an item with a help topic links to the
  // tutorial's page of the topic.
  std::unique_ptr<TKVEditorFile> ExportHTML(const std::u16string& Title, bool Links);
  // The halves of the page's body: the regex with a span around each node's
  // stretch, and the tree as nested lists (the repetition node of a token
  // first). Prefix goes in front of every span identifier.
  static void WriteRegexHTML(std::u16string& Out, const std::u16string& Prefix, const std::u16string& Regex,
                             const TVantoriqueTreeNode* First);
  static void WriteTreeHTML(std::u16string& Out, const std::u16string& Prefix, int32_t Level,
                            const TVantoriqueTreeNode* First, bool Links, bool RepetitionPass);
  // ActionExport (ToClipboard false) and ActionExportClipboard: the format
  // and title are asked for, then the file name.
  void ExportRegexTree(bool ToClipboard);
  // Asks for the name of the file an export writes (Html: an HTML page);
  // empty when cancelled. Tests replace it.
  std::function<std::u16string(bool Html)> OnExportFileName;
  // The regex tree explanation (nullptr before the first build).
  const TVantoriqueTree* RegexExplanation() const { return regex_tree_.get(); }
  const TVantoriqueTreeReplace* ReplaceExplanation() const { return replace_tree_.get(); }

  // --- Pasting a whole regex or replacement over the old one, one undo step ---
  void ReplaceRegexText(const std::u16string& Text);
  // A match or split action first becomes a replace action (OnReplacePurpose).
  void ReplaceReplacementText(const std::u16string& Text);
  std::function<void()> OnReplacePurpose;
  void SyncReplaceTreeToCaret();
  // The caret to Offset with nothing selected; the range selected with the
  // caret at To (both snapped to character boundaries).
  static void CaretTo(TKVStringEditorControl* Box, int32_t Offset);
  static void SelectRange(TKVStringEditorControl* Box, int32_t From, int32_t To);
  bool UpdatePending() const { return timer_.isActive(); }
  // The help topic of the selected node of the replacement tree (Replace) or
  // of the regex tree; empty when none is selected or it has none.
  std::u16string SelectedHelpTopic(bool Replace) const;
  static int32_t ItemStart(const QTreeWidgetItem* Item);
  static int32_t ItemEnd(const QTreeWidgetItem* Item);
  static TRegexTreeToken* ItemToken(const QTreeWidgetItem* Item);
  static uint8_t ItemFix(const QTreeWidgetItem* Item);
  // The parse tree of the regex the trees explain (nullptr before the first build).
  TRegexTreeFlavored* RegexParseTree() const { return regex_parse_; }
  TRegexTreeReplaceFlavored* ReplaceParseTree() const { return replace_parse_; }

  // --- Where the insert commands put their tokens ---
  // Token: the selected node's token (nullptr: none); P: the node's end
  // offset; Fix: the node's fix code.
  void SetRegexInsertContext(TRegexTreeToken* Token, int32_t P, uint8_t Fix);
  void SetReplaceInsertContext(TRegexTreeToken* Token, int32_t P);
  TRegexTreeToken* ContextToken = nullptr;         // in the regex parse tree; not owned
  TRegexTreeToken* ReplaceContextToken = nullptr;  // in the replacement parse tree; not owned
  bool TokenInClass = false;
  bool TokenSoleClassItem = false;
  uint8_t NodeFix = 0;
  int32_t InsertPos = 0;
  int32_t ReplaceInsertPos = 0;
  bool InsertInClass = false;
  bool InsertInLookbehind = false;
  // The action's regex writer bound to the parse tree and Token, its
  // requests to switch dot-all or multi-line going to OnDotAll and OnMultiLine.
  void SetupGenerator(TRegexTreeToken* Token);
  std::function<void(bool Value)> OnDotAll, OnMultiLine;
  TRegexGenerator* Generator() const { return generator_; }
  // nullptr until the replacement box was synchronised once, or when the
  // action's preset has no replacement flavor.
  TRegexReplaceGenerator* ReplaceGenerator() const { return replace_generator_; }

  // --- Edits of the boxes, each one undo step named after the token ---
  // The writer's text at InsertPos; the caret stays before it.
  void InsertRegexToken(const std::u16string& Description);
  void InsertRegexChar(const std::u16string& Description, char16_t Ch);
  // The writer holds a group opener: the selection (or nothing, at the
  // caret) is enclosed in the group.
  void WrapRegexTokens(const std::u16string& Description);
  void InsertReplaceToken(const std::u16string& Description);
  void InsertReplaceChar(const std::u16string& Description, char16_t Ch);
  // The range becomes the writer's text, which is then selected.
  void ReplaceRegexRange(int32_t From, int32_t To, const std::u16string& Description);
  void ReplaceRegexToken(const std::u16string& Description);
  void ReplaceRegexTokenOpener(const std::u16string& Description);
  void ReplaceReplaceRange(int32_t From, int32_t To, const std::u16string& Description);
  void ReplaceReplaceToken(const std::u16string& Description);
  // The writer's text (emptied with the writer).
  std::u16string GeneratorText() const;
  std::u16string ReplaceGeneratorText() const;

  // --- Editing a token from the trees (a double click) ---
  void EditRegexToken();
  void EditReplaceToken();

  // --- The insert actions (category Insert: regex, Replace: replacement) ---
  const std::vector<QAction*>& Actions() const { return actions_; }
  QAction* FindAction(const char* Name) const;
  // The update handlers: each action enabled where the flavor can write its
  // token at the insertion context.
  void UpdateActions();
  // One tick of the Create timer: the trees are rebuilt once the text has
  // been quiet for long enough.
  void TimerTick();
  // Fills the insert-token menus with the actions.
  void FillInsertMenus(QMenu* Regex, QMenu* Replace);
  // The insert dialogs of Unicode properties, POSIX classes, quantifiers,
  // references, calls and recursion (made on first use).
  TCreateDialogs& Dialogs();
  // What an insert dialog's Help button runs: the program's help at the help
  // context (through TDMVanto::OnHelpTopic).
  std::function<void()> HelpOn(int Context);

  // --- The character dialogs, made on first use and kept ---
  TFormASCII& FormASCII();
  TFormUnicode& FormUnicode();
  TFormCharClass& FormCharClass();

 private:
  // The comparisons of the regex and of the replacement with the compare
  // presets; true when they built the tree.
  bool CompareRegex();
  bool CompareReplace();
  bool Comparing() const;
  // The export's format and title asked for; false when cancelled.
  bool AskExportFormat(int& Choice, std::u16string& Title);
  void CreateExportActions();
  // The export actions are enabled while the regex tree has nodes.
  void UpdateExportActions();
  template <class TGroup>
  void PasteBoxText(TKVStringEditorControl* Box, const std::u16string& Text);
  // Before an action or a token edit: trees behind the text are rebuilt,
  // which takes the context from the caret.
  void CatchUpWithText();
  // Explains the regex and the replacement of the trees held; then, when
  // the Use panel writes from the explanation and GenerateCode is set, the
  // Use panel's code.
  void BuildTrees(bool Force, bool GenerateCode = true);
  // A tree's tokens are gone: the explanations that point into them go, the
  // items and the insertion context keep no token (the regex's with Regex,
  // else the replacement's only).
  void DropExplanations(bool Regex);
  // The regex's tree (Regex) or the replacement's arrived: explained now or
  // through the timer.
  void TreeArrived(bool Regex, bool Delay);
  void StartTimer();
  static void Fill(QTreeWidget* Widget, const TVantoriqueTreeNode* Root);
  static QTreeWidgetItem* FindNodeAtOffset(QTreeWidget* Widget, int32_t Offset, bool AtEnd);
  static bool AtEndOfBox(TKVStringEditorControl* Box, int32_t Caret);
  void CreateActions();
  // Shows a prompt with its edit box preset to Text; true when confirmed,
  // Text then the typed text.
  static bool PromptText(TMessenger& Box, std::u16string& Text);
  void InsertRegexText(const std::u16string& Description, const std::u16string& Text);
  void WrapRegexText(const std::u16string& Description, const std::u16string& Opener);
  void DeleteRange(TKVStringEditorControl* Box, int32_t From, int32_t To, const std::u16string& Description);
  // One undo step of the token classes on a box: opened, then closed with
  // or without selecting the range.
  template <class TItem>
  void BeginTokenUndo(TKVStringEditorControl* Box, const std::u16string& Description);
  void FinishEdit(TKVStringEditorControl* Box);
  void FinishEditSelecting(TKVStringEditorControl* Box, int32_t From, int32_t To);
  void CancelEdit(TKVStringEditorControl* Box);
  void ClearContext();
  void InsertModeModifier(std::initializer_list<TRegexAspect> Letters, char16_t Letter, bool On);
  void InsertLiteral();
  void ReplaceRegexRangeText(int32_t From, int32_t To, const std::u16string& Description, const std::u16string& Text);
  void ReplaceBoxRange(TKVStringEditorControl* Box, int32_t From, int32_t To, const std::u16string& Description,
                       const std::u16string& Text);
  static bool NextCharIn(TKVStringEditorControl* Box, const TRegexTreeToken* T, TPatternChar* Set);
  void RewriteInvalidChar(TRegexTreeToken* T);
  const char16_t* RewriteInvalidReplaceToken(const TRegexTreeToken* R);
  void EditQuotedLiteral(TRegexTreeToken* T);
  void EditQuantifierToken(TRegexTreeToken* T);
  void EditAnchor(TRegexTreeToken* T);
  void EditGroupToken(TRegexTreeToken* T);
  // The character maps and the class dialog (app/dm_create_char_dialogs.cpp).
  void InsertFromCharMap(bool Unicode, bool Replace);
  void InsertCharClass();
  void EditCharacterWithMap(TRegexTreeToken* T);
  void EditReplaceCharacterWithMap(TRegexTreeToken* R);
  void EditCharClass(TRegexTreeToken* T);
  QWidget* DialogParent() const;
  // Gives the class dialog the property and POSIX dialogs of its parts.
  void SetClassPartDialogs(TFormCharClass& Form);
  // --- The insert dialogs' actions and token edits (dm_create_dialogs.cpp) ---
  void InsertUnicodeCategory();
  void InsertUnicodeScript();
  void InsertUnicodeBlock();
  void InsertPosixClass();
  void InsertQuantifier();
  void InsertBackreference();
  void InsertRecursion();
  void InsertCall();
  void InsertReplaceBackreference();
  bool CanInsertBackreference(bool Replace) const;
  bool CanInsertCall() const;
  // The regex box's edits computed by the quantifier dialog, as one undo
  // step; with Select the new quantifier is selected.
  template <class TItem>
  void ApplyQuantifierEdits(const std::vector<TQuantifierChoice::TEdit>& Edits, int32_t From, int32_t To,
                            bool Select);
  bool EditQuantifierDialog(TRegexTreeToken* T);
  void EditClassItemToken(TRegexTreeToken* T);
  void EditClassOperator(TRegexTreeToken* T);
  void EditPosixClass(TRegexTreeToken* T, uint8_t Variant, bool Negated);
  void RewritePosixClassByName(const std::u16string& Name, bool Negated);
  void RewriteShorthand(const std::u16string& Description, const char16_t* PosixName, bool Negated,
                        uint32_t Categories, uint32_t ClassCategories, const std::u16string& Extra, TPatternChar* Set,
                        uint8_t Style);
  void EditUnicodeProperty(TRegexTreeToken* T);
  bool EditBackreferenceDialog(TRegexTreeToken* T);
  bool EditCall(TRegexTreeToken* T);
  bool EditReplaceBackreferenceDialog(TRegexTreeToken* R);

  TDMVanto& vanto_;
  TKVStringEditorControl* regex_box_ = nullptr;
  TKVStringEditorControl* replace_box_ = nullptr;
  bool undo_started_ = false;
  TRegexGenerator* generator_ = nullptr;                 // shared, owned by the action
  TRegexReplaceGenerator* replace_generator_ = nullptr;  // shared, owned by the action
  std::vector<QAction*> actions_;
  std::vector<QAction*> export_actions_;
  std::vector<std::function<void()>> updates_;
  QTreeWidget* regex_widget_ = nullptr;
  QTreeWidget* replace_widget_ = nullptr;
  QTimer timer_;
  int32_t ticks_ = 0;
  int32_t ticks_needed_ = 1;
  // The colourers' trees (not owned: the boxes' syntax data's), and the regex
  // text the explanation was built from.
  TRegexTreeFlavored* regex_parse_ = nullptr;
  TRegexTreeReplaceFlavored* replace_parse_ = nullptr;
  std::unique_ptr<TKVEditorDataUnicodeString> regex_source_;
  std::unique_ptr<TVantoriqueTree> regex_tree_;
  std::unique_ptr<TVantoriqueTreeReplace> replace_tree_;
  // Explanations a comparison built keep their nodes in these parse trees:
  // kept until the next rebuild.
  std::unique_ptr<TCompareFlavorsRegex> regex_comparison_;
  std::unique_ptr<TCompareFlavorsReplace> replace_comparison_;
  bool regex_dirty_ = false, replace_dirty_ = false;
  QPointer<QComboBox> detail_combo_;
  QPointer<TFormASCII> form_ascii_;
  QPointer<TFormUnicode> form_unicode_;
  QPointer<TFormCharClass> form_char_class_;
  std::unique_ptr<TCreateDialogs> dialogs_;
};

// The Create panel's data module of the program, made by the program block
// (nullptr before and after).
TDMCreate*& DMCreate();

}  // namespace vtq
