/*
 * Ties an editor to one text buffer and keeps both ends of the link in step: Data points at the
 * buffer, and the buffer's Listener points back. Attaching and detaching run through SetData,
 * which then calls DataLoaded or DataCleared. The offset, selection and data-change operations end
 * in Abstract here, so a concrete editor overrides those its callers can reach.
 */
#include "editor/core/linear_editor.h"

namespace vtq {

// Listener is cleared only while it still names this editor, because another editor may have
// attached to the same buffer since. The buffer is not owned, so it must outlive the editor or be
// detached first.
TKVLinearEditor::~TKVLinearEditor() {
  if (Data && Data->Listener == this) Data->Listener = nullptr;
  Data = nullptr;
}

void TKVLinearEditor::SetData(TKVEditorData* NewData) {
  if (NewData == Data) {
    // Setting the same buffer again only takes the listener role back; nothing is reloaded.
    if (NewData) NewData->Listener = this;
    return;
  }
  if (Data) {
    // This runs while Data still points at the old buffer, so work being stopped can still reach
    // it.
    TerminateThreads();
    Data->Listener = nullptr;
  }
  Data = NewData;
  if (NewData) {
    // Data and Listener are both in place before DataLoaded runs, so an override may use them.
    NewData->Listener = this;
    DataLoaded();
  } else {
    DataCleared();
  }
}

bool TKVLinearEditor::RefreshQuery() {
  bool refresh = true;
  if (Views[avMain]) Views[avMain]->RefreshQuery(refresh);
  return refresh;
}

bool TKVLinearEditor::GetReadOnly() { return ReadOnly || (Data && Data->ReadOnly); }

int64_t TKVLinearEditor::GetSelectionFromTo() {
  // Going through uint32_t stops a negative From from being sign-extended over the half that holds
  // To. From 5 and To 9 give 0x0000000900000005.
  const uint32_t from = static_cast<uint32_t>(GetSelectionFrom());
  const uint32_t to = static_cast<uint32_t>(GetSelectionTo());
  return static_cast<int64_t>((static_cast<uint64_t>(to) << 32) | from);
}

int32_t TKVLinearEditor::WordBoundary(int32_t Offset, bool Forward) {
  if (!Data || Data->Size == 0) return 0;
  PosKVEdit p;
  // Offsets outside the text are pulled to its nearest end before the buffer locates them.
  p.Offset = std::clamp(Offset, 0, Data->Size);
  Data->LocatePos(p);
  Data->AlignPos(p, Forward);
  return p.Offset;
}

// The functions below that have a result contain no return, so they depend on Abstract not coming
// back.
void TKVLinearEditor::DataLoaded() { Abstract(u"DataLoaded"); }
bool TKVLinearEditor::DeleteKeepsData() { Abstract(u"DeleteKeepsData"); }
void TKVLinearEditor::DataDeleted(int32_t, std::unique_ptr<TKVEditorData>, int32_t) { Abstract(u"DataDeleted"); }
bool TKVLinearEditor::InsertKeepsData() { Abstract(u"InsertKeepsData"); }
void TKVLinearEditor::DataInserted(int32_t, std::unique_ptr<TKVEditorData>, int32_t) { Abstract(u"DataInserted"); }
void TKVLinearEditor::DataReplaced(int32_t, std::unique_ptr<TKVEditorData>, std::unique_ptr<TKVEditorData>, int32_t,
                                   int32_t) {
  Abstract(u"DataReplaced");
}
void TKVLinearEditor::DataAppended(TKVEditorData*, int32_t) { Abstract(u"DataAppended"); }
void TKVLinearEditor::DataCleared() { Abstract(u"DataCleared"); }
int32_t TKVLinearEditor::GetCaretOffset() { Abstract(u"GetCaretOffset"); }
void TKVLinearEditor::SetCaretOffset(int32_t) { Abstract(u"SetCaretOffset"); }
int32_t TKVLinearEditor::GetCaretOffsetInView(TAlternateView) { Abstract(u"GetCaretOffsetInView"); }
void TKVLinearEditor::SetCaretOffsetInView(TAlternateView, int32_t) { Abstract(u"SetCaretOffsetInView"); }
int32_t TKVLinearEditor::GetSelectionFrom() { Abstract(u"GetSelectionFrom"); }
int32_t TKVLinearEditor::GetSelectionTo() { Abstract(u"GetSelectionTo"); }
void TKVLinearEditor::DropData(const TCaretPos*, std::unique_ptr<TKVEditorData>, bool, bool, bool) {
  Abstract(u"DropData");
}
void TKVLinearEditor::BeginReplaceAll(bool) { Abstract(u"BeginReplaceAll"); }
void TKVLinearEditor::EndReplaceAll() { Abstract(u"EndReplaceAll"); }
void TKVLinearEditor::ReplaceMatch(int32_t&, int32_t&, TKVEditorData*) { Abstract(u"ReplaceMatch"); }
void TKVLinearEditor::ScrollRangeIntoView(int32_t, int32_t, bool) { Abstract(u"ScrollRangeIntoView"); }
std::unique_ptr<TKVEditorData> TKVLinearEditor::SelectedData() { Abstract(u"SelectedData"); }
void TKVLinearEditor::SelectOffsets(int32_t, int32_t, bool) { Abstract(u"SelectOffsets"); }
void TKVLinearEditor::SelectOffsetsInView(int32_t, int32_t, bool, TAlternateView) {
  Abstract(u"SelectOffsetsInView");
}

}  // namespace vtq
