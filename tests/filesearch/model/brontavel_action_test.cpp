// The file-search action: defaults, copies, predicates, normalising and the
// summary.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/file_search_prefs.h"
#include "action_test_support.h"

namespace vtq {
namespace {

using AT = TActionType;
using TT = TTargetType;
using ST = TSearchType;

// Clear must come before the type is set, since it puts ActionType back to Simple. It is called at
// all because a constructed action differs from a cleared one, for example Literal against Regex
// as SearchType. Clear also reads the installed settings, so a TPrefsScope has to exist before
// this call to have an effect on it.
std::unique_ptr<TBrontavelAction> Cleared(AT Type = AT::Simple) {
  auto a = std::make_unique<TBrontavelAction>();
  a->Clear();
  a->ActionType = Type;
  return a;
}

// Installs settings for the life of the object.
class TPrefsScope {
 public:
  // Hands over the address of the member, so values written to Prefs after construction are still
  // seen by a later Clear or Normalize. The object must therefore stay where it is while
  // installed.
  TPrefsScope() { SetFileSearchPrefs(&Prefs); }
  // Puts back null and not the settings installed before, so scopes can't be nested: the end of
  // the inner one would leave the outer one without effect. The body runs before Prefs is
  // destroyed.
  ~TPrefsScope() { SetFileSearchPrefs(nullptr); }
  TBrontavelBasePrefs Prefs;
};

// Checks three values right after construction, then moves many members away from their defaults
// and calls Clear, so that a passing check shows a real reset and not a value that was there
// already.
TEST(BrontavelAction, CreatedThenClearedDefaults) {
  TBrontavelAction a;
  EXPECT_EQ(a.SearchType, ST::Literal);
  EXPECT_FALSE(a.Concurrent);
  EXPECT_EQ(a.Context.RecordSize, 0);

  // The settings are installed after construction and before Clear, which is the call that reads
  // them.
  TPrefsScope prefs;
  // The settings hold plain numbers that Clear turns into enum values: 6 becomes Placeholders and
  // 1 becomes Subfolder, as checked below.
  prefs.Prefs.BackupType = 6;
  prefs.Prefs.BackupDest = 1;
  prefs.Prefs.BackupLocation = u"old";
  a.PathPart = TPathPart::Anyfull;
  a.DeleteType = TDeleteType::Second;
  a.ActionType = AT::Delete;
  a.TargetLocation = u"x";
  a.SearchTexts = {u"a"};
  a.Context.ContextType = TContextType::Record;
  a.Section.FindAll = true;
  a.Clear();
  // SearchType and Concurrent both differ from the constructed values checked at the top, so Clear
  // does more than restore the state after construction.
  EXPECT_EQ(a.SearchType, ST::Regex);
  EXPECT_TRUE(a.Concurrent);
  EXPECT_EQ(a.ReplaceDelimiter, u"===");
  EXPECT_TRUE(a.SearchTexts.empty());
  EXPECT_EQ(a.ActionType, AT::Simple);
  EXPECT_EQ(a.CollectSort, TResultsSortMatchesOption::AlphaInc);
  EXPECT_EQ(a.CollectMinimum, 1);
  EXPECT_EQ(a.CollectBetweenType, TCollectBetweenType::LineBreak);
  EXPECT_EQ(a.TargetType, TT::None);
  EXPECT_TRUE(a.TargetLocation.empty());
  EXPECT_EQ(a.Context.ContextType, TContextType::Line);
  EXPECT_EQ(a.Context.RecordSize, 32);
  EXPECT_TRUE(a.Context.Numbering);
  EXPECT_FALSE(a.Section.FindAll);
  // The nested parts are cleared along with the action and get the same Regex default.
  EXPECT_EQ(a.Section.SearchType, ST::Regex);
  EXPECT_EQ(a.BackupType, TBackupType::Placeholders);
  EXPECT_EQ(a.BackupDest, TBackupDest::Subfolder);
  EXPECT_EQ(a.BackupLocation, u"old");
  // Clear leaves these two.
  EXPECT_EQ(a.PathPart, TPathPart::Anyfull);
  EXPECT_EQ(a.DeleteType, TDeleteType::Second);
}

// Covers both ways to reach the backup defaults: no settings at all, and settings whose numbers
// fit no enumerator.
TEST(BrontavelAction, ClearTakesTheSettingsDefaultsWithoutInstalledSettings) {
  auto a = Cleared();
  EXPECT_EQ(a->BackupType, TBackupType::MultiName);
  EXPECT_EQ(a->BackupDest, TBackupDest::SameFolder);
  // A settings value outside the vocabulary is not carried into the action.
  TPrefsScope prefs;
  // Both numbers give way to the same values as without settings. The check relies on 99 and 6
  // lying outside their enums, so a new enumerator with one of these values would need another
  // number here.
  prefs.Prefs.BackupType = 99;
  prefs.Prefs.BackupDest = 6;
  a->Clear();
  EXPECT_EQ(a->BackupType, TBackupType::MultiName);
  EXPECT_EQ(a->BackupDest, TBackupDest::SameFolder);
}

// The two flags say how the storage is to be used and are not part of its contents, so emptying
// the texts must leave them alone. Code that sets the flags once can go on reusing the object
// after Clear.
TEST(BrontavelAction, StorageClearKeepsItsReplaceFlags) {
  TBrontavelActionPartStorage s;
  s.SetUseReplace(true);
  s.SetCommonReplace(true);
  s.SearchText = u"x";
  s.Clear();
  EXPECT_TRUE(s.UsesReplace());
  EXPECT_TRUE(s.CommonReplace());
  EXPECT_TRUE(s.SearchText.empty());
}

// Assign uses the flags of the receiving storage to decide on padding, and afterwards replaces
// them with the answers of the source. The padding happens only when replacement is in use and not
// common to all terms.
TEST(BrontavelAction, StorageAssignGivesOneReplacementPerTerm) {
  TBrontavelActionPartStorage source;
  source.SearchType = ST::RegexList;
  source.SearchTexts = {u"a", u"b", u"c"};
  source.ReplacementTexts = {u"A"};
  source.SearchBytesList = {"1", "2"};
  // In the first row three text terms meet one replacement, so {A} grows to {A, empty, empty}, and
  // two byte terms without replacements get two empty ones. In the other rows the arrays keep the
  // source's sizes, 1 and 0.
  const struct {
    bool UseReplace, CommonReplace;
    size_t Replacements, ReplaceBytes;
  } cases[] = {
      {true, false, 3, 2},
      {true, true, 1, 0},
      {false, false, 1, 0},
  };
  for (const auto& c : cases) {
    // A new storage is needed for each row, because Assign overwrites the flags that the row sets.
    TBrontavelActionPartStorage s;
    s.SetUseReplace(c.UseReplace);
    s.SetCommonReplace(c.CommonReplace);
    s.Assign(source);
    // ASSERT stops the test here on a wrong size; with an empty array the [0] on the next line
    // would be out of bounds.
    ASSERT_EQ(s.ReplacementTexts.size(), c.Replacements);
    EXPECT_EQ(s.ReplacementTexts[0], u"A");
    for (size_t i = 1; i < s.ReplacementTexts.size(); ++i) EXPECT_TRUE(s.ReplacementTexts[i].empty());
    EXPECT_EQ(s.ReplaceBytesList.size(), c.ReplaceBytes);
    // The flags come from the source's answers afterwards.
    EXPECT_FALSE(s.UsesReplace());
    EXPECT_FALSE(s.CommonReplace());
  }
  // From an action: its UsesReplace and CommonReplace answers.
  auto a = Cleared(AT::Merge);
  // A merge uses replacement only with this target, and with no search terms the replacement
  // counts as common, so both answers are true and the flags of s, unset before, must both change.
  a->TargetType = TT::Replacement;
  TBrontavelActionPartStorage s;
  s.Assign(*a);
  EXPECT_TRUE(s.UsesReplace());
  EXPECT_TRUE(s.CommonReplace());  // no search terms
}

// The seeds are fixed, so a failure comes back on every run, and the trace names the seed that
// caused it. Five seeds give several array lengths and enum values without a hand-written sample.
TEST(BrontavelAction, CloneEqualsItsSourceFieldByField) {
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    TBrontavelAction a;
    test::FillRandomAction(a, random);
    auto clone = a.Clone();
    test::ExpectSameAction(*clone, a);
  }
}

// Assign between parts of different classes carries over the shared members and leaves the members
// of the receiving class alone; between two parts of the same class it copies those as well.
TEST(BrontavelAction, PartsCopyTheirOwnFieldsOnlyFromTheirOwnClass) {
  TBrontavelActionPartContext context;
  context.Clear();
  context.ContextType = TContextType::Record;
  context.RecordSize = 7;
  TBrontavelActionPartSection section;
  section.Clear();
  // The context set to Record has no section type to give, so the section must still say
  // WholeFile.
  section.Assign(context);
  EXPECT_EQ(section.SectionType, TSectionType::WholeFile);
  // This part is not cleared first, which shows that Assign alone brings over the type and the
  // record size of 7.
  TBrontavelActionPartContext other;
  other.Assign(context);
  EXPECT_EQ(other.ContextType, TContextType::Record);
  EXPECT_EQ(other.RecordSize, 7);
}

// The per-term arrays may be shorter than the search array. The accessors then give a neutral
// value instead of reading out of bounds: an empty text or byte string, and true for the enabled
// flag.
TEST(BrontavelAction, MissingPerTermEntriesReadAsEmpty) {
  TBrontavelActionPartStorage s;
  s.SearchTexts = {u"a", u"b", u"c"};
  s.SearchEnabled = {false};
  s.SearchLabels = {u"x"};
  s.ReplacementTexts = {u"A", u"B"};
  s.Formulas = {};
  s.ReplaceBytesList = {"1"};
  EXPECT_FALSE(s.SearchEnabledAt(0));
  // Index 2 lies past the single stored flag, so the term counts as enabled. Were the fallback
  // false, parts without a flags array would search for nothing.
  EXPECT_TRUE(s.SearchEnabledAt(2));
  EXPECT_TRUE(s.SearchBytesEnabledAt(0));
  EXPECT_EQ(s.SearchLabelAt(0), u"x");
  EXPECT_EQ(s.SearchLabelAt(1), u"");
  EXPECT_EQ(s.ReplacementTextAt(1), u"B");
  // Two replacements are stored for three terms, so the last term gets an empty one.
  EXPECT_EQ(s.ReplacementTextAt(2), u"");
  EXPECT_EQ(s.FormulaAt(0), u"");
  EXPECT_EQ(s.ReplaceBytesAt(0), "1");
  // The index may also lie far beyond the one stored entry and beyond the search array itself.
  EXPECT_EQ(s.ReplaceBytesAt(5), "");
  EXPECT_EQ(s.SearchBytesLabelAt(0), u"");
}

// Checks which of the four search members HasSearchTerms reads for a search type, then when the
// replacement counts as undelimited.
TEST(BrontavelAction, HasSearchTermsAndUndelimitedReplacement) {
  // Single and delimited types read SearchText or, for hex, SearchBytes; the list types read their
  // array and need one entry that isn't empty. Several rows fill a member that the type must
  // ignore: Regex with an empty SearchText is false although the list and the bytes are filled,
  // and HexList with {""} is false despite SearchBytes. For RegexFreeList, {empty, b} is enough.
  const struct {
    ST Type;
    const char16_t* Text;
    std::vector<std::u16string> Texts;
    std::string Bytes;
    std::vector<std::string> BytesList;
    bool Expected;
  } cases[] = {
      {ST::Regex, u"a", {}, "", {}, true},
      {ST::Regex, u"", {u"a"}, "x", {}, false},
      {ST::LiteralDelimited, u"a|b", {}, "", {}, true},
      {ST::LiteralList, u"a", {u"", u""}, "", {}, false},
      {ST::RegexFreeList, u"", {u"", u"b"}, "", {}, true},
      {ST::Hex, u"a", {}, "", {}, false},
      {ST::Hex, u"", {}, "\x01", {}, true},
      {ST::HexDelimited, u"", {}, "\x01", {}, true},
      {ST::HexList, u"", {}, "\x01", {""}, false},
      {ST::HexList, u"", {}, "", {"", "\x02"}, true},
  };
  for (const auto& c : cases) {
    TBrontavelActionPartStorage s;
    s.SearchType = c.Type;
    s.SearchText = c.Text;
    s.SearchTexts = c.Texts;
    s.SearchBytes = c.Bytes;
    s.SearchBytesList = c.BytesList;
    // The streamed number is the search type of the row, since the rows have no names.
    EXPECT_EQ(s.HasSearchTerms(), c.Expected) << static_cast<int>(c.Type);
  }
  // Without replacement the answer is false whatever else is set. With it, a delimited type gives
  // false unless the replacement is common to all terms: RegexDelimited is true with CommonReplace
  // and false without. List and single types give true either way the flag is tried here.
  const struct {
    bool UseReplace, CommonReplace;
    ST Type;
    bool Expected;
  } replace[] = {
      {false, true, ST::Regex, false},        {true, true, ST::RegexDelimited, true},
      {true, false, ST::RegexDelimited, false}, {true, false, ST::HexDelimited, false},
      {true, false, ST::LiteralList, true},   {true, false, ST::Regex, true},
  };
  for (const auto& c : replace) {
    TBrontavelActionPartStorage s;
    s.SetUseReplace(c.UseReplace);
    s.SetCommonReplace(c.CommonReplace);
    s.SearchType = c.Type;
    EXPECT_EQ(s.HasUndelimitedReplacement(), c.Expected) << static_cast<int>(c.Type);
  }
}

// Asks each nested part on its own, with no action around it, whether its present type makes use
// of replacements, of search terms and of case adaptation.
TEST(BrontavelAction, PartPredicates) {
  // Split, Section and SectionCollect need search terms to find the sections; of these only
  // SectionCollect has a replacement too. Case adaptation stays off in all six rows.
  const struct {
    TSectionType Type;
    bool UsesReplace, UsesTerms;
  } sections[] = {
      {TSectionType::WholeFile, false, false}, {TSectionType::Line, false, false},
      {TSectionType::LineBreaks, false, false}, {TSectionType::Split, false, true},
      {TSectionType::Section, false, true},    {TSectionType::SectionCollect, true, true},
  };
  for (const auto& c : sections) {
    TBrontavelActionPartSection s;
    s.SectionType = c.Type;
    EXPECT_EQ(s.UsesReplace(), c.UsesReplace);
    EXPECT_EQ(s.UsesTerms(), c.UsesTerms);
    EXPECT_FALSE(s.CanAdaptCase());
  }
  // The context follows the same pattern: Split, Search and Collect use terms, and only Collect
  // uses a replacement as well.
  const struct {
    TContextType Type;
    bool UsesReplace, UsesTerms;
  } contexts[] = {
      {TContextType::None, false, false},  {TContextType::Section, false, false},
      {TContextType::Line, false, false},  {TContextType::Record, false, false},
      {TContextType::Split, false, true},  {TContextType::Search, false, true},
      {TContextType::Collect, true, true},
  };
  for (const auto& c : contexts) {
    TBrontavelActionPartContext s;
    s.ContextType = c.Type;
    EXPECT_EQ(s.UsesReplace(), c.UsesReplace);
    EXPECT_EQ(s.UsesTerms(), c.UsesTerms);
    EXPECT_FALSE(s.CanAdaptCase());
  }
  // For the file filter it is None that makes it use terms. A newly constructed filter answers
  // false, so its initial type is something other than None.
  TBrontavelActionPartFilterFile filter;
  EXPECT_FALSE(filter.UsesTerms());
  filter.FilterType = TFilterType::None;
  EXPECT_TRUE(filter.UsesTerms());
  EXPECT_FALSE(filter.CanAdaptCase());
  TBrontavelActionPartExtra extra;
  // One switch drives all three answers. Joined with || they must all be false here, and joined
  // with && all true once Enable is set.
  EXPECT_FALSE(extra.UsesTerms() || extra.UsesReplace() || extra.CanAdaptCase());
  extra.Enable = true;
  EXPECT_TRUE(extra.UsesTerms() && extra.UsesReplace() && extra.CanAdaptCase());
}

// Checks when one replacement serves all terms, with a group of rows for each set of action types.
// Most true rows stand beside a false one that differs in little, which shows the condition that
// decides.
TEST(BrontavelAction, CommonReplaceRules) {
  // In group 1, inverted results count only with a real section type, not WholeFile; otherwise
  // Section.FindAll, ReplaceSections and a search type for several terms must come together, and
  // Rename is false even then. For Collectname, inversion, a type for several terms or no terms is
  // each enough. Merge needs the Replacement target first, then several terms or none.
  const struct {
    const char* Name;
    AT Type;
    ST Search;
    bool Invert;
    TSectionType Section;
    bool SectionFindAll, ReplaceSections;
    TT Target;
    bool Terms;
    bool Expected;
  } cases[] = {
      // 1: collect, rename, replace, split.
      {"inverted sections", AT::Replace, ST::Regex, true, TSectionType::Line, false, false, TT::None, true, true},
      {"inverted whole file", AT::Replace, ST::Regex, true, TSectionType::WholeFile, false, false, TT::None, true,
       false},
      {"all terms, replaced sections", AT::Collect, ST::RegexList, false, TSectionType::Line, true, true, TT::None,
       true, true},
      {"all terms, sections kept", AT::Split, ST::RegexList, false, TSectionType::Line, true, false, TT::None, true,
       false},
      {"one term", AT::Rename, ST::Regex, false, TSectionType::Line, true, true, TT::None, true, false},
      {"rename searches names", AT::Rename, ST::RegexList, false, TSectionType::Line, true, true, TT::None, true,
       false},
      // 2: collectname.
      {"collectname inverted", AT::Collectname, ST::Regex, true, TSectionType::WholeFile, false, false, TT::None,
       true, true},
      {"collectname several", AT::Collectname, ST::LiteralDelimited, false, TSectionType::WholeFile, false, false,
       TT::None, true, true},
      {"collectname no terms", AT::Collectname, ST::Regex, false, TSectionType::WholeFile, false, false, TT::None,
       false, true},
      {"collectname a term", AT::Collectname, ST::Regex, false, TSectionType::WholeFile, false, false, TT::None, true,
       false},
      // 3: merge.
      {"merge without replacement target", AT::Merge, ST::RegexList, false, TSectionType::WholeFile, false, false,
       TT::Single, false, false},
      {"merge several", AT::Merge, ST::RegexList, false, TSectionType::WholeFile, false, false, TT::Replacement, true,
       true},
      {"merge no terms", AT::Merge, ST::Regex, false, TSectionType::WholeFile, false, false, TT::Replacement, false,
       true},
      {"merge a term", AT::Merge, ST::Regex, false, TSectionType::WholeFile, false, false, TT::Replacement, true,
       false},
      // 4: the rest.
      {"search", AT::Search, ST::RegexList, true, TSectionType::Line, true, true, TT::Replacement, false, false},
      {"delete", AT::Delete, ST::RegexList, true, TSectionType::Line, true, true, TT::None, false, false},
  };
  for (const auto& c : cases) {
    auto a = Cleared(c.Type);
    a->SearchType = c.Search;
    a->Section.InvertResults = c.Invert;
    a->Section.SectionType = c.Section;
    a->Section.FindAll = c.SectionFindAll;
    a->Section.ReplaceSections = c.ReplaceSections;
    a->TargetType = c.Target;
    if (c.Terms) {
      // Both members get the same term, since list types read SearchTexts and the others
      // SearchText. Rows with Terms false keep both empty, as Clear left them.
      a->SearchText = u"t";
      a->SearchTexts = {u"t"};
    }
    EXPECT_EQ(a->CommonReplace(), c.Expected) << c.Name;
  }
}

// Checks which optional parts come into play for a combination of action type, path part, grouping
// and target.
TEST(BrontavelAction, FileFilterContextAndExtra) {
  // Simple has no file filter. For Findname, Collectname and Rename the filter depends on the path
  // part: Full and Relative use it, Foldername and Anyname do not. Grouping matches turns the
  // context off for Simple, Search and Collect but not for Replace. Merge uses the extra part with
  // the Replacement target and not with Single.
  const struct {
    AT Type;
    TPathPart Path;
    bool GroupMatches;
    TT Target;
    bool FileFilter, Context, Extra;
  } cases[] = {
      {AT::Simple, TPathPart::Name, false, TT::None, false, true, false},
      {AT::Simple, TPathPart::Name, true, TT::None, false, false, false},
      {AT::Search, TPathPart::Anyfull, false, TT::None, true, true, false},
      {AT::Search, TPathPart::Name, true, TT::None, true, false, false},
      {AT::Collect, TPathPart::Name, true, TT::None, true, false, true},
      {AT::Find, TPathPart::Name, true, TT::None, true, false, false},
      {AT::Findname, TPathPart::Full, false, TT::None, true, false, false},
      {AT::Findname, TPathPart::Foldername, false, TT::None, false, false, false},
      {AT::Collectname, TPathPart::Anyname, false, TT::None, false, false, true},
      {AT::Rename, TPathPart::Relative, false, TT::Move, true, false, true},
      {AT::Replace, TPathPart::Name, true, TT::Same, true, true, true},
      {AT::Delete, TPathPart::Name, false, TT::Delete, true, true, false},
      {AT::Merge, TPathPart::Name, false, TT::Single, true, false, false},
      {AT::Merge, TPathPart::Name, false, TT::Replacement, true, false, true},
      {AT::Split, TPathPart::Folderfull, false, TT::Replacement, true, true, true},
  };
  for (const auto& c : cases) {
    auto a = Cleared(c.Type);
    a->PathPart = c.Path;
    a->GroupMatches = c.GroupMatches;
    a->TargetType = c.Target;
    // Four checks share this label, which names the row by action and path part when one of them
    // fails.
    SCOPED_TRACE(std::string(ToIdentifierUtf8(c.Type)) + " " + std::string(ToIdentifierUtf8(c.Path)));
    EXPECT_EQ(a->UsesFileFilter(), c.FileFilter);
    EXPECT_EQ(a->UsesContext(), c.Context);
    EXPECT_EQ(a->UsesExtra(), c.Extra);
    // The replacement of the action and its extra part go together in these rows, so one column
    // serves both checks. A row where they differ would need a column of its own.
    EXPECT_EQ(a->UsesReplace(), c.Extra);
  }
}

// Three things must hold together: FindAll is set, the search type takes several terms, and the
// action is neither Replace nor Delete. Each false row breaks just one of them.
TEST(BrontavelAction, RequiresAllTerms) {
  const struct {
    bool FindAll;
    AT Type;
    ST Search;
    bool Expected;
  } cases[] = {
      {true, AT::Search, ST::RegexList, true},       {false, AT::Search, ST::RegexList, false},
      {true, AT::Search, ST::Regex, false},          {true, AT::Collect, ST::HexDelimited, true},
      {true, AT::Replace, ST::RegexList, false},     {true, AT::Delete, ST::LiteralList, false},
      {true, AT::Findname, ST::LiteralDelimited, true}, {true, AT::Simple, ST::HexList, true},
  };
  for (const auto& c : cases) {
    auto a = Cleared(c.Type);
    a->FindAll = c.FindAll;
    a->SearchType = c.Search;
    EXPECT_EQ(a->RequiresAllTerms(), c.Expected) << ToIdentifierUtf8(c.Type);
  }
}

// Checks three linked answers about the output. In this table a target named per result also
// combines sources, and one that combines sources also writes text, so the columns can only switch
// off from right to left in meaning, with WritesText as the widest.
TEST(BrontavelAction, TargetPredicates) {
  // Split has all three set even with no target type. Collect to CopyAll writes text without
  // combining sources. Find and Findname write text to Single but not to the other targets tried,
  // and Merge needs a target.
  const struct {
    AT Type;
    TT Target;
    bool WritesText, NamedPerResult, Combines;
  } cases[] = {
      {AT::Simple, TT::Single, false, false, false},
      {AT::Search, TT::None, false, false, false},
      {AT::Search, TT::Single, true, false, true},
      {AT::Search, TT::Replacement, true, true, true},
      {AT::Collect, TT::Placeholders, true, true, true},
      {AT::Collect, TT::CopyAll, true, false, false},
      {AT::Collectname, TT::Single, true, false, true},
      {AT::Find, TT::Single, true, false, true},
      {AT::Find, TT::CopyModified, false, false, false},
      {AT::Findname, TT::Single, true, false, true},
      {AT::Findname, TT::Replacement, false, false, false},
      {AT::Merge, TT::Replacement, true, true, true},
      {AT::Merge, TT::None, false, false, false},
      {AT::Replace, TT::Single, false, false, false},
      {AT::Split, TT::None, true, true, true},
      {AT::Rename, TT::Placeholders, false, false, false},
  };
  for (const auto& c : cases) {
    auto a = Cleared(c.Type);
    a->TargetType = c.Target;
    SCOPED_TRACE(std::string(ToIdentifierUtf8(c.Type)) + " " + std::string(ToIdentifierUtf8(c.Target)));
    EXPECT_EQ(a->WritesTargetText(), c.WritesText);
    EXPECT_EQ(a->TargetsNamedPerResult(), c.NamedPerResult);
    EXPECT_EQ(a->CombinesSourcesInTarget(), c.Combines);
  }
}

// Checks the separate reasons for using placeholders: the backup type alone, Rename or Split by
// themselves, a target type of Replacement or Placeholders, or a placeholder destination.
TEST(BrontavelAction, UsesPlaceholders) {
  // The destination counts only for targets that copy or move. CopyModified with a Placeholders
  // destination is true, while Same and Single ignore that same destination and give false.
  const struct {
    AT Type;
    TT Target;
    TTargetDest Dest;
    TBackupType Backup;
    bool Expected;
  } cases[] = {
      {AT::Search, TT::Same, TTargetDest::Placeholders, TBackupType::None, false},
      {AT::Search, TT::Same, TTargetDest::SingleFolder, TBackupType::Placeholders, true},
      {AT::Rename, TT::Move, TTargetDest::SingleFolder, TBackupType::None, true},
      {AT::Split, TT::None, TTargetDest::SingleFolder, TBackupType::None, true},
      {AT::Replace, TT::Replacement, TTargetDest::SingleFolder, TBackupType::None, true},
      {AT::Replace, TT::Placeholders, TTargetDest::SingleFolder, TBackupType::None, true},
      {AT::Replace, TT::CopyModified, TTargetDest::Placeholders, TBackupType::None, true},
      {AT::Replace, TT::MoveRecurse, TTargetDest::Placeholders, TBackupType::None, true},
      {AT::Replace, TT::Single, TTargetDest::Placeholders, TBackupType::None, false},
      {AT::Replace, TT::CopyAll, TTargetDest::Archive, TBackupType::History, false},
  };
  for (const auto& c : cases) {
    auto a = Cleared(c.Type);
    a->TargetType = c.Target;
    a->TargetDest = c.Dest;
    a->BackupType = c.Backup;
    EXPECT_EQ(a->UsesPlaceholders(), c.Expected)
        << ToIdentifierUtf8(c.Type) << " " << ToIdentifierUtf8(c.Target) << " " << ToIdentifierUtf8(c.Dest);
  }
}

// Checks how the target and backup settings reduce to a small number for the kind of location,
// where 0 stands for no location in use.
TEST(BrontavelAction, LocationKinds) {
  // Single gives 4 and Placeholders 3 without regard to the destination. Copy and move targets go
  // by it: SingleFolder and FolderTree give 1, Archive and NumberedArchive 2, Placeholders 3.
  // Rename with a plain Move gives 0, whereas Replace with Move to a numbered archive gives 2.
  // Simple and Split give 0 even with a target that counts elsewhere.
  const struct {
    AT Type;
    TT Target;
    TTargetDest Dest;
    int Expected;
  } targets[] = {
      {AT::Search, TT::CopyAll, TTargetDest::Archive, 2},
      {AT::Search, TT::Single, TTargetDest::Archive, 4},
      {AT::Search, TT::Placeholders, TTargetDest::SingleFolder, 3},
      {AT::Delete, TT::Delete, TTargetDest::FolderTree, 0},
      {AT::Search, TT::Replacement, TTargetDest::FolderTree, 0},
      {AT::Replace, TT::Same, TTargetDest::FolderTree, 0},
      {AT::Search, TT::None, TTargetDest::Archive, 0},
      {AT::Rename, TT::Move, TTargetDest::FolderTree, 0},
      {AT::Replace, TT::CopyModified, TTargetDest::SingleFolder, 1},
      {AT::Replace, TT::MoveRecurse, TTargetDest::FolderTree, 1},
      {AT::Replace, TT::Move, TTargetDest::NumberedArchive, 2},
      {AT::Replace, TT::CopyRecurse, TTargetDest::Placeholders, 3},
      {AT::Simple, TT::Single, TTargetDest::Archive, 0},
      {AT::Split, TT::Placeholders, TTargetDest::Archive, 0},
  };
  for (const auto& c : targets) {
    auto a = Cleared(c.Type);
    a->TargetType = c.Target;
    a->TargetDest = c.Dest;
    EXPECT_EQ(a->TargetLocationKind(), c.Expected)
        << ToIdentifierUtf8(c.Type) << " " << ToIdentifierUtf8(c.Target) << " " << ToIdentifierUtf8(c.Dest);
  }
  // None and History give 0 whatever the destination, and Placeholders gives 3 even with
  // SameFolder. The remaining types go by the destination: SameFolder 0, the two folder kinds 1,
  // the two archive kinds 2 and Subfolder 4.
  const struct {
    TBackupType Type;
    TBackupDest Dest;
    int Expected;
  } backups[] = {
      {TBackupType::MultiName, TBackupDest::Subfolder, 4},   {TBackupType::History, TBackupDest::Subfolder, 0},
      {TBackupType::None, TBackupDest::Archive, 0},          {TBackupType::Placeholders, TBackupDest::SameFolder, 3},
      {TBackupType::SingleBak, TBackupDest::SameFolder, 0},  {TBackupType::Same, TBackupDest::FolderTree, 1},
      {TBackupType::MultiBak, TBackupDest::SingleFolder, 1}, {TBackupType::SingleTilde, TBackupDest::NumberedArchive, 2},
  };
  for (const auto& c : backups) {
    // The backup rows all use one action type, so the differences come from the backup members
    // alone.
    auto a = Cleared(AT::Replace);
    a->BackupType = c.Type;
    a->BackupDest = c.Dest;
    EXPECT_EQ(a->BackupLocationKind(), c.Expected) << ToIdentifierUtf8(c.Type) << " " << ToIdentifierUtf8(c.Dest);
  }
}

// Normalize cuts a Simple action down to the few options it supports and then stops, so the later
// steps for record size and line breaks must leave no trace.
TEST(BrontavelAction, NormalizeSimple) {
  // LineBreaks becomes Line, Line stays, and Section and Split fall back to WholeFile. A Section
  // context becomes Line, while Record and Collect become None. Numbering follows the new context:
  // on for Line, off for None.
  const struct {
    TSectionType Section;
    TContextType Context;
    TSectionType NewSection;
    TContextType NewContext;
    bool Numbering;
  } cases[] = {
      {TSectionType::LineBreaks, TContextType::Record, TSectionType::Line, TContextType::None, false},
      {TSectionType::Line, TContextType::Section, TSectionType::Line, TContextType::Line, true},
      {TSectionType::Section, TContextType::Line, TSectionType::WholeFile, TContextType::Line, true},
      {TSectionType::Split, TContextType::Collect, TSectionType::WholeFile, TContextType::None, false},
  };
  for (const auto& c : cases) {
    auto a = Cleared(AT::Simple);
    a->Section.SectionType = c.Section;
    a->Section.WholeSections = a->Section.ReplaceSections = true;
    a->Context.ContextType = c.Context;
    // Starting from the opposite of the expected value makes sure that Normalize really sets the
    // flag.
    a->Context.Numbering = !c.Numbering;
    a->GroupFiles = true;
    a->CollectSort = TResultsSortMatchesOption::TotalDec;
    a->CollectMinimum = 5;
    a->TargetType = TT::Single;
    // 1 << 30 is 1073741824, which fits in 32 bits and is large enough that any sensible limit
    // would cut it. It has to come through unchanged.
    a->Context.RecordSize = 1 << 30;
    a->TargetLineBreakStyle = TLineBreakStyle::Lf;
    // With the Lf style set above, another action such as Collect would turn this into a\nb.
    a->FileHeaderText = u"a\r\nb";
    a->Normalize();
    EXPECT_EQ(a->Section.SectionType, c.NewSection);
    EXPECT_EQ(a->Context.ContextType, c.NewContext);
    EXPECT_EQ(a->Context.Numbering, c.Numbering);
    EXPECT_FALSE(a->Section.WholeSections || a->Section.ReplaceSections || a->GroupFiles);
    EXPECT_EQ(a->CollectSort, TResultsSortMatchesOption::AlphaInc);
    EXPECT_EQ(a->CollectMinimum, 1);
    EXPECT_EQ(a->TargetType, TT::None);
    // Nothing further for "simple".
    EXPECT_EQ(a->Context.RecordSize, 1 << 30);
    EXPECT_EQ(a->FileHeaderText, u"a\r\nb");
  }
}

// Checks two flags that Normalize derives from the search type: WholeWords, which is dropped where
// the type does not support it, and Concurrent, which is switched on for certain searches.
TEST(BrontavelAction, NormalizeWholeWordsAndConcurrent) {
  auto a = Cleared(AT::Search);
  // Each part is judged by its own search type. Regex in the action and Hex in the extra part lose
  // the flag, while LiteralList in the context keeps it.
  a->SearchType = ST::Regex;
  a->WholeWords = true;
  a->Context.SearchType = ST::LiteralList;
  a->Context.WholeWords = true;
  a->Extra.SearchType = ST::Hex;
  a->Extra.WholeWords = true;
  a->Normalize();
  EXPECT_FALSE(a->WholeWords);
  EXPECT_TRUE(a->Context.WholeWords);
  EXPECT_FALSE(a->Extra.WholeWords);

  // Concurrent is set for a literal or hex list when whole sections are returned and the section
  // is not the whole file. Each false row drops one condition: RegexList, WholeFile, WholeSections
  // off, an action that replaces, and one that searches names.
  const struct {
    AT Type;
    ST Search;
    TSectionType Section;
    bool WholeSections;
    bool Concurrent;
  } cases[] = {
      {AT::Search, ST::LiteralList, TSectionType::Line, true, true},
      {AT::Search, ST::HexList, TSectionType::Section, true, true},
      {AT::Search, ST::RegexList, TSectionType::Line, true, false},
      {AT::Search, ST::LiteralList, TSectionType::WholeFile, true, false},
      {AT::Search, ST::LiteralList, TSectionType::Line, false, false},
      {AT::Replace, ST::LiteralList, TSectionType::Line, true, false},  // replaces
      {AT::Findname, ST::LiteralList, TSectionType::Line, true, false},
  };
  for (const auto& c : cases) {
    auto b = Cleared(c.Type);
    b->SearchType = c.Search;
    // Clear leaves Concurrent on, so it has to be switched off here; otherwise the true rows would
    // pass without Normalize doing anything.
    b->Concurrent = false;
    b->Section.SectionType = c.Section;
    b->Section.WholeSections = c.WholeSections;
    b->Normalize();
    EXPECT_EQ(b->Concurrent, c.Concurrent) << ToIdentifierUtf8(c.Type) << " " << ToIdentifierUtf8(c.Search);
  }
}

// Checks the target types that Rename and Split are forced into, and the upper limit on the record
// size, which applies to Split and Replace but not to Rename.
TEST(BrontavelAction, NormalizeRenameSplitAndRecordSize) {
  // A rename keeps CopyModified, CopyRecurse and MoveRecurse. The other targets tried, Same,
  // CopyAll and Delete, turn into Move.
  const struct {
    TT Before, After;
  } renames[] = {{TT::Same, TT::Move},           {TT::CopyAll, TT::Move},         {TT::CopyModified, TT::CopyModified},
                 {TT::CopyRecurse, TT::CopyRecurse}, {TT::MoveRecurse, TT::MoveRecurse}, {TT::Delete, TT::Move}};
  for (const auto& c : renames) {
    auto a = Cleared(AT::Rename);
    a->TargetType = c.Before;
    // Far above the limit used further down, yet it must stay, because Normalize does not limit
    // the record size of a rename.
    a->Context.RecordSize = 20000;
    a->Normalize();
    EXPECT_EQ(a->TargetType, c.After);
    EXPECT_EQ(a->Context.RecordSize, 20000);
  }
  // Installed after the loop, so the rename rows run without settings and only the two actions
  // below see a limit of 500.
  TPrefsScope prefs;
  prefs.Prefs.ContextLimit = 500;
  auto split = Cleared(AT::Split);
  split->GroupMatches = split->GroupFiles = true;
  split->TargetType = TT::Single;
  // One above the limit, so it is cut to 500; the 499 of the next action is one below and stays.
  // Together they pin the boundary.
  split->Context.RecordSize = 501;
  split->Normalize();
  EXPECT_EQ(split->TargetType, TT::Replacement);
  EXPECT_FALSE(split->GroupMatches || split->GroupFiles);
  EXPECT_EQ(split->Context.RecordSize, 500);
  auto small = Cleared(AT::Replace);
  small->Context.RecordSize = 499;
  small->Normalize();
  EXPECT_EQ(small->Context.RecordSize, 499);
}

// Checks when Normalize turns an unset target order into NoneGroup, which is needed when something
// in the output depends on the results of one file staying together.
TEST(BrontavelAction, NormalizeGroupsTheTargetOrder) {
  // The defaults describe a search into a single target for which nothing asks for grouping, so a
  // row names only what it changes. Designated initialisers must follow the order of the members
  // here, so moving a member can stop the rows from compiling.
  struct TCase {
    const char* Name;
    AT Type = AT::Search;
    TT Target = TT::Single;
    ST Search = ST::Regex;
    bool FindAll = false;
    bool SectionFindAll = false;
    TSectionType Section = TSectionType::WholeFile;
    bool HeaderFooter = false;
    TCollectBetweenType Between = TCollectBetweenType::LineBreak;
    std::u16string Header = {}, BetweenText = {}, BetweenFilesText = {};
    std::string HeaderBytes = {}, BetweenBytes = {}, BetweenFilesBytes = {};
    TTargetOrder Order = TTargetOrder::None;
    bool Grouped = false;
  };
  std::vector<TCase> cases;
  auto add = [&](TCase c) { cases.push_back(std::move(c)); };
  add({.Name = "nothing asks for it"});
  add({.Name = "find all", .FindAll = true, .Grouped = true});
  // FindAll would ask for grouping, but here the terms must all be found within one section, not
  // within the file, so the order stays unset.
  add({.Name = "find all per section", .Search = ST::RegexList, .FindAll = true, .SectionFindAll = true,
       .Section = TSectionType::Line});
  add({.Name = "header", .HeaderFooter = true, .Header = u"h", .Grouped = true});
  // The header text is there but UseHeaderFooter is off, so the text doesn't count.
  add({.Name = "header unused", .Header = u"h"});
  add({.Name = "same", .Between = TCollectBetweenType::Same, .BetweenText = u",", .Grouped = true});
  // An empty separator writes nothing, so no grouping is needed, unlike the row before with a
  // comma.
  add({.Name = "same empty", .Between = TCollectBetweenType::Same});
  add({.Name = "file", .Between = TCollectBetweenType::File, .BetweenFilesText = u"-", .Grouped = true});
  // With the same text between matches and between files, the output reads the same whichever
  // files the neighbours come from. The next row, with x and y, needs the grouping.
  add({.Name = "dual equal", .Between = TCollectBetweenType::Dual, .BetweenText = u"x", .BetweenFilesText = u"x"});
  add({.Name = "dual", .Between = TCollectBetweenType::Dual, .BetweenText = u"x", .BetweenFilesText = u"y",
       .Grouped = true});
  add({.Name = "all", .Between = TCollectBetweenType::All, .BetweenText = u","});
  // Hex types take their separators from the byte members, so the comma in the text member is
  // ignored. The row "text ignores bytes" is the reverse case.
  add({.Name = "hex reads bytes", .Search = ST::Hex, .Between = TCollectBetweenType::Same,
       .BetweenText = u",", .Grouped = false});
  add({.Name = "hex bytes", .Search = ST::HexList, .Between = TCollectBetweenType::Same, .BetweenBytes = ",",
       .Grouped = true});
  add({.Name = "hex header bytes", .Search = ST::Hex, .HeaderFooter = true, .HeaderBytes = "h", .Grouped = true});
  // BetweenBytes is left empty and differs from "y", which is enough for the Dual rule.
  add({.Name = "hex dual", .Search = ST::Hex, .Between = TCollectBetweenType::Dual, .BetweenFilesBytes = "y",
       .Grouped = true});
  add({.Name = "text ignores bytes", .Between = TCollectBetweenType::Same, .BetweenBytes = ","});
  // Only an unset order is replaced; AlphaInc has to remain although FindAll asks for grouping.
  add({.Name = "order already set", .FindAll = true, .Order = TTargetOrder::AlphaInc});
  add({.Name = "copies", .Target = TT::CopyAll, .FindAll = true});
  add({.Name = "collect per result", .Type = AT::Collect, .Target = TT::Replacement, .FindAll = true,
       .Grouped = true});
  add({.Name = "split", .Type = AT::Split, .Target = TT::None, .FindAll = true, .Grouped = true});
  // Merge and Find are left alone even with FindAll and a single target, where a Search would be
  // grouped.
  add({.Name = "merge", .Type = AT::Merge, .FindAll = true});
  add({.Name = "find", .Type = AT::Find, .FindAll = true});
  for (const TCase& c : cases) {
    auto a = Cleared(c.Type);
    a->TargetType = c.Target;
    a->SearchType = c.Search;
    a->FindAll = c.FindAll;
    a->Section.FindAll = c.SectionFindAll;
    a->Section.SectionType = c.Section;
    a->UseHeaderFooter = c.HeaderFooter;
    a->CollectBetweenType = c.Between;
    a->FileHeaderText = c.Header;
    a->BetweenText = c.BetweenText;
    a->BetweenFilesText = c.BetweenFilesText;
    a->FileHeaderBytes = c.HeaderBytes;
    a->BetweenBytes = c.BetweenBytes;
    a->BetweenFilesBytes = c.BetweenFilesBytes;
    a->TargetOrder = c.Order;
    a->Normalize();
    // Rows without grouping expect the order they started with, which also covers the one that
    // starts with AlphaInc.
    const TTargetOrder expected = c.Grouped ? TTargetOrder::NoneGroup : c.Order;
    EXPECT_EQ(a->TargetOrder, expected) << c.Name;
  }
}

// Checks that the chosen style reaches all six texts that are written around the results, and that
// byte strings and renames are left as they are.
TEST(BrontavelAction, NormalizeRewritesTheLineBreaksOfTheSixTexts) {
  // The input has three breaks, one of each kind. CR followed by LF must count as a single break:
  // Lf gives a\nb\nc\nd, not an extra empty line after a. Same keeps the mixture.
  const struct {
    TLineBreakStyle Style;
    const char16_t* Expected;
  } cases[] = {
      {TLineBreakStyle::Same, u"a\r\nb\nc\rd"},
      {TLineBreakStyle::Lf, u"a\nb\nc\nd"},
      {TLineBreakStyle::Crlf, u"a\r\nb\r\nc\r\nd"},
      {TLineBreakStyle::Cr, u"a\rb\rc\rd"},
  };
  for (const auto& c : cases) {
    auto a = Cleared(AT::Collect);
    a->TargetLineBreakStyle = c.Style;
    for (std::u16string* t : {&a->BetweenText, &a->BetweenFilesText, &a->FileHeaderText, &a->FileFooterText,
                              &a->TargetHeaderText, &a->TargetFooterText})
      *t = u"a\r\nb\nc\rd";
    // Byte strings are literal output, so no style may change them; the check below runs for all
    // four.
    a->BetweenBytes = "a\r\nb\nc";
    a->Normalize();
    for (const std::u16string* t : {&a->BetweenText, &a->BetweenFilesText, &a->FileHeaderText, &a->FileFooterText,
                                    &a->TargetHeaderText, &a->TargetFooterText})
      EXPECT_EQ(*t, c.Expected);
    EXPECT_EQ(a->BetweenBytes, "a\r\nb\nc");
  }
  // "rename" keeps them.
  auto r = Cleared(AT::Rename);
  r->TargetLineBreakStyle = TLineBreakStyle::Lf;
  r->BetweenText = u"a\r\nb";
  r->Normalize();
  EXPECT_EQ(r->BetweenText, u"a\r\nb");
}

// Checks the text that describes the options in effect. Options that are set but have no effect
// for the search or action type must be left out.
TEST(BrontavelAction, Summary) {
  TBrontavelActionPartStorage part;
  // Each phrase brings its own closing "; ", so a single option still ends with it, and no option
  // at all gives an empty text.
  part.SearchType = ST::Regex;
  part.CaseSensitive = true;
  EXPECT_EQ(part.Summary(), u"区分大小写; ");
  part.CaseSensitive = false;
  EXPECT_EQ(part.Summary(), u"");

  // Concurrent shows for the list types but not for a single Regex. CaseAdaptive needs UseReplace:
  // the second row has it and the third does not. WholeWords is left out for Regex, and DotAll
  // shows for Regex but not for LiteralDelimited. The phrases keep a fixed order, with concurrency
  // first.
  const struct {
    ST Search;
    bool Concurrent, Case, Adaptive, UseReplace, WholeWords, DotAll;
    const char16_t* Expected;
  } parts[] = {
      {ST::RegexList, true, true, false, false, false, false, u"非重叠; 区分大小写; "},
      {ST::Regex, true, false, true, true, false, true, u"适应情况; 点与匹配换行符; "},
      {ST::Regex, true, false, true, false, true, false, u""},
      {ST::LiteralDelimited, false, false, false, false, true, true, u"全字匹配; "},
      {ST::HexList, true, false, false, false, true, false, u"非重叠; 全字匹配; "},
  };
  for (const auto& c : parts) {
    TBrontavelActionPartStorage s;
    s.SearchType = c.Search;
    s.Concurrent = c.Concurrent;
    s.CaseSensitive = c.Case;
    s.CaseAdaptive = c.Adaptive;
    s.SetUseReplace(c.UseReplace);
    s.WholeWords = c.WholeWords;
    s.DotAll = c.DotAll;
    EXPECT_EQ(s.Summary(), c.Expected);
  }

  // FindAll and GroupMatches show for Search but not for Replace, where all three flags are set
  // and none appears. GroupFiles shows for Collect and not for Simple.
  const struct {
    AT Type;
    bool FindAll, GroupMatches, GroupFiles;
    const char16_t* Expected;
  } actions[] = {
      {AT::Search, true, false, false, u"非重叠; 列出仅匹配的所有搜索条件的文件; "},
      {AT::Collect, false, true, true, u"非重叠; 相同的组匹配; 所有文件组结果; "},
      {AT::Simple, false, false, true, u"非重叠; "},
      {AT::Replace, true, true, true, u"非重叠; "},
      {AT::Search, true, true, false, u"非重叠; 列出仅匹配的所有搜索条件的文件; 相同的组匹配; "},
  };
  for (const auto& c : actions) {
    auto a = Cleared(c.Type);
    // A list type is needed for two of the phrases. Clear has left Concurrent on, which is why
    // every expected text opens with the same phrase, and FindAll counts only with several terms.
    a->SearchType = ST::LiteralList;
    a->FindAll = c.FindAll;
    a->GroupMatches = c.GroupMatches;
    a->GroupFiles = c.GroupFiles;
    EXPECT_EQ(a->Summary(), c.Expected) << ToIdentifierUtf8(c.Type);
  }
}

}  // namespace
}  // namespace vtq
