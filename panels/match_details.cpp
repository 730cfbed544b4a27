/*
 * Turns one match into a text buffer with colour runs and fold ranges, copies chains of saved
 * groups, and hands finished details to a pane. BuildMatchDetails drives a writer that appends to
 * the buffer and widens the column widths as it goes; colour runs and folds are recorded as
 * offsets in that buffer, so text must be appended in display order. ShowMatchDetailsIn then
 * consumes the result.
 */
#include "panels/match_details.h"

#include <algorithm>

#include "panels/messages.h"
#include "panels/test_host.h"
#include "panels/test_threads.h"
#include "pattern/pattern_group.h"
#include "platform/format.h"

namespace vtq {

namespace {

// Writes the details into one result buffer with its colour runs.
class TDetailsWriter {
 public:
  TDetailsWriter(TKVEditorData& Subject, TMatchDetails& Out) : subject_(Subject), out_(Out) {
    out_.Text = std::make_unique<TKVEditorFile>();
    out_.Text->Reset(TestResultEncoding(Subject.Encoding));
    out_.Runs = std::make_unique<TSyntaxDataTestResult>();
    out_.Runs->AddSyntaxRange(0, 0, -1, -1);
    // At least 1, since offsets are divided by it. A 2,000,000-byte subject with 2-byte units has
    // 1,000,000 units, hence a NumberWidth of 7.
    unit_ = std::max(Subject.MinCharBytes, 1);
    const std::u16string Digits = Decimal(Subject.Size / unit_);
    out_.NumberWidth = std::max<int32_t>(int32_t(Digits.size()), 6);
  }

  int32_t Size() const { return out_.Text->Size; }
  void Write(const std::u16string& S) { out_.Text->AppendString(S); }
  // A label and its tab; the label column widens to hold it.
  void Label(const std::u16string& S) {
    out_.LabelWidth = std::max(out_.LabelWidth, int32_t(S.size()));
    Write(S + u"\t");
  }
  std::u16string Number(int32_t Value) const {
    std::u16string S = Decimal(Value);
    if (int32_t(S.size()) < out_.NumberWidth) S.insert(0, size_t(out_.NumberWidth - int32_t(S.size())), u' ');
    return S;
  }
  // The subject's text between two offsets (either order) in Color, with
  // tab, start, tab and length after it, and a line break.
  void RangeLine(int32_t Color, int32_t Start, int32_t Stop) {
    const int32_t From = std::min(Start, Stop), To = std::max(Start, Stop);
    // An empty or negative range adds no text and no run, but its line with the numbers is still
    // written. With 2-byte units, offsets 10 and 16 give start 5 and length 3.
    if (From < To && From >= 0) {
      const int32_t At = Size();
      out_.Text->AppendDataRange(subject_, From, To);
      Piece(Color, At, From, To);
      out_.TextWidth = std::max(out_.TextWidth, out_.Text->CountChars(At, Size()));
    }
    Write(u"\t" + Number(From / unit_) + u"\t" + Number((To - From) / unit_) + u"\r\n");
  }
  // A run of Color from At to the current end, then plain text again.
  void Piece(int32_t Color, int32_t At, int32_t SubjectStart, int32_t SubjectStop) {
    out_.Runs->AddSyntaxRange(Color, At, SubjectStart, SubjectStop);
    // Ends the coloured run at the current end, so Piece must follow its text directly, before the
    // next Write.
    out_.Runs->AddSyntaxRange(0, Size(), -1, -1);
  }

  static std::u16string Decimal(int64_t V) {
    const std::string S = std::to_string(V);
    return std::u16string(S.begin(), S.end());
  }

 private:
  TKVEditorData& subject_;
  TMatchDetails& out_;
  int32_t unit_ = 1;
};

}  // namespace

TMatchDetails BuildMatchDetails(TKVEditorData& Subject, const TPatternGroupSaved* Groups, bool HasReplacement,
                                const std::u16string& Replacement, int32_t Number, int32_t Count,
                                const std::u16string& StatusMessage) {
  TMatchDetails D;
  D.Number = Number;
  D.Count = Count;
  TDetailsWriter W(Subject, D);
  // Even numbers take the alternate pair of colours.
  const bool Alternate = Number >= 1 && Number % 2 == 0;
  const int32_t MatchColor = Alternate ? 2 : 1;
  const int32_t GroupColor = Alternate ? 4 : 3;
  if (Number >= 1) W.Write(Format(kMsgTestMatchHeader, {Number, Count}));
  // Written even without a header, so the match text starts after a tab as the labelled rows do;
  // the width taken next includes this tab.
  W.Write(u"\t");
  D.LabelWidth = D.Text->CountChars(0, W.Size());
  if (Groups) W.RangeLine(MatchColor, Groups->Start, Groups->Stop);
  if (HasReplacement) {
    W.Label(kMsgTestReplacementLabel);
    if (!Replacement.empty()) {
      const int32_t At = W.Size();
      W.Write(Replacement);
      W.Piece(MatchColor, At, -1, -1);
    }
    // The extra tab leaves the start column empty: a replacement has a length but no place in the
    // subject.
    W.Write(u"\t\t" + W.Number(int32_t(Replacement.size())) + u"\r\n");
  }
  for (const TPatternGroupSaved* G = Groups ? Groups->Next : nullptr; G; G = G->Next) {
    const auto* History = dynamic_cast<const TPatternGroupSavedHistory*>(G);
    const bool Folded = History && History->Count > 0;
    const int32_t FoldStart = W.Size();
    const bool Named = !G->Name.empty();
    if (G->Start < 0 || G->Stop < 0) {
      if (Named)
        W.Write(std::u16string(kMsgTestGroupLabel) + u"\"" + G->Name + u"\"" + kMsgTestGroupAbsentNamed + u"\r\n");
      else
        W.Write(TDetailsWriter::Decimal(G->Number) + u" " + kMsgTestGroupAbsent + u"\r\n");
    } else {
      W.Label(std::u16string(kMsgTestGroupLabel) +
              (Named ? u"\"" + G->Name + u"\":" : u" " + TDetailsWriter::Decimal(G->Number) + u":"));
      W.RangeLine(GroupColor, G->Start, G->Stop);
    }
    if (!Folded) continue;
    // The smallest of the three bounds the index, should Count exceed the size of either vector.
    const size_t Captures = std::min({size_t(History->Count), History->Starts.size(), History->Stops.size()});
    for (size_t i = 0; i < Captures; ++i) {
      W.Label(Format(kMsgTestIteration, {int32_t(i)}));
      W.RangeLine(GroupColor, History->Starts[i], History->Stops[i]);
    }
    // Reaches from the group's own line past its last iteration, which is why FoldStart was taken
    // before the label.
    D.Folds.push_back({FoldStart, W.Size(), 1});
  }
  if (!StatusMessage.empty()) {
    const int32_t At = W.Size();
    W.Write(StatusMessage);
    // No closing run is needed, as nothing is written after this text.
    D.Runs->AddSyntaxRange(5, At, -1, -1);
  }
  return D;
}

TPatternGroupSavedOwner CopySavedGroups(const TPatternGroupSaved* Groups) {
  TPatternGroupSavedOwner Head;
  TPatternGroupSaved* Last = nullptr;
  for (const TPatternGroupSaved* G = Groups; G; G = G->Next) {
    TPatternGroupSaved* Copy;
    if (const auto* H = dynamic_cast<const TPatternGroupSavedHistory*>(G)) {
      // The loop never sets Next itself: the previous copy goes to the constructor, and Head takes
      // the first. The derived type must be kept, or the captures would be lost and
      // BuildMatchDetails could not fold them.
      auto* C = new TPatternGroupSavedHistory(Last, G->Start, G->Stop, G->Name, G->Number);
      C->Count = H->Count;
      C->Starts = H->Starts;
      C->Stops = H->Stops;
      Copy = C;
    } else {
      Copy = new TPatternGroupSaved(Last, G->Start, G->Stop, G->Name, G->Number);
    }
    if (!Head) Head.reset(Copy);
    Last = Copy;
  }
  return Head;
}

void ShowMatchDetailsIn(IRegexTestResultPane& Pane, TMatchDetails Details) {
  // The old runs go first because their offsets belong to the old text; the new runs and folds
  // wait until the new text is in place.
  Pane.SetResultRuns(nullptr);
  Pane.SetResultText(u"", false);
  Pane.SetMatchColumns(Details.Number, Details.Count, Details.LabelWidth, Details.TextWidth, Details.NumberWidth);
  Pane.SetSubjectSync(false);
  Pane.SetResultData(std::move(Details.Text));
  Pane.SetResultRuns(std::move(Details.Runs));
  if (!Details.Folds.empty()) Pane.AddFoldingRanges(Details.Folds);
}

}  // namespace vtq
