/*
 * Finds the boundaries of the units a regex is run on in a text buffer, and does small text and
 * number conversions. FindScopeStart and FindScopeEnd move a position to either end of its unit,
 * and SkipLineBreak steps from one unit to the next until it returns false. Positions are moved in
 * place through the caller's references, and no state is kept here between calls.
 */
#include "data/test_scopes.h"

#include "data/messages.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace vtq {

#include "data/test_scopes.inc"

namespace {

constexpr char16_t kFormFeed = u'\f';

bool IsScopeLineBreak(char16_t c) {
  return c == u'\n' || c == u'\v' || c == kFormFeed || c == u'\r' || c == u'\u0085' || c == u'\u2028' ||
         c == u'\u2029';
}

// A form feed ends a line as well as a page, so a page boundary is a line boundary too.
bool IsSeparator(TTestScope Scope, char16_t c) { return Scope == tsPage ? c == kFormFeed : IsScopeLineBreak(c); }

}  // namespace

TTestScope TestScopeFromName(std::u16string_view Name) {
  for (int i = 0; i < kTestScopeCount; ++i)
    if (Name == TestScopeIds[i]) return static_cast<TTestScope>(i);
  throw Exception(Format(msg::kInvalidTestScope, {std::u16string(Name)}));
}

void FindScopeStart(TTestScope Scope, TKVEditorData& Buffer, PosKVEdit& Position) {
  switch (Scope) {
    case tsFile:
      Position.Offset = 0;
      Buffer.LocatePos(Position);
      return;
    case tsPage:
    case tsLine:
      while (Position.Offset > 0) {
        // PrevChar has already stepped over the separator it returns, so one step forward puts
        // Position just after it.
        if (IsSeparator(Scope, Buffer.PrevChar(Position))) {
          Buffer.SkipChars(Position, 1);
          return;
        }
      }
      return;
  }
}

void FindScopeEnd(TTestScope Scope, TKVEditorData& Buffer, PosKVEdit& Position) {
  switch (Scope) {
    case tsFile:
      Position.Offset = Buffer.Size;
      Buffer.LocatePos(Position);
      return;
    case tsPage:
    case tsLine:
      while (Position.Offset < Buffer.Size) {
        if (IsSeparator(Scope, Buffer.NextChar(Position))) {
          Buffer.BackChars(Position, 1);
          return;
        }
      }
      return;
  }
}

bool SkipLineBreak(TKVEditorData& Buffer, PosKVEdit& NextUnitStart, PosKVEdit& UnitEnd) {
  if (UnitEnd.Offset >= Buffer.Size) return false;
  const char16_t c = Buffer.NextChar(UnitEnd);
  // A one-character break that ends the text returns here: UnitEnd has moved past it,
  // NextUnitStart is untouched.
  if (UnitEnd.Offset >= Buffer.Size) return false;
  NextUnitStart = UnitEnd;
  PosKVEdit after = NextUnitStart;
  // The look-ahead runs on a copy, so a lone CR does not swallow the character behind it.
  if (c == u'\r' && Buffer.NextChar(after) == u'\n') {
    NextUnitStart = after;
    UnitEnd = after;
  } else {
    UnitEnd = NextUnitStart;
  }
  return NextUnitStart.Offset < Buffer.Size;
}

int32_t EscapeControlChars(TKVEditorData& Buffer, int32_t StartOffset, PosKVEdit& EndPosition) {
  PosKVEdit p = EndPosition;
  int32_t count = 0;
  // Working backwards keeps the offsets still to be visited valid while the text behind them
  // grows. A, TAB, B becomes four characters: three counted as read, one more for the added
  // letter.
  while (p.Offset > StartOffset) {
    const char16_t c = Buffer.PrevChar(p);
    ++count;
    const char16_t* escape = c == u'\t' ? u"\\t" : c == u'\n' ? u"\\n" : c == kFormFeed ? u"\\f" : c == u'\r' ? u"\\r" : nullptr;
    if (!escape) continue;
    PosKVEdit at = p;
    PosKVEdit stop = p;
    Buffer.SkipChars(stop, 1);
    Buffer.ReplaceStringAt(at, stop.Offset, escape);
    EndPosition.Offset += Buffer.MinUnitBytes();
    ++count;
    Buffer.LocatePos(p);
  }
  Buffer.RelocatePos(EndPosition);
  return count;
}

std::u16string QuoteCommandLineArg(const std::u16string& Text) {
  std::u16string out = u"\"";
  for (char16_t c : Text) {
    if (c == u'\t')
      out += u"\\t";
    else if (c == u'\n')
      out += u"\\n";
    else if (c == u'\r')
      out += u"\\r";
    else if (c == u'"')
      out += u"\"\"";
    else
      out += c;
  }
  return out + u"\"";
}

// Versions 400 to 410 share a level: 405 gives 200, which maps back to 410, while 450 gives 240
// and returns as 450.
int32_t VersionToMarvisquelLevel(int32_t Version) {
  if (Version < 400) return 100;
  if (Version <= 410) return 200;
  return Version - 210;
}

int32_t MarvisquelLevelToVersion(int32_t Level) {
  if (Level < 200) return 320;
  if (Level == 200) return 410;
  return Level + 210;
}

}  // namespace vtq
