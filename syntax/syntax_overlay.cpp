/*
 * Colours one text with several parsers at once and presents the result as a single colouring, and
 * lets a parser build on the colouring of a nested one. A layered pass runs BeginParse, then
 * ParseRange, which brings the layers' own data up to date on threads or on the spot, then
 * EndParse, which folds their runs into combined colour numbers; the parser's colour table uses
 * the same numbering. Threads report through LayerParsed, which takes the layer lock to update the
 * started flags and changed ranges the pass reads. The TakeSyntaxData methods carry finished
 * colouring over when an editor changes its parser.
 */
#include "syntax/syntax_overlay.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "buffer/edit_data.h"

namespace vtq {

namespace {

constexpr char16_t kTooManyLayers[] = u"TSyntaxParserOverlay.AddParser: an overlay has at most four layers";
constexpr char16_t kNoLayers[] = u"TSyntaxParserOverlay.BuildColors: the overlay has no layers";

// The last run has no successor, so it answers the largest int32_t: taking the minimum of several
// layers then ignores it, and a sweep does not step past it.
int32_t NextStart(const TSyntaxData& D, int32_t Run) {
  return Run + 1 < D.RunCount() ? D.GetSyntax(Run + 1).Start : std::numeric_limits<int32_t>::max();
}

}  // namespace

// --- TSyntaxDataOverlay ---

std::unique_ptr<TSyntaxDataOverlay> TSyntaxDataOverlay::CreateForParser(TSyntaxParserOverlay& Parser) {
  auto D = std::make_unique<TSyntaxDataOverlay>();
  D->LayerCount = Parser.ParserCount;
  // Each layer gets a place value, the product of the colour counts before it: counts 4, 3 and 2
  // give multipliers 1, 4 and 12. RebuildColors must count the same way, including the minimum of
  // 1, which keeps a layer without colours from turning later multipliers into 0.
  int32_t M = 1;
  for (int32_t i = 0; i < D->LayerCount; ++i) {
    D->Layers[i] = Parser.Parsers[i]->CreateSyntaxData();
    D->Multipliers[i] = M;
    M *= std::max(1, Parser.Parsers[i]->GetColorCount());
  }
  return D;
}

// Fresh data for every layer, with one of them replaced by colouring that already exists. Data is
// consumed either way: with an Index outside the layers it is destroyed.
std::unique_ptr<TSyntaxDataOverlay> TSyntaxDataOverlay::CreateWithLayer(TSyntaxParserOverlay& Parser, int32_t Index,
                                                                        std::unique_ptr<TSyntaxData> Data) {
  auto D = CreateForParser(Parser);
  if (Index >= 0 && Index < D->LayerCount) D->Layers[Index] = std::move(Data);
  return D;
}

TSyntaxDataOverlay::~TSyntaxDataOverlay() {
  for (int32_t i = LayerCount - 1; i >= 0; --i) Layers[i].reset();
}

// Copies the layers but not the combined runs or the parsed range, which start empty in the clone;
// a pass over the clone combines the runs again from the copied layers.
std::unique_ptr<TSyntaxData> TSyntaxDataOverlay::Clone() const {
  auto C = std::make_unique<TSyntaxDataOverlay>();
  C->LayerCount = LayerCount;
  C->Multipliers = Multipliers;
  for (int32_t i = 0; i < LayerCount; ++i)
    if (Layers[i]) C->Layers[i] = Layers[i]->Clone();
  return C;
}

// The combined runs come over from any kind of source. Layers are copied pairwise, and only when
// the source is another overlay; a layer missing on either side is left as it is.
void TSyntaxDataOverlay::Assign(const TSyntaxData& Source) {
  TSyntaxData::Assign(Source);
  const auto* S = dynamic_cast<const TSyntaxDataOverlay*>(&Source);
  if (!S || S == this) return;
  for (int32_t i = 0; i < std::min(LayerCount, S->LayerCount); ++i)
    if (Layers[i] && S->Layers[i]) Layers[i]->Assign(*S->Layers[i]);
  Multipliers = S->Multipliers;
}

// Value selects what is forgotten. -1 drops the combined runs and all layers; 0 drops the combined
// runs alone; a positive value is a bit mask of layers, so 5 resets layers 0 and 2 as well as the
// combined runs. A value below -1 goes to the layers to interpret, and the combined runs are
// dropped only if some layer ends up with nothing parsed.
void TSyntaxDataOverlay::Reset(int32_t Value) {
  if (Value < -1) {
    bool Empty = false;
    for (int32_t i = 0; i < LayerCount; ++i) {
      Layers[i]->Reset(Value);
      if (Layers[i]->ParsedFrom() == -1 || Layers[i]->ParsedTo() <= Layers[i]->ParsedFrom()) Empty = true;
    }
    if (Empty) TSyntaxData::Reset(-1);
    return;
  }
  TSyntaxData::Reset(-1);
  for (int32_t i = 0; i < LayerCount; ++i)
    if (Value == -1 || (Value > 0 && (Value & (1 << i)))) Layers[i]->Reset(-1);
}

// Besides answering, this takes in what background layers have reported since the last call, which
// is why it changes state although it is const.
bool TSyntaxDataOverlay::IsRangeParsed(int32_t From, int32_t To) const {
  std::lock_guard<TCriticalSection> Guard(layer_lock_);
  auto* Self = const_cast<TSyntaxDataOverlay*>(this);
  for (int32_t i = 0; i < LayerCount; ++i) {
    if (ChangedFrom[i] == -1) continue;
    // With [0, 500] combined, a layer's report of [480, 520] touches that range, so the combined
    // colouring is out of date. The qualified Reset drops only the combined runs; the layers keep
    // theirs, ready to be combined again.
    if (ChangedFrom[i] <= ParsedTo() && ChangedTo[i] >= ParsedFrom()) {
      Self->TSyntaxData::Reset(-1);
      break;
    }
  }
  Self->ChangedFrom.fill(-1);
  return TSyntaxData::IsRangeParsed(From, To);
}

void TSyntaxDataOverlay::BeginParse(int32_t ATextStart, int32_t ATextEnd, TSyntaxParsedEvent Callback,
                                    int32_t Argument) {
  // From here until EndParse clears the flag, LayerParsed holds its notifications back, so the
  // editor is not told about a combination that is still being made.
  own_pass_.store(true);
  TSyntaxData::BeginParse(ATextStart, ATextEnd, std::move(Callback), Argument);
}

// Receives the end of a layer's background pass; Index is the pass argument given to BeginParse.
// Only status 0 clears the started flag, so after any other status EndParse goes on leaving the
// layer out.
void TSyntaxDataOverlay::LayerParsed(int32_t AChangedFrom, int32_t AChangedTo, int32_t Index, uint8_t Status) {
  std::lock_guard<TCriticalSection> Guard(layer_lock_);
  if (Index < 0 || Index >= LayerCount) return;
  if (Status == 0) LayerStarted[Index] = false;
  if (ChangedFrom[Index] == -1) {
    ChangedFrom[Index] = AChangedFrom;
    ChangedTo[Index] = AChangedTo;
  } else {
    // Reports pile up into one enclosing range until they are consumed: [10, 20] and [50, 60]
    // become [10, 60], including the unchanged part between.
    ChangedFrom[Index] = std::min(ChangedFrom[Index], AChangedFrom);
    ChangedTo[Index] = std::max(ChangedTo[Index], AChangedTo);
  }
  // Outside a pass the report goes straight on, under the layer lock. During a pass a completed
  // layer only leaves a mark, which EndParse turns into one notification.
  if (!own_pass_.load()) {
    if (OnParsed()) OnParsed()(AChangedFrom, AChangedTo, Index, Status);
  } else if (Status == 0) {
    NotifyPending = true;
  }
}

// Sweeps the runs of the finished layers side by side over [From, To] and adds a combined run
// wherever the sum of colour times multiplier changes, then lets the base class merge the pass.
void TSyntaxDataOverlay::EndParse(int32_t From, int32_t To, int32_t& AChangedFrom, int32_t& AChangedTo) {
  std::array<bool, kOverlayMaxLayers> Part{};
  {
    std::lock_guard<TCriticalSection> Guard(layer_lock_);
    for (int32_t i = 0; i < LayerCount; ++i) {
      // Which layers take part is decided once, here. Their earlier reports are covered by this
      // sweep and are cleared; a layer that finishes later sets NotifyPending again and is picked
      // up at the end.
      Part[i] = !LayerStarted[i];
      if (Part[i]) ChangedFrom[i] = -1;
    }
    NotifyPending = false;
  }
  // A layer still colouring in the background counts as colour 0.
  std::array<int32_t, kOverlayMaxLayers> Run{};
  std::array<int32_t, kOverlayMaxLayers> Next{};
  for (int32_t i = 0; i < LayerCount; ++i) {
    // FindRun answers 0 even when there are no runs, so a layer without runs must drop out before
    // its run is read.
    if (!Part[i] || Layers[i]->RunCount() == 0) {
      Part[i] = false;
      continue;
    }
    // The lock stays held until the sweep is over, since Run and Next are indexes and starts in
    // these very runs.
    Layers[i]->Lock();
    Run[i] = Layers[i]->FindRun(From);
    Next[i] = NextStart(*Layers[i], Run[i]);
  }
  int32_t Position = From;
  // No combined colour is negative, so -1 makes the first position add a run. Take From 0, To 10
  // and multipliers 1 and 4: layer 0 has colour 1 at 0 and 0 at 4, layer 1 has colour 0 at 0 and 2
  // at 6. The runs added are 1 at 0, 0 at 4 and 8 at 6.
  int32_t Last = -1;
  while (Position <= To) {
    int32_t Combined = 0;
    // When no layer changes before the end, the sweep jumps to To + 1 and the loop ends.
    int32_t Nearest = To + 1;
    for (int32_t i = 0; i < LayerCount; ++i) {
      if (!Part[i]) continue;
      Combined += Layers[i]->GetSyntax(Run[i]).ColorIndex * Multipliers[i];
      Nearest = std::min(Nearest, Next[i]);
    }
    if (Combined != Last) {
      AddSyntax(Combined, Position);
      Last = Combined;
    }
    for (int32_t i = 0; i < LayerCount; ++i) {
      if (!Part[i]) continue;
      // A loop rather than a single step: when several runs start at or before the new position,
      // the last of them gives the colour.
      while (Next[i] <= Nearest) {
        ++Run[i];
        Next[i] = NextStart(*Layers[i], Run[i]);
      }
    }
    // Each turn must move forward; without progress the sweep would not end.
    if (Nearest <= Position) break;
    Position = Nearest;
  }
  for (int32_t i = 0; i < LayerCount; ++i)
    if (Part[i]) Layers[i]->Unlock();
  TSyntaxData::EndParse(From, To, AChangedFrom, AChangedTo);
  // Cleared only after the merge, so reports that arrive from now on are passed on directly.
  own_pass_.store(false);
  std::lock_guard<TCriticalSection> Guard(layer_lock_);
  // A layer finished after the selection above and was counted as colour 0. The event tells the
  // editor, and the layer's recorded range makes the next IsRangeParsed drop the combined
  // colouring where the two touch.
  if (NotifyPending) {
    NotifyPending = false;
    if (OnParsed()) OnParsed()(AChangedFrom, AChangedTo, ParsedArg(), 0);
  }
}

// --- TSyntaxParserOverlay ---

void TSyntaxParserOverlay::FreeWithParsers(std::unique_ptr<TSyntaxParserOverlay> Overlay) {
  // The overlay holds its parsers by plain pointer, so they are deleted here explicitly. The
  // pointers and the count are cleared before the overlay itself is destroyed, so it has no layers
  // left at that moment.
  if (!Overlay) return;
  for (int32_t i = 0; i < Overlay->ParserCount; ++i) {
    delete Overlay->Parsers[i];
    Overlay->Parsers[i] = nullptr;
  }
  Overlay->ParserCount = 0;
}

// The order of adding matters: the first parser is the lowest digit of the combined colour, the
// last is the top layer whose colours form the base. The first one that supports brackets answers
// bracket queries for the whole overlay. The colour table is not rebuilt here; BuildColors must
// follow.
void TSyntaxParserOverlay::AddParser(TSyntaxParser* Parser) {
  if (ParserCount >= kOverlayMaxLayers) throw ESyntaxOverlayError(kTooManyLayers);
  Parsers[ParserCount++] = Parser;
  if (!BracketParser && Parser->SupportsBrackets) {
    BracketParser = Parser;
    SupportsBrackets = true;
  }
}

// Throws for an overlay without layers, whereas RebuildColors returns quietly, so ApplyColors and
// SetDefaultColors also work on an empty one.
void TSyntaxParserOverlay::BuildColors() {
  if (ParserCount == 0) throw ESyntaxOverlayError(kNoLayers);
  RebuildColors();
}

// Prepares one entry for each combination of layer colours, so its size is the product of the
// colour counts; four layers of 10 colours make 10000 entries.
void TSyntaxParserOverlay::RebuildColors() {
  if (ParserCount == 0) return;
  std::array<int32_t, kOverlayMaxLayers> Counts{};
  int64_t Total = 1;
  for (int32_t i = 0; i < ParserCount; ++i) {
    Counts[i] = std::max(1, Parsers[i]->GetColorCount());
    Total *= Counts[i];
  }
  CombinedColors.resize(Total);
  CombinedLineColors.resize(Total);
  for (int64_t k = 0; k < Total; ++k) {
    // The digits of k, the first layer's varying fastest.
    std::array<int32_t, kOverlayMaxLayers> Digit{};
    // Reverses the sum made in EndParse. With counts 4 and 3, k = 7 gives digit 7 % 4 = 3 for
    // layer 0 and 1 % 3 = 1 for layer 1, and 3 + 1 * 4 is 7 again.
    int64_t Rest = k;
    for (int32_t i = 0; i < ParserCount; ++i) {
      Digit[i] = static_cast<int32_t>(Rest % Counts[i]);
      Rest /= Counts[i];
    }
    const int32_t Top = ParserCount - 1;
    std::unique_ptr<TSyntaxColor> C = Parsers[Top]->GetSyntaxColors(Digit[Top])->Clone();
    const TSyntaxColor* Line = Parsers[Top]->GetSyntaxColorsLine(Digit[Top]);
    for (int32_t L = Top - 1; L >= 0; --L) {
      // A lower layer at colour 0 adds nothing; any other colour is merged with that layer's own
      // colour 0 as the reference.
      if (Digit[L] > 0) C->MergeChanges(*Parsers[L]->GetSyntaxColors(Digit[L]), *Parsers[L]->GetSyntaxColors(0));
      // The line colour is not mixed: the topmost layer that has one supplies it, and the entry
      // stays null when none has.
      if (!Line) Line = Parsers[L]->GetSyntaxColorsLine(Digit[L]);
    }
    CombinedColors[k] = std::move(C);
    CombinedLineColors[k] = Line ? Line->Clone() : nullptr;
  }
}

TSyntaxColor* TSyntaxParserOverlay::GetSyntaxColors(int32_t Index) {
  // Null until the table has been built; afterwards an index out of range falls back to entry 0,
  // while GetSyntaxColorsLine answers null for it.
  if (CombinedColors.empty()) return nullptr;
  return CombinedColors[Index >= 0 && Index < GetColorCount() ? Index : 0].get();
}

TSyntaxColor* TSyntaxParserOverlay::GetSyntaxColorsLine(int32_t Index) {
  return Index >= 0 && Index < GetColorCount() ? CombinedLineColors[Index].get() : nullptr;
}

void TSyntaxParserOverlay::ApplyColors(const TSyntaxColors& Scheme) {
  for (int32_t i = 0; i < ParserCount; ++i) Parsers[i]->ApplyColors(Scheme);
  // The combined entries are clones, so a change in a layer's colours shows only after a rebuild.
  RebuildColors();
}

void TSyntaxParserOverlay::SetDefaultColors() {
  for (int32_t i = 0; i < ParserCount; ++i) Parsers[i]->SetDefaultColors();
  RebuildColors();
}

void TSyntaxParserOverlay::Prepare(TSyntaxData* AData, TKVEditorData* AText) {
  TSyntaxParser::Prepare(AData, AText);
  auto* D = dynamic_cast<TSyntaxDataOverlay*>(AData);
  for (int32_t i = 0; i < ParserCount; ++i)
    Parsers[i]->Prepare(D && i < D->LayerCount ? D->Layers[i].get() : nullptr, AText);
}

// Brings the layers up to date for [From, To] without adding combined runs; that is left to the
// data's EndParse. From and To keep their values, as the layers coloured here work on copies.
void TSyntaxParserOverlay::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd,
                                      bool Brackets, bool Flag) {
  auto* D = dynamic_cast<TSyntaxDataOverlay*>(SyntaxData);
  if (!D) return;
  const int32_t N = std::min(ParserCount, D->LayerCount);
  // 1. Threaded layers: ask a running thread, or start one.
  for (int32_t i = 0; i < N; ++i) {
    TSyntaxParser& L = *Parsers[i];
    TSyntaxData& LD = *D->Layers[i];
    const bool Threaded = L.UseThread(Brackets, From, To, ATextStart, ATextEnd);
    std::unique_lock<TCriticalSection> Guard(D->LayerLock());
    D->LayerThreaded[i] = Threaded;
    if (!Threaded) continue;
    if (L.ThreadRunning()) {
      // Set before asking, and the lock is released for the call, because the thread may finish
      // meanwhile and report through LayerParsed, which takes the same lock.
      D->LayerStarted[i] = true;
      Guard.unlock();
      const bool Done = L.RequestParsed(From, To);
      Guard.lock();
      if (Done) D->LayerStarted[i] = false;
    } else if ((D->EditPending() && !L.IsBusy()) || !LD.IsRangeParsed(From, To)) {
      D->LayerStarted[i] = true;
      Guard.unlock();
      // The layer's runs still stand at positions before the edit. It needs the overlay's edit
      // window before BeginParse, which moves the parsed range by it.
      LD.CopyEditWindow(*D);
      // The callback keeps a plain pointer to the overlay data, so that data must outlive the
      // layer's thread. The layer number travels as the pass argument and comes back as Index.
      LD.BeginParse(ATextStart, ATextEnd,
                    [D](int32_t F, int32_t T, int32_t Index, uint8_t Status) { D->LayerParsed(F, T, Index, Status); },
                    i);
      L.StartThread(From, To, ATextStart, ATextEnd, Brackets);
    }
  }
  // 2. The other layers colour here.
  for (int32_t i = 0; i < N; ++i) {
    if (D->LayerThreaded[i]) continue;
    TSyntaxData& LD = *D->Layers[i];
    if (!D->EditPending() && LD.IsRangeParsed(From, To)) continue;
    {
      std::lock_guard<TCriticalSection> Guard(D->LayerLock());
      // Lets EndParse count this layer, even if it was left started by an earlier background pass.
      D->LayerStarted[i] = false;
    }
    LD.CopyEditWindow(*D);
    LD.BeginParse(ATextStart, ATextEnd, nullptr, 0);
    // A parser may move both ends, for instance back to the start of a line, and one layer's
    // changes must not affect the range of the next.
    D->LayerFrom[i] = From;
    D->LayerTo[i] = To;
    if (D->LayerFrom[i] < D->LayerTo[i]) {
      Parsers[i]->ParseRange(D->LayerFrom[i], D->LayerTo[i], ATextStart, ATextEnd, Brackets, Flag);
    }
    int32_t CF = 0;
    int32_t CT = 0;
    // Runs for an empty range too, so that a pending edit still reaches the layer's stored runs;
    // the maximum keeps the end from lying before the start.
    LD.EndParse(D->LayerFrom[i], std::max(D->LayerFrom[i], D->LayerTo[i]), CF, CT);
    // This pass combines the new runs anyway, so no change is left to report.
    D->ChangedFrom[i] = -1;
  }
  // 3. Wait a little for the background layers.
  for (int32_t i = 0; i < N; ++i) {
    bool Started;
    {
      std::lock_guard<TCriticalSection> Guard(D->LayerLock());
      Started = D->LayerThreaded[i] && D->LayerStarted[i];
    }
    if (!Started) continue;
    if (Parsers[i]->WaitParsed(From, To, Flag)) {
      std::lock_guard<TCriticalSection> Guard(D->LayerLock());
      D->LayerStarted[i] = false;
    } else if (Flag) {
      // With Flag, the first layer that is not ready ends the waiting for the others too. They
      // stay started, count as colour 0 and are combined after their report.
      break;
    }
  }
}

// Asks the layers from the first one up, and the first that answers true ends the search. A layer
// still started is passed over, since its thread may be writing its runs.
bool TSyntaxParserOverlay::AskLayers(bool Hint, TKVLinearEditor* Editor, int32_t Position) {
  auto* D = dynamic_cast<TSyntaxDataOverlay*>(SyntaxData);
  for (int32_t i = 0; i < ParserCount; ++i) {
    if (D) {
      std::lock_guard<TCriticalSection> Guard(D->LayerLock());
      if (D->LayerStarted[i]) continue;
    }
    Parsers[i]->Prepare(D && i < D->LayerCount ? D->Layers[i].get() : nullptr, Text);
    if (Hint ? Parsers[i]->HintAt(Editor, Position) : Parsers[i]->ClickAt(Editor, Position)) return true;
  }
  return false;
}

bool TSyntaxParserOverlay::ClickAt(TKVLinearEditor* Editor, int32_t Position) {
  return AskLayers(false, Editor, Position);
}

bool TSyntaxParserOverlay::HintAt(TKVLinearEditor* Editor, int32_t Position) {
  return AskLayers(true, Editor, Position);
}

void TSyntaxParserOverlay::StopThread() {
  for (int32_t i = 0; i < ParserCount; ++i) Parsers[i]->StopThread();
}

// One layer that is not line based is enough to make the answer false; an overlay without layers
// answers true.
bool TSyntaxParserOverlay::IsLineBased(bool Brackets) {
  for (int32_t i = 0; i < ParserCount; ++i)
    if (!Parsers[i]->IsLineBased(Brackets)) return false;
  return true;
}

std::unique_ptr<TSyntaxData> TSyntaxParserOverlay::CreateSyntaxData() { return TSyntaxDataOverlay::CreateForParser(*this); }

void TSyntaxParserOverlay::GetActionAt(int32_t Position, std::u16string& Action1, std::u16string& Action2) {
  Action1.clear();
  Action2.clear();
  for (int32_t i = 0; i < ParserCount && Action1.empty(); ++i) Parsers[i]->GetActionAt(Position, Action1, Action2);
}

void TSyntaxParserOverlay::FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1,
                                        int32_t& Position2, int32_t& Position3, int32_t& Position4,
                                        uint8_t& Status) {
  if (!BracketParser) {
    TSyntaxParser::FindBrackets(MatchBrackets, CheckNesting, Flag, Position1, Position2, Position3, Position4, Status);
    return;
  }
  BracketParser->FindBrackets(MatchBrackets, CheckNesting, Flag, Position1, Position2, Position3, Position4, Status);
}

std::u16string TSyntaxParserOverlay::GetMatchingBracketText(int32_t Position, bool& Opening) {
  return BracketParser ? BracketParser->GetMatchingBracketText(Position, Opening) : std::u16string();
}

int32_t TSyntaxParserOverlay::LayerIndexOf(const TSyntaxParser* Parser) const {
  for (int32_t i = 0; i < ParserCount; ++i)
    if (Parsers[i] == Parser) return i;
  return -1;
}

// Hands out the colouring that Part made, either as a layer of its own or as the plug-in inside a
// layer, or null when Part is found in neither place.
std::unique_ptr<TSyntaxData> TSyntaxParserOverlay::TakePartData(TSyntaxParser* Part, TSyntaxData* Data) {
  auto* D = dynamic_cast<TSyntaxDataOverlay*>(Data);
  if (!D) return nullptr;
  for (int32_t i = 0; i < std::min(ParserCount, D->LayerCount); ++i) {
    if (!D->Layers[i]) continue;
    if (Parsers[i] == Part) {
      // The layer's thread colours into that data: it stops first.
      Part->StopThread();
      std::unique_ptr<TSyntaxData> Result = std::move(D->Layers[i]);
      // The slot is refilled at once, because the other methods use the layer's data without
      // testing for null.
      D->Layers[i] = Part->CreateSyntaxData();
      return Result;
    }
    // A layer that colours through Part: its plug-in data.
    if (auto* P = dynamic_cast<TSyntaxParserPlugIn*>(Parsers[i]); P && P->PlugIn() == Part) {
      if (auto* LD = dynamic_cast<TSyntaxDataPlugIn*>(D->Layers[i].get()); LD && LD->PlugInData) {
        Part->StopThread();
        return std::move(LD->PlugInData);
      }
    }
  }
  return nullptr;
}

// Builds this overlay's data around whatever colouring of OldParser can be kept; null means
// nothing could be. Data is destroyed when FreeData is set or a part was taken, and otherwise
// stays with the caller.
std::unique_ptr<TSyntaxData> TSyntaxParserOverlay::TakeSyntaxData(std::unique_ptr<TSyntaxData>& Data,
                                                                  TSyntaxParser* OldParser, bool FreeData) {
  std::unique_ptr<TSyntaxDataOverlay> Result;
  if (!Data || !OldParser || OldParser == this) {
    if (FreeData) Data.reset();
    return nullptr;
  }
  if (auto* Old = dynamic_cast<TSyntaxParserOverlay*>(OldParser)) {
    auto* OD = dynamic_cast<TSyntaxDataOverlay*>(Data.get());
    for (int32_t j = 0; OD && j < std::min(Old->ParserCount, OD->LayerCount); ++j) {
      // Each old layer goes to the first new layer that accepts it. When layers A, B are replaced
      // by B, C, the data of B moves from slot 1 to slot 0. The same parser takes its data
      // unchanged; a different one is asked to convert it, without permission to free it.
      for (int32_t i = 0; i < ParserCount; ++i) {
        std::unique_ptr<TSyntaxData> Part;
        if (Parsers[i] == Old->Parsers[j]) {
          Old->Parsers[j]->StopThread();
          Part = std::move(OD->Layers[j]);
        } else if (OD->Layers[j]) {
          Part = Parsers[i]->TakeSyntaxData(OD->Layers[j], Old->Parsers[j], false);
        }
        if (!Part) continue;
        if (!Result) {
          // The first part kept creates the overlay data with fresh data in the other slots; later
          // parts replace those.
          Result = TSyntaxDataOverlay::CreateWithLayer(*this, i, std::move(Part));
        } else {
          Result->Layers[i] = std::move(Part);
        }
        break;
      }
    }
  } else if (const int32_t i = LayerIndexOf(OldParser); i >= 0) {
    // The editor's data was this layer's own: it becomes that layer.
    OldParser->StopThread();
    return TSyntaxDataOverlay::CreateWithLayer(*this, i, std::move(Data));
  } else {
    for (int32_t i = 0; i < ParserCount && !Result; ++i) {
      // FreeData is false, so a layer that declines leaves Data intact for the next one to try.
      if (std::unique_ptr<TSyntaxData> Part = Parsers[i]->TakeSyntaxData(Data, OldParser, false))
        Result = TSyntaxDataOverlay::CreateWithLayer(*this, i, std::move(Part));
      if (!Data) break;
    }
  }
  if (FreeData || Result) Data.reset();
  return Result;
}

// --- TSyntaxDataPlugIn ---

std::unique_ptr<TSyntaxData> TSyntaxDataPlugIn::Clone() const {
  // Starts without plug-in data; Assign sees that and clones the source's.
  auto C = std::make_unique<TSyntaxDataPlugIn>(nullptr);
  C->Assign(*this);
  return C;
}

void TSyntaxDataPlugIn::Assign(const TSyntaxData& Source) {
  if (const auto* S = dynamic_cast<const TSyntaxDataPlugIn*>(&Source); S && S != this && S->PlugInData) {
    if (!PlugInData) {
      PlugInData = S->PlugInData->Clone();
    } else {
      PlugInData->Assign(*S->PlugInData);
    }
  }
  TSyntaxData::Assign(Source);
}

// -1 forgets both colourings, while 0 forgets only the outer one and keeps the plug-in's runs for
// the next pass. Other values change nothing, including those below -1 that an overlay passes
// down.
void TSyntaxDataPlugIn::Reset(int32_t Value) {
  if (Value != -1 && Value != 0) return;
  TSyntaxData::Reset(-1);
  if (Value == -1 && PlugInData) PlugInData->Reset(-1);
}

// Cuts the outer colouring back to what the plug-in's runs support before the base class merges.
// Outside a pass it returns and leaves both results untouched.
void TSyntaxDataPlugIn::EndParse(int32_t From, int32_t To, int32_t& ChangedFrom, int32_t& ChangedTo) {
  if (!InPass()) return;
  // PlugInFrom is -1 when the plug-in had nothing to colour in this pass. If the plug-in went on
  // to 900 but this pass stopped at 600, the outer colours from 600 on are older than the
  // plug-in's runs and are forgotten.
  if (PlugInFrom >= 0 && To < PlugInTo) {
    InvalidateFrom(To);
  } else if (PlugInData && PlugInData->ParsedTo() < ParsedTo()) {
    InvalidateFrom(PlugInData->ParsedTo());
  }
  TSyntaxData::EndParse(From, To, ChangedFrom, ChangedTo);
}

// --- TSyntaxParserPlugIn ---

void TSyntaxParserPlugIn::SetPlugIn(TSyntaxParser* Value) {
  if (Value == plug_in_) return;
  plug_in_ = Value;
  SyncFromPlugIn();
}

// The flag is a copy, so this has to be called again when the plug-in's own flag changes.
void TSyntaxParserPlugIn::SyncFromPlugIn() { SupportsBrackets = plug_in_ && plug_in_->SupportsBrackets; }

bool TSyntaxParserPlugIn::IsLineBased(bool Brackets) {
  return LineBasedFor(Brackets) && (!plug_in_ || plug_in_->IsLineBased(Brackets));
}

std::unique_ptr<TSyntaxData> TSyntaxParserPlugIn::CreateSyntaxData() {
  return std::make_unique<TSyntaxDataPlugIn>(plug_in_ ? plug_in_->CreateSyntaxData() : nullptr);
}

// Points the plug-in at its own part of the current data. Null means there is no plug-in or no
// data for it, so callers test the result before they use plug_in_.
TSyntaxDataPlugIn* TSyntaxParserPlugIn::PreparePlugIn() {
  auto* D = dynamic_cast<TSyntaxDataPlugIn*>(SyntaxData);
  if (!plug_in_ || !D || !D->PlugInData) return nullptr;
  plug_in_->Prepare(D->PlugInData.get(), Text);
  return D;
}

bool TSyntaxParserPlugIn::ClickAt(TKVLinearEditor* Editor, int32_t Position) {
  return PreparePlugIn() && plug_in_->ClickAt(Editor, Position);
}

bool TSyntaxParserPlugIn::HintAt(TKVLinearEditor* Editor, int32_t Position) {
  return PreparePlugIn() && plug_in_->HintAt(Editor, Position);
}

void TSyntaxParserPlugIn::GetActionAt(int32_t Position, std::u16string& Action1, std::u16string& Action2) {
  Action1.clear();
  Action2.clear();
  if (plug_in_) plug_in_->GetActionAt(Position, Action1, Action2);
}

void TSyntaxParserPlugIn::FindBrackets(bool MatchBrackets, bool CheckNesting, bool Flag, int32_t& Position1,
                                       int32_t& Position2, int32_t& Position3, int32_t& Position4, uint8_t& Status) {
  if (!PreparePlugIn()) {
    TSyntaxParser::FindBrackets(MatchBrackets, CheckNesting, Flag, Position1, Position2, Position3, Position4, Status);
    return;
  }
  plug_in_->FindBrackets(MatchBrackets, CheckNesting, Flag, Position1, Position2, Position3, Position4, Status);
}

std::u16string TSyntaxParserPlugIn::GetMatchingBracketText(int32_t Position, bool& Opening) {
  return PreparePlugIn() ? plug_in_->GetMatchingBracketText(Position, Opening) : std::u16string();
}

// Settles where colouring must start and stop, then brings the plug-in's data up to date for that
// range. It adds no runs to the outer data itself.
void TSyntaxParserPlugIn::ParseRange(int32_t& From, int32_t& To, int32_t ATextStart, int32_t ATextEnd,
                                     bool Brackets, bool Flag) {
  auto* D = dynamic_cast<TSyntaxDataPlugIn*>(SyntaxData);
  if (!D || !D->PlugInData || !plug_in_) return;
  const bool LB = IsLineBased(Brackets);
  if (!LB) {
    // Colouring goes on where the coloured part ends or the edit begins.
    if (!D->EditPending()) {
      // Without an edit, work resumes at the end of the coloured part: parsed up to 800, a request
      // for [200, 1000] becomes [800, 1000].
      From = D->ParsedTo();
    } else if (From > std::min(D->ParsedTo(), D->EditFrom())) {
      From = std::min(D->ParsedTo(), D->EditFrom());
    } else if (From > ATextStart) {
      int32_t RunStart = 0;
      // Only RunStart is wanted. Going back to the start of the run before From recolours that run
      // whole, since the edit may have changed it.
      D->GetColorAt(From - 1, RunStart);
      From = RunStart;
    }
    From = std::max(From, ATextStart);
    // A stop inside the old colouring after the edit moves on to a run boundary.
    if (D->EditPending() && To > D->EditTo() && To < D->ParsedTo()) {
      int32_t Color = 0;
      // With EditDelta 10 and To 120, position 110 of the old text is looked up; if the next run
      // started at 123 there, To becomes 133. Without a next run it extends to the end of the
      // coloured part.
      const int32_t Next = D->NextRunStart(To, Color);
      To = Next >= 0 ? Next : D->ParsedTo();
    }
  }
  TSyntaxData& PD = *D->PlugInData;
  if (!PD.IsRangeParsed(From, To) || D->EditPending()) {
    PD.CopyEditWindow(*D);
    PD.BeginParse(ATextStart, ATextEnd, nullptr, 0);
    plug_in_->Prepare(&PD, Text);
    // Unless both parsers are line based, the plug-in is asked from the start of the text; it may
    // move the ends itself through F and T.
    D->PlugInFrom = LB ? From : ATextStart;
    D->PlugInTo = To;
    int32_t F = D->PlugInFrom;
    int32_t T = D->PlugInTo;
    if (F < T) plug_in_->ParseRange(F, T, ATextStart, ATextEnd, Brackets, Flag);
    int32_t CF = 0;
    int32_t CT = 0;
    PD.EndParse(F, std::max(F, T), CF, CT);
    // Keeps the end the plug-in really reached, which EndParse compares with the end of the outer
    // pass.
    D->PlugInTo = std::max(F, T);
  } else {
    PD.DiscardEditWindow();
    D->PlugInFrom = -1;
  }
}

std::unique_ptr<TSyntaxData> TSyntaxParserPlugIn::TakePartData(TSyntaxParser* Part, TSyntaxData* Data) {
  auto* D = dynamic_cast<TSyntaxDataPlugIn*>(Data);
  if (!D || Part != plug_in_ || !D->PlugInData) return nullptr;
  return std::move(D->PlugInData);
}

// Reuses the plug-in's finished colouring when the old parser was the plug-in itself, another
// wrapper around it, or an overlay containing one of these. The outer runs start anew, except when
// this very parser was a layer of the overlay and its data is taken whole.
std::unique_ptr<TSyntaxData> TSyntaxParserPlugIn::TakeSyntaxData(std::unique_ptr<TSyntaxData>& Data,
                                                                 TSyntaxParser* OldParser, bool FreeData) {
  std::unique_ptr<TSyntaxData> Result;
  if (!Data || !OldParser || OldParser == this) {
    if (FreeData) Data.reset();
    return nullptr;
  }
  if (OldParser == plug_in_) {
    // The plug-in's own data becomes the plug-in data.
    return std::make_unique<TSyntaxDataPlugIn>(std::move(Data));
  }
  if (auto* Other = dynamic_cast<TSyntaxParserPlugIn*>(OldParser); Other && Other->plug_in_ == plug_in_) {
    if (auto* OD = dynamic_cast<TSyntaxDataPlugIn*>(Data.get()); OD && OD->PlugInData)
      Result = std::make_unique<TSyntaxDataPlugIn>(std::move(OD->PlugInData));
  } else if (auto* Overlay = dynamic_cast<TSyntaxParserOverlay*>(OldParser)) {
    if (auto* OD = dynamic_cast<TSyntaxDataOverlay*>(Data.get())) {
      for (int32_t j = 0; j < std::min(Overlay->ParserCount, OD->LayerCount) && !Result; ++j) {
        TSyntaxParser* Layer = Overlay->Parsers[j];
        if (!OD->Layers[j]) continue;
        if (Layer == this) {
          Result = std::move(OD->Layers[j]);
        } else if (Layer == plug_in_) {
          // The layer's thread writes into this data, so it has to end before the data changes
          // owner.
          Layer->StopThread();
          Result = std::make_unique<TSyntaxDataPlugIn>(std::move(OD->Layers[j]));
        } else if (auto* P = dynamic_cast<TSyntaxParserPlugIn*>(Layer); P && P->plug_in_ == plug_in_) {
          if (auto* LD = dynamic_cast<TSyntaxDataPlugIn*>(OD->Layers[j].get()); LD && LD->PlugInData)
            Result = std::make_unique<TSyntaxDataPlugIn>(std::move(LD->PlugInData));
        }
      }
    }
  }
  // Once a part has been taken, the rest of the old data goes as well, even without FreeData;
  // callers recognise this by Data being null.
  if (FreeData || Result) Data.reset();
  return Result;
}

}  // namespace vtq
