#pragma once
// TBrontavelResultsView: the GREP panel's read-only view of a run's results
// text (TBrontavelData) with its colour runs and the fold ranges of its file
// blocks. Refresh builds a new text and shows it in place of the old one,
// keeping the top line, and the caret at the end when it stood there.
// TSyntaxParserBrontavel colours the runs with the file-search scheme and
// turns a double click (or Enter) on a result into the owner's click events.
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "editor/hexide/edit_ide.h"
#include "editor/hexide/folding_view_qt.h"
#include "filesearch/results/brontavel_data.h"
#include "syntax/syntax_parser.h"

namespace vtq {

class TResultsContext;
class TResultsFile;
class TResultsMatch;
class TResultsUniqueFileMatch;
class TResultsUniqueGlobalMatch;
class TSyntaxColors;

class TSyntaxParserBrontavel : public TSyntaxParserStatic {
 public:
  // The colour entries: plain, match, replaced match, replacement, error,
  // warning, file name, line number, count, step, fountain 1 to 10.
  enum : int32_t {
    ecPlain, ecMatch, ecReplaced, ecReplacement, ecError, ecWarning, ecFileName, ecLineNumber, ecCount, ecStep,
    ecFountain1, ecEntryCount = ecFountain1 + 10
  };
  TSyntaxParserBrontavel();
  std::u16string ClassName() const override { return u"TSyntaxParserBrontavel"; }

  std::unique_ptr<TSyntaxColor> Entries[ecEntryCount];
  std::function<void(TResultsUniqueGlobalMatch&)> OnClickUniqueMatch;
  std::function<void(TResultsUniqueFileMatch&)> OnClickFileUniqueMatch;
  std::function<void(TResultsFile&)> OnClickFile;
  std::function<void(TResultsContext&)> OnClickContext;
  // The match, and whether its target text is meant.
  std::function<void(TResultsMatch&, bool)> OnClickMatch;

  // The colour entry of a colour index of the results text.
  static int32_t EntryOfColor(int32_t ColorIndex);
  // The scheme entry a colour entry copies.
  static int32_t SchemeEntryOf(int32_t Entry);

  int32_t GetColorCount() override { return rcColorCount; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override { return Entries[EntryOfColor(Index)].get(); }
  std::u16string GetSyntaxColorNames(int32_t) override { return {}; }
  void SetDefaultColors() override {}
  void ApplyColors(const TSyntaxColors& Scheme) override;
  bool ClickAt(TKVLinearEditor* Editor, int32_t Position) override;
  bool HintAt(TKVLinearEditor*, int32_t) override { return false; }
};

// The editor of the view: Enter acts on the result under the caret; the
// fold level of a paragraph indents it by as many columns without spaces in
// the text (its wrapped lines too, unless the wrap indentation says
// otherwise); the gutter marks a paragraph that shows fountain colours.
class TBrontavelResultsEditor : public TKVEditorIDE {
 public:
  using TKVEditorIDE::TKVEditorIDE;
  // The first colour run at or after the start of the line being painted;
  // -1 when there is none or the text is not coloured.
  int32_t RunCursor = -1;

  void NewLine() override { CompleteSyntax(true); }
  // The fold level of the paragraph starting at Start (0 without fold points).
  int32_t GetParaIndent(int32_t Para, int32_t Start) override;
  // The base indentation, else the fold level of the line's paragraph, in
  // columns and pixels (character widths).
  int32_t GetWrapIndentEx(int32_t Line, TAlternateView AV, int32_t& Pixels) override;
  bool PaintLineNumber(int32_t First) override;
  // The gutter icon of a paragraph's first line is the lowest fountain slot
  // of the results its runs show; every other line has none.
  void PaintActiveLineColors(int32_t Line) override;

 private:
  const TBrontavelData* Shown() const;
  // Sets RunCursor for a displayed line of the view being painted.
  void PlaceRunCursor(int32_t Line);
};

class TBrontavelResultsView : public TKVEditorFoldingView {
 public:
  explicit TBrontavelResultsView(QWidget* Parent = nullptr);
  ~TBrontavelResultsView() override;

  // The text shown; never null.
  std::unique_ptr<TBrontavelData> Document;
  TBrontavelResultsEditor* Editor = nullptr;  // owned by the view
  TSyntaxParserBrontavel* Parser = nullptr;   // not owned; set by the owner
  uint32_t BuildStartTick = 0;
  uint32_t LastBuildDuration = 0;
  bool Building = false;
  // Raised when a build is adopted or cancelled.
  std::function<void(TBrontavelResultsView&)> OnBuilt;

  // Builds the text of Results with Options (the summary text when
  // Summary) and shows it; Incremental reuses the shown text's unchanged
  // file blocks when it shows the same results with the same options.
  void Refresh(TBrontavelResults* Results, const TResultsOptions& Options, bool Summary, bool Incremental);
  // Shows a plain, uncoloured text.
  void ShowMessage(const std::u16string& Text);
  // Empties the text.
  void CancelBuild();
  // Returns once the text of the last Refresh is shown.
  void WaitForBuild();
  // The event that tells the view a build has ended.
  static constexpr int kMsgResultsBuilt = 1044;
  // Shows a text built elsewhere, in place of the one shown.
  void ShowDocument(std::unique_ptr<TBrontavelData> Text);
  // The 0-based line of the caret, and the caret put at a line's start.
  int32_t CaretLine();
  void SetCaretLine(int32_t Line);
  // The whole text shown.
  std::u16string Text();

 protected:
  bool event(QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;

 private:
  void Adopt(std::unique_ptr<TBrontavelData> New);
  // Aborts a running build and waits for its thread.
  void StopBuild();
  // The build thread; it owns building_ until it hands it over as pending_.
  std::thread thread_;
  std::mutex mutex_;
  TBrontavelData* building_ = nullptr;
  std::unique_ptr<TBrontavelData> pending_;
  bool terminated_ = false;
};

class TKVStringEditorControl;
// Shows the sample of the results colours in a preview control, coloured by
// Parser: a step header, paths, numbered matches, a replacement, counts, a
// warning, an error and the ten fountain colours.
void ShowBrontavelColorSample(TKVStringEditorControl& Control, TSyntaxParserBrontavel& Parser);

// A 32-bit millisecond tick count of a steady clock.
uint32_t TickCount32();

}  // namespace vtq
