/*
 * Builds TBrontavelAction objects with pseudo-random contents and checks two such objects for
 * equality member by member. FillRandomAction runs FillRandomPart over the action, itself a part,
 * and over its four nested parts, then sets what each class adds; ExpectSameAction walks the same
 * structure in the same order. The caller owns the std::mt19937 and the draws advance it, so a
 * seed gives the same action again only while the order of the draws stays the same. Fill and
 * comparison belong together: a member missing from either one goes unchecked.
 */
#pragma once
// Actions filled with random values, and a field-by-field comparison of two
// actions (every field of the action and of its four parts).
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "filesearch/model/brontavel_action.h"

namespace vtq::test {

// Draws a number from 0 to Count - 1 and casts it to the enum, so the enumerators must run from 0
// without gaps and Count must be their number. A draw of 7 with Count 3 gives 7 % 3 = 1. Count
// must not be 0, since the remainder would then divide by zero.
template <class E>
E RandomValue(std::mt19937& Random, int Count) {
  return static_cast<E>(Random() % static_cast<unsigned>(Count));
}

// Gives a text of 0 to 4 UTF-16 units; about one in five is empty. The alphabet mixes letters with
// a lone CR or LF, a comma, a quote, markup characters and two non-ASCII letters. Each character
// is a single unit, so no draw can split a surrogate pair.
inline std::u16string RandomText(std::mt19937& Random) {
  static const char16_t kChars[] = u"ab\r\n,\u4E2D\u00E9 &<\"";
  std::u16string s;
  // The array holds 11 characters plus the closing NUL; the - 1 keeps the index between 0 and 10,
  // so the terminator is not picked.
  for (unsigned n = Random() % 5; n > 0; --n) s += kChars[Random() % (sizeof kChars / sizeof kChars[0] - 1)];
  return s;
}

// Gives 0 to 4 bytes of any value, zero included, so the result must be handled by its size and
// not as a C string.
inline std::string RandomBytes(std::mt19937& Random) {
  std::string s;
  // Values from 128 up turn negative where char is signed, but the stored byte is the same.
  for (unsigned n = Random() % 5; n > 0; --n) s += static_cast<char>(Random() % 256);
  return s;
}

inline bool RandomBool(std::mt19937& Random) { return Random() % 2 != 0; }

// Every field of the part; each per-term array as long as its search array.
inline void FillRandomPart(TBrontavelActionPart& P, std::mt19937& Random) {
  P.SearchType = RandomValue<TSearchType>(Random, kSearchTypeCount);
  P.Concurrent = RandomBool(Random);
  P.CaseSensitive = RandomBool(Random);
  P.CaseAdaptive = RandomBool(Random);
  P.WholeWords = RandomBool(Random);
  P.DotAll = RandomBool(Random);
  P.PrefixDelimiter = RandomText(Random);
  P.SearchDelimiter = RandomText(Random);
  P.ReplaceDelimiter = RandomText(Random);
  P.SearchText = RandomText(Random);
  P.ReplacementText = RandomText(Random);
  P.SearchBytes = RandomBytes(Random);
  P.ReplaceBytes = RandomBytes(Random);
  // The two counts are drawn separately, 0 to 3 each, so a part can have text terms without byte
  // terms, the reverse, both or neither.
  const unsigned texts = Random() % 4, bytes = Random() % 4;
  // Emptying the arrays first lets a part be filled again without keeping entries from the
  // previous round.
  P.SearchEnabled.clear();
  P.SearchLabels.clear();
  P.SearchTexts.clear();
  P.ReplacementTexts.clear();
  P.Formulas.clear();
  for (unsigned i = 0; i < texts; ++i) {
    // One entry goes into each of the five arrays per round, so index i means the same term in all
    // of them.
    P.SearchEnabled.push_back(RandomBool(Random));
    P.SearchLabels.push_back(RandomText(Random));
    P.SearchTexts.push_back(RandomText(Random));
    P.ReplacementTexts.push_back(RandomText(Random));
    P.Formulas.push_back(RandomText(Random));
  }
  // The byte terms have their own enabled flags and labels, and these four arrays grow in step
  // just as the text arrays do.
  P.SearchBytesEnabled.clear();
  P.SearchBytesLabels.clear();
  P.SearchBytesList.clear();
  P.ReplaceBytesList.clear();
  for (unsigned i = 0; i < bytes; ++i) {
    P.SearchBytesEnabled.push_back(RandomBool(Random));
    P.SearchBytesLabels.push_back(RandomText(Random));
    P.SearchBytesList.push_back(RandomBytes(Random));
    P.ReplaceBytesList.push_back(RandomBytes(Random));
  }
  P.Formula = RandomText(Random);
}

// Passes the action and its nested parts as plain TBrontavelActionPart references, so
// FillRandomPart reaches only the shared members and the ones added by each class are set here.
// The members are drawn independently of each other; the outcome may be a combination that
// Normalize would rewrite, which suits copying tests but not tests of behaviour.
inline void FillRandomAction(TBrontavelAction& A, std::mt19937& Random) {
  FillRandomPart(A, Random);
  FillRandomPart(A.FilterFile, Random);
  FillRandomPart(A.Section, Random);
  FillRandomPart(A.Extra, Random);
  FillRandomPart(A.Context, Random);
  A.ActionType = RandomValue<TActionType>(Random, kActionTypeCount);
  A.PathPart = RandomValue<TPathPart>(Random, kPathPartCount);
  A.DeleteType = RandomValue<TDeleteType>(Random, kDeleteTypeCount);
  A.FindAll = RandomBool(Random);
  A.GroupMatches = RandomBool(Random);
  A.GroupFiles = RandomBool(Random);
  A.CollectSort = RandomValue<TResultsSortMatchesOption>(Random, kResultsSortMatchesOptionCount);
  A.CollectMinimum = static_cast<int32_t>(Random() % 100);
  A.FilterFile.FilterType = RandomValue<TFilterType>(Random, kFilterTypeCount);
  A.Section.SectionType = RandomValue<TSectionType>(Random, kSectionTypeCount);
  A.Section.InvertResults = RandomBool(Random);
  A.Section.WholeSections = RandomBool(Random);
  A.Section.ReplaceSections = RandomBool(Random);
  A.Section.FindAll = RandomBool(Random);
  A.Extra.Enable = RandomBool(Random);
  A.Context.ContextType = RandomValue<TContextType>(Random, kContextTypeCount);
  // Record size runs from 0 to 4999, and the two extra counts below from 0 to 9.
  A.Context.RecordSize = static_cast<int32_t>(Random() % 5000);
  A.Context.Numbering = RandomBool(Random);
  A.Context.Extra = RandomValue<TContextExtra>(Random, kContextExtraCount);
  A.Context.ExtraBefore = static_cast<int32_t>(Random() % 10);
  A.Context.ExtraAfter = static_cast<int32_t>(Random() % 10);
  A.CollectBetweenType = RandomValue<TCollectBetweenType>(Random, kCollectBetweenTypeCount);
  A.UseHeaderFooter = RandomBool(Random);
  // Going through pointers gives each of the six texts its own draw. Reordering this list changes
  // what a given seed produces.
  for (std::u16string* t : {&A.BetweenText, &A.BetweenFilesText, &A.FileHeaderText, &A.FileFooterText,
                            &A.TargetHeaderText, &A.TargetFooterText})
    *t = RandomText(Random);
  for (std::string* b : {&A.BetweenBytes, &A.BetweenFilesBytes, &A.FileHeaderBytes, &A.FileFooterBytes,
                         &A.TargetHeaderBytes, &A.TargetFooterBytes})
    *b = RandomBytes(Random);
  A.TargetType = RandomValue<TTargetType>(Random, kTargetTypeCount);
  A.TargetDest = RandomValue<TTargetDest>(Random, kTargetDestCount);
  A.TargetLocation = RandomText(Random);
  A.TargetLineBreakStyle = RandomValue<TLineBreakStyle>(Random, kLineBreakStyleCount);
  // Encodings in use: UTF-8 and a few code pages.
  const EncodingId encodings[] = {encUtf8, encWin1252, encUtf16le, enc8859_1};
  // The 4 must equal the number of entries in the array above; a larger divisor would read past
  // its end.
  A.TargetEncoding = encodings[Random() % 4];
  A.TargetOrder = RandomValue<TTargetOrder>(Random, kTargetOrderCount);
  A.BackupType = RandomValue<TBackupType>(Random, kBackupTypeCount);
  A.BackupDest = RandomValue<TBackupDest>(Random, kBackupDestCount);
  A.BackupLocation = RandomText(Random);
  A.TargetExtraText = RandomText(Random);
}

// Compares only the members shared by all parts, because both arguments are base references. The
// trace adds Name to every failure raised here; without it a failing A.SearchType could belong to
// any of the five parts. EXPECT rather than ASSERT lets one run report all differences.
inline void ExpectSamePart(const TBrontavelActionPart& A, const TBrontavelActionPart& B, const char* Name) {
  SCOPED_TRACE(Name);
  EXPECT_EQ(A.SearchType, B.SearchType);
  EXPECT_EQ(A.Concurrent, B.Concurrent);
  EXPECT_EQ(A.CaseSensitive, B.CaseSensitive);
  EXPECT_EQ(A.CaseAdaptive, B.CaseAdaptive);
  EXPECT_EQ(A.WholeWords, B.WholeWords);
  EXPECT_EQ(A.DotAll, B.DotAll);
  EXPECT_EQ(A.PrefixDelimiter, B.PrefixDelimiter);
  EXPECT_EQ(A.SearchDelimiter, B.SearchDelimiter);
  EXPECT_EQ(A.ReplaceDelimiter, B.ReplaceDelimiter);
  EXPECT_EQ(A.SearchText, B.SearchText);
  EXPECT_EQ(A.ReplacementText, B.ReplacementText);
  EXPECT_EQ(A.SearchBytes, B.SearchBytes);
  EXPECT_EQ(A.ReplaceBytes, B.ReplaceBytes);
  // Comparing the vectors checks their length as well as their entries, so a copy that pads or
  // shortens an array fails.
  EXPECT_EQ(A.SearchEnabled, B.SearchEnabled);
  EXPECT_EQ(A.SearchBytesEnabled, B.SearchBytesEnabled);
  EXPECT_EQ(A.SearchLabels, B.SearchLabels);
  EXPECT_EQ(A.SearchBytesLabels, B.SearchBytesLabels);
  EXPECT_EQ(A.SearchTexts, B.SearchTexts);
  EXPECT_EQ(A.ReplacementTexts, B.ReplacementTexts);
  EXPECT_EQ(A.SearchBytesList, B.SearchBytesList);
  EXPECT_EQ(A.ReplaceBytesList, B.ReplaceBytesList);
  EXPECT_EQ(A.Formula, B.Formula);
  EXPECT_EQ(A.Formulas, B.Formulas);
}

// Runs the shared comparison five times, then checks the members that the action and its nested
// parts add. A new member needs a line here and a draw in FillRandomAction, or a copy that loses
// it goes unnoticed.
inline void ExpectSameAction(const TBrontavelAction& A, const TBrontavelAction& B) {
  ExpectSamePart(A, B, "action");
  ExpectSamePart(A.FilterFile, B.FilterFile, "file filter");
  ExpectSamePart(A.Section, B.Section, "section");
  ExpectSamePart(A.Extra, B.Extra, "extra");
  ExpectSamePart(A.Context, B.Context, "context");
  EXPECT_EQ(A.ActionType, B.ActionType);
  EXPECT_EQ(A.PathPart, B.PathPart);
  EXPECT_EQ(A.DeleteType, B.DeleteType);
  EXPECT_EQ(A.FindAll, B.FindAll);
  EXPECT_EQ(A.GroupMatches, B.GroupMatches);
  EXPECT_EQ(A.GroupFiles, B.GroupFiles);
  EXPECT_EQ(A.CollectSort, B.CollectSort);
  EXPECT_EQ(A.CollectMinimum, B.CollectMinimum);
  EXPECT_EQ(A.FilterFile.FilterType, B.FilterFile.FilterType);
  EXPECT_EQ(A.Section.SectionType, B.Section.SectionType);
  EXPECT_EQ(A.Section.InvertResults, B.Section.InvertResults);
  EXPECT_EQ(A.Section.WholeSections, B.Section.WholeSections);
  EXPECT_EQ(A.Section.ReplaceSections, B.Section.ReplaceSections);
  EXPECT_EQ(A.Section.FindAll, B.Section.FindAll);
  EXPECT_EQ(A.Extra.Enable, B.Extra.Enable);
  EXPECT_EQ(A.Context.ContextType, B.Context.ContextType);
  EXPECT_EQ(A.Context.RecordSize, B.Context.RecordSize);
  EXPECT_EQ(A.Context.Numbering, B.Context.Numbering);
  EXPECT_EQ(A.Context.Extra, B.Context.Extra);
  EXPECT_EQ(A.Context.ExtraBefore, B.Context.ExtraBefore);
  EXPECT_EQ(A.Context.ExtraAfter, B.Context.ExtraAfter);
  EXPECT_EQ(A.CollectBetweenType, B.CollectBetweenType);
  EXPECT_EQ(A.UseHeaderFooter, B.UseHeaderFooter);
  EXPECT_EQ(A.BetweenText, B.BetweenText);
  EXPECT_EQ(A.BetweenFilesText, B.BetweenFilesText);
  EXPECT_EQ(A.FileHeaderText, B.FileHeaderText);
  EXPECT_EQ(A.FileFooterText, B.FileFooterText);
  EXPECT_EQ(A.TargetHeaderText, B.TargetHeaderText);
  EXPECT_EQ(A.TargetFooterText, B.TargetFooterText);
  EXPECT_EQ(A.BetweenBytes, B.BetweenBytes);
  EXPECT_EQ(A.BetweenFilesBytes, B.BetweenFilesBytes);
  EXPECT_EQ(A.FileHeaderBytes, B.FileHeaderBytes);
  EXPECT_EQ(A.FileFooterBytes, B.FileFooterBytes);
  EXPECT_EQ(A.TargetHeaderBytes, B.TargetHeaderBytes);
  EXPECT_EQ(A.TargetFooterBytes, B.TargetFooterBytes);
  EXPECT_EQ(A.TargetType, B.TargetType);
  EXPECT_EQ(A.TargetDest, B.TargetDest);
  EXPECT_EQ(A.TargetLocation, B.TargetLocation);
  EXPECT_EQ(A.TargetLineBreakStyle, B.TargetLineBreakStyle);
  EXPECT_EQ(A.TargetEncoding, B.TargetEncoding);
  EXPECT_EQ(A.TargetOrder, B.TargetOrder);
  EXPECT_EQ(A.BackupType, B.BackupType);
  EXPECT_EQ(A.BackupDest, B.BackupDest);
  EXPECT_EQ(A.BackupLocation, B.BackupLocation);
  EXPECT_EQ(A.TargetExtraText, B.TargetExtraText);
}

}  // namespace vtq::test
