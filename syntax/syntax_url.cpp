/*
 * Splits text into runs of plain text, web addresses and mail addresses, and reports clicks and
 * hints on the two address kinds. A parse pass widens its range to whole lines, walks them with
 * the one compiled pattern and stores where each run starts. Clicks and hints do not search again:
 * they look up the stored run at the position, so they depend on an earlier pass.
 */
#include "syntax/syntax_url.h"

#include <algorithm>

#include "buffer/edit_data.h"
#include "pattern/pattern_group.h"
#include "pattern/pattern_matcher.h"
#include "regex/regex_search.h"
#include "syntax/preset_entry.h"

namespace vtq {

namespace {

#include "syntax/syntax_small_tables.inc"

enum TURLColorIndex : int32_t { uciPlain = 0, uciURL = 1, uciMail = 2 };

}  // namespace

TSyntaxParserURL::TSyntaxParserURL() {
  Matcher = CreateRegexMatcher(kURLPattern, false, true, false);
  // A borrowed pointer that ScanURLs reads after each match; it has to be fetched again if Matcher
  // is ever replaced.
  MailGroup = Matcher->GroupByNumber(1);
  ColorURL = std::make_unique<TSyntaxColor>();
  ColorMail = std::make_unique<TSyntaxColor>();
  ColorPlain = std::make_unique<TSyntaxColor>();
  LineBased = true;
  LineBasedBrackets = true;
  TSyntaxParserURL::SetDefaultColors();
}

TSyntaxParserURL::~TSyntaxParserURL() = default;

TSyntaxColor* TSyntaxParserURL::GetSyntaxColors(int32_t Index) {
  switch (Index) {
    case uciURL:
      return ColorURL.get();
    case uciMail:
      return ColorMail.get();
    default:
      return ColorPlain.get();
  }
}

std::u16string TSyntaxParserURL::GetSyntaxColorNames(int32_t Index) {
  return kURLColors[Index >= 0 && Index < 3 ? Index : 0].Name;
}

void TSyntaxParserURL::SetDefaultColors() {
  for (int32_t i = 0; i < 3; ++i) SetPresetEntry(*GetSyntaxColors(i), kURLColors[i].Color);
}

void TSyntaxParserURL::ApplyColors(const TSyntaxColors& Scheme) {
  ColorPlain->AssignColors(*Scheme.GetColors(0));
  ColorURL->AssignColors(*Scheme.GetColors(3));
  ColorMail->AssignColors(*Scheme.GetColors(3));
}

void TSyntaxParserURL::ParseRange(int32_t& From, int32_t& To, int32_t, int32_t, bool, bool) {
  SyntaxData->AdjustParseRange(From, To);
  if (From >= To) return;
  // Addresses never span lines: scan whole lines, the one where a pending
  // edit ends included, since the runs after the pass are kept as they were.
  From = LineStartAt(From);
  To = LineEndAt(std::min(To, Text->Size));
  if (SyntaxData->EditPending() && To == SyntaxData->EditTo() && To < Text->Size) {
    // An edit ending right at a line's end takes the next line into the scan as well: with
    // one-byte characters and To at 20, the new end is sought from 21.
    To = LineEndAt(To + std::max(Text->MinCharBytes, 1));
  }
  ScanURLs(From, To);
}

void TSyntaxParserURL::ScanURLs(int32_t From, int32_t To) {
  TSyntaxData& D = *SyntaxData;
  // The matcher must not keep the text after the scan.
  struct TClearOnExit {
    TPatternMatcher& M;
    ~TClearOnExit() { M.Clear(); }
  } Clear{*Matcher};
  if (!Matcher->FindInRange(Text->PosAt(From), Text->PosAt(To), From, To, Text, false, false)) {
    D.AddSyntax(uciPlain, From);
    return;
  }
  int32_t Pos = From;
  // Gaps between matches become plain runs. In a range of 0 to 30 with one web address at 5 to 12,
  // runs start at 0 (plain), 5 (address) and 12 (plain). A match at either edge leaves no empty
  // plain run there.
  do {
    const int32_t Start = Matcher->MatchStart.Offset;
    if (Pos < Start) D.AddSyntax(uciPlain, Pos);
    const bool Mail = MailGroup && MailGroup->HasValue() && MailGroup->Length() > 0;
    D.AddSyntax(Mail ? uciMail : uciURL, Start);
    Pos = Matcher->MatchEnd.Offset;
  } while (Matcher->FindNext());
  if (Pos < To) D.AddSyntax(uciPlain, Pos);
}

bool TSyntaxParserURL::FireAt(TKVLinearEditor* Editor, int32_t Position, const TSyntaxParserEvent& OnURL,
                              const TSyntaxParserEvent& OnMail) {
  int32_t Color = 0;
  int32_t From = 0;
  int32_t To = 0;
  if (!RunAt(Position, Color, From, To) || (Color != uciURL && Color != uciMail)) return false;
  const TSyntaxParserEvent& Event = Color == uciURL ? OnURL : OnMail;
  // An address without a handler still counts as a hit: nothing is called, but the result is true.
  if (Event) Event(Editor, Text->GetText(From, To));
  return true;
}

bool TSyntaxParserURL::ClickAt(TKVLinearEditor* Editor, int32_t Position) {
  return FireAt(Editor, Position, OnClickURL, OnClickMail);
}

bool TSyntaxParserURL::HintAt(TKVLinearEditor* Editor, int32_t Position) {
  return FireAt(Editor, Position, OnHintURL, OnHintMail);
}

}  // namespace vtq
