// The matches, contexts and unique matches of the results text.
#include <algorithm>

#include "filesearch/results/results_layout.h"
#include "filesearch/results/result_strings.h"
#include "text/encodings.h"

namespace vtq {

namespace {

constexpr std::u16string_view kLineEnd = u"\r\n";

// The contexts of a file stand in one list across its sections and passes, so a walk from one
// index to another can meet contexts of a different section or pass. The loops over such a range
// use this test to leave those out.
bool SameTags(const TResultsContext& C, const TResultsMatch& M) { return C.Section == M.Section && C.Pass == M.Pass; }

// A path as bytes in the system's ANSI code page (the replacement bytes of a
// split action's match in a byte file).
std::string AnsiBytes(const std::u16string& Text) {
  auto data = TKVEditorDataBuffered::CreateFromString(Text, encUtf16le);
  return data->GetAllAnsiText(DefaultAnsiEncoding());
}

}  // namespace

// One line of a context display: its pieces go out as text (AppendLines) or,
// for a file searched as bytes, as hex bytes; End closes the line.
struct TResultsLayout::TLineWriter {
  TBrontavelData& D;
  bool Bytes;
  bool Numbered;
  // From and To are 1-based and half-open, and Piece clamps them, so a stretch that is empty or
  // runs backwards writes nothing. The context code relies on this when matches overlap: a call
  // with From 8 and To 6 is harmless and needs no check by the caller.
  void Text(const TResultsContext& X, int64_t From, int64_t To, int32_t Color, TObject* Object) const {
    if (Bytes) {
      const std::string piece = Piece(X.Bytes, From, To);
      if (!piece.empty()) D.AddHexBytes(piece, Color, Object, Numbered);
    } else {
      const std::u16string piece = Piece(X.Text, From, To);
      if (!piece.empty()) D.AppendLines(piece, Color, Object, false, false, Numbered);
    }
  }
  void Replacement(const std::u16string& Text, const std::string& RawBytes, TObject* Object) const {
    if (Bytes) {
      // The match's own replacement bytes win. The text is converted only when there are none, as
      // for the target path of a split action.
      const std::string b = RawBytes.empty() ? AnsiBytes(Text) : RawBytes;
      if (!b.empty()) D.AddHexBytes(b, rcReplacement, Object, Numbered);
    } else if (!Text.empty()) {
      D.AppendLines(Text, rcReplacement, Object, false, false, Numbered);
    }
  }
  void End() const {
    if (Bytes) D.FlushHexLine();
    else D.EnsureLineBreak();
  }
};

int32_t TResultsLayout::MatchColor(const TResultsMatch& Match) const {
  // A collect action keeps the plain match colour even when the match is flagged to show its
  // replacement.
  return Match.ShowReplacement && Action() != TActionType::Collect ? rcMatchReplaced : rcMatch;
}

std::u16string TResultsLayout::ReplacementOf(const TResultsMatch& Match) const {
  // An empty result means there is nothing to show, and the text displays test for it before they
  // write a replacement piece.
  if (!Match.ReplacementText.empty()) return Match.ReplacementText;
  if (Action() == TActionType::Split && Match.Target) return Match.Target->Path;
  return {};
}

void TResultsLayout::RenderMatchLine(TResultsMatch& Match, bool Bytes) {
  bool numbered = false;
  if (NumberedDisplay() && Match.LineNumber > 0) {
    D.AppendLineNumber(Match.LineNumber, rcLineNumber, Match.FirstContext);
    numbered = true;
  }
  // The found text is hidden only when the option asks for replacements alone and the action makes
  // some. For a plain search the same option still shows the match, since the line would otherwise
  // have no content.
  const bool showFound = !(O.Replacements == TResultsReplacements::Replace && !WithoutReplacements());
  const bool showReplacement = O.Replacements != TResultsReplacements::Match || Action() == TActionType::Collectname;
  if (!Bytes) {
    // True while the line holds a piece that the next one must not join. An inline replacement
    // text leaves it false after the match, so "foo" and "bar" come out as "foobar" on one line.
    // With separate replacements it is true, and "bar" moves to a line of its own.
    bool pending = false;
    if (!Match.Text.empty() && showFound) {
      D.Append(Match.Text, MatchColor(Match), &Match);
      pending = !(O.Replacements == TResultsReplacements::Inline && !Match.ReplacementText.empty());
    }
    if (showReplacement) {
      const std::u16string r = ReplacementOf(Match);
      if (!r.empty()) {
        if (pending) {
          D.EnsureLineBreak();
          if (numbered) D.AddFoldPoint(10);
        } else {
          pending = true;
        }
        D.Append(r, rcReplacement, &Match);
      }
    }
    if (pending) D.EnsureLineBreak();
    return;
  }
  // The replacement's line continues the numbered block only after a line
  // of the matched bytes; otherwise it is the line the number stands on.
  const bool shown = !Match.Bytes.empty() && showFound;
  if (shown) {
    // The hex line is flushed before any replacement is written, so inline replacements of a byte
    // file land on a second line here, just as separate ones do. Only the text branch above joins
    // the two.
    D.AddHexBytes(Match.Bytes, MatchColor(Match), &Match, numbered);
    D.FlushHexLine();
  }
  if (!showReplacement) return;
  if (!Match.ReplacementBytes.empty()) {
    if (numbered && shown) D.AddFoldPoint(10);
    D.AddHexBytes(Match.ReplacementBytes, rcReplacement, &Match, numbered);
    D.FlushHexLine();
  } else if (Action() == TActionType::Split && Match.Target) {
    if (numbered && shown) D.AddFoldPoint(10);
    D.Append(Match.Target->Path, rcReplacement, &Match);
    D.Append(kLineEnd, rcPlain, nullptr);
  }
}

bool TResultsLayout::ContextLineNumber(TResultsContext& Context) {
  // The result tells the caller whether a number was really written, and it is handed on to the
  // calls that write the rest of the line. A line number of 0 counts as having none.
  if (!NumberedContextDisplay() || Context.LineNumber == 0) return false;
  D.AppendLineNumber(Context.LineNumber, rcLineNumber, &Context);
  return true;
}

void TResultsLayout::RenderContextLine(TResultsContext& Context) {
  const bool numbered = ContextLineNumber(Context);
  // The choice follows what the context holds, not the file's BinaryData flag. A context without
  // bytes takes the text branch even when its text is empty too, so a blank line still gets its
  // place in the display.
  if (!Context.Bytes.empty()) {
    D.AddHexBytes(Context.Bytes, rcPlain, &Context, numbered);
    D.FlushHexLine();
  } else {
    D.AppendLines(Context.Text, rcPlain, &Context, !numbered, true, numbered);
    D.EnsureLineBreak();
  }
}

void TResultsLayout::RenderMatchInContext(TResultsMatch& Match) {
  TResultsFileSource* file = Match.File;
  // Without a first context there is no surrounding text to show, so only the match itself is
  // written. A match without a file is treated as text.
  if (!Match.FirstContext || !file) {
    RenderMatchLine(Match, file && file->BinaryData);
    return;
  }
  // AlignColumn comes from LockAndPrepare as the largest column in the results. With an
  // AlignColumn of 20, a match in column 5 gets an indent of 15 and one in column 20 gets 0. This
  // has to be set before the first line of the match goes out; -1 stands for no alignment.
  D.Indent = AlignedDisplay() ? D.AlignColumn - Match.Column : -1;
  const int32_t first = file->IndexOfContext(Match.FirstContext);
  const int32_t last = Match.LastContext ? file->IndexOfContext(Match.LastContext) : first;
  if (Match.NextContext) {
    // Despite its name, NextContext is where the lines before the match begin: the walk goes from
    // it up to, but not including, the first context. A negative index ends the loop at once.
    for (int32_t i = file->IndexOfContext(Match.NextContext); i >= 0 && i < first; ++i) {
      TResultsContext* c = file->GetContext(i);
      if (SameTags(*c, Match)) RenderContextLine(*c);
    }
  }
  if (file->BinaryData) MatchInByteContext(Match);
  else MatchInTextContext(Match);
  if (Match.AfterContext) {
    const int32_t after = file->IndexOfContext(Match.AfterContext);
    // The lines after the match start behind its last context. With first 4, last 6 and after 8,
    // contexts 7 and 8 are written. If neither first nor last is in the list, i starts at 0 and
    // the lower bound stops the loop.
    for (int32_t i = std::max(last, first) + 1; i >= 1 && i <= after; ++i) {
      TResultsContext* c = file->GetContext(i);
      if (SameTags(*c, Match)) RenderContextLine(*c);
    }
  }
}

// Kept whole: the line as found and the replaced line share their pieces.
void TResultsLayout::MatchInTextContext(TResultsMatch& Match) {
  TResultsFileSource& file = *Match.File;
  TResultsContext& c0 = *Match.FirstContext;
  TResultsContext& cl = Match.LastContext ? *Match.LastContext : c0;
  const int32_t s = Match.ContextStart, e = Match.ContextEnd;
  const int32_t color = MatchColor(Match);
  const bool replaces = !WithoutReplacements();
  const std::u16string r = ReplacementOf(Match);
  // Opens the line for both the found and the replaced version. When the match starts at the first
  // character there is no text before it, so the line is started explicitly with the same flags
  // instead.
  const auto before = [&](bool unnumbered, bool numbered) {
    if (s < 2) D.StartLine(unnumbered, numbered);
    else D.AppendLines(Piece(c0.Text, 1, s), rcPlain, &c0, unnumbered, true, numbered);
  };
  bool foundNumbered = false, foundWritten = false;
  if (!Match.Text.empty() && !(O.Replacements == TResultsReplacements::Replace && replaces)) {
    foundWritten = true;
    const bool numbered = foundNumbered = ContextLineNumber(c0);
    before(!numbered, numbered);
    // ContextStart counts in the first context and ContextEnd, which is exclusive, in the last
    // one. For a match over "ab foo" and "bar cd" with start 4 and end 4, "foo" and "bar" get the
    // match colour and " cd" follows as plain text. Contexts in between are coloured whole.
    if (&c0 == &cl) {
      D.AppendLines(Match.Text, color, &Match, false, false, numbered);
    } else {
      D.AppendLines(Piece(c0.Text, s, int64_t(c0.Text.size()) + 1), color, &Match, false, false, numbered);
      const int32_t i0 = file.IndexOfContext(&c0), il = file.IndexOfContext(&cl);
      for (int32_t i = i0 + 1; i >= 1 && i < il; ++i) {
        TResultsContext& c = *file.GetContext(i);
        if (!SameTags(c, Match)) continue;
        D.EnsureLineBreak();
        const bool n = ContextLineNumber(c);
        D.AppendLines(c.Text, color, &Match, !n, true, numbered);
      }
      D.EnsureLineBreak();
      const bool n = ContextLineNumber(cl);
      D.AppendLines(Piece(cl.Text, 1, e), color, &Match, !n, true, numbered);
    }
    if (O.Replacements == TResultsReplacements::Inline && !r.empty())
      D.AppendLines(r, rcReplacement, &Match, false, false, numbered);
    if (e <= static_cast<int64_t>(cl.Text.size()))
      D.AppendLines(Piece(cl.Text, e, int64_t(cl.Text.size()) + 1), rcPlain, &cl, false, false, numbered);
    D.EnsureLineBreak();
  }
  // An inline replacement normally sits in the found line. A match with empty text has no found
  // line, so its inline replacement needs this one.
  const bool replacedLine = replaces && (O.Replacements == TResultsReplacements::Replace ||
                                         O.Replacements == TResultsReplacements::Separate ||
                                         (O.Replacements == TResultsReplacements::Inline && Match.Text.empty()));
  if (replacedLine) {
    bool numbered = foundNumbered;
    bool ownNumber = false;
    // The number is written here only if the found line did not carry it, so a match shown both
    // ways is numbered once. The replaced line then counts as a continuation of the numbered one.
    if (!foundWritten || !foundNumbered) numbered = ownNumber = ContextLineNumber(c0);
    before(!ownNumber, numbered);
    if (!r.empty()) D.AppendLines(r, rcReplacement, &Match, false, false, numbered);
    // The replaced version takes the head of the first context and the tail of the last. A match
    // over several lines therefore shrinks to the replacement between those two pieces, and the
    // contexts in between are not repeated.
    const std::u16string after = Piece(cl.Text, e, int64_t(cl.Text.size()) + 1);
    if (!after.empty()) D.AppendLines(after, rcPlain, &cl, false, false, numbered);
    D.EnsureLineBreak();
  }
}

void TResultsLayout::MatchInByteContext(TResultsMatch& Match) {
  TResultsFileSource& file = *Match.File;
  TResultsContext& c0 = *Match.FirstContext;
  TResultsContext& cl = Match.LastContext ? *Match.LastContext : c0;
  const int32_t s = Match.ContextStart, e = Match.ContextEnd;
  const int32_t color = MatchColor(Match);
  const bool replaces = !WithoutReplacements();
  // Worked out once, because both the found line (inline) and the replaced line may need it.
  const std::string rb = Match.ReplacementBytes.empty() ? AnsiBytes(ReplacementOf(Match)) : Match.ReplacementBytes;
  const int64_t lastEnd = int64_t(cl.Bytes.size()) + 1;
  bool foundNumbered = false, foundWritten = false;
  if (!Match.Bytes.empty() && !(O.Replacements == TResultsReplacements::Replace && replaces)) {
    foundWritten = true;
    const bool numbered = foundNumbered = ContextLineNumber(c0);
    if (s > 1) D.AddHexBytes(Piece(c0.Bytes, 1, s), rcPlain, &c0, numbered);
    if (&c0 == &cl) {
      D.AddHexBytes(Match.Bytes, color, &Match, numbered);
    } else {
      D.AddHexBytes(Piece(c0.Bytes, s, int64_t(c0.Bytes.size()) + 1), color, &Match, numbered);
      const int32_t i0 = file.IndexOfContext(&c0), il = file.IndexOfContext(&cl);
      for (int32_t i = i0 + 1; i >= 1 && i < il; ++i) {
        TResultsContext& c = *file.GetContext(i);
        if (!SameTags(c, Match)) continue;
        // The previous context's bytes must be flushed before the next line number is written, or
        // both contexts would share a hex line.
        D.FlushHexLine();
        ContextLineNumber(c);
        D.AddHexBytes(c.Bytes, color, &Match, numbered);
      }
      D.FlushHexLine();
      ContextLineNumber(cl);
      D.AddHexBytes(Piece(cl.Bytes, 1, e), color, &Match, numbered);
    }
    if (O.Replacements == TResultsReplacements::Inline && !rb.empty())
      D.AddHexBytes(rb, rcReplacement, &Match, numbered);
    D.AddHexBytes(Piece(cl.Bytes, e, lastEnd), rcPlain, &cl, numbered);
    D.FlushHexLine();
  }
  const bool replacedLine = replaces && (O.Replacements == TResultsReplacements::Replace ||
                                         O.Replacements == TResultsReplacements::Separate ||
                                         (O.Replacements == TResultsReplacements::Inline && Match.Bytes.empty()));
  if (replacedLine) {
    bool numbered = foundNumbered;
    // The byte version marks the second line with a fold point when the found line already has the
    // number. In the other cases the line asks for a number of its own.
    if (foundWritten && foundNumbered) D.AddFoldPoint(10);
    else numbered = ContextLineNumber(c0);
    if (s > 1) D.AddHexBytes(Piece(c0.Bytes, 1, s), rcPlain, &c0, numbered);
    D.AddHexBytes(rb, rcReplacement, &Match, numbered);
    D.AddHexBytes(Piece(cl.Bytes, e, lastEnd), rcPlain, &cl, numbered);
    D.FlushHexLine();
  }
}

int32_t TResultsLayout::ContextIndex(const TResultsContext* Context) const {
  // The map is filled only while RenderContexts runs. A match without a first context, or with one
  // that is not in the file's list, gives -1.
  const auto it = context_index_.find(Context);
  return it == context_index_.end() ? -1 : it->second;
}

// Step 2 of a context: the line as found, with the pending matches that end
// in it and the matches that start in it coloured inside.
void TResultsLayout::ContextFoundLine(TResultsFileSource& File, TResultsContext& X,
                                      const std::vector<TResultsMatch*>& Starting,
                                      std::vector<TResultsMatch*>& Pending, bool& Written, bool& Numbered) {
  // With separate replacements, ContextReplacedLine runs next on the same Pending list and does
  // the removing and adding itself. This method must then leave the list as it found it, or
  // matches would be dropped too early or entered twice.
  const bool keepForReplaced = O.Replacements == TResultsReplacements::Separate && !WithoutReplacements();
  const bool inlineReplacement = O.Replacements == TResultsReplacements::Inline;
  Numbered = ContextLineNumber(X);
  Written = true;
  const TLineWriter w{D, File.BinaryData, Numbered};
  // q is the first position not yet written, and k is a match that runs on past this line. Text
  // that no other match claims takes the colour of k, or plain if there is none.
  int64_t q = 1;
  TResultsMatch* k = nullptr;
  for (auto it = Pending.begin(); it != Pending.end();) {
    TResultsMatch* m = *it;
    if (m->LastContext == &X) {
      w.Text(X, q, m->ContextEnd, MatchColor(*m), m);
      q = std::max<int64_t>(q, m->ContextEnd);
      if (inlineReplacement) w.Replacement(ReplacementOf(*m), m->ReplacementBytes, m);
      if (!keepForReplaced) {
        it = Pending.erase(it);
        continue;
      }
    } else {
      k = m;
    }
    ++it;
  }
  for (TResultsMatch* m : Starting) {
    if (q < m->ContextStart) {
      if (k) w.Text(X, q, m->ContextStart, MatchColor(*k), k);
      else w.Text(X, q, m->ContextStart, rcPlain, &X);
      q = m->ContextStart;
    }
    if (m->LastContext == &X || !m->LastContext) {
      w.Text(X, q, m->ContextEnd, MatchColor(*m), m);
      // The maximum keeps q from moving back when matches overlap. After a match over 3 to 8, one
      // over 5 to 6 writes nothing more and q stays at 8, so no character is written twice.
      q = std::max<int64_t>(q, m->ContextEnd);
      if (inlineReplacement) w.Replacement(ReplacementOf(*m), m->ReplacementBytes, m);
    } else {
      // The match goes on into a later context, so it takes the rest of this line. q then stands
      // one past the last character, and the final piece below comes out empty.
      w.Text(X, q, int64_t(File.BinaryData ? X.Bytes.size() : X.Text.size()) + 1, MatchColor(*m), m);
      q = int64_t(File.BinaryData ? X.Bytes.size() : X.Text.size()) + 1;
      k = m;
      if (!keepForReplaced) Pending.push_back(m);
    }
  }
  const int64_t end = int64_t(File.BinaryData ? X.Bytes.size() : X.Text.size()) + 1;
  if (k) w.Text(X, q, end, MatchColor(*k), k);
  else w.Text(X, q, end, rcPlain, &X);
  w.End();
}

// Step 3 of a context: the same line with the replacements in place of the
// matches.
void TResultsLayout::ContextReplacedLine(TResultsFileSource& File, TResultsContext& X,
                                         const std::vector<TResultsMatch*>& Starting,
                                         std::vector<TResultsMatch*>& Pending, bool FoundWritten,
                                         bool FoundNumbered) {
  int64_t q = 1;
  bool covered = false;
  // Matches from earlier lines put out their replacement where they started. One that ends here
  // only moves q past its end; one still open covers the whole line, so none of the original text
  // is shown.
  for (auto it = Pending.begin(); it != Pending.end();) {
    if ((*it)->LastContext == &X) {
      q = std::max<int64_t>(q, (*it)->ContextEnd);
      it = Pending.erase(it);
    } else {
      covered = true;
      ++it;
    }
  }
  bool numbered = FoundNumbered, written = false, goesOn = covered;
  // The line is opened only when something is about to be written. A line lying wholly inside a
  // replaced match thus leaves no trace, not even a number.
  const auto lineStart = [&] {
    if (written) return;
    written = true;
    if (FoundWritten && FoundNumbered) {
      if (!File.BinaryData) D.AddFoldPoint(10);
    } else if (!FoundWritten) {
      numbered = ContextLineNumber(X);
    }
  };
  const auto writer = [&] { return TLineWriter{D, File.BinaryData, numbered}; };
  for (TResultsMatch* m : Starting) {
    lineStart();
    if (!covered && q < m->ContextStart) writer().Text(X, q, m->ContextStart, rcPlain, &X);
    q = std::max<int64_t>(q, m->ContextStart);
    writer().Replacement(ReplacementOf(*m), m->ReplacementBytes, m);
    if (m->LastContext == &X || !m->LastContext) {
      q = std::max<int64_t>(q, m->ContextEnd);
    } else {
      Pending.push_back(m);
      goesOn = true;
      break;
    }
  }
  const int64_t end = int64_t(File.BinaryData ? X.Bytes.size() : X.Text.size()) + 1;
  if (!goesOn && q < end) {
    lineStart();
    writer().Text(X, q, end, rcPlain, &X);
  }
  if (written) writer().End();
}

void TResultsLayout::RenderContexts(TResultsFileSource& File) {
  context_index_.clear();
  int32_t maxSection = -1;
  for (int32_t i = 0; i < File.GetContextCount(); ++i) {
    const TResultsContext* c = File.GetContext(i);
    context_index_[c] = i;
    maxSection = std::max(maxSection, c->Section);
  }
  // Inline needs only the found line, which carries the replacements itself. Separate needs both
  // lines, and Replace only the replaced one. When the action makes no replacements, the found
  // line is always shown and the replaced line never.
  const bool found = !(O.Replacements == TResultsReplacements::Replace && !WithoutReplacements());
  const bool replaced = !WithoutReplacements() && (O.Replacements == TResultsReplacements::Replace ||
                                                   O.Replacements == TResultsReplacements::Separate);
  std::vector<TResultsMatch*> pending, starting;
  for (int32_t section = 0; section <= maxSection && !Stopped(); ++section) {
    int32_t maxPass = -1;
    for (int32_t i = 0; i < File.GetContextCount(); ++i)
      if (File.GetContext(i)->Section == section) maxPass = std::max(maxPass, File.GetContext(i)->Pass);
    for (int32_t pass = 0; pass <= maxPass && !Stopped(); ++pass) {
      // The index only moves forward within a pass, which relies on the matches being listed in
      // the order of their first contexts. It restarts for each pass because matches of other
      // sections and passes are skipped over on the way.
      int32_t next = 0;  // the first match not yet placed in this scope
      for (int32_t ci = 0; ci < File.GetContextCount() && !Stopped(); ++ci) {
        TResultsContext& x = *File.GetContext(ci);
        if (x.Section != section || x.Pass != pass) continue;
        // The matches of the scope that start in x; a match whose first
        // context lies before x (or that has none) is passed over.
        starting.clear();
        for (; next < File.GetMatchListCount(); ++next) {
          TResultsMatch* m = File.GetMatches(next);
          if (m->Section != section || m->Pass != pass) continue;
          if (m->FirstContext == &x) {
            starting.push_back(m);
            continue;
          }
          const int32_t at = ContextIndex(m->FirstContext);
          // This match starts in a later context, so next stays on it until ci gets there. A match
          // starting in context 2 stops the scan at contexts 0 and 1 and is taken at 2.
          if (at >= 0 && at > ci) break;
        }
        bool written = false, numbered = false;
        if (found) ContextFoundLine(File, x, starting, pending, written, numbered);
        if (replaced) ContextReplacedLine(File, x, starting, pending, written, numbered);
      }
    }
  }
  context_index_.clear();
}

void TResultsLayout::UniqueMatchLine(TResultsUniqueMatch& Unique) {
  if (GroupTotals()) D.AppendLineNumber(Unique.Count, rcUniqueCount, nullptr);
  const int32_t color = Action() == TActionType::Collect ? rcReplacement : rcMatch;
  if (!Unique.Text.empty()) {
    D.Append(Unique.Text, color, &Unique);
    D.EnsureLineBreak();
  } else if (!Unique.Bytes.empty()) {
    D.AddHexBytes(Unique.Bytes, color, &Unique, false);
    D.FlushHexLine();
  } else {
    // A unique match with neither text nor bytes still ends its line, so a count written before it
    // does not run into the next entry.
    D.Append(kLineEnd, rcPlain, nullptr);
  }
}

void TResultsLayout::RenderUniqueMatch(TResultsUniqueFileMatch& Unique, bool ShowFile, bool ShowMatch,
                                       bool CountsOnly) {
  // Tested before the header, so a match below the minimum does not leave a bare file header
  // behind.
  if (R.CollectMinimum > Unique.Count) return;
  if (ShowFile && Unique.File) RenderFileHeader(*Unique.File);
  if (!ShowMatch) return;
  if (!CountsOnly && Unique.HasMatches) {
    const bool lines = O.Display == TResultsDisplay::Match || O.Display == TResultsDisplay::MatchNumber;
    // Count can be larger than the number of matches held in the list, so the smaller of the two
    // bounds the loop.
    const int32_t n = std::min<int32_t>(Unique.Count, static_cast<int32_t>(Unique.Matches.size()));
    for (int32_t i = 0; i < n && !Stopped(); ++i) {
      TResultsMatch* m = Unique.GetMatches(i);
      if (lines) RenderMatchLine(*m, Unique.File && Unique.File->BinaryData);
      else RenderMatchInContext(*m);
    }
  } else {
    UniqueMatchLine(Unique);
  }
}

void TResultsLayout::RenderGlobalUniqueMatch(TResultsUniqueGlobalMatch& Unique) {
  if (R.CollectMinimum > Unique.Count) return;
  // Without grouping there is no line for the unique match itself. Its single matches are listed
  // file by file, without file headers, in the order of the unique matches.
  if (O.Grouping == TResultsGrouping::None) {
    ListUniqueMatchFiles(Unique, false, true);
    return;
  }
  UniqueMatchLine(Unique);
  if (O.Grouping == TResultsGrouping::MatchFile) ListUniqueMatchFiles(Unique, true, false);
}

void TResultsLayout::ListUniqueMatchFiles(TResultsUniqueGlobalMatch& Unique, bool ShowFile, bool ShowMatch) {
  const int order = static_cast<int>(O.FileOrder);
  const int32_t n = std::min<int32_t>(Unique.FileCount, static_cast<int32_t>(Unique.Files.size()));
  // The odd orders walk the same view as the even order below them, but from the end: with three
  // files, k runs 2, 1, 0. Order 1 does this with the unsorted list. The numbers are the values of
  // TResultsFileOrder, so that enum and these tests must change together.
  const bool backwards = order == 1 || order == 3 || order == 5 || order == 7;
  for (int32_t i = 0; i < n && !Stopped(); ++i) {
    const int32_t k = backwards ? n - 1 - i : i;
    TResultsUniqueFileMatch* f = order == 2 || order == 3   ? Unique.GetFilesAlpha(k)
                                 : order == 4 || order == 5 ? Unique.GetFilesCounted(k)
                                 : order == 6 || order == 7 ? Unique.GetFilesDated(k)
                                                            : Unique.GetFiles(k);
    if (f) RenderUniqueMatch(*f, ShowFile, ShowMatch, false);
  }
}

void TResultsLayout::RenderGlobalUniqueMatches() {
  // Without a chosen sort order the matches are listed alphabetically. The other orders that are
  // not alphabetical use the view sorted by count.
  const bool alpha = O.SortMatches == TResultsSortMatchesOption::None ||
                     O.SortMatches == TResultsSortMatchesOption::AlphaInc ||
                     O.SortMatches == TResultsSortMatchesOption::AlphaDec;
  const bool backwards = O.SortMatches == TResultsSortMatchesOption::AlphaDec ||
                         O.SortMatches == TResultsSortMatchesOption::TotalDec;
  const int32_t n = R.GetUniqueAlphaCount();
  for (int32_t i = 0; i < n && !Stopped(); ++i) {
    const int32_t k = backwards ? n - 1 - i : i;
    TResultsUniqueGlobalMatch* u = alpha ? R.GetUniqueMatchesAlpha(k) : R.GetUniqueMatchesCounted(k);
    if (u) RenderGlobalUniqueMatch(*u);
  }
  // Running out of memory ends the loops through Stopped without an exception, so the note is
  // added here. The flag keeps it from appearing twice.
  if (D.MemoryFull && !D.OutOfMemoryNoted) AppendOutOfMemoryNote();
}

}  // namespace vtq
