#pragma once
// The colours of the test result pane. A test operation writes its result
// text together with colour runs (TSyntaxDataTestResult), each run carrying
// the range of the test subject it stands for, so that a click on a coloured
// piece selects that piece in the subject, and a subject offset can be found
// in a replace-all result. TSyntaxParserTestResult colours nothing itself: it
// holds the six colours, taken from the Test panel's scheme.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "syntax/syntax_parser.h"

namespace vtq {

class TSyntaxDataTestResult : public TSyntaxDataStatic {
 public:
  // Parallel to the runs: the subject range of each run (-1 for none).
  std::vector<int32_t> SubjectStarts;
  std::vector<int32_t> SubjectStops;
  // The result follows the subject with replacements (replace all, the
  // replacement list).
  bool MapsSubject = false;

  // Appends a run of Color at Offset standing for [SubjectStart, SubjectStop).
  void AddSyntaxRange(int32_t Color, int32_t Offset, int32_t SubjectStart, int32_t SubjectStop);
  // The subject range of run Index (-1, -1 for none or out of range).
  void SubjectRange(int32_t Index, int32_t& Start, int32_t& Stop) const;
  // The run at Offset of a result of TextEnd bytes when it stands for a
  // subject range: the run's result range and its subject range.
  bool ClickRun(int32_t Offset, int32_t TextEnd, int32_t& RunStart, int32_t& RunStop, int32_t& SubjectStart,
                int32_t& SubjectStop) const;
  // The result range of the entry (a match, replacement or item run with a
  // subject range) whose subject range holds SubjectOffset, found by halving
  // over the entries, which follow the subject's order; false outside every
  // entry. Group runs inside an entry are not entries.
  bool FindSubjectOffset(int32_t SubjectOffset, int32_t TextEnd, int32_t& ResultStart, int32_t& ResultStop) const;
  // The same, only for a result that mirrors the subject (MapsSubject).
  bool FindResultRange(int32_t SubjectOffset, int32_t TextEnd, int32_t& ResultStart, int32_t& ResultStop) const;
  void Clear() override;
};

class TSyntaxParserTestResult : public TSyntaxParserStatic {
 public:
  TSyntaxParserTestResult();
  std::u16string ClassName() const override { return u"TSyntaxParserTestResult"; }

  // 0 plain, 1 and 2 matches/items, 3 and 4 groups, 5 status messages.
  std::unique_ptr<TSyntaxColor> Colors[6];

  int32_t GetColorCount() override { return 6; }
  TSyntaxColor* GetSyntaxColors(int32_t Index) override;
  std::u16string GetSyntaxColorNames(int32_t) override { return {}; }
  void SetDefaultColors() override {}
  // Takes scheme entries 0, 2, 4, 3, 5 and 10 of a TSyntaxColorsVantorique;
  // raises EInvalidCast for another scheme class.
  void ApplyColors(const TSyntaxColors& Scheme) override;
  std::unique_ptr<TSyntaxData> CreateSyntaxData() override;
  // A click on a run that stands for a subject range selects the run in the
  // result and the range in the test subject.
  bool ClickAt(TKVLinearEditor* Editor, int32_t Position) override;
};

}  // namespace vtq
