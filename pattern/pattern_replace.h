#pragma once
// Replacing with a match: after a TPatternMatcher has found a match, these
// operations turn a compiled replacement (TPatternReplacement) into text: as a
// string, inserted into any text buffer at a cursor, or written over the match
// inside the subject itself; two loops replace every match of a buffer, in
// place or into a second buffer.
//
// Every producing operation first runs CheckReplacement, which refuses a
// zero-length match (NoZeroLength) or a reference to a group that did not
// take part (unless AllowUnsetGroups) by setting the matcher's Status; a
// refused replacement produces nothing and changes nothing.
//
// A replacement is scratch while it runs (a last-participating-group piece
// points at its group for the moment), so one replacement serves one matcher
// at a time; a matcher in another thread uses a clone.
#include <cstdint>
#include <string>

#include "buffer/edit_data.h"
#include "pattern/pattern_matcher.h"
#include "pattern/replacement.h"
#include "text/case_conversion.h"

namespace vtq {

// The first piece when the current match may be replaced by R; nil (with
// Status set) when it is refused, nil also for a nil R.
TReplaceToken* CheckReplacement(TPatternMatcher& M, TPatternReplacement* R);

// The replacement text of the current match; empty when refused.
std::u16string ReplacementText(TPatternMatcher& M, TPatternReplacement* R);

// Inserts the replacement of the current match into Buffer at Cursor; the
// cursor ends after the inserted text.
void InsertReplacement(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer, PosKVEdit& Cursor);
// The same; then, for a Conversion other than 0, the inserted text is changed
// to that case (Unicode case mode).
void InsertReplacementCased(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer, PosKVEdit& Cursor,
                            TCaseConversion Conversion);
// InsertReplacement / InsertReplacementCased at the end of Buffer.
void AppendReplacement(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer);
void AppendReplacementCased(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer,
                            TCaseConversion Conversion);

// Replaces the current match inside the subject and moves the matcher's
// bounds so that FindNext continues after the inserted text. Nothing happens
// when Status is already set or the check refuses.
void ReplaceMatch(TPatternMatcher& M, TPatternReplacement* R);

// Replaces every match of Buffer in place, stopping at the first non-zero
// Status with the replacements made so far left in the buffer. The texts
// before the match and the whole subject are read as they were before the
// first replacement, as ReplaceAllInto reads them.
void ReplaceAll(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Buffer);

// Appends to Target the text of Source with every match replaced. A refused
// replacement ends the loop; the source from that match on (the match text
// included) is still appended, so no text is lost.
void ReplaceAllInto(TPatternMatcher& M, TPatternReplacement* R, TKVEditorData* Source, TKVEditorData* Target);

// Of the groups from group 1 on whose last capture has a start, the one with
// the highest number; nil when none.
TPatternGroup* LastParticipatingGroup(TPatternMatcher& M);

}  // namespace vtq
