#pragma once
// Test scopes: the unit a regex is applied to in the Test and Debug panels
// (the whole subject, a page between form feeds, a line between line
// breaks), the helpers that find a unit's boundaries in a text buffer, and
// two small text helpers: control characters written as escapes inside a
// buffer, and a text quoted for a command line. Also the mapping between
// this program's versions and the regex generator's interface levels.
#include <cstdint>
#include <string>
#include <string_view>

#include "buffer/edit_data.h"

namespace vtq {

enum TTestScope : uint8_t { tsFile = 0, tsPage = 1, tsLine = 2 };

inline constexpr int kTestScopeCount = 3;
extern const char16_t* const TestScopeIds[kTestScopeCount];
extern const char* const TestScopeIdsUTF8[kTestScopeCount];

// The scope whose identifier equals Name exactly; raises vtq::Exception
// ("<name> is not a valid test scope") when none does.
TTestScope TestScopeFromName(std::u16string_view Name);

// Moves Position back to the start of its unit: just after the separator
// before it, or to offset 0.
void FindScopeStart(TTestScope Scope, TKVEditorData& Buffer, PosKVEdit& Position);
// Moves Position forward to the end of its unit: just before the next
// separator, or to the end of the text.
void FindScopeEnd(TTestScope Scope, TKVEditorData& Buffer, PosKVEdit& Position);
// Steps over the line break at UnitEnd (CR LF counts as one). Returns
// whether NextUnitStart, placed after the break, lies before the end of the
// text; a break that ends the text gives false.
bool SkipLineBreak(TKVEditorData& Buffer, PosKVEdit& NextUnitStart, PosKVEdit& UnitEnd);

// Replaces TAB, LF, FF and CR between StartOffset and EndPosition by \t,
// \n, \f and \r; EndPosition follows the growing text. Returns the number of
// characters the range holds afterwards.
int32_t EscapeControlChars(TKVEditorData& Buffer, int32_t StartOffset, PosKVEdit& EndPosition);

// The text in double quotes for a command line: TAB, LF and CR as \t, \n,
// \r, double quotes doubled, backslashes left alone.
std::u16string QuoteCommandLineArg(const std::u16string& Text);

// This program's version (450 = 4.50) to the regex generator's interface
// level, and back.
int32_t VersionToMarvisquelLevel(int32_t Version);
int32_t MarvisquelLevelToVersion(int32_t Level);

}  // namespace vtq
