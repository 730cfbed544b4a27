#include "pattern/pattern_replace.h"

#include "buffer/block_store.h"

#include <algorithm>
#include <memory>

#include "buffer/encoding_helpers.h"
#include "pattern/pattern_group.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// The check of CheckReplacement as a yes or no: an empty replacement (no
// pieces) is accepted and replaces the match by nothing.
bool Accepted(TPatternMatcher& M, TPatternReplacement* R);

// The ordered range of a group's last capture; false when the group has no
// capture or its last capture did not take part.
bool CaptureRange(const TPatternGroup* g, int32_t& from, int32_t& to) {
  if (g == nullptr || g->CaptureCount <= 0 || static_cast<size_t>(g->CaptureCount) > g->Captures.size())
    return false;
  const TPatternGroup::TCapture& c = g->Captures[static_cast<size_t>(g->CaptureCount - 1)];
  if (c.Start.Offset < 0 || c.Stop.Offset < 0) return false;
  from = std::min(c.Start.Offset, c.Stop.Offset);
  to = std::max(c.Start.Offset, c.Stop.Offset);
  return true;
}

bool CaptureTookPart(const TPatternGroup* g) {
  if (g == nullptr || g->CaptureCount <= 0 || static_cast<size_t>(g->CaptureCount) > g->Captures.size())
    return false;
  return g->Captures[static_cast<size_t>(g->CaptureCount - 1)].Stop.Offset >= 0;
}

bool CaptureIsEmpty(const TPatternGroup* g) {
  int32_t from = 0, to = 0;
  return !CaptureRange(g, from, to) || from == to;
}

// The case style of a group's captured text. The preview and every insert
// read it through this one function, so that they always agree.
TCaseStyle GroupCaseStyle(const TPatternGroup* g, uint8_t flags) {
  if (CaptureIsEmpty(g)) return csNone;
  return static_cast<TCaseStyle>(g->DetectCaseStyle(flags));
}

// A literal's text, in the case style of its group when it adapts case.
std::u16string LiteralText(const TReplaceToken* p, TCaseStyle& style) {
  style = csNone;
  if (p->AdaptCase && p->Group != nullptr && !CaptureIsEmpty(p->Group)) style = GroupCaseStyle(p->Group, p->CaseFlags);
  return p->Text;
}

// The encoding in which the bytes of a byte piece are read for a buffer of
// encoding E (nil buffer: the system code page).
EncodingId ByteEncodingFor(const TKVEditorData* buffer) {
  if (buffer == nullptr) return SystemAnsiEncoding();
  const EncodingId e = buffer->Encoding;
  return FullUnicodeEncodings().Contains(e) ? SystemAnsiEncoding() : e;
}

// The text of a byte piece read in encoding E (multi-byte sequences whole).
std::u16string BytesAsText(const std::string& bytes, EncodingId e) {
  if (bytes.empty()) return std::u16string();
  return TKVEditorDataBuffered::CreateFromAnsiString(bytes, e)->GetAllText();
}

// Inserts text at the cursor, in a case style when there is one.
void InsertStyled(TKVEditorData* buffer, PosKVEdit& cursor, const std::u16string& text, TCaseStyle style,
                  uint8_t flags) {
  if (text.empty()) return;
  if (style != csNone)
    buffer->InsertCaseConvertedAt(cursor, text, style, static_cast<TCaseMode>(flags));
  else
    buffer->InsertStringAt(cursor, text);
}

// Copies Source[From, To) to the cursor. Source may be the buffer itself: the
// range is copied out before it is inserted.
void InsertRange(TKVEditorData* buffer, PosKVEdit& cursor, TKVEditorData* source, int32_t from, int32_t to) {
  if (source == nullptr || from >= to) return;
  from = std::max(from, 0);
  to = std::min(to, source->Size);
  if (from >= to) return;
  if (source == buffer) {
    buffer->InsertDataOwnedAt(cursor, source->CopyRange(from, to));
  } else {
    buffer->InsertDataRangeAt(cursor, *source, source->PosAt(from), to);
  }
}

// Inserts a group's captured text, converted when the piece asks for it.
void InsertGroup(TKVEditorData* buffer, PosKVEdit& cursor, TPatternGroup* g, uint8_t conversion, uint8_t flags) {
  if (CaptureIsEmpty(g)) return;
  if (conversion == 0)
    g->InsertTextInto(buffer, cursor);
  else
    g->InsertTextConverted(buffer, cursor, conversion, flags);
}

// The conversion of the first character that a group piece passes on when
// its group captured nothing (\u or \l before it: the next character
// produced takes it), 0 when none.
uint8_t FirstCharConversion(uint8_t conversion) {
  switch (conversion) {
    case ccCapitalizeFirst:
    case ccSentence: return ccCapitalizeFirst;
    case ccLowerFirst:
    case ccUpperLowerFirst: return ccLowerFirst;
    default: return 0;
  }
}

// A group piece's own conversion with a first-character conversion passed on
// to it; its own where the two do not combine.
uint8_t WithFirstCharConversion(uint8_t own, uint8_t first) {
  if (own == ccNone) return first;
  if (own == ccLower && first == ccCapitalizeFirst) return ccSentence;
  if (own == ccUpper && first == ccLowerFirst) return ccUpperLowerFirst;
  return own;
}

// Runs Body for each piece, with a last-participating-group piece pointing at
// its group while it is produced, and a first-character conversion of an
// empty group handed on to the group piece after it.
template <typename Body>
void ForEachPiece(TPatternMatcher& M, TReplaceToken* first, Body body) {
  uint8_t pending = 0;
  auto produce = [&](TReplaceToken* p) {
    if (p->Group == nullptr || !p->Text.empty() || (p->Placeholder && !p->Placeholder->Text.empty())) {
      pending = 0;
      body(p);
      return;
    }
    const uint8_t own = p->CaseMode;
    if (pending != 0) p->CaseMode = WithFirstCharConversion(own, pending);
    body(p);
    p->CaseMode = own;
    if (CaptureIsEmpty(p->Group)) {
      if (pending == 0) pending = FirstCharConversion(own);
    } else {
      pending = 0;
    }
  };
  for (TReplaceToken* p = first; p != nullptr; p = p->Next) {
    if (p->Text.empty() && !(p->Placeholder && !p->Placeholder->Text.empty()) && p->Group == nullptr &&
        p->Bytes.empty() && p->Special == rsLastGroup) {
      TPatternGroup* g = LastParticipatingGroup(M);
      if (g == nullptr) continue;
      p->Group = g;
      produce(p);
      p->Group = nullptr;
      continue;
    }
    produce(p);
  }
}

// What a piece is, by the first rule that applies.
enum class PieceKind { kLiteral, kPlaceholder, kGroup, kBytes, kSubject, kBefore, kAfter, kNothing };

PieceKind KindOf(const TReplaceToken* p) {
  if (!p->Text.empty()) return PieceKind::kLiteral;
  if (p->Placeholder != nullptr && !p->Placeholder->Text.empty()) return PieceKind::kPlaceholder;
  if (p->Group != nullptr) return PieceKind::kGroup;
  if (!p->Bytes.empty()) return PieceKind::kBytes;
  switch (p->Special) {
    case rsSubject:
      return PieceKind::kSubject;
    case rsBeforeMatch:
      return PieceKind::kBefore;
    case rsAfterMatch:
      return PieceKind::kAfter;
    default:
      return PieceKind::kNothing;
  }
}

// Where an in-place replacement reads the texts before the match: the
// subject as it was before a loop began replacing (Original, whose offsets
// lie Delta bytes before the current ones), or the subject itself.
struct TOriginal {
  TKVEditorData* Data = nullptr;
  int32_t Delta = 0;
};

// Kept whole: one case per replacement token kind, over the write cursor and the
// reuse of the match's own text that every case shares.
void ReplaceMatchIn(TPatternMatcher& M, TPatternReplacement* R, const TOriginal& original) {
  if (M.Status != pmsNone || !Accepted(M, R)) return;
  TReplaceToken* first = R->First;
  TKVEditorData* subject = M.Subject;
  if (subject == nullptr) return;
  M.DetachGroups();
  M.DetachSharedGroups();

  const int32_t ms = M.MatchStart.Offset;
  const int32_t me = M.MatchEnd.Offset;
  const int32_t len = me - ms;
  PosKVEdit w = subject->PosAt(ms);
  bool reused = false;
  auto reuse = [&] {
    w.Offset += len;
    subject->RelocatePos(w);
    reused = true;
  };
  auto isMatch = [&](const TPatternGroup* g) {
    if (g == nullptr || g->CaptureCount <= 0) return false;
    const auto& c = g->Captures[static_cast<size_t>(g->CaptureCount - 1)];
    return (c.Start.Offset == ms && c.Stop.Offset == me) || (c.Start.Offset == me && c.Stop.Offset == ms);
  };
  auto copyBefore = [&] {
    if (original.Data != nullptr)
      InsertRange(subject, w, original.Data, M.SubjectStart, ms - original.Delta);
    else
      InsertRange(subject, w, subject, M.SubjectStart, ms);
  };

  ForEachPiece(M, first, [&](TReplaceToken* p) {
    switch (KindOf(p)) {
      case PieceKind::kLiteral: {
        TCaseStyle style;
        const std::u16string text = LiteralText(p, style);
        InsertStyled(subject, w, text, style, p->CaseFlags);
        break;
      }
      case PieceKind::kPlaceholder: {
        const TPatternPlaceholder* ph = p->Placeholder;
        InsertStyled(subject, w, ph->Text, GroupCaseStyle(ph->CaseGroup, p->CaseFlags), p->CaseFlags);
        break;
      }
      case PieceKind::kGroup:
        if (p->CaseMode == 0 && !reused && isMatch(p->Group))
          reuse();
        else
          InsertGroup(subject, w, p->Group, p->CaseMode, p->CaseFlags);
        break;
      case PieceKind::kBytes:
        subject->InsertAnsiStringAt(w, p->Bytes, ByteEncodingFor(subject));
        break;
      case PieceKind::kSubject:
        copyBefore();
        if (reused)
          InsertGroup(subject, w, M.Pattern->Groups, 0, 0);
        else
          reuse();
        InsertRange(subject, w, subject, w.Offset, M.SubjectEnd + w.Offset - me);
        break;
      case PieceKind::kBefore:
        copyBefore();
        break;
      case PieceKind::kAfter:
        if (reused)
          InsertRange(subject, w, subject, w.Offset, M.SubjectEnd + w.Offset - me);
        else
          InsertRange(subject, w, subject, w.Offset + len, M.SubjectEnd + w.Offset - ms);
        break;
      case PieceKind::kNothing:
        break;
    }
  });

  if (!reused && len > 0) {
    PosKVEdit d = w;
    subject->DeleteAt(d, w.Offset + len);
    // The deletion may have freed the block w stood in: seek afresh.
    subject->LocatePos(w);
  }

  const int32_t delta = w.Offset - me;
  M.SubjectEnd += delta;
  M.SearchEnd.Offset += delta;
  subject->LocatePos(M.SearchEnd);
  if (len == 0)
    M.MatchStart = w;
  else if (ms == w.Offset)
    M.MatchStart.Offset = -1;
  M.MatchEnd = w;
}

bool NeedsOriginal(const TPatternReplacement* R) {
  for (const TReplaceToken* p = R ? R->First : nullptr; p != nullptr; p = p->Next)
    if (KindOf(p) == PieceKind::kSubject || KindOf(p) == PieceKind::kBefore) return true;
  return false;
}

}  // namespace

TPatternGroup* LastParticipatingGroup(TPatternMatcher& M) {
  TPatternGroup* best = nullptr;
  TPatternGroup* g0 = M.Pattern ? M.Pattern->Groups : nullptr;
  for (TPatternGroup* g = g0 ? g0->Next : nullptr; g != nullptr; g = g->Next) {
    if (g->CaptureCount <= 0 || static_cast<size_t>(g->CaptureCount) > g->Captures.size()) continue;
    if (g->Captures[static_cast<size_t>(g->CaptureCount - 1)].Start.Offset < 0) continue;
    if (best == nullptr || g->Number > best->Number) best = g;
  }
  return best;
}

namespace {

bool Accepted(TPatternMatcher& M, TPatternReplacement* R) {
  if (R == nullptr) return false;
  if (R->NoZeroLength && M.MatchStart.Offset == M.MatchEnd.Offset) {
    M.Status = pmsZeroLengthMatch;
    return false;
  }
  if (R->MissingGroup) {
    M.Status = pmsNonParticipatingGroup;
    return false;
  }
  if (!R->AllowUnsetGroups) {
    for (TReplaceToken* p = R->First; p != nullptr; p = p->Next) {
      if (p->Group != nullptr && !CaptureTookPart(p->Group)) {
        M.Status = pmsNonParticipatingGroup;
        return false;
      }
    }
  }
  return true;
}

}  // namespace

TReplaceToken* CheckReplacement(TPatternMatcher& M, TPatternReplacement* R) {
  return Accepted(M, R) ? R->First : nullptr;
}

std::u16string ReplacementText(TPatternMatcher& M, TPatternReplacement* R) {
  std::u16string out;
  if (!Accepted(M, R)) return out;
  TReplaceToken* first = R->First;
  TKVEditorData* subject = M.Subject;
  auto range = [&](int32_t from, int32_t to) {
    if (subject == nullptr || from >= to) return;
    out += subject->GetText(from, to);
  };
  ForEachPiece(M, first, [&](TReplaceToken* p) {
    switch (KindOf(p)) {
      case PieceKind::kLiteral: {
        TCaseStyle style;
        const std::u16string text = LiteralText(p, style);
        out += style != csNone ? ApplyCaseStyle(text, style, static_cast<TCaseMode>(p->CaseFlags)) : text;
        break;
      }
      case PieceKind::kPlaceholder: {
        const TPatternPlaceholder* ph = p->Placeholder;
        const TCaseStyle style = GroupCaseStyle(ph->CaseGroup, p->CaseFlags);
        out += style != csNone ? ApplyCaseStyle(ph->Text, style, static_cast<TCaseMode>(p->CaseFlags)) : ph->Text;
        break;
      }
      case PieceKind::kGroup:
        if (!CaptureIsEmpty(p->Group))
          out += p->CaseMode != 0 ? p->Group->GetTextConverted(p->CaseMode, p->CaseFlags) : p->Group->GetText();
        break;
      case PieceKind::kBytes:
        out += BytesAsText(p->Bytes, ByteEncodingFor(subject));
        break;
      case PieceKind::kSubject:
        range(M.SubjectStart, M.SubjectEnd);
        break;
      case PieceKind::kBefore:
        range(M.SubjectStart, M.MatchStart.Offset);
        break;
      case PieceKind::kAfter:
        range(M.MatchEnd.Offset, M.SubjectEnd);
        break;
      case PieceKind::kNothing:
        break;
    }
  });
  return out;
}

void InsertReplacement(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer, PosKVEdit& Cursor) {
  if (Buffer == nullptr || !Accepted(M, R)) return;
  TReplaceToken* first = R->First;
  TKVEditorData* subject = M.Subject;
  ForEachPiece(M, first, [&](TReplaceToken* p) {
    switch (KindOf(p)) {
      case PieceKind::kLiteral: {
        TCaseStyle style;
        const std::u16string text = LiteralText(p, style);
        InsertStyled(Buffer, Cursor, text, style, p->CaseFlags);
        break;
      }
      case PieceKind::kPlaceholder: {
        const TPatternPlaceholder* ph = p->Placeholder;
        InsertStyled(Buffer, Cursor, ph->Text, GroupCaseStyle(ph->CaseGroup, p->CaseFlags), p->CaseFlags);
        break;
      }
      case PieceKind::kGroup:
        InsertGroup(Buffer, Cursor, p->Group, p->CaseMode, p->CaseFlags);
        break;
      case PieceKind::kBytes:
        Buffer->InsertStringAt(Cursor, BytesAsText(p->Bytes, ByteEncodingFor(Buffer)));
        break;
      case PieceKind::kSubject:
        InsertRange(Buffer, Cursor, subject, M.SubjectStart, M.SubjectEnd);
        break;
      case PieceKind::kBefore:
        InsertRange(Buffer, Cursor, subject, M.SubjectStart, M.MatchStart.Offset);
        break;
      case PieceKind::kAfter:
        InsertRange(Buffer, Cursor, subject, M.MatchEnd.Offset, M.SubjectEnd);
        break;
      case PieceKind::kNothing:
        break;
    }
  });
}

void InsertReplacementCased(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer, PosKVEdit& Cursor,
                            TCaseConversion Conversion) {
  if (Buffer == nullptr) return;
  const int32_t start = Cursor.Offset;
  InsertReplacement(M, R, Buffer, Cursor);
  if (Conversion == ccNone || Cursor.Offset == start) return;
  PosKVEdit c = Buffer->PosAt(start);
  Buffer->ChangeCaseAt(c, Cursor.Offset, Conversion, cmUnicode);
  Cursor = c;
}

void AppendReplacement(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer) {
  if (Buffer == nullptr) return;
  PosKVEdit c = Buffer->PosAt(Buffer->Size);
  InsertReplacement(M, R, Buffer, c);
}

void AppendReplacementCased(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer,
                            TCaseConversion Conversion) {
  if (Buffer == nullptr) return;
  PosKVEdit c = Buffer->PosAt(Buffer->Size);
  InsertReplacementCased(M, R, Buffer, c, Conversion);
}

void ReplaceMatch(TPatternMatcher& M, TPatternReplacement* R) { ReplaceMatchIn(M, R, TOriginal{}); }

void ReplaceAll(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer) {
  if (Buffer == nullptr || !M.FindInData(Buffer)) return;
  // The specials that read the text before the match read it as it was
  // before anything was replaced: a copy of the subject, taken only when the
  // replacement has such a piece.
  std::unique_ptr<TKVEditorData> copy;
  if (NeedsOriginal(R)) copy = Buffer->CopyRange(0, Buffer->Size);
  TOriginal original{copy.get(), 0};
  do {
    const int32_t end = M.MatchEnd.Offset;
    ReplaceMatchIn(M, R, original);
    if (M.Status != pmsNone) break;
    original.Delta += M.MatchEnd.Offset - end;
  } while (M.FindNext());
}

void ReplaceAllInto(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Source, TKVEditorData* Target) {
  if (Source == nullptr || Target == nullptr) return;
  PosKVEdit w = Target->PosAt(Target->Size);
  if (!M.FindInData(Source)) {
    Target->InsertDataCopyAt(w, *Source);
    return;
  }
  int32_t r = 0;
  do {
    const int32_t ms = M.MatchStart.Offset;
    if (r < ms) Target->InsertDataRangeAt(w, *Source, Source->PosAt(r), ms);
    if (ms > r) r = ms;
    if (!Accepted(M, R)) break;  // refused: the match stays in the output
    InsertReplacement(M, R, Target, w);
    r = M.MatchEnd.Offset;
  } while (M.Status == pmsNone && M.FindNext());
  if (r < Source->Size) Target->InsertDataRangeAt(w, *Source, Source->PosAt(r), Source->Size);
}

}  // namespace vtq
