// The value vocabularies: identifiers both ways, the reading error, the
// search-type families and the error types' numbering.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "data/xml_test_support.h"
#include "filesearch/model/vocabularies.h"
#include "platform/utf.h"

namespace vtq {
namespace {

using test::XmlError;

// Every value of T is read back from its identifier, and the identifiers of
// one type are all different and lower case.
template <class T, int N>
void ExpectRoundTrip(const char* Type, T (*Read)(std::u16string_view)) {
  // The trace puts the vocabulary's name on each failure, since the same loop serves many types
  // and a bare value number would not say which one broke.
  SCOPED_TRACE(Type);
  // The cast from int relies on values that run from 0 to N - 1 without gaps. N is written by hand
  // in the calls: one too large meets an empty identifier in the loop, one too small meets a named
  // value in the check after it.
  for (int v = 0; v < N; ++v) {
    const T value = static_cast<T>(v);
    const std::u16string_view id = ToIdentifier(value);
    EXPECT_FALSE(id.empty());
    EXPECT_EQ(Utf16ToUtf8(id), std::string(ToIdentifierUtf8(value)));
    // This is also what proves the identifiers different. If two values shared one, the reader
    // could return just one of them, and the other would fail here.
    EXPECT_EQ(Read(id), value) << Utf16ToUtf8(id);
    // The check covers A to Z alone, so spaces and digits pass, as in "old new" or the "0" of
    // FSIncluded.
    for (char16_t c : id) EXPECT_FALSE(c >= u'A' && c <= u'Z');
  }
  // One past the table has no identifier.
  EXPECT_TRUE(ToIdentifier(static_cast<T>(N)).empty());
}

// A vocabulary that gains a value needs its count raised here. With five values and N still 4, the
// last line of ExpectRoundTrip fails because value 4 has an identifier.
TEST(Vocabularies, EveryValueWithAReaderRoundTrips) {
  ExpectRoundTrip<TFSMark, 4>("FSMark", StringToFSMark);
  ExpectRoundTrip<TFSIncluded, 4>("FSIncluded", StringToFSIncluded);
  ExpectRoundTrip<TLineBreakStyle, 4>("LineBreakStyle", StringToLineBreakStyle);
  ExpectRoundTrip<TActionType, 11>("ActionType", StringToActionType);
  ExpectRoundTrip<TPathPart, 9>("PathPart", StringToPathPart);
  ExpectRoundTrip<TDeleteType, 5>("DeleteType", StringToDeleteType);
  ExpectRoundTrip<TSearchType, 11>("SearchType", StringToSearchType);
  ExpectRoundTrip<TFilterType, 4>("FilterType", StringToFilterType);
  ExpectRoundTrip<TContextType, 7>("ContextType", StringToContextType);
  ExpectRoundTrip<TContextExtra, 2>("ContextExtra", StringToContextExtra);
  ExpectRoundTrip<TCollectBetweenType, 6>("CollectBetweenType", StringToCollectBetweenType);
  ExpectRoundTrip<TTargetType, 11>("TargetType", StringToTargetType);
  ExpectRoundTrip<TTargetDest, 5>("TargetDest", StringToTargetDest);
  ExpectRoundTrip<TTargetOrder, 8>("TargetOrder", StringToTargetOrder);
  ExpectRoundTrip<TBackupType, 8>("BackupType", StringToBackupType);
  ExpectRoundTrip<TBackupDest, 6>("BackupDest", StringToBackupDest);
  ExpectRoundTrip<TResultsSortMatchesOption, 5>("ResultsSortMatchesOption", StringToResultsSortMatchesOption);
}

// The round trip compares a table with itself, so a renamed identifier would pass there unnoticed.
// These literals fix the spelling, and the casts to int fix the number behind a name: "split" must
// stay 10, the last of the eleven action types.
TEST(Vocabularies, IdentifiersOfSomeValues) {
  EXPECT_EQ(ToIdentifierUtf8(TSearchType::RegexFreeList), "regex free list");
  EXPECT_EQ(ToIdentifierUtf8(TTargetType::CopyModified), "copy modified");
  EXPECT_EQ(ToIdentifierUtf8(TSectionType::SectionCollect), "section collect");
  EXPECT_EQ(ToIdentifier(TTargetOrder::OldNew), u"old new");
  EXPECT_EQ(static_cast<int>(StringToActionType(u"split")), 10);
  EXPECT_EQ(static_cast<int>(StringToBackupType(u"history")), 7);
  EXPECT_EQ(static_cast<int>(StringToTargetDest(u"numbered archive")), 3);
}

// The results text's options and a target's conversion status are named
// like the action's vocabularies; the file order's 1 is "reverse", where a
// shared target's order has "none group".
TEST(Vocabularies, ResultsOptionsAndConversionStatusAreNamed) {
  EXPECT_EQ(ToIdentifierUtf8(TResultsDisplay::AlignMatchContextNumber), "align match context number");
  EXPECT_EQ(ToIdentifier(TResultsGrouping::FileMatchVoid), u"file match void");
  EXPECT_EQ(ToIdentifier(TResultsTotals::BeforeAfterGroup), u"before after group");
  EXPECT_EQ(ToIdentifierUtf8(static_cast<TResultsFileOrder>(1)), "reverse");
  EXPECT_EQ(ToIdentifierUtf8(static_cast<TTargetOrder>(1)), "none group");
  EXPECT_EQ(ToIdentifier(TResultsReplacements::Separate), u"separate");
  EXPECT_EQ(ToIdentifierUtf8(static_cast<TConvertStatus>(1)), "someunadjusted");
  EXPECT_EQ(kResultsDisplayCount, 9);
  EXPECT_EQ(kResultsTotalsCount, 10);
  EXPECT_EQ(kConvertStatusCount, 5);
  // Writing a value outside the table gives an empty identifier and raises nothing; the error
  // belongs to the reading direction.
  EXPECT_EQ(ToIdentifier(static_cast<TResultsFileOrder>(8)), u"");
}

TEST(Vocabularies, AnIdentifierNotInTheTableRaisesNamingTheType) {
  // The lookup is exact: another case, a trailing space or a doubled space is refused, with no
  // trimming or folding. "2" fails although FSIncluded has a value numbered 2, because that
  // value's identifier is "excluded". The message quotes the text as it was given, then the type's
  // name without its leading T.
  const struct {
    std::function<void()> Read;
    const char16_t* Message;
  } cases[] = {
      {[] { StringToSearchType(u"Regex"); }, u"\"Regex\"不是有效的值类型为\"SearchType\""},
      {[] { StringToSearchType(u"regex "); }, u"\"regex \"不是有效的值类型为\"SearchType\""},
      {[] { StringToSearchType(u""); }, u"\"\"不是有效的值类型为\"SearchType\""},
      {[] { StringToFSIncluded(u"2"); }, u"\"2\"不是有效的值类型为\"FSIncluded\""},
      {[] { StringToTargetType(u"copy  all"); }, u"\"copy  all\"不是有效的值类型为\"TargetType\""},
      {[] { StringToResultsSortMatchesOption(u"alpha"); },
       u"\"alpha\"不是有效的值类型为\"ResultsSortMatchesOption\""},
  };
  for (const auto& c : cases) EXPECT_EQ(XmlError(c.Read), c.Message);
}

// An empty identifier is what ToIdentifier returns for a value outside its table, so a reader that
// accepted it would turn a missing name into a real value.
TEST(Vocabularies, AnEmptyIdentifierIsRefusedByEveryReader) {
  // The list is kept by hand and names the same readers as the round trip; a new reader has to be
  // added in both places.
  const std::function<void()> readers[] = {
      [] { StringToFSMark(u""); },          [] { StringToFSIncluded(u""); },
      [] { StringToLineBreakStyle(u""); },  [] { StringToActionType(u""); },
      [] { StringToPathPart(u""); },        [] { StringToDeleteType(u""); },
      [] { StringToSearchType(u""); },      [] { StringToFilterType(u""); },
      [] { StringToContextType(u""); },     [] { StringToContextExtra(u""); },
      [] { StringToCollectBetweenType(u""); }, [] { StringToTargetType(u""); },
      [] { StringToTargetDest(u""); },      [] { StringToTargetOrder(u""); },
      [] { StringToBackupType(u""); },      [] { StringToBackupDest(u""); },
      [] { StringToResultsSortMatchesOption(u""); },
  };
  // Any error text will do here; its exact wording is checked in the test before this one.
  for (const auto& read : readers) EXPECT_NE(XmlError(read), u"");
}

// The first two identifiers are the digits themselves, while value 2 is a word, so the text must
// not be parsed as a number.
TEST(Vocabularies, FSIncludedReadsZeroAndOne) {
  EXPECT_EQ(StringToFSIncluded(u"0"), TFSIncluded::NotIncluded);
  EXPECT_EQ(StringToFSIncluded(u"1"), TFSIncluded::Included);
  EXPECT_EQ(static_cast<int>(StringToFSIncluded(u"excluded")), 2);
}

// The concept holds when a call of StringToSectionType with a T compiles. It has to be a template:
// with the argument dependent on T, an absent function makes the concept false instead of stopping
// the compilation.
template <class T>
concept HasSectionTypeReader = requires(T t) { StringToSectionType(t); };

// TSectionType cannot go through ExpectRoundTrip, which needs a reader, so some of its identifiers
// are compared with literals instead.
TEST(Vocabularies, SectionTypeIsWrittenButNeverRead) {
  EXPECT_FALSE(HasSectionTypeReader<std::u16string_view>);
  EXPECT_EQ(ToIdentifierUtf8(TSectionType::WholeFile), "whole file");
  EXPECT_EQ(ToIdentifierUtf8(TSectionType::LineBreaks), "line breaks");
}

TEST(Vocabularies, SearchTypeFamilies) {
  // literal, regex, hex, list, delimited, several terms: one letter per value 0..10.
  const char* kFamilies[] = {
      "LLLRRRRRHHH",  // kind
      ".X...XX..X.",  // list
      "..X....X..X",  // delimited
      ".XX..XXX.XX",  // several terms
  };
  for (int v = 0; v < 11; ++v) {
    const auto t = static_cast<TSearchType>(v);
    SCOPED_TRACE(v);
    EXPECT_EQ(IsLiteralSearchType(t), kFamilies[0][v] == 'L');
    EXPECT_EQ(IsRegexSearchType(t), kFamilies[0][v] == 'R');
    EXPECT_EQ(IsHexSearchType(t), kFamilies[0][v] == 'H');
    EXPECT_EQ(IsListSearchType(t), kFamilies[1][v] == 'X');
    EXPECT_EQ(IsDelimitedSearchType(t), kFamilies[2][v] == 'X');
    EXPECT_EQ(IsSeveralTermsSearchType(t), kFamilies[3][v] == 'X');
  }
}

TEST(Vocabularies, ErrorTypesAreNumberedInPartOrder) {
  // The count is one more than the last value, 41, because numbering starts at bqeNone = 0.
  EXPECT_EQ(kBrontavelErrorTypeCount, 42);
  EXPECT_EQ(bqeNone, 0);
  EXPECT_EQ(bqeGlob, 6);
  EXPECT_EQ(bqeWarnNoResults, 17);
  EXPECT_EQ(bqeUnZipOnly, 41);
  // Too complex, then call infinite: file filter, section, search, extra, context.
  const TBrontavelErrorType order[] = {
      bqeRegexTooComplexFilterFile,   bqeRegexTooComplexSection,   bqeRegexTooComplexSearch,
      bqeRegexTooComplexExtra,        bqeRegexTooComplexContext,   bqeRegexCallInfiniteFilterFile,
      bqeRegexCallInfiniteSection,    bqeRegexCallInfiniteSearch,  bqeRegexCallInfiniteExtra,
      bqeRegexCallInfiniteContext,
  };
  // The ten values fill 7 to 16, the gap between bqeGlob and bqeWarnNoResults. A part's call
  // infinite error is therefore its too complex error plus 5: for the search, 9 and 14.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(order[i], 7 + i);
  // The names are looked up by error value, so an error type inserted in the enum needs its name
  // at the same position in the table.
  EXPECT_EQ(kBrontavelErrorTypeNames[bqeConvertTarget], "bqeConvertTarget");
}

TEST(Vocabularies, CoreExceptionsCarryTheirErrorType) {
  try {
    throw EBrontavelOverallException(u"list", bqeImportFileList);
  } catch (const EBrontavelCoreException& e) {
    EXPECT_EQ(e.ErrorType, bqeImportFileList);
    EXPECT_EQ(e.Message(), u"list");
    EXPECT_NE(dynamic_cast<const EBrontavelOverallException*>(&e), nullptr);
  }
}

}  // namespace
}  // namespace vtq
