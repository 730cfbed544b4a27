/*
 * Keeps the coloured runs of a text, each a start and a colour index, and brings them up to date
 * after edits without parsing everything again. Edits only widen one pending window; the stored
 * runs keep their old positions until a pass ends. BeginParse adapts the parsed range, AddSyntax
 * gathers new runs in a separate buffer, and EndParse works out what changed, merges the buffer
 * into the live runs and clears the edit. The static variant writes its runs directly instead. A
 * view holds main data and possibly alternate data, and passes edits on to both.
 */
#include "syntax/syntax_data.h"

#include <algorithm>

#include "syntax/syntax_parser.h"

namespace vtq {

namespace {

// Answers at least one block, even for 0: one run more than a block holds gives two blocks.
int32_t RoundUpToBlock(int32_t Count) {
  return std::max<int32_t>(kSyntaxRunBlock, (Count + kSyntaxRunBlock - 1) / kSyntaxRunBlock * kSyntaxRunBlock);
}

}  // namespace

// --- Edits ---

void TSyntaxData::TextInserted(int32_t Position, int32_t Count) {
  // The window is given in positions of the text after the edit. A later edit widens it: with
  // 10..15 and delta 5 pending, 2 characters inserted at 11 give 10..17 and delta 7.
  if (!EditPending()) {
    edit_from_ = Position;
    edit_to_ = Position + Count;
    edit_delta_ = Count;
    return;
  }
  edit_from_ = std::min(edit_from_, Position);
  if (Position + Count < edit_to_) {
    edit_to_ += Count;
  } else {
    edit_to_ = Position + Count;
  }
  edit_delta_ += Count;
}

void TSyntaxData::TextDeleted(int32_t Position, int32_t Count, int32_t Length) {
  if (!EditPending()) {
    edit_from_ = Position;
    edit_to_ = Position;
    edit_delta_ = -Count;
  } else {
    edit_from_ = std::min(edit_from_, Position);
    // A deletion that reaches past the window ends it at Position: with 10..15 pending, deleting 8
    // characters at 12 leaves 10..12.
    if (edit_to_ < Position + Count) {
      edit_to_ = Position;
    } else {
      edit_to_ -= Count;
    }
    edit_delta_ -= Count;
  }
  if (Length < edit_to_) {
    edit_to_ = Length;
    edit_from_ = std::min(edit_from_, Length);
  }
}

void TSyntaxData::TextReplaced(int32_t Position, int32_t OldCount, int32_t NewCount, int32_t Delta,
                               int32_t Length) {
  if (!EditPending()) {
    edit_from_ = Position;
    edit_to_ = Position + NewCount;
    edit_delta_ = Delta;
  } else {
    edit_from_ = std::min(edit_from_, Position);
    // With 10..15 and delta 5 pending, replacing 4 characters at 12 by 1 ends the window at 13 and
    // leaves delta 2.
    if (edit_to_ < Position + std::max(OldCount, NewCount)) {
      edit_to_ = Position + NewCount;
    } else {
      edit_to_ += Delta;
    }
    edit_delta_ += Delta;
  }
  if (Length < edit_to_) {
    edit_to_ = Length;
    edit_from_ = std::min(edit_from_, Length);
  }
}

// The delta must return to 0 with the window, because NextRunStart and MergePass apply it without
// asking whether an edit is pending.
void TSyntaxData::ClearEdit() {
  edit_from_ = -1;
  edit_to_ = 0;
  edit_delta_ = 0;
}

// Turns a position in the current text into one that fits the stored runs. After 5 characters
// inserted at 10, position 20 becomes 15, while 12, inside the new text, is held at 10.
int32_t TSyntaxData::OldPosition(int32_t Position) const {
  if (!EditPending() || Position <= edit_from_) return Position;
  return std::max(edit_from_, Position - edit_delta_);
}

// The way back from OldPosition: after 4 characters deleted at 10, an old start of 20 becomes 16,
// and one of 12, inside the deleted text, becomes 10.
int32_t TSyntaxData::CurrentPosition(int32_t Old) const {
  if (!EditPending() || Old < edit_from_) return Old;
  return std::max(edit_from_, Old + edit_delta_);
}

// --- Arrays ---

void TSyntaxData::ReserveRuns(int32_t Count) {
  if (Count > RunCapacity()) runs_.resize(RoundUpToBlock(Count));
}

void TSyntaxData::AppendPassRun(const TSyntax& Run) {
  // Pass runs grow apart from the live runs, so EndParse still has the old ones to compare with.
  if (pass_count_ >= static_cast<int32_t>(pass_runs_.size())) pass_runs_.resize(pass_runs_.size() + kSyntaxRunBlock);
  pass_runs_[pass_count_++] = Run;
}

void TSyntaxData::AddSyntax(int32_t ColorIndex, int32_t Start) {
  AppendPassRun({Start, ColorIndex});
  last_color_ = ColorIndex;
}

void TSyntaxData::AddSyntaxArray(const TSyntaxData& Other) {
  if (Other.run_count_ == 0) return;
  const int32_t Need = pass_count_ + Other.run_count_;
  if (Need > static_cast<int32_t>(pass_runs_.size())) pass_runs_.resize(RoundUpToBlock(Need));
  // Starts are copied unshifted, so the other data must use the same text positions.
  std::copy_n(Other.runs_.begin(), Other.run_count_, pass_runs_.begin() + pass_count_);
  pass_count_ = Need;
  last_color_ = Other.runs_[Other.run_count_ - 1].ColorIndex;
}

int32_t TSyntaxData::FindRun(int32_t Position) const {
  // The last run whose start is <= Position.
  const auto End = runs_.begin() + run_count_;
  // Needs the runs sorted by start. With starts 0, 5 and 9, position 7 finds the run at 9 and
  // steps back to index 1. A position before the first run also answers 0, so the answer alone
  // does not prove that the run holds it.
  const auto It = std::upper_bound(runs_.begin(), End, Position,
                                   [](int32_t P, const TSyntax& R) { return P < R.Start; });
  return It == runs_.begin() ? 0 : static_cast<int32_t>(It - runs_.begin()) - 1;
}

int32_t TSyntaxData::GetColorAt(int32_t Position, int32_t& RunStart) const {
  if (run_count_ == 0) {
    RunStart = text_start_;
    return 0;
  }
  const TSyntax& R = runs_[FindRun(OldPosition(Position))];
  RunStart = CurrentPosition(R.Start);
  return R.ColorIndex;
}

int32_t TSyntaxData::ColorStartingAt(int32_t Position) const {
  if (run_count_ == 0) return -1;
  if (EditPending() && Position > edit_from_) Position -= edit_delta_;
  const TSyntax& R = runs_[FindRun(Position)];
  return R.Start == Position ? R.ColorIndex : -1;
}

int32_t TSyntaxData::NextRunStart(int32_t Position, int32_t& Color) const {
  if (run_count_ == 0) return -1;
  // Applies the delta without looking where the edit is, so Position is expected to lie after it.
  // Color is written only on success.
  const int32_t Next = FindRun(Position - edit_delta_) + 1;
  if (Next >= run_count_) return -1;
  const int32_t Start = runs_[Next].Start + edit_delta_;
  if (Start >= text_end_) return -1;
  Color = runs_[Next].ColorIndex;
  return Start;
}

int32_t TSyntaxData::FirstRunAtOrAfter(int32_t First, int32_t Position) const {
  if (First >= run_count_) return run_count_;
  const auto It = std::lower_bound(runs_.begin() + First, runs_.begin() + run_count_, Position,
                                   [](const TSyntax& R, int32_t P) { return R.Start < P; });
  return static_cast<int32_t>(It - runs_.begin());
}

TSyntaxArray TSyntaxData::ExtractSyntax(int32_t From, int32_t To) const {
  TSyntaxArray Result;
  if (run_count_ == 0) return Result;
  const int32_t First = FindRun(From);
  int32_t Last = FindRun(To);
  // To is exclusive, so a run starting right there is left out. With runs at 0, 5 and 9,
  // extracting 3..9 gives the starts 0 and 2.
  if (Last > First && runs_[Last].Start == To) --Last;
  for (int32_t i = First; i <= Last; ++i) {
    Result.push_back({i == First ? 0 : runs_[i].Start - From, runs_[i].ColorIndex});
  }
  return Result;
}

// --- Virtual operations ---

void TSyntaxData::InvalidateFrom(int32_t Position) {
  TSyntaxDataLock Guard(*this);
  if (Position >= parsed_to_) return;
  parsed_to_ = Position;
  // The index of the run holding Position becomes the count, so that run goes along with those
  // after it.
  if (run_count_ > 0) run_count_ = FindRun(OldPosition(Position));
}

std::unique_ptr<TSyntaxData> TSyntaxData::Clone() const {
  auto C = std::make_unique<TSyntaxData>();
  C->Assign(*this);
  return C;
}

// Takes the pending edit along with the runs, since their starts can only be read with it. The
// parsed range and the pass runs are not copied.
void TSyntaxData::Assign(const TSyntaxData& Source) {
  if (&Source == this) return;
  TSyntaxDataLock SourceGuard(Source);
  TSyntaxDataLock Guard(*this);
  runs_.assign(Source.runs_.begin(), Source.runs_.end());
  run_count_ = Source.run_count_;
  edit_from_ = Source.edit_from_;
  edit_to_ = Source.edit_to_;
  edit_delta_ = Source.edit_delta_;
}

bool TSyntaxData::IsRangeParsed(int32_t From, int32_t To) const {
  // ParsedFrom -1: nothing is parsed, whatever ParsedTo says.
  return !EditPending() && parsed_from_ != -1 && parsed_from_ <= From && To <= parsed_to_;
}

void TSyntaxData::Reset(int32_t Value) {
  // Only -1 resets; other values leave the data alone.
  if (Value != -1) return;
  TSyntaxDataLock Guard(*this);
  if (runs_.empty()) runs_.resize(kSyntaxRunBlock);
  runs_[0] = {0, 0};
  run_count_ = 1;
  pass_count_ = 0;
  parsed_from_ = -1;
  parsed_to_ = 0;
  ClearEdit();
}

void TSyntaxData::BeginParse(int32_t ATextStart, int32_t ATextEnd, TSyntaxParsedEvent Callback, int32_t Argument) {
  in_pass_ = true;
  text_start_ = ATextStart;
  text_end_ = ATextEnd;
  on_parsed_ = std::move(Callback);
  parsed_arg_ = Argument;
  // Brings the parsed range to current positions, while the runs wait for EndParse. A range behind
  // the window shifts as a whole, one around it moves only its end, and one that runs into it is
  // cut at edit_from_. Parsed 0..100 with 5 characters inserted at 10 becomes 0..105.
  if (EditPending()) {
    if (parsed_from_ >= edit_to_) {
      parsed_from_ += edit_delta_;
      parsed_to_ += edit_delta_;
      if (parsed_from_ < edit_from_) SetParsedRange(-1, 0);
    } else if (parsed_to_ >= edit_to_) {
      parsed_to_ += edit_delta_;
      if (parsed_from_ >= edit_from_) parsed_from_ = edit_to_;
    } else if (parsed_from_ >= edit_from_) {
      SetParsedRange(-1, 0);
    } else if (parsed_to_ > edit_from_) {
      parsed_to_ = edit_from_;
    }
  }
  pass_count_ = 0;
  last_color_ = -1;
}

void TSyntaxData::ReplaceRuns() {
  // EndParse already holds this lock when it calls here, so the lock has to allow nesting in one
  // thread.
  TSyntaxDataLock Guard(*this);
  if (pass_count_ == 0) {
    runs_.assign(kSyntaxRunBlock, TSyntax{});
    runs_[0] = {text_start_, 0};
    run_count_ = 1;
    return;
  }
  // Keeps the text covered from its start: in a text starting at 0, pass runs at 4 and 9 get a run
  // of colour 0 in front, three in all.
  const bool Lead = pass_runs_[0].Start > text_start_;
  const int32_t Count = pass_count_ + (Lead ? 1 : 0);
  ReserveRuns(Count);
  if (Lead) runs_[0] = {text_start_, 0};
  std::copy_n(pass_runs_.begin(), pass_count_, runs_.begin() + (Lead ? 1 : 0));
  run_count_ = Count;
}

void TSyntaxData::EndParse(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) {
  TSyntaxDataLock Guard(*this);
  // Has to come first, as it compares the pass with old runs that the steps below overwrite. Those
  // steps also read the pending edit, which is therefore cleared after them.
  TrimUnchanged(From, To, ChangedFrom, ChangedTo);
  if (run_count_ == 0 || ((From <= parsed_from_ || parsed_from_ == -1) && To >= parsed_to_) ||
      (EditPending() && edit_from_ < From && To < edit_to_)) {
    ReplaceRuns();
    SetParsedRange(From, To);
  } else if (From == To && pass_count_ == 0) {
    ApplyPendingEdit(From);
  } else {
    MergePass(From, To);
    if (parsed_from_ == -1 || parsed_from_ > From) parsed_from_ = From;
    parsed_to_ = std::max(parsed_to_, To);
  }
  if (run_count_ > 1 && runs_[run_count_ - 1].Start >= text_end_) --run_count_;
  ClearEdit();
  in_pass_ = false;
}

// An empty pass: only the pending edit is applied to the runs.
void TSyntaxData::ApplyPendingEdit(int32_t From) {
  if (!EditPending() || edit_from_ > parsed_to_) return;
  // An edit at the very end of the parsed range changes the run it ends, too.
  if (edit_from_ == parsed_to_ || (edit_from_ > parsed_from_ && From < edit_from_)) {
    const int32_t Index = edit_from_ == 0 ? 0 : FindRun(edit_from_ - 1);
    // Gives up the run holding the character before the edit: with runs at 0, 5 and 9 and an edit
    // at 9, the parsed range now ends at 5 and one run is left.
    parsed_to_ = runs_[Index].Start;
    run_count_ = Index;
  } else if (edit_to_ < parsed_from_) {
    for (int32_t i = 1; i < run_count_; ++i) runs_[i].Start += edit_delta_;
  } else {
    const int32_t Keep = FirstRunAtOrAfter(1, edit_to_ - edit_delta_);
    int32_t Out = 1;
    // Out never passes i, so no run is overwritten before it is read.
    for (int32_t i = Keep; i < run_count_; ++i) runs_[Out++] = {runs_[i].Start + edit_delta_, runs_[i].ColorIndex};
    run_count_ = Out;
    // With no run after the window nothing stays parsed.
    if (run_count_ > 1) {
      parsed_from_ = runs_[1].Start;
      parsed_to_ += edit_delta_;
    } else {
      SetParsedRange(-1, 0);
    }
  }
}

// The pass runs replace the old runs they overlap.
void TSyntaxData::MergePass(int32_t From, int32_t To) {
  // H counts the old runs kept in front of the pass: none if the edit or the pass itself begins
  // too early for them, otherwise those starting before From.
  int32_t H;
  if (EditPending() && edit_from_ < From) {
    H = 0;
    parsed_from_ = From;
  } else if (From < parsed_from_ || parsed_from_ == -1) {
    H = 0;
  } else {
    H = FirstRunAtOrAfter(0, From);
  }
  if (H == 0 && (pass_count_ == 0 || pass_runs_[0].Start > text_start_)) {
    runs_[0] = {text_start_, 0};
    H = 1;
  }
  if (H >= run_count_) {
    ReserveRuns(run_count_ + pass_count_);
    std::copy_n(pass_runs_.begin(), pass_count_, runs_.begin() + run_count_);
    run_count_ += pass_count_;
    return;
  }
  int32_t J;
  int32_t Count = pass_count_;
  // The old colour that goes on at To when no old run starts there.
  int32_t Resume = -1;
  // The pass stops inside the edited window, so the old runs behind it are dropped.
  if (EditPending() && To < edit_to_) {
    parsed_to_ = To;
    run_count_ = H;
    J = H;
  } else {
    const int32_t OldTo = To - edit_delta_;
    J = FirstRunAtOrAfter(H, OldTo);
    // Where an old run starts at the same place as the last pass run, the old one is kept, so that
    // no start occurs twice.
    if (J < run_count_ && Count > 0 && runs_[J].Start + edit_delta_ == pass_runs_[Count - 1].Start) --Count;
    // A replaced old run that reaches past the pass keeps its colour there,
    // unless the pass set the colour at its end itself.
    const bool StartsAtTo = J < run_count_ && runs_[J].Start == OldTo;
    const bool PassEndsWithRun = Count > 0 && pass_runs_[Count - 1].Start >= To;
    const int32_t LastColor = Count > 0 ? pass_runs_[Count - 1].ColorIndex : H > 0 ? runs_[H - 1].ColorIndex : -1;
    // Example: old runs at 0, 10 and 30 have colours 1, 2 and 3, and a pass over 10..20 sets
    // colour 5 at 10. The replaced run reached to 30, so colour 2 resumes at 20, giving 0, 10, 20
    // and 30 with colours 1, 5, 2 and 3.
    if (J > H && !StartsAtTo && !PassEndsWithRun && To < text_end_ && runs_[J - 1].ColorIndex != LastColor) {
      Resume = runs_[J - 1].ColorIndex;
    }
  }
  const int32_t Kept = run_count_ - J;
  const int32_t Extra = Resume >= 0 ? 1 : 0;
  const int32_t NewCount = H + Count + Extra + Kept;
  ReserveRuns(NewCount);
  // Move the kept tail into place, then shift it and copy the pass in front.
  const int32_t Tail = H + Count + Extra;
  // Source and target may overlap, so a tail moving up is copied from its back and one moving down
  // from its front.
  if (Tail > J) {
    std::copy_backward(runs_.begin() + J, runs_.begin() + run_count_, runs_.begin() + NewCount);
  } else if (Tail < J) {
    std::copy(runs_.begin() + J, runs_.begin() + run_count_, runs_.begin() + Tail);
  }
  for (int32_t i = Tail; i < NewCount; ++i) runs_[i].Start += edit_delta_;
  std::copy_n(pass_runs_.begin(), Count, runs_.begin() + H);
  if (Extra) runs_[H + Count] = {To, Resume};
  run_count_ = NewCount;
}

void TSyntaxData::TrimUnchanged(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) const {
  // Only narrows the range reported as changed; the runs stay as they are.
  ChangedFrom = From;
  ChangedTo = To;
  if (run_count_ == 0) return;
  // Head: old runs before the pending edit that the pass repeats.
  if (EditPending() && From < edit_from_ && From < parsed_to_ && From >= parsed_from_) {
    int32_t I = FindRun(From);
    int32_t K = 0;
    while (I < run_count_ && K < pass_count_ && runs_[I] == pass_runs_[K] && pass_runs_[K].Start <= edit_from_) {
      ++I;
      ++K;
    }
    // The old runs are stored at old positions; a deletion moves them back.
    if (K > 0) {
      if (K < pass_count_) {
        ChangedFrom = pass_runs_[K].Start;
        if (I < run_count_) ChangedFrom = std::min(ChangedFrom, CurrentPosition(runs_[I].Start));
      } else {
        ChangedFrom = std::min(I < run_count_ ? CurrentPosition(runs_[I].Start) : parsed_to_, To);
      }
    }
  }
  // Tail: runs at the end of the pass that the old runs already had.
  if (ChangedTo <= ChangedFrom || ChangedTo <= parsed_from_) return;
  if (!EditPending()) {
    // Example: old runs at 0, 10 and 20 have colours 1, 2 and 3, and a pass over 0..30 gives 4, 2
    // and 3 at the same starts. Two runs match from the back, so 0..10 is reported.
    int32_t I = FindRun(ChangedTo);
    int32_t K = pass_count_ - 1;
    bool Matched = false;
    while (I > 0 && K > 0 && runs_[I] == pass_runs_[K]) {
      Matched = true;
      --I;
      --K;
    }
    if (Matched) ChangedTo = std::max(ChangedFrom, pass_runs_[K + 1].Start);
    return;
  }
  if (ChangedTo > edit_to_ && ChangedTo - edit_delta_ > edit_from_ && ChangedTo <= parsed_to_) {
    int32_t I = FindRun(ChangedTo - edit_delta_);
    int32_t K = pass_count_ - 1;
    // Old starts are compared after the shift: with 5 characters inserted at 10, an old run at 20
    // matches a pass run at 25. The walk ends at the window, whose text is new.
    while (I >= 0 && K >= 0 && runs_[I].Start + edit_delta_ == pass_runs_[K].Start &&
           runs_[I].ColorIndex == pass_runs_[K].ColorIndex && ChangedTo > ChangedFrom && ChangedTo > edit_to_ &&
           ChangedTo - edit_delta_ > edit_from_) {
      ChangedTo = std::max(ChangedFrom, pass_runs_[K].Start);
      --I;
      --K;
    }
  }
}

void TSyntaxData::AdjustParseRange(int32_t& From, int32_t& To) {
  // Only one parsed range can be recorded, so a request that does not touch it starts over.
  if (From > parsed_to_ || To < parsed_from_) {
    Reset(-1);
    return;
  }
  if (!EditPending() || edit_to_ < parsed_from_ || edit_from_ > parsed_to_) {
    // Leaves out what is already parsed: with 100..500 parsed, a request for 300..800 becomes
    // 500..800, and 50..300 becomes 50..100.
    if (From >= parsed_from_ && To >= parsed_to_) {
      From = parsed_to_;
    } else if (From <= parsed_from_ && To <= parsed_to_) {
      To = parsed_from_;
    }
    return;
  }
  if (From < parsed_from_) {
    if (To >= parsed_to_) return;
    // Parses on to the old end if that is less than 5000 positions further; otherwise the old runs
    // are given up.
    if (parsed_to_ < To + 5000) {
      To = parsed_to_;
    } else {
      Reset(-1);
    }
    return;
  }
  if (From > edit_to_ && To < parsed_to_) {
    // With an empty range and no pass runs, EndParse applies just the pending edit.
    To = From;
    return;
  }
  int32_t Restart;
  if (edit_from_ <= text_start_) {
    Restart = text_start_;
  } else if (edit_from_ == parsed_from_) {
    Restart = parsed_from_;
  } else {
    // Goes back one run further than the one holding the character before the edit: with runs at
    // 0, 5, 9 and 14 and an edit at 12, parsing restarts at 5.
    const int32_t Holding = FindRun(edit_from_ - 1);
    Restart = Holding <= 1 ? parsed_from_ : runs_[Holding - 1].Start;
  }
  if (Restart < From - 5000) {
    Reset(-1);
  } else if (Restart < To) {
    From = Restart;
  } else {
    To = From;
  }
}

// --- TSyntaxDataStatic ---

void TSyntaxDataStatic::AddSyntax(int32_t ColorIndex, int32_t Start) {
  // Writes to the live runs at once, so EndParse has nothing to merge and reports its whole range
  // as changed.
  ReserveRuns(RunCount() + 1);
  Runs()[RunCount()] = {Start, ColorIndex};
  SetRunCount(RunCount() + 1);
  SetPassState(InPass(), ColorIndex);
}

void TSyntaxDataStatic::EndParse(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) {
  TSyntaxDataLock Guard(*this);
  if (RunCount() == 0) {
    ReserveRuns(1);
    Runs()[0] = {0, 0};
    SetRunCount(1);
  }
  SetParsedRange(From, To);
  ChangedFrom = From;
  ChangedTo = To;
  ClearEdit();
  SetPassState(false, LastColor());
}

// Ignores even -1, so the runs stay until Clear.
void TSyntaxDataStatic::Reset(int32_t) {}

std::unique_ptr<TSyntaxData> TSyntaxDataStatic::Clone() const {
  auto C = std::make_unique<TSyntaxDataStatic>();
  C->Assign(*this);
  return C;
}

void TSyntaxDataStatic::Clear() {
  TSyntaxDataLock Guard(*this);
  SetRunCount(0);
}

void TSyntaxDataStatic::AppendRuns(const TSyntaxData& Source, int32_t First, int32_t End, int32_t NewStart) {
  First = std::max<int32_t>(First, 0);
  End = std::min(End, Source.RunCount());
  if (First >= End) return;
  const int32_t At = RunCount();
  ReserveRuns(At + End - First);
  for (int32_t i = First; i < End; ++i) Runs()[At + i - First] = Source.GetSyntax(i);
  SetRunCount(At + End - First);
  // The first copied run lands on NewStart and the others keep their distance: runs 14 and 20
  // copied to 50 become 50 and 56.
  const int32_t Delta = NewStart - Source.GetSyntax(First).Start;
  if (Delta != 0) ShiftRuns(At, Delta);
}

void TSyntaxDataStatic::ShiftRuns(int32_t First, int32_t Delta) {
  for (int32_t i = std::max<int32_t>(First, 0); i < RunCount(); ++i) Runs()[i].Start += Delta;
}

// ---- TViewSyntaxData ----

void TViewSyntaxData::Replace(std::unique_ptr<TSyntaxData> Data, bool HasAlternateView) {
  if (Data.get() == Main.get()) {
    // Without the release, Data would delete the object that Main still owns.
    Data.release();  // already ours
    return;
  }
  Alternate.reset();
  Main = std::move(Data);
  AlternateShared = HasAlternateView;
}

void TViewSyntaxData::RestartMain(TSyntaxParser& Parser, bool Reset, int32_t Position) {
  if (!Main) Main = Parser.CreateSyntaxData();
  else if (Reset) Main->Reset(Position);
}

void TViewSyntaxData::RestartAlternate(bool HasAlternateView, bool LineBased, bool Reset, int32_t Position) {
  if (!HasAlternateView) {
    Alternate.reset();
    AlternateShared = false;
  } else if (LineBased) {
    if (!Alternate) {
      // Copies Main, so RestartMain has to run first. Data that is not line based gets no copy and
      // is marked as shared instead.
      Alternate = Main->Clone();
      AlternateShared = false;
    } else if (Reset) {
      Alternate->Reset(Position);
    }
  } else {
    Alternate.reset();
    AlternateShared = true;
  }
}

void TViewSyntaxData::DropParser(TSyntaxParser*& Parser) {
  TSyntaxParser* old = Parser;
  // The caller's pointer is already null while the thread is being stopped, and the data is
  // cleared only after that. The parser itself is not deleted here.
  Parser = nullptr;
  if (old) old->StopThread();
  Clear();
}

bool TViewSyntaxData::FollowInsert(TSyntaxParser& Parser, int32_t Offset, int32_t Count, int32_t Size) {
  // False means that the inserted text is the whole text, so there are no earlier runs to follow.
  // With a busy parser the answer is true, but the edit is not recorded.
  if (Count == Size) return false;
  if (Parser.IsBusy()) return true;
  if (Main) Main->TextInserted(Offset, Count);
  if (Alternate) Alternate->TextInserted(Offset, Count);
  return true;
}

bool TViewSyntaxData::FollowDelete(TSyntaxParser& Parser, int32_t Offset, int32_t Count, int32_t Size) {
  if (Size == 0) return false;
  if (Parser.IsBusy()) return true;
  // Unlike FollowInsert, this needs Main to exist. Size is the length after the deletion, to which
  // the window is limited.
  Main->TextDeleted(Offset, Count, Size);
  if (Alternate) Alternate->TextDeleted(Offset, Count, Size);
  return true;
}

bool TViewSyntaxData::FollowReplace(TSyntaxParser& Parser, int32_t Offset, int32_t Removed, int32_t Inserted,
                                    int32_t Size) {
  // Answers false when nothing is left or the new text is all there is, as no old run would apply.
  if (Size == 0 || Inserted == Size) return false;
  if (Parser.IsBusy()) return true;
  const int32_t delta = Inserted - Removed;
  Main->TextReplaced(Offset, Removed, Inserted, delta, Size);
  if (Alternate) Alternate->TextReplaced(Offset, Removed, Inserted, delta, Size);
  return true;
}

}  // namespace vtq
