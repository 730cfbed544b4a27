/*
 * Ties each coloured run of a result to the piece of the test subject it came from and looks the
 * link up in both directions. Test threads append runs while they write text; a run stores only
 * its start, so it ends where the next one begins or at the end of the text. ClickAt goes from a
 * result position to the subject through ClickRun, and FindResultRange goes from a subject offset
 * to the result.
 */
#include "panels/test_result_syntax.h"

#include <algorithm>

#include "buffer/edit_data.h"
#include "editor/core/linear_editor.h"
#include "panels/test_colors.h"
#include "panels/test_host.h"

namespace vtq {

// --- TSyntaxDataTestResult ---

void TSyntaxDataTestResult::AddSyntaxRange(int32_t Color, int32_t Offset, int32_t SubjectStart, int32_t SubjectStop) {
  AddSyntax(Color, Offset);
  const size_t Index = size_t(RunCount() - 1);
  // The two arrays grow with the capacity of the run store, not run by run, so they are usually
  // longer than RunCount(); unused slots hold -1.
  if (SubjectStarts.size() < size_t(RunCapacity())) {
    SubjectStarts.resize(size_t(RunCapacity()), -1);
    SubjectStops.resize(size_t(RunCapacity()), -1);
  }
  SubjectStarts[Index] = SubjectStart;
  SubjectStops[Index] = SubjectStop;
}

void TSyntaxDataTestResult::SubjectRange(int32_t Index, int32_t& Start, int32_t& Stop) const {
  Start = Stop = -1;
  if (Index < 0 || Index >= RunCount() || size_t(Index) >= SubjectStarts.size()) return;
  Start = SubjectStarts[size_t(Index)];
  Stop = SubjectStops[size_t(Index)];
}

bool TSyntaxDataTestResult::ClickRun(int32_t Offset, int32_t TextEnd, int32_t& RunStart, int32_t& RunStop,
                                     int32_t& SubjectStart, int32_t& SubjectStop) const {
  TSyntaxDataLock Guard(*this);
  if (RunCount() == 0) return false;
  const int32_t Index = FindRun(Offset);
  SubjectRange(Index, SubjectStart, SubjectStop);
  // This also covers an index out of range, for which SubjectRange gives -1, so GetSyntax below
  // gets a valid index.
  if (SubjectStart < 0) return false;
  RunStart = GetSyntax(Index).Start;
  RunStop = Index + 1 < RunCount() ? GetSyntax(Index + 1).Start : TextEnd;
  return true;
}

bool TSyntaxDataTestResult::FindSubjectOffset(int32_t SubjectOffset, int32_t TextEnd, int32_t& ResultStart,
                                              int32_t& ResultStop) const {
  TSyntaxDataLock Guard(*this);
  const int32_t Count = RunCount();
  // An entry is a match, replacement or item run (colours 1 and 2) that stands
  // for a subject range; entries come in subject order, other runs between.
  auto IsEntry = [&](int32_t Index) {
    const int32_t Color = GetSyntax(Index).ColorIndex;
    return (Color == 1 || Color == 2) && size_t(Index) < SubjectStarts.size() && SubjectStarts[size_t(Index)] >= 0;
  };
  auto EntryFrom = [&](int32_t Index) {
    while (Index < Count && !IsEntry(Index)) ++Index;
    return Index;
  };
  // The last index whose first entry at or after it starts at or before the
  // offset: that entry is the last one starting there.
  int32_t Lo = 0, Hi = Count - 1, Found = -1;
  // Take five runs where run 1 stands for [4, 7) and run 3 for [10, 12). Offset 11: Mid 2 leads to
  // entry 3, which starts at 10, so Found is 3. Offset 8: entry 3 starts too late, then Mid 0
  // leads to entry 1, but 8 is past its stop 7 and the result is false.
  while (Lo <= Hi) {
    const int32_t Mid = Lo + (Hi - Lo) / 2;
    const int32_t Entry = EntryFrom(Mid);
    if (Entry < Count && SubjectStarts[size_t(Entry)] <= SubjectOffset) {
      Found = Entry;
      Lo = Entry + 1;
    } else {
      Hi = Mid - 1;
    }
  }
  if (Found < 0 || SubjectOffset >= SubjectStops[size_t(Found)]) return false;
  ResultStart = GetSyntax(Found).Start;
  ResultStop = Found + 1 < Count ? GetSyntax(Found + 1).Start : TextEnd;
  return true;
}

bool TSyntaxDataTestResult::FindResultRange(int32_t SubjectOffset, int32_t TextEnd, int32_t& ResultStart,
                                            int32_t& ResultStop) const {
  return MapsSubject && FindSubjectOffset(SubjectOffset, TextEnd, ResultStart, ResultStop);
}

void TSyntaxDataTestResult::Clear() {
  TSyntaxDataStatic::Clear();
  SubjectStarts.clear();
  SubjectStops.clear();
}

// --- TSyntaxParserTestResult ---

TSyntaxParserTestResult::TSyntaxParserTestResult() {
  for (auto& C : Colors) C = std::make_unique<TSyntaxColor>();
}

TSyntaxColor* TSyntaxParserTestResult::GetSyntaxColors(int32_t Index) {
  // An index outside 1 to 5 falls back to the plain colour, so the pointer is valid for every
  // index.
  return Colors[Index >= 1 && Index <= 5 ? Index : 0].get();
}

void TSyntaxParserTestResult::ApplyColors(const TSyntaxColors& Scheme) {
  const TSyntaxColorsVantorique& S = AsVantoriqueScheme(Scheme);
  static constexpr int32_t kEntries[6] = {0, 2, 4, 3, 5, 10};
  for (int i = 0; i < 6; ++i) Colors[i]->AssignColors(*S.GetColors(kEntries[i]));
}

std::unique_ptr<TSyntaxData> TSyntaxParserTestResult::CreateSyntaxData() {
  return std::make_unique<TSyntaxDataTestResult>();
}

bool TSyntaxParserTestResult::ClickAt(TKVLinearEditor* Editor, int32_t Position) {
  // The cast gives null when no result runs are attached, and the click is then left unhandled.
  auto* D = dynamic_cast<TSyntaxDataTestResult*>(SyntaxData);
  if (!D || !Editor || !Editor->Data) return false;
  int32_t RunStart = 0, RunStop = 0, SubjectStart = 0, SubjectStop = 0;
  if (!D->ClickRun(Position, Editor->Data->Size, RunStart, RunStop, SubjectStart, SubjectStop)) return false;
  // The run is selected even when no host is installed; only the selection in the subject needs
  // one.
  Editor->SelectOffsets(RunStart, RunStop, false);
  if (IVantoTestHost* Host = VantoTestHost()) Host->SelectTestSubject(SubjectStart, SubjectStop);
  return true;
}

}  // namespace vtq
