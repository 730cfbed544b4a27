#pragma once
// File navigation schemes and their parser.
//
// A scheme describes, as a set of patterns, which constructs of a text are
// listed in the folding editor's navigator tree, which text ranges belong to
// them, which of those fold and how the text is coloured. Each layout (a
// context such as the body of a block) has one pattern with one alternative
// per element; a match of an element creates outline nodes and ranges from
// its node templates, enters another layout (pushing a toggle on the layout
// stack), returns from one, closes entered layouts through their end
// patterns, or only adds a folding range or a coloured run.
//
// What a scheme must provide (a scheme is built by code: no scheme file
// format exists): at least one layout, each with its Matcher; one group chain
// shared by all the scheme's patterns, starting at SchemeGroups, holding
// every group the elements and templates name; and, after each successful
// find with a layout's Matcher, CurrentElement set to the element whose
// alternative matched: bind ElementMatched as the OnMatch event of the last
// token of each alternative, with the element as the token's action data.
//
// A parse runs in a TFileNavigatorParserThread over the editor's own text
// buffer. It does not pause for changes of the text: at the end of the loop
// step in which it sees a pause request it abandons the parse (IsParsing
// turns False at once) and lets the change go ahead. A finished parse hands
// its outline to the main thread through Synchronize: ParsedData is set only
// while OnParsed runs, and the handler takes it over with TakeParsedData
// (an outline not taken is freed).
//
// Ownership: the navigator owns its layouts, the matchers handed to
// AdoptMatcher and the group chain (freed last); a layout owns its elements,
// an element its node templates and end matcher.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "buffer/edit_data.h"
#include "buffer/edit_data_threads.h"
#include "editor/core/text_folding.h"
#include "editor/hexide/file_navigator_data.h"
#include "pattern/pattern_group.h"
#include "pattern/pattern_matcher.h"
#include "pattern/pattern_token.h"
#include "pattern/replacement.h"

namespace vtq {

class TFileNavigator;
class TFileNavigatorLayout;
class TFileNavigatorParserThread;
class TSyntaxDataStatic;

using TFileNavigatorRangeList = std::vector<TFileNavigatorDataRange*>;  // not owning

class TFileNavigatorNodeTemplate {
 public:
  ~TFileNavigatorNodeTemplate();

  std::unique_ptr<TPatternReplacement> CaptionTemplate;
  TPatternGroup* StartGroup = nullptr;
  TPatternGroup* StopGroup = nullptr;
  std::unique_ptr<TFileNavigatorNodeTemplate> FirstChildTemplate;
  std::unique_ptr<TFileNavigatorNodeTemplate> NextTemplate;
  bool SortNodes = false;
  bool MergeNodes = false;
  bool CaseSensitive = false;
  bool MakeRange = false;
  bool IsMainRange = false;
  // 0 StartGroup's capture start; 1 its end; 2 the previous sibling's main
  // range Stop (StartLink 1); 3 the parent's main range Start (StartLink 2);
  // 4 the capture start (StartLink 3).
  uint8_t StartKind = 0;
  // 0 StopGroup's capture start, any other value its end; 2, 3, 8, 9, 10
  // close the range later, 4 to 7 link it.
  uint8_t StopKind = 0;
  bool FoldRange = false;
  uint8_t ParentMode = 0;
  int32_t ParentLevels = 0;
  uint8_t AfterMode = 0;
  int32_t AfterLevels = 0;
  TFileNavigatorNodeTemplate* RememberTemplate = nullptr;  // not owned
};

class TFileNavigatorElement : public TPatternActionData {
 public:
  int32_t ColorIndex = 0;
  std::unique_ptr<TFileNavigatorNodeTemplate> NodeTemplate;
  std::unique_ptr<TPatternMatcher> EndMatcher;
  TPatternGroup* SwitchGroup = nullptr;
  TPatternGroup* CloseGroup = nullptr;
  TFileNavigatorLayout* NextLayout = nullptr;
  TPatternGroup* FoldStartGroup = nullptr;
  TPatternGroup* FoldStopGroup = nullptr;
  // 0 no switch; 4 and 5 return; any other value enters NextLayout (1, 2
  // and 3 also move the search window).
  uint8_t SwitchKind = 0;
  bool KeepGroups = false;
  int32_t PopLevels = 0;
  // 0 no close search; 1 from CloseGroup's capture start, else its end.
  uint8_t CloseKind = 0;
  bool FoldOnly = false;
  bool OnlyForKind2 = false;
  uint8_t FoldStartKind = 0;
  uint8_t FoldPlace = 0;
};

class TFileNavigatorLayout {
 public:
  explicit TFileNavigatorLayout(std::u16string AName = {}) : Name(std::move(AName)) {}

  TPatternMatcher* Matcher = nullptr;  // not owned
  // Ranges whose Stop becomes the start of the next match / search in this
  // layout; created by the first parse.
  std::unique_ptr<TFileNavigatorRangeList> PendingAtMatch;
  std::unique_ptr<TFileNavigatorRangeList> PendingAtSearch;
  std::u16string Name;
  std::vector<std::unique_ptr<TFileNavigatorElement>> Elements;
};

// One entry of the layout stack.
class TFileNavigatorToggle {
 public:
  TFileNavigatorToggle(TFileNavigatorLayout* ALayout, TPatternGroupSaved* ASavedGroups, const PosKVEdit& ASavedEnd,
                       TPatternMatcher* AEndMatcher, std::unique_ptr<TFileNavigatorRangeList> ACloseAtStart,
                       std::unique_ptr<TFileNavigatorRangeList> ACloseAtEnd, int32_t APopLevels)
      : Layout(ALayout),
        SavedGroups(ASavedGroups),
        SavedEnd(ASavedEnd),
        EndMatcher(AEndMatcher),
        CloseAtStart(std::move(ACloseAtStart)),
        CloseAtEnd(std::move(ACloseAtEnd)),
        PopLevels(APopLevels) {}

  TFileNavigatorLayout* Layout;
  TPatternGroupSavedOwner SavedGroups;
  PosKVEdit SavedEnd;
  TPatternMatcher* EndMatcher;  // not owned
  std::unique_ptr<TFileNavigatorRangeList> CloseAtStart;
  std::unique_ptr<TFileNavigatorRangeList> CloseAtEnd;
  int32_t PopLevels;
};

class TFileNavigator {
 public:
  TFileNavigator() = default;
  ~TFileNavigator();
  TFileNavigator(const TFileNavigator&) = delete;
  TFileNavigator& operator=(const TFileNavigator&) = delete;

  std::vector<std::unique_ptr<TFileNavigatorLayout>> Layouts;
  TPatternGroup* SchemeGroups = nullptr;  // owned chain (FreeList)
  TFileNavigatorElement* CurrentElement = nullptr;
  bool LinkStops = false;
  bool LinkStarts = false;
  TFileNavigatorData* ParsedData = nullptr;  // only while OnParsed runs
  TTextFoldingChars FoldingRanges;
  TSyntaxDataStatic* ColorData = nullptr;  // not owned; nil when the scheme does not colour

  // Starts a parse of Text: Kind 0 makes no bare folding ranges, 1 those of
  // elements without OnlyForKind2, 2 all. Waits first (running synchronised
  // calls) until an earlier parse of this navigator has ended.
  void StartParse(TKVEditorData* Text, uint8_t Kind, std::function<void()> OnParsed);
  // Stops the running parse and waits for it; it hands nothing over.
  void CancelParse();
  bool IsParsing() const { return ParserThread.load() != nullptr; }
  // Waits (running synchronised calls) until every parse of this navigator,
  // an abandoned one still winding down included, has ended.
  void WaitForParses();
  // The running parse, or nil.
  TFileNavigatorParserThread* GetParserThread() const { return ParserThread.load(); }
  int32_t LayoutCount() const { return int32_t(Layouts.size()); }
  // The layout at Index; nil outside the list.
  TFileNavigatorLayout* GetLayout(int32_t Index) const;
  // For OnParsed: takes the new outline over.
  std::unique_ptr<TFileNavigatorData> TakeParsedData();

  // Keeps a matcher (a layout's) until the navigator is freed.
  TPatternMatcher* AdoptMatcher(std::unique_ptr<TPatternMatcher> Matcher);
  // The OnMatch event of each alternative's last token: the token's action
  // data is the element that matched.
  TPatternTokenVerdict ElementMatched(TPatternMatcherState* State);

 private:
  friend class TFileNavigatorParserThread;
  std::atomic<TFileNavigatorParserThread*> ParserThread{nullptr};
  // Guards handing the thread reference between the thread and CancelParse.
  std::mutex thread_mutex_;
  // Parse threads of this navigator that have not ended yet.
  std::atomic<int32_t> running_{0};
  std::vector<std::unique_ptr<TPatternMatcher>> matchers_;

  // Clears ParserThread when it still refers to Thread.
  void ReleaseParserThread(TFileNavigatorParserThread* Thread);
};

class TFileNavigatorParserThread : public TThreadKVEditData {
 public:
  // Binds the thread to Text; the caller starts it.
  TFileNavigatorParserThread(TFileNavigator* ANavigator, TKVEditorData* AText, uint8_t AKind,
                             std::function<void()> AOnParsed);
  ~TFileNavigatorParserThread() override;

  TFileNavigator* const Navigator;
  TKVEditorData* const Text;
  const uint8_t Kind;

  // A parse does not pause for a change: it abandons itself instead.
  void DataModified(int32_t Delta) override;

 protected:
  void Execute() override;
  void DoTerminate() override;

 private:
  std::unique_ptr<TFileNavigatorData> Root;
  std::function<void()> OnParsed;
  TPatternMatcher* CurrentMatcher = nullptr;
  TFileNavigatorNodeTemplate* RememberTemplate = nullptr;
  TFileNavigatorDataNode* RememberedNode = nullptr;
  std::unique_ptr<TFileNavigatorRangeList> CloseAtNextMatch;
  std::unique_ptr<TFileNavigatorRangeList> CloseAtStart;
  std::unique_ptr<TFileNavigatorRangeList> CloseAtEnd;
  std::vector<std::unique_ptr<TFileNavigatorToggle>> Stack;
  // The text changed after the parse read it (set by the changing thread).
  std::atomic<bool> TextChanged{false};
  // The parse gave itself up for a change of the text.
  bool Abandoned = false;
  int32_t Size = 0;
  PosKVEdit S;  // search start
  PosKVEdit E;  // search end
  int32_t MatchStart = 0;

  void Parse();
  void BuildNodes(TFileNavigatorNodeTemplate* Template, TFileNavigatorDataNode* Parent, TFileNavigatorLayout* Layout);
  void ApplyStartLinks(TFileNavigatorDataNode* Node);
  void ApplyStopLinks(TFileNavigatorDataNode* Node);
  void RebuildFoldingRanges();
  // Puts a new range on the list of its stop place (2, 3, 8, 9, 10).
  void QueueRange(TFileNavigatorDataRange* Range, uint8_t Place, TFileNavigatorLayout* Layout);
  // Gives every range of List the stop X (the search start for -1).
  void CloseList(TFileNavigatorRangeList* List, int32_t X);
  void ErrorOutline(const std::u16string& Second, const std::u16string& Third);
  // Abandons the parse for a pending change of the text.
  void Abandon();
  void HandOver();
  void ClearPendingLists();
  // A cursor at Offset, kept inside the text.
  PosKVEdit CursorAt(int32_t Offset);
  // Restores the shared groups from a snapshot (nothing for nil).
  void RestoreGroups(const TPatternGroupSaved* Saved);
};

// The exception's class name as the system shows it: the unqualified C++
// class name.
std::u16string ExceptionClassName(const std::exception& E);

}  // namespace vtq
