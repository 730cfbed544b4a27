/*
 * Colours an editor's text through a syntax parser and feeds the resulting runs into painting,
 * measuring, mouse handling, bracket marks and word search. Text changes first shift the runs or
 * restart them, then ColorRange brings the wanted part up to date, here or on the parser's thread.
 * Passes report back through PassCallback, which leads to dirty lines being marked and painted.
 * Painting and measuring walk the runs forward by index under the data's lock, and fall back to
 * plain styles while ColoringPending is set. Colouring can fail and drop the data, so data
 * pointers have to be fetched again after any call that may colour.
 */
#include "editor/text/edit_text_syntax.h"

#include <algorithm>
#include <functional>

#include "editor/core/editor_view_qt.h"
#include "syntax/syntax_pass_qt.h"
#include "text/unicode.h"

namespace vtq {

namespace {

// Gives null when the view is of another class, so callers test the result and use plain styles or
// do nothing.
TKVEditorBaseView* BaseViewOf(IKVEditorView* V) { return dynamic_cast<TKVEditorBaseView*>(V); }

// A colour equal to the view's own font colour counts as not set, just like clDefault;
// PaintRunColors then lets the syntax colour show through.
bool TextSet(const TKVEditorBaseView& V, TColor C) { return C != clDefault && C != V.FontColor; }
bool BackSet(const TKVEditorBaseView& V, TColor C) { return C != clDefault && C != V.ViewColor; }

// Letters, marks and decimal digits make words; apostrophes join them.
bool IsWordCharacter(char16_t C) {
  const uint8_t c = UnicodeCategoryTable()[C];
  // The range test relies on the letter categories being numbered together, from ugcLu up to
  // ugcLo.
  return (c >= ugcLu && c <= ugcLo) || c == ugcMn || c == ugcMc || c == ugcMe || c == ugcNd;
}
bool IsApostrophe(char16_t C) { return C == u'\'' || C == 0x2019; }
bool IsNumberCharacter(char16_t C) {
  const uint8_t c = UnicodeCategoryTable()[C];
  // Of these three categories only decimal digits are also word characters, so inside a word only
  // they can mark it as a number. The other two separate words.
  return c == ugcNd || c == ugcNl || c == ugcNo;
}

// Finds the first word from Pos up to RunEnd that holds no number character
// (words of them, and characters other than spaces, set Skipped): true with
// the word in Pos .. WordEnd.
bool FindWordIn(TKVEditorData& Data, int32_t& Pos, int32_t RunEnd, int32_t& WordEnd, bool& Skipped) {
  // With "don't 4x2 end" from 0, the first call gives 0..5. The next, from 5, passes the space
  // silently, sets Skipped for "4x2" and gives 10..13. When no word is found, Pos and WordEnd stay
  // as they were.
  PosKVEdit p = Data.PosAt(Pos);
  while (p.Offset < RunEnd) {
    // Up to the next word character.
    PosKVEdit q = p;
    // NextChar moves the position it is given, so the character is read through a copy and p
    // advances only once the character is accepted.
    const char16_t c = Data.NextChar(q);
    if (!IsWordCharacter(c)) {
      if (UnicodeCategoryTable()[c] != ugcZs) Skipped = true;
      p = q;
      continue;
    }
    // The word: word characters, and apostrophes followed by one.
    const int32_t start = p.Offset;
    bool number = false;
    while (p.Offset < RunEnd) {
      PosKVEdit r = p;
      const char16_t d = Data.NextChar(r);
      if (IsApostrophe(d)) {
        PosKVEdit s = r;
        // Looks one character past the apostrophe without consuming it. A closing apostrophe, or
        // one at RunEnd, stays outside the word: "dogs' " gives "dogs".
        if (r.Offset >= RunEnd || !IsWordCharacter(Data.NextChar(s))) break;
      } else if (!IsWordCharacter(d)) {
        break;
      }
      number = number || IsNumberCharacter(d);
      p = r;
    }
    if (!number) {
      Pos = start;
      WordEnd = p.Offset;
      return true;
    }
    // p already stands behind the rejected word, so the outer loop goes on from there.
    Skipped = true;
  }
  return false;
}

// Position of the closing entry in a style list; it lies beyond any character, so the last style
// holds to the end of the line.
constexpr int32_t kNeverEnds = INT32_MAX;

}  // namespace

TKVEditorSyntax::TKVEditorSyntax(IKVEditorView* AView)
    : TKVEditorText(AView), passContext_(std::make_unique<QObject>()) {
  // -1 in a start field means that no bracket is marked in that view; the end fields count only
  // when the start is not negative.
  for (TAlternateView av : {avMain, avAlternate}) BracketStart[av] = PartnerStart[av] = -1;
}

TKVEditorSyntax::~TKVEditorSyntax() {
  // The thread has to stop before the data it colours is freed. The context handed to PassReportTo
  // goes next, while the data still exists.
  if (SyntaxParser) SyntaxParser->StopThread();
  passContext_.reset();
  syntax_.Alternate.reset();
  syntax_.Main.reset();
}

TSyntaxData* TKVEditorSyntax::SyntaxDataOf(TAlternateView AV) const {
  // May be null, and a pointer obtained here does not outlive DropSyntax, which a failed colouring
  // calls.
  return syntax_.Of(AV == avAlternate, Views[avAlternate] != nullptr);
}

TSyntaxColor* TKVEditorSyntax::ColorEntry(int32_t Index) const {
  return SyntaxParser ? SyntaxParser->ColorEntry(Index) : nullptr;
}

TFontStyles TKVEditorSyntax::StyleOf(int32_t ColorIndex) const {
  auto* v = BaseViewOf(View);
  const TSyntaxColor* c = ColorEntry(ColorIndex);
  // Styles are combined by OR: a syntax colour can add bold to the view's font but cannot take
  // away a style the view already has.
  return static_cast<TFontStyles>((v ? ViewFontStyles(*v) : 0) | (c ? c->Style : 0));
}

// --- Parser and syntax data ---

void TKVEditorSyntax::SetSyntaxParser(TSyntaxParser* Parser) {
  if (Parser == SyntaxParser) return;
  // The generation enters MeasureRunsStamp, so widths measured with the old runs no longer match
  // the stamp.
  ++runsGeneration_;
  TSyntaxParser* old = SyntaxParser;
  const bool current = IsCurrentEditor();
  if (old && current) old->StopThread();
  if (syntax_.Main) {
    const bool brackets = MatchBrackets || CheckNesting;
    if (syntax_.Alternate) {
      // The alternate view's own data moves to the new parser only if that parser is line based
      // with the current bracket settings; otherwise it is dropped.
      if (Parser && Parser->IsLineBased(brackets)) syntax_.Alternate = Parser->TakeSyntaxData(syntax_.Alternate, old, true);
      else syntax_.Alternate.reset();
    }
    syntax_.AlternateShared = false;
    if (Parser) {
      syntax_.Main = Parser->TakeSyntaxData(syntax_.Main, old, true);
    } else {
      syntax_.Main.reset();
      // Bold and italic runs vanish at once: every shaped line gets the plain style.
      if (auto* v = BaseViewOf(View)) {
        const TFontStyles plain = ViewFontStyles(*v);
        for (TUniscribeLineCache* cache : {UniscribeCaches[avMain], UniscribeCaches[avAlternate]})
          if (cache) cache->RestyleAll(plain);
      }
    }
  }
  for (TAlternateView av : {avMain, avAlternate}) BracketStart[av] = PartnerStart[av] = -1;
  SyntaxParser = Parser;
  ColoringPending = false;
  // With no text there is nothing to colour or repaint, but the new parser is already in place for
  // text that comes later.
  if (!Data || TextSize() == 0) return;
  if (Parser) RestartSyntax(false, -1);
  if (current) {
    PaintViews();
    if (Parser) CaretMoved();
  }
}

void TKVEditorSyntax::RestartSyntax(bool Reset, int32_t From) {
  if (!SyntaxParser) return;
  // Starting over discards the runs, so measurements based on them must be told apart. A restart
  // without Reset leaves the generation alone.
  if (Reset) ++runsGeneration_;
  // Bracket positions were found with the runs being replaced, or with none at all, so they are
  // forgotten and marked for a new search.
  if (Reset || !syntax_.Main) {
    BracketStart[avMain] = PartnerStart[avMain] = -1;
    MarkBracketsStale();
  }
  syntax_.RestartMain(*SyntaxParser, Reset, From);
  if (Reset || !SyntaxDataOf(avAlternate) || !Views[avAlternate]) {
    BracketStart[avAlternate] = PartnerStart[avAlternate] = -1;
    MarkBracketsStale();
  }
  const bool alternate = Views[avAlternate] != nullptr;
  // The second argument is true only if the alternate view exists and the parser is line based,
  // the same condition on which SetSyntaxParser keeps separate data.
  syntax_.RestartAlternate(alternate, alternate && SyntaxParser->IsLineBased(MatchBrackets || CheckNesting), Reset,
                           From);
}

void TKVEditorSyntax::SetSyntaxData(std::unique_ptr<TSyntaxData> AData) {
  // Takes ownership of runs made elsewhere; they may carry other styles, hence the new generation.
  ++runsGeneration_;
  syntax_.Replace(std::move(AData), Views[avAlternate] != nullptr);
}

TSyntaxData* TKVEditorSyntax::GetSyntaxData() {
  // Asks for the whole text to be coloured before handing out the data, not just the visible part.
  // The pointer stays owned by the editor and may be null.
  RestartSyntax(false, -1);
  if (TextSize() > 0) ColorRange(0, TextSize(), false, ActiveView);
  return SyntaxDataOf(ActiveView);
}

void TKVEditorSyntax::DropSyntax() {
  ++runsGeneration_;
  // Both flags are cleared along with the data, so nothing goes on waiting for a pass whose result
  // is no longer wanted.
  ColoringPending = false;
  RepaintAllWhenDone = false;
  syntax_.DropParser(SyntaxParser);
  for (TAlternateView av : {avMain, avAlternate}) BracketStart[av] = PartnerStart[av] = -1;
}

void TKVEditorSyntax::RepaintAfterDrop() {
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av]) continue;
    if (auto* v = BaseViewOf(Views[av])) {
      if (v->Painting) MarkDirty(av, 0, INT32_MAX);  // joins the paint under way
      else RepaintView(av);
    }
  }
}

// --- Colouring ---

TSyntaxParsedEvent TKVEditorSyntax::PassCallback() {
  // The first function receives the changed range; the second runs on the colouring thread. There,
  // result 0 clears ColoringPending, while any other result leaves the flag as it is.
  return PassReportTo(
      passContext_.get(), [this](int32_t From, int32_t To, uint8_t Result) { ColoringPassEnded(From, To, Result); },
      [this](uint8_t Result) {
        // The colouring thread: flags only, the rest on the main thread.
        if (Result == 0) ColoringPending = false;
        MarkBracketsStale();
      });
}

void TKVEditorSyntax::ColoringPassEnded(int32_t From, int32_t To, uint8_t Result) {
  ColoringPassReported(From, To, Result);
}

void TKVEditorSyntax::PassFailed() {
  // Without a parser the syntax is already gone, so a late failure report has nothing to drop or
  // repaint.
  if (!SyntaxParser) return;
  DropSyntax();
  RepaintAfterDrop();
}

void TKVEditorSyntax::PassChanged(int32_t From, int32_t To) {
  // Both views are marked first and painted afterwards in one go.
  for (TAlternateView av : {avMain, avAlternate})
    if (Views[av]) RepaintSyntaxRange(From, To, av);
  PaintDirtyLines();
}

void TKVEditorSyntax::PaintDirtyLines() {
  // During a batch of updates the dirty ranges are kept rather than painted.
  if (UpdateCount > 0) return;
  for (TAlternateView av : {avMain, avAlternate}) {
    if (!Views[av] || !Views[av]->HasWindow() || DirtyTo[av] < DirtyFrom[av]) continue;
    const int32_t first = std::max(DirtyFrom[av], TopLine[av]);
    const int32_t last = std::min(DirtyTo[av], LastVisibleLine(av));
    if (first <= last) PaintLines(first, last, av);
  }
}

void TKVEditorSyntax::ColorRange(int32_t From, int32_t To, bool Briefly, TAlternateView AV) {
  TSyntaxData* data = SyntaxDataOf(AV);
  if (!SyntaxParser || !data || !Data) return;
  const int32_t size = TextSize();
  const bool brackets = MatchBrackets || CheckNesting;
  // Clones made by CloneSettingsForView share the parser, so it is pointed at this editor's data
  // and text before each use.
  SyntaxParser->Prepare(data, Data);
  const bool threaded = SyntaxParser->UseThread(brackets, From, To, 0, size);
  // On return the data may be gone, because ColoringFailed drops it.
  ColorSyntaxRange(*SyntaxParser, *data, {From, To, size, Briefly, brackets, threaded, AV});
}

void TKVEditorSyntax::ColoredHere(int32_t ChangedFrom, int32_t ChangedTo, TAlternateView AV) {
  // An empty range needs no repaint, but the flag below is set in either case.
  if (ChangedFrom < ChangedTo) RepaintSyntaxRange(ChangedFrom, ChangedTo, AV);
  RepaintAllWhenDone = true;
}

void TKVEditorSyntax::ColoringFailed(int32_t, TAlternateView) {
  DropSyntax();
  RepaintAfterDrop();
}

bool TKVEditorSyntax::EnsureVisibleParsed(TAlternateView AV) {
  // The line index ends with a closing entry, so fewer than two entries means there is no line to
  // colour.
  if (!SyntaxDataOf(AV) || ViewLineCount[AV] < 2) return false;
  int32_t first, after;
  {
    // The line index can still be growing on the paragraph thread, so each read happens under a
    // pause. The braces end the pause before LastVisibleLine is called.
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, TopLine[AV] + 1);
    const int32_t last = ViewLineCount[AV] - 1;
    first = ViewLines(AV)[std::min(TopLine[AV], last)].offset;
  }
  const int32_t next = LastVisibleLine(AV) + 1;
  {
    TParagraphPause pause(*this, TParagraphPause::pkParagraph, next + 1);
    after = ViewLines(AV)[std::min(next, ViewLineCount[AV] - 1)].offset;
  }
  ColorRange(first, after, true, AV);
  // True means that the runs can be used right away: no pass is still pending and the data has
  // survived the colouring.
  return !ColoringPending && SyntaxDataOf(AV) != nullptr;
}

void TKVEditorSyntax::RepaintSyntaxRange(int32_t From, int32_t To, TAlternateView AV) {
  WalkAnchors.ChangedFrom(From);  // new runs may change widths from here on
  if (!Views[AV] || ViewLineCount[AV] < 2) return;
  int32_t end;
  {
    TParagraphPause pause(*this, TParagraphPause::pkOffset, 0);
    end = ViewLines(AV)[ViewLineCount[AV] - 1].offset;
    // While paragraphs are still being indexed, the top line may lie beyond the lines known so
    // far; nothing shown can be marked then.
    if (ParagraphThread && TopLine[AV] >= ViewLineCount[AV] - 1) return;
  }
  if (From >= end) return;
  To = std::min(To, end);
  const int32_t a = FindLine(From, AV);
  const int32_t lastShown = LastVisibleLine(AV);
  if (a > lastShown) return;
  const int32_t g = FindLine(To, AV) + 1;
  if (g >= TopLine[AV]) MarkDirty(AV, std::max(a, TopLine[AV]), std::min(g, lastShown));
}

TUniscribeLineStyles TKVEditorSyntax::GetLineStyles(int32_t Start, int32_t Stop, TAlternateView AV) {
  TUniscribeLineStyles styles;
  TSyntaxData* data = SyntaxDataOf(AV);
  if (!data || !Data) return styles;
  // The runs may be changed by the colouring thread, so they stay locked until the list is built.
  TSyntaxDataLock lock(*data);
  if (data->RunCount() == 0) return styles;
  styles.reserve(2);
  int32_t i = data->FindRun(Start);
  // The first entry takes the run holding Start, which may begin before the line. With Start 100,
  // plain runs at 90 and 115 and bold ones at 105 and 110, and one offset step per character, the
  // list is 0 plain, 5 bold, 15 plain, then the closing entry.
  styles.push_back({0, StyleOf(data->GetSyntax(i).ColorIndex)});
  for (++i; i < data->RunCount() && data->GetSyntax(i).Start < Stop; ++i) {
    const TFontStyles style = StyleOf(data->GetSyntax(i).ColorIndex);
    // Neighbouring runs that differ only in colour share one entry, so the line is not split where
    // its glyphs stay the same.
    if (style == styles.back().Style) continue;
    styles.push_back({Data->CountChars(Start, data->GetSyntax(i).Start), style});
  }
  styles.push_back({kNeverEnds, styles.back().Style});
  return styles;
}

TUniscribeLine* TKVEditorSyntax::GetUniscribeLine(int32_t ALine, int32_t Start, int32_t Stop, TAlternateView AV,
                                                  bool Styled) {
  TUniscribeLineCache* cache = UniscribeCaches[AV];
  if (!cache || !Data) return nullptr;
  TSyntaxData* data = SyntaxDataOf(AV);
  // Runs that wait for a pass or for a pending edit may stand at old places, so the line is then
  // built without them.
  const bool usable = Styled && !ColoringPending && data && data->RunCount() > 0 && !data->EditPending();
  const TUniscribeLineStyles styles = usable ? GetLineStyles(Start, Stop, AV) : TUniscribeLineStyles{};
  const TUniscribeLineStyles* runs = usable && !styles.empty() ? &styles : nullptr;
  TUniscribeLine* line = nullptr;
  // A negative line number is never looked up among the cached lines; its text is itemized anew on
  // each call.
  if (ALine < 0) {
    line = cache->ItemizeLine(-2, *Data, Start, Stop, runs, false);
  } else if ((line = cache->Lines(ALine)) != nullptr ||
             (!runs && (line = cache->PatchedLine(ALine, *Data, Start, Stop)) != nullptr)) {
    bool fits = true;
    if (runs) {
      // A cached line is kept if it can take the new styles; otherwise it is released and itemized
      // again below.
      fits = line->ApplyStyles(*runs);
    } else if (Styled && data) {
      auto* v = BaseViewOf(View);
      // Without usable runs a styled line goes back to the view's plain style. When Styled is
      // false, the cached line keeps the style it has.
      fits = line->SetStyleAll(v ? ViewFontStyles(*v) : 0);
    }
    if (!fits) {
      cache->ReleaseAndInvalidate(line);
      line = cache->ItemizeLine(ALine, *Data, Start, Stop, runs, false);
    }
  } else {
    line = cache->ItemizeLine(ALine, *Data, Start, Stop, runs, Styled);
  }
  // Shaping is put off until glyphs are needed. The test on Count keeps an empty line, which has
  // no glyphs either, from being shaped on every call.
  if (line && line->GlyphCount == 0 && line->Count > 0) cache->ShapeLine(*line, Data->GetText(Start, Stop));
  return line;
}

// --- Data notifications ---

void TKVEditorSyntax::ShiftForInsert(int32_t Offset, int32_t Count) {
  MarkBracketsStale();
  // If the runs cannot follow the change, everything is coloured anew from scratch. Deleting and
  // replacing fall back in the same way.
  if (!syntax_.FollowInsert(*SyntaxParser, Offset, Count, TextSize())) RestartSyntax(true, -1);
}

void TKVEditorSyntax::DataInserted(int32_t Offset, std::unique_ptr<TKVEditorData> Inserted, int32_t Length) {
  // Brackets and runs are moved first, and the base class then takes over the inserted text.
  ShiftBrackets(Offset, 0, Length);
  if (SyntaxParser) ShiftForInsert(Offset, Length);
  TKVEditorText::DataInserted(Offset, std::move(Inserted), Length);
}

void TKVEditorSyntax::DataAppended(TKVEditorData* Inserted, int32_t Length) {
  // The text has already grown: 20 characters appended to 100 give a size of 120 and the offset
  // 100. Marked brackets lie before that point, so they need no shift.
  if (SyntaxParser) ShiftForInsert(TextSize() - Length, Length);
  TKVEditorText::DataAppended(Inserted, Length);
}

void TKVEditorSyntax::DataDeleted(int32_t Offset, std::unique_ptr<TKVEditorData> Removed, int32_t Length) {
  ShiftBrackets(Offset, Length, 0);
  if (SyntaxParser && syntax_.Main) {
    MarkBracketsStale();
    if (!syntax_.FollowDelete(*SyntaxParser, Offset, Length, TextSize())) RestartSyntax(true, -1);
  }
  TKVEditorText::DataDeleted(Offset, std::move(Removed), Length);
}

void TKVEditorSyntax::DataReplaced(int32_t Offset, std::unique_ptr<TKVEditorData> Removed,
                                   std::unique_ptr<TKVEditorData> Inserted, int32_t RemovedLength,
                                   int32_t InsertedLength) {
  ShiftBrackets(Offset, RemovedLength, InsertedLength);
  if (SyntaxParser && syntax_.Main) {
    MarkBracketsStale();
    if (!syntax_.FollowReplace(*SyntaxParser, Offset, RemovedLength, InsertedLength, TextSize()))
      RestartSyntax(true, -1);
  }
  TKVEditorText::DataReplaced(Offset, std::move(Removed), std::move(Inserted), RemovedLength, InsertedLength);
}

void TKVEditorSyntax::DataLoaded() {
  if (SyntaxParser) RestartSyntax(true, -1);
  // Offsets into the old text mean nothing in the new one, so the marks go even when there is no
  // parser.
  for (TAlternateView av : {avMain, avAlternate}) BracketStart[av] = PartnerStart[av] = -1;
  TKVEditorText::DataLoaded();
}

void TKVEditorSyntax::SyncDataRebuild(bool Flag) {
  if (SyncFrom >= 0) {
    if (SyntaxParser) RestartSyntax(true, -1);
    for (TAlternateView av : {avMain, avAlternate}) BracketStart[av] = PartnerStart[av] = -1;
  }
  TKVEditorText::SyncDataRebuild(Flag);
}

void TKVEditorSyntax::TerminateThreads() {
  if (SyntaxParser) SyntaxParser->StopThread();
  TKVEditorText::TerminateThreads();
}

void TKVEditorSyntax::AllTextBoundsChanged() {
  if (SyntaxParser) RestartSyntax(false, -1);
  TKVEditorText::AllTextBoundsChanged();
}

void TKVEditorSyntax::BuildLineIndex(bool Threaded, bool Main, bool Alternate) {
  // The flag is forced on while the base class works. Afterwards it stays on only if it was on
  // before and nothing, such as DropSyntax, cleared it meanwhile.
  const bool before = RepaintAllWhenDone;
  RepaintAllWhenDone = true;
  TKVEditorText::BuildLineIndex(Threaded, Main, Alternate);
  RepaintAllWhenDone = before && RepaintAllWhenDone;
}

void TKVEditorSyntax::CaretMoved() {
  if (MatchBrackets || CheckNesting) {
    // During a batch of updates or a pending pass the runs cannot be relied on, so the brackets
    // are only marked stale; PaintPrepare searches again later.
    if (UpdateCount == 0 && !ColoringPending) UpdateMatchingBrackets(ActiveView, false, false);
    else MarkBracketsStale();
  }
  TKVEditorText::CaretMoved();
}

// --- Clones ---

std::unique_ptr<TKVViewableEditor> TKVEditorSyntax::CloneSettingsForView(IKVEditorView* AView) {
  auto clone = std::make_unique<TKVEditorSyntax>(AView);
  CopySettingsTo(clone.get(), AView, false);
  // The parser is shared, not copied, and the clone gets no text here.
  clone->SyntaxParser = SyntaxParser;
  return clone;
}

std::unique_ptr<TKVViewableEditor> TKVEditorSyntax::CloneForView(IKVEditorView* AView) {
  // Indexing is completed and colouring stopped first, so neither is running while the line index
  // is copied.
  CompleteParagraphs();
  if (SyntaxParser) SyntaxParser->StopThread();
  auto clone = std::make_unique<TKVEditorSyntax>(AView);
  CopySettingsTo(clone.get(), AView, false);
  clone->Data = Data;  // a plain reference: the clone is not the buffer's listener
  CopyLineIndex(*clone);
  return clone;
}

// --- Mouse ---

void TKVEditorSyntax::CompleteSyntax(bool) {
  const TAlternateView av = ActiveView;
  // EnsureVisibleParsed stands last because it does real work; when it returns true, the data
  // fetched below exists.
  if (UpdateCount > 0 || ColoringPending || !SyntaxDataOf(av) || TextSize() == 0 || !EnsureVisibleParsed(av)) return;
  SyntaxParser->Prepare(SyntaxDataOf(av), Data);
  SyntaxParser->ClickAt(this, Carets[av]->Offset);
}

TCursor TKVEditorSyntax::GetCursorAt(int32_t X, int32_t Y, TAlternateView AV) {
  TSyntaxData* data = SyntaxDataOf(AV);
  if (UpdateCount > 0 || ColoringPending || !data || data->RunCount() == 0 || TextSize() == 0 ||
      (ViewLineCount[AV] < 2 && !ParagraphThread) || !EnsureVisibleParsed(AV))
    return 0;
  // EnsureVisibleParsed may have replaced or dropped the data, so the earlier pointer is not used
  // again.
  data = SyntaxDataOf(AV);
  if (!data) return 0;
  auto pos = PositionFromPoint(X, Y, AV, true, false);
  auto* text = dynamic_cast<TTextCaretPos*>(pos.get());
  if (!text) return 0;
  TSyntaxDataLock lock(*data);
  // Checked again now that the lock is held, since the first count was read without it.
  if (data->RunCount() == 0) return 0;
  const int32_t ci = data->GetSyntax(data->FindRun(text->Offset)).ColorIndex;
  if (ci < 0) return 0;
  SyntaxParser->Prepare(data, Data);
  // Asking for the cursor also lets the parser give its hint for this place, even if the colour
  // has no cursor of its own.
  SyntaxParser->HintAt(this, text->Offset);
  const TSyntaxColor* entry = ColorEntry(ci);
  return entry ? entry->Cursor : 0;
}

bool TKVEditorSyntax::MouseDown(int32_t Button, uint32_t Shift, int32_t X, int32_t Y) {
  const TAlternateView av = ActiveView;
  if (Button == 0 && UpdateCount == 0 && !ColoringPending && SyntaxDataOf(av) && TextSize() > 0 &&
      ((Shift & kMouseDoubleClick) != 0 || SyntaxParser->WantsSingleClick) && EnsureVisibleParsed(av)) {
    auto pos = PositionFromPoint(X, Y, av, false, false);
    if (auto* text = dynamic_cast<TTextCaretPos*>(pos.get())) {
      SyntaxParser->Prepare(SyntaxDataOf(av), Data);
      // The parser gets the click first, on a double click or when it wants single ones; the base
      // class handles it only if the parser declines.
      if (SyntaxParser->ClickAt(this, text->Offset)) return true;
    }
  }
  return TKVEditorText::MouseDown(Button, Shift, X, Y);
}

// --- Words for spell checking ---

void TKVEditorSyntax::StepWord(int32_t& Pos, int32_t& WordEnd, bool& Skipped) {
  if (!syntax_.Main || syntax_.Main->RunCount() == 0 || !SyntaxParser) {
    TKVEditorText::StepWord(Pos, WordEnd, Skipped);
    return;
  }
  const int32_t size = TextSize();
  TSyntaxData* data = syntax_.Main.get();
  bool locked = false;
  // Remembers whether the lock is held, so that unlock can run twice without harm: once inside
  // colourAhead and again through the guard on every return.
  auto lock = [&] {
    data->Lock();
    locked = true;
  };
  auto unlock = [&] {
    if (locked) data->Unlock();
    locked = false;
  };
  // Colours three pages of paragraphs from the one holding From; false when
  // colouring went off meanwhile.
  auto colourAhead = [&](int32_t From) {
    // The lock is released while ColorRange works. If the data is dropped there, locked is already
    // false and the guard does not touch the freed object.
    unlock();
    const int32_t pages = 3 * std::max(LinesPerPage[avMain], 1);
    const int32_t p = FindParagraph(From);
    int32_t start, stop;
    {
      TParagraphPause pause(*this, TParagraphPause::pkParagraph, p + pages);
      start = LineBreaks[p].offset;
      // With 40 lines per page, 120 paragraphs are coloured. From paragraph 10 that would end at
      // 130; if the text has fewer, its end is used.
      stop = p + pages < LineBreakCount - 1 ? LineBreaks[p + pages].offset : size;
    }
    // The range always reaches past From unless the text ends there, so a pass can make progress.
    ColorRange(start, std::max(stop, std::min(From + 1, size)), false, avMain);
    if (!syntax_.Main) return false;
    // Lock, unlock and the guard refer to this variable, so from here on they work on the current
    // data.
    data = syntax_.Main.get();
    lock();
    return true;
  };
  struct TUnlock {
    std::function<void()> f;
    ~TUnlock() { f(); }
  } guard{unlock};
  if (Pos < 0 || Pos >= size) {
    // -1 tells the caller that there are no more words.
    Pos = -1;
    return;
  }
  lock();
  // If colouring did not get past Pos, the search ends instead of asking for the same place again.
  if (Pos >= data->ParsedTo() && (!colourAhead(Pos) || data->ParsedTo() <= Pos)) {
    Pos = -1;
    return;
  }
  int32_t i = data->FindRun(Pos);
  while (true) {
    if (Pos >= size || data->RunCount() == 0) {
      Pos = -1;
      return;
    }
    const int32_t runStart = data->GetSyntax(i).Start;
    const int32_t runEnd = i + 1 < data->RunCount() ? data->GetSyntax(i + 1).Start : size;
    const TSyntaxColor* entry = ColorEntry(data->GetSyntax(i).ColorIndex);
    if (entry && entry->SpellCheck) {
      // On the first round Pos may lie inside the run, and the search must not go back to the
      // run's start.
      Pos = std::max(Pos, runStart);
      if (FindWordIn(*Data, Pos, runEnd, WordEnd, Skipped)) return;
    } else {
      // Text in a run without spell checking is passed over as a whole. With such a run at 0..10
      // and a checked one at 10..30, a start at 4 sets Skipped and goes on at 10.
      Skipped = true;
    }
    // The next run, colouring ahead when it lies beyond what is coloured.
    Pos = runEnd;
    if (Pos >= size) {
      Pos = -1;
      return;
    }
    if (Pos < data->ParsedTo()) {
      ++i;
      continue;
    }
    if (!colourAhead(Pos) || data->ParsedTo() <= Pos) {
      Pos = -1;
      return;
    }
    // Colouring may have changed the list of runs, so the index is looked up again rather than
    // counted on.
    i = data->FindRun(Pos);
  }
}

// --- Painting ---

void TKVEditorSyntax::PaintRange(int32_t FirstLine, int32_t LastLine, bool OnlyVisible) {
  if (syntax_.Main) {
    const int32_t top = TopLine[avMain];
    // EnsureVisibleParsed starts at the top line, so that line is moved for the call and put back
    // before the base class paints.
    TopLine[avMain] = FirstLine;
    EnsureVisibleParsed(avMain);
    TopLine[avMain] = top;
  }
  TKVEditorText::PaintRange(FirstLine, LastLine, OnlyVisible);
}

void TKVEditorSyntax::PaintPrepare(int32_t, int32_t, TAlternateView AV) {
  if (!SyntaxDataOf(AV)) return;
  // Colouring comes before the bracket search, which is done only if an earlier change left the
  // brackets stale and no pass is pending.
  EnsureVisibleParsed(AV);
  if ((MatchBrackets || CheckNesting) && BracketsStale[AV] && !ColoringPending)
    UpdateMatchingBrackets(AV, false, true);
}

void TKVEditorSyntax::PaintLinesBegin(int32_t Last) {
  TKVEditorText::PaintLinesBegin(Last);
  // The locked object is remembered, so PaintLinesEnd unlocks this very one whatever SyntaxDataOf
  // gives by then.
  paintLocked_ = SyntaxDataOf(PaintView);
  if (paintLocked_) paintLocked_->Lock();
}

void TKVEditorSyntax::PaintLinesEnd() {
  if (paintLocked_) paintLocked_->Unlock();
  paintLocked_ = nullptr;
  TKVEditorText::PaintLinesEnd();
}

void TKVEditorSyntax::PaintLineBegin(int32_t First) {
  TKVEditorText::PaintLineBegin(First);
  TSyntaxData* data = SyntaxDataOf(PaintView);
  // -1 sends the colour methods below to the base class, which paints the line without syntax.
  SyntaxRunIndex = -1;
  LineColorsFixed = false;
  if (!ColoringPending && data && data->RunCount() > 0 && !data->EditPending() && SyntaxParser)
    SyntaxRunIndex = data->FindRun(ViewLines(PaintView)[First].offset);
}

void TKVEditorSyntax::PaintBackgroundColor(int32_t Line, bool AfterText) {
  if (SyntaxRunIndex < 0) {
    TKVEditorText::PaintBackgroundColor(Line, AfterText);
    return;
  }
  // Colours fixed for the whole line, as on the highlighted caret line, also hold behind the text.
  if (AfterText && LineColorsFixed) return;
  auto* v = BaseViewOf(Views[PaintView]);
  if (!v) return;
  if (v->IsActiveLineHighlighted() && Carets[PaintView] && Carets[PaintView]->Line == Line &&
      v->ActiveLineColor != clDefault) {
    LineBackColor = v->ActiveLineColor;
    LineTextColor = v->ActiveLineTextColor;
    LineColorsFixed = true;
    return;
  }
  TSyntaxData* data = SyntaxDataOf(PaintView);
  if (ColoringPending || !data || data->RunCount() == 0) {
    LineBackColor = v->ViewColor;
    LineTextColor = v->FontColor;
    LineColorsFixed = true;
    return;
  }
  auto& lines = ViewLines(PaintView);
  if (AfterText) {
    // Behind the text the last run that begins in the line decides. With a line at 200..240 and
    // runs at 190, 210 and 235, the run at 190 gives the colours at the start and the one at 235
    // those at the end.
    const int32_t next = lines[Line + 1].offset;
    while (SyntaxRunIndex + 1 < data->RunCount() && data->GetSyntax(SyntaxRunIndex + 1).Start < next) ++SyntaxRunIndex;
  } else {
    LineColorsFixed = false;
    const int32_t start = lines[Line].offset;
    while (SyntaxRunIndex + 1 < data->RunCount() && data->GetSyntax(SyntaxRunIndex + 1).Start <= start)
      ++SyntaxRunIndex;
  }
  const TSyntaxColor* line = SyntaxParser->GetSyntaxColorsLine(data->GetSyntax(SyntaxRunIndex).ColorIndex);
  LineBackColor = line && line->BGColor != clDefault ? line->BGColor : v->ViewColor;
  LineTextColor = line && line->FGColor != clDefault ? line->FGColor : v->FontColor;
}

void TKVEditorSyntax::PaintRunColors(int32_t Line, int32_t RunStart, int32_t& RunEnd, bool Selected,
                                     bool InSearchRange) {
  TSyntaxData* data = SyntaxDataOf(PaintView);
  auto* v = BaseViewOf(View);
  if (SyntaxRunIndex < 0 || !data || !v || data->RunCount() == 0) {
    TKVEditorText::PaintRunColors(Line, RunStart, RunEnd, Selected, InSearchRange);
    return;
  }
  const TAlternateView pv = PaintView;
  // 1. Bracket ends cut the run.
  bool cut = false;
  // Only an end strictly inside the run cuts it, and the start is tried first as the nearer one. A
  // run 10..30 with a bracket at 15..16 is painted as 10..15, 15..16 and 16..30. The partner may
  // shorten it further.
  for (int32_t b : {BracketStart[pv] >= 0 ? BracketStart[pv] : -1, BracketStart[pv] >= 0 ? BracketEnd[pv] : -1})
    if (b > RunStart && b < RunEnd) {
      RunEnd = b;
      cut = true;
      break;
    }
  for (int32_t b : {PartnerStart[pv] >= 0 ? PartnerStart[pv] : -1, PartnerStart[pv] >= 0 ? PartnerEnd[pv] : -1})
    if (b > RunStart && b < RunEnd) {
      RunEnd = b;
      cut = true;
      break;
    }
  // 2. The syntax run holding RunStart.
  while (SyntaxRunIndex + 1 < data->RunCount() && data->GetSyntax(SyntaxRunIndex + 1).Start <= RunStart)
    ++SyntaxRunIndex;
  // A run end that meets the start of a syntax run counts as a boundary, while one made only by a
  // bracket does not. If neither applies, the caller's value stays.
  if (SyntaxRunIndex + 1 < data->RunCount() && data->GetSyntax(SyntaxRunIndex + 1).Start < RunEnd) {
    RunEnd = data->GetSyntax(SyntaxRunIndex + 1).Start;
    RunEndIsBoundary = true;
  } else if (SyntaxRunIndex + 1 < data->RunCount() && data->GetSyntax(SyntaxRunIndex + 1).Start == RunEnd) {
    RunEndIsBoundary = true;
  } else if (cut) {
    RunEndIsBoundary = false;
  }
  // 3. Line colours of the run.
  const int32_t ci = data->GetSyntax(SyntaxRunIndex).ColorIndex;
  if (!LineColorsFixed) {
    const TSyntaxColor* line = SyntaxParser->GetSyntaxColorsLine(ci);
    LineBackColor = line && line->BGColor != clDefault ? line->BGColor : v->ViewColor;
    LineTextColor = line && line->FGColor != clDefault ? line->FGColor : v->FontColor;
  }
  // 4. Style.
  const TSyntaxColor* col = ColorEntry(ci);
  const TColor fg = col ? col->FGColor : clDefault, bg = col ? col->BGColor : clDefault;
  RunStyle = static_cast<TFontStyles>(LineStyle | (col ? col->Style : 0));
  // 5. Colours.
  auto inside = [&](int32_t S, int32_t E) {
    // The whole run must lie within the bracket, which the cuts above make possible. A selection
    // touching the bracket switches its colours off.
    return S >= 0 && RunStart >= S && RunEnd <= E && !(Selections[pv] && Selections[pv]->TouchesRange(S, E));
  };
  const bool bracket = inside(BracketStart[pv], BracketEnd[pv]) || inside(PartnerStart[pv], PartnerEnd[pv]);
  if (bracket || Selected || InSearchRange) {
    if (bracket) {
      // There are three sets of bracket colours, so any higher kind uses the last one.
      const size_t k = std::min<size_t>(BracketKind[pv], 2);
      RunTextColor = v->BracketTextColors[k];
      RunBackColor = v->BracketBackColors[k];
    } else if (Selected) {
      RunTextColor = v->SelectionTextColor;
      RunBackColor = v->SelectionBackColor;
    } else {
      RunTextColor = v->MarkTextColor;
      RunBackColor = v->MarkBackColor;
    }
    // A highlight that sets only one of the two colours keeps the syntax colour for the other.
    if (!TextSet(*v, RunTextColor)) RunTextColor = fg;
    if (!BackSet(*v, RunBackColor)) RunBackColor = bg;
    MarkTextColor = RunTextColor;
    MarkBackColor = RunBackColor;
    return;
  }
  RunTextColor = fg;
  RunBackColor = MarkBackColor = bg;
  const bool caretLine = v->IsActiveLineHighlighted() && Carets[pv] && Carets[pv]->Line == Line;
  // The first colour that is set wins: the line's text colour, then that of the caret line, then
  // the one for shown spaces, and last the run's own.
  if (TextSet(*v, LineTextColor)) MarkTextColor = LineTextColor;
  else if (caretLine && v->ActiveLineTextColor != clDefault) MarkTextColor = v->ActiveLineTextColor;
  else if (ShowSpaces && v->TextMarkColors2[1] != clDefault) MarkTextColor = v->TextMarkColors2[1];
  else MarkTextColor = RunTextColor;
}

void TKVEditorSyntax::PaintSaveRun(bool Restore) {
  if (SyntaxRunIndex < 0) return;
  // PaintRunColors only moves the index forward, so going over a stretch again needs the saved
  // index back.
  if (Restore) SyntaxRunIndex = SavedRunIndex;
  else SavedRunIndex = SyntaxRunIndex;
}

// --- Style runs for measuring ---

void TKVEditorSyntax::ColorRunsBegin() {
  measureLocked_ = {};
  // With nothing locked, SetColorRun answers with a single plain run while the pass is pending.
  if (ColoringPending) return;
  // Both views' data: the iteration names its view only afterwards.
  measureLocked_[avMain] = syntax_.Main.get();
  if (syntax_.Alternate) measureLocked_[avAlternate] = syntax_.Alternate.get();
  for (TSyntaxData* d : measureLocked_)
    if (d) d->Lock();
}

void TKVEditorSyntax::ColorRunsEnd() {
  // Unlocks the recorded objects in the reverse order of locking.
  for (auto it = measureLocked_.rbegin(); it != measureLocked_.rend(); ++it)
    if (*it) (*it)->Unlock();
  measureLocked_ = {};
}

int32_t TKVEditorSyntax::SetColorRun(int32_t Index) {
  TSyntaxData* data = SyntaxDataOf(ColorRunView);
  auto* v = BaseViewOf(View);
  const TFontStyles plain = v ? ViewFontStyles(*v) : 0;
  if (ColoringPending || !data || data->RunCount() == 0 || Index >= data->RunCount()) {
    ColorRunStyle = plain;
    // One past the text size, so the last run ends behind every offset. In a text of size 50 with
    // runs at 0 and 20, the ends are 20 and 51, and a further step gives a plain run that also
    // ends at 51.
    ColorRunEnd = TextSize() + 1;
    return ColorRunEnd;
  }
  ColorRunIndex = Index;
  ColorRunStyle = StyleOf(data->GetSyntax(Index).ColorIndex);
  ColorRunEnd = Index + 1 < data->RunCount() ? data->GetSyntax(Index + 1).Start : TextSize() + 1;
  return ColorRunEnd;
}

int32_t TKVEditorSyntax::ColorRunsFirst(int32_t Offset, TAlternateView AV) {
  ColorRunView = AV;
  TSyntaxData* data = SyntaxDataOf(AV);
  // Without runs the index 0 leads SetColorRun to its plain answer.
  return SetColorRun(data && data->RunCount() > 0 ? data->FindRun(Offset) : 0);
}

int32_t TKVEditorSyntax::ColorRunsNext() { return SetColorRun(ColorRunIndex + 1); }

uint64_t TKVEditorSyntax::MeasureRunsStamp() const {
  // The styles of the parser's colours count too: a scheme may turn one bold.
  uint64_t h = runsGeneration_ * 4 + (ColoringPending ? 1 : 0) + (SyntaxParser ? 2 : 0);
  if (SyntaxParser)
    for (int32_t i = 0, n = SyntaxParser->GetColorCount(); i < n; ++i)
      if (const TSyntaxColor* c = SyntaxParser->ColorEntry(i)) h = h * 31 + c->Style;
  // While an edit waits for its colouring the runs after it stand at their
  // old places: points measured then hold for that window only.
  for (TAlternateView av : {avMain, avAlternate})
    if (TSyntaxData* d = SyntaxDataOf(av)) {
      TSyntaxDataLock lock(*d);
      if (d->EditPending())
        h = ((h * 31 + static_cast<uint32_t>(d->EditFrom())) * 31 + static_cast<uint32_t>(d->EditTo())) * 31 +
            static_cast<uint32_t>(d->EditDelta());
    }
  // Mixing in the parser's address tells apart two parsers whose colours have the same styles.
  return h ^ reinterpret_cast<uintptr_t>(SyntaxParser);
}

}  // namespace vtq
