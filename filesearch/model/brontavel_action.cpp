/*
 * Holds the settings of a search action and its parts (file filter, section, extra, context) and
 * answers questions derived from them. Clear sets defaults, Assign and AssignAction copy field by
 * field, and Normalize brings settings that do not fit together into agreement. The predicates
 * change nothing and work from the current fields at each call, often through one another:
 * UsesContext asks GroupsMatches, and Normalize asks NeedsGroupedTargetOrder, which asks
 * SectionRequiresAllTerms. A flag can stay set while the action type gives it no effect, so ask
 * the predicate where there is one instead of reading the flag.
 */
#include "filesearch/model/brontavel_action.h"

#include <algorithm>

#include "filesearch/model/file_search_prefs.h"
#include "filesearch/model/messages.h"
#include "text/line_breaks.h"

namespace vtq {

namespace {

template <class T, class... Values>
bool IsOneOf(T Value, Values... Candidates) {
  return ((Value == Candidates) || ...);
}

// Each item brings its own separator, so a summary that is not empty ends with one.
void AppendItem(std::u16string& Summary, const char16_t* Item) {
  Summary += Item;
  Summary += msg::kSummarySeparator;
}

// The result is a view into the list's own string and is valid only until that list changes. An
// index past the end gives an empty view, which a caller cannot tell from an empty entry, so a
// list may be shorter than the list of terms it belongs to.
template <class V>
auto EntryOr(const std::vector<V>& Entries, size_t Index) {
  using View = std::conditional_t<std::is_same_v<V, std::string>, std::string_view, std::u16string_view>;
  return Index < Entries.size() ? View(Entries[Index]) : View();
}

bool AnyNotEmpty(const auto& Entries) {
  return std::any_of(Entries.begin(), Entries.end(), [](const auto& e) { return !e.empty(); });
}

}  // namespace

// --- TBrontavelActionPart ---

void TBrontavelActionPart::Clear() {
  SearchType = TSearchType::Regex;
  Concurrent = true;
  CaseSensitive = false;
  CaseAdaptive = false;
  WholeWords = false;
  DotAll = false;
  PrefixDelimiter.clear();
  SearchDelimiter.clear();
  // This delimiter has a default of its own; the other two start empty.
  ReplaceDelimiter = u"===";
  SearchText.clear();
  ReplacementText.clear();
  SearchBytes.clear();
  ReplaceBytes.clear();
  SearchEnabled.clear();
  SearchBytesEnabled.clear();
  SearchLabels.clear();
  SearchBytesLabels.clear();
  SearchTexts.clear();
  ReplacementTexts.clear();
  SearchBytesList.clear();
  ReplaceBytesList.clear();
  Formula.clear();
  Formulas.clear();
}

std::u16string TBrontavelActionPart::Summary() const {
  std::u16string summary;
  // The flags are checked against the search type because they keep their values when the type
  // changes: Concurrent says something only where there are several terms, WholeWords only for
  // literal and hex searches, DotAll only for regexes. CaseSensitive is listed for every type.
  if (IsSeveralTermsSearchType(SearchType) && Concurrent) AppendItem(summary, msg::kSummaryNonOverlapping);
  if (CaseSensitive) AppendItem(summary, msg::kSummaryCaseSensitive);
  if (CanAdaptCase() && CaseAdaptive) AppendItem(summary, msg::kSummaryAdaptCase);
  if (IsLiteralSearchType(SearchType) || IsHexSearchType(SearchType)) {
    if (WholeWords) AppendItem(summary, msg::kSummaryWholeWords);
  } else if (IsRegexSearchType(SearchType)) {
    if (DotAll) AppendItem(summary, msg::kSummaryDotAll);
  }
  return summary;
}

void TBrontavelActionPart::Assign(const TBrontavelActionPart& Source) {
  SearchType = Source.SearchType;
  WholeWords = Source.WholeWords;
  Concurrent = Source.Concurrent;
  DotAll = Source.DotAll;
  CaseSensitive = Source.CaseSensitive;
  CaseAdaptive = Source.CaseAdaptive;
  PrefixDelimiter = Source.PrefixDelimiter;
  SearchDelimiter = Source.SearchDelimiter;
  ReplaceDelimiter = Source.ReplaceDelimiter;
  SearchText = Source.SearchText;
  ReplacementText = Source.ReplacementText;
  SearchBytes = Source.SearchBytes;
  ReplaceBytes = Source.ReplaceBytes;
  SearchEnabled = Source.SearchEnabled;
  SearchBytesEnabled = Source.SearchBytesEnabled;
  SearchLabels = Source.SearchLabels;
  SearchBytesLabels = Source.SearchBytesLabels;
  SearchTexts = Source.SearchTexts;
  ReplacementTexts = Source.ReplacementTexts;
  SearchBytesList = Source.SearchBytesList;
  ReplaceBytesList = Source.ReplaceBytesList;
  // A part that replaces term by term needs one replacement per term.
  if (UsesReplace() && !CommonReplace()) {
    // The extra entries are empty and surplus ones are dropped: 3 search texts with 1 replacement
    // get 2 empty replacements, and 3 search texts with 5 replacements lose the last 2. The text
    // and byte lists are sized separately, each by its own list of terms.
    ReplacementTexts.resize(SearchTexts.size());
    ReplaceBytesList.resize(SearchBytesList.size());
  }
  Formula = Source.Formula;
  Formulas = Source.Formulas;
}

// Which field counts depends on the search type, so text left in a field of another type is
// ignored. A list needs one entry that is not empty: {"", "a"} gives true, {"", ""} and an empty
// list give false. Whether a term is enabled plays no part.
bool TBrontavelActionPart::HasSearchTerms() const {
  switch (SearchType) {
    case TSearchType::LiteralList:
    case TSearchType::RegexList:
    case TSearchType::RegexFreeList:
      return AnyNotEmpty(SearchTexts);
    case TSearchType::Hex:
    case TSearchType::HexDelimited:
      return !SearchBytes.empty();
    case TSearchType::HexList:
      return AnyNotEmpty(SearchBytesList);
    default:
      return !SearchText.empty();
  }
}

bool TBrontavelActionPart::HasUndelimitedReplacement() const {
  if (!UsesReplace()) return false;
  // A common replacement stands apart from the terms, so it has no delimiter even when the search
  // type is a delimited one.
  if (CommonReplace()) return true;
  return !IsDelimitedSearchType(SearchType);
}

// A term without an entry counts as enabled. An empty list, as Clear leaves it, therefore enables
// every term, and only an explicit false turns one off.
bool TBrontavelActionPart::SearchEnabledAt(size_t Index) const {
  return Index >= SearchEnabled.size() || SearchEnabled[Index];
}

bool TBrontavelActionPart::SearchBytesEnabledAt(size_t Index) const {
  return Index >= SearchBytesEnabled.size() || SearchBytesEnabled[Index];
}

std::u16string_view TBrontavelActionPart::SearchLabelAt(size_t Index) const { return EntryOr(SearchLabels, Index); }

std::u16string_view TBrontavelActionPart::SearchBytesLabelAt(size_t Index) const {
  return EntryOr(SearchBytesLabels, Index);
}

// A term without an entry reads as having an empty replacement.
std::u16string_view TBrontavelActionPart::ReplacementTextAt(size_t Index) const {
  return EntryOr(ReplacementTexts, Index);
}

std::string_view TBrontavelActionPart::ReplaceBytesAt(size_t Index) const { return EntryOr(ReplaceBytesList, Index); }

std::u16string_view TBrontavelActionPart::FormulaAt(size_t Index) const { return EntryOr(Formulas, Index); }

// --- The parts ---

void TBrontavelActionPartStorage::Assign(const TBrontavelActionPart& Source) {
  TBrontavelActionPart::Assign(Source);
  // The answers of Source are stored as they are at this moment. They can depend on more than the
  // fields the base copies, such as the action type, and later changes to Source do not reach
  // them.
  use_replace_ = Source.UsesReplace();
  common_replace_ = Source.CommonReplace();
}

void TBrontavelActionPartFilterFile::Clear() {
  TBrontavelActionPart::Clear();
  FilterType = TFilterType::Off;
}

void TBrontavelActionPartFilterFile::Assign(const TBrontavelActionPart& Source) {
  TBrontavelActionPart::Assign(Source);
  // A source of another part type has no FilterType, so the cast gives null and the present value
  // stays. The shared fields have been copied by then, which lets one kind of part take over the
  // terms of another.
  if (auto* source = dynamic_cast<const TBrontavelActionPartFilterFile*>(&Source)) FilterType = source->FilterType;
}

void TBrontavelActionPartSection::Clear() {
  TBrontavelActionPart::Clear();
  SectionType = TSectionType::WholeFile;
  InvertResults = false;
  WholeSections = false;
  ReplaceSections = false;
  FindAll = false;
}

void TBrontavelActionPartSection::Assign(const TBrontavelActionPart& Source) {
  TBrontavelActionPart::Assign(Source);
  // The fields special to sections are copied only from another section part; with a different
  // source they keep their values.
  if (auto* source = dynamic_cast<const TBrontavelActionPartSection*>(&Source)) {
    SectionType = source->SectionType;
    InvertResults = source->InvertResults;
    WholeSections = source->WholeSections;
    ReplaceSections = source->ReplaceSections;
    FindAll = source->FindAll;
  }
}

// For the types not listed here, such as Line and WholeFile, the part's search terms have no use.
bool TBrontavelActionPartSection::UsesTerms() const {
  return IsOneOf(SectionType, TSectionType::Split, TSectionType::Section, TSectionType::SectionCollect);
}

void TBrontavelActionPartExtra::Clear() {
  TBrontavelActionPart::Clear();
  Enable = false;
}

void TBrontavelActionPartExtra::Assign(const TBrontavelActionPart& Source) {
  TBrontavelActionPart::Assign(Source);
  if (auto* source = dynamic_cast<const TBrontavelActionPartExtra*>(&Source)) Enable = source->Enable;
}

void TBrontavelActionPartContext::Clear() {
  TBrontavelActionPart::Clear();
  ContextType = TContextType::Line;
  // The record size has a default although the default context type is Line.
  RecordSize = 32;
  Numbering = true;
  Extra = TContextExtra::Context;
  ExtraBefore = 0;
  ExtraAfter = 0;
}

void TBrontavelActionPartContext::Assign(const TBrontavelActionPart& Source) {
  TBrontavelActionPart::Assign(Source);
  // As in the other parts, a source that is no context part leaves these six fields alone.
  if (auto* source = dynamic_cast<const TBrontavelActionPartContext*>(&Source)) {
    ContextType = source->ContextType;
    RecordSize = source->RecordSize;
    Numbering = source->Numbering;
    Extra = source->Extra;
    ExtraBefore = source->ExtraBefore;
    ExtraAfter = source->ExtraAfter;
  }
}

bool TBrontavelActionPartContext::UsesTerms() const {
  return IsOneOf(ContextType, TContextType::Split, TContextType::Search, TContextType::Collect);
}

// --- TBrontavelAction ---

void TBrontavelAction::Clear() {
  TBrontavelActionPart::Clear();
  ActionType = TActionType::Simple;
  FindAll = false;
  GroupMatches = false;
  GroupFiles = false;
  CollectSort = TResultsSortMatchesOption::AlphaInc;
  CollectMinimum = 1;
  CollectBetweenType = TCollectBetweenType::LineBreak;
  UseHeaderFooter = false;
  // The six texts and, below, the six byte strings are parallel sets for text and hex searches. A
  // new one has to be added to these loops as well as to AssignAction.
  for (std::u16string* text : {&BetweenText, &BetweenFilesText, &FileHeaderText, &FileFooterText,
                               &TargetHeaderText, &TargetFooterText})
    text->clear();
  for (std::string* bytes : {&BetweenBytes, &BetweenFilesBytes, &FileHeaderBytes, &FileFooterBytes,
                             &TargetHeaderBytes, &TargetFooterBytes})
    bytes->clear();
  TargetType = TTargetType::None;
  TargetDest = TTargetDest::SingleFolder;
  TargetLocation.clear();
  TargetLineBreakStyle = TLineBreakStyle::Same;
  TargetEncoding = 0;
  TargetOrder = TTargetOrder::None;
  const TBrontavelBasePrefs& prefs = FileSearchPrefs();
  // A settings value outside the vocabulary (a hand-edited file) gives the
  // settings' own default instead.
  BackupType = prefs.BackupType < kBackupTypeCount ? static_cast<TBackupType>(prefs.BackupType)
                                                   : TBackupType::MultiName;
  BackupDest = prefs.BackupDest < kBackupDestCount ? static_cast<TBackupDest>(prefs.BackupDest)
                                                   : TBackupDest::SameFolder;
  BackupLocation = prefs.BackupLocation;
  TargetExtraText.clear();
  // The parts are members with their own defaults, which the base Clear at the top does not reach.
  FilterFile.Clear();
  Section.Clear();
  Extra.Clear();
  Context.Clear();
}

std::u16string TBrontavelAction::Summary() const {
  std::u16string summary = TBrontavelActionPart::Summary();
  if (RequiresAllTerms()) AppendItem(summary, msg::kSummaryRequiresAllTerms);
  // GroupFiles is listed only together with GroupMatches; alone it leaves no trace in the summary.
  if (IsOneOf(ActionType, TActionType::Simple, TActionType::Search, TActionType::Collect) && GroupMatches) {
    AppendItem(summary, msg::kSummaryGroupMatches);
    if (GroupFiles) AppendItem(summary, msg::kSummaryGroupFiles);
  }
  return summary;
}

// True when one replacement serves the whole action instead of one per term. The base Assign
// relies on this: it matches the replacement lists to the terms only when the answer is false.
bool TBrontavelAction::CommonReplace() const {
  switch (ActionType) {
    case TActionType::Collect:
    case TActionType::Rename:
    case TActionType::Replace:
    case TActionType::Split:
      if (Section.InvertResults && Section.SectionType != TSectionType::WholeFile) return true;
      return SectionRequiresAllTerms() && Section.ReplaceSections;
    case TActionType::Collectname:
      // InvertResults counts here whatever the section type, while the cases above also ask for a
      // type other than WholeFile.
      if (Section.InvertResults || IsSeveralTermsSearchType(SearchType)) return true;
      return !HasSearchTerms();
    case TActionType::Merge:
      // A merge has a replacement only to name its targets. With that target type, a single regex
      // "abc" gives false, but the same search left empty gives true, as does any list of terms.
      if (TargetType != TTargetType::Replacement) return false;
      if (IsSeveralTermsSearchType(SearchType)) return true;
      return !HasSearchTerms();
    default:
      return false;
  }
}

// The copy is written out member by member, so a field added to the class has to be added here
// too; otherwise Clone returns an action without it.
void TBrontavelAction::AssignAction(const TBrontavelAction& Source) {
  ActionType = Source.ActionType;
  PathPart = Source.PathPart;
  DeleteType = Source.DeleteType;
  FindAll = Source.FindAll;
  GroupMatches = Source.GroupMatches;
  GroupFiles = Source.GroupFiles;
  CollectSort = Source.CollectSort;
  CollectMinimum = Source.CollectMinimum;
  CollectBetweenType = Source.CollectBetweenType;
  UseHeaderFooter = Source.UseHeaderFooter;
  BetweenText = Source.BetweenText;
  BetweenFilesText = Source.BetweenFilesText;
  FileHeaderText = Source.FileHeaderText;
  FileFooterText = Source.FileFooterText;
  TargetHeaderText = Source.TargetHeaderText;
  TargetFooterText = Source.TargetFooterText;
  BetweenBytes = Source.BetweenBytes;
  BetweenFilesBytes = Source.BetweenFilesBytes;
  FileHeaderBytes = Source.FileHeaderBytes;
  FileFooterBytes = Source.FileFooterBytes;
  TargetHeaderBytes = Source.TargetHeaderBytes;
  TargetFooterBytes = Source.TargetFooterBytes;
  TBrontavelActionPart::Assign(Source);
  FilterFile.Assign(Source.FilterFile);
  Extra.Assign(Source.Extra);
  Section.Assign(Source.Section);
  Context.Assign(Source.Context);
  TargetType = Source.TargetType;
  TargetDest = Source.TargetDest;
  TargetLocation = Source.TargetLocation;
  TargetLineBreakStyle = Source.TargetLineBreakStyle;
  TargetEncoding = Source.TargetEncoding;
  TargetOrder = Source.TargetOrder;
  BackupType = Source.BackupType;
  BackupDest = Source.BackupDest;
  BackupLocation = Source.BackupLocation;
  TargetExtraText = Source.TargetExtraText;
}

std::unique_ptr<TBrontavelAction> TBrontavelAction::Clone() const {
  // The backup settings of the clone come from this action, not from the preferences, because
  // AssignAction overwrites them.
  auto clone = std::make_unique<TBrontavelAction>();
  clone->AssignAction(*this);
  return clone;
}

// --- Predicates ---

bool TBrontavelAction::IsFileNameAction() const {
  return IsOneOf(ActionType, TActionType::Findname, TActionType::Collectname, TActionType::Rename);
}

bool TBrontavelAction::PathPartIsFolderOrAny() const {
  // The range test depends on the order of TPathPart: a value inserted between Foldername and
  // Anyfull counts as a folder or any part.
  return static_cast<uint8_t>(PathPart) >= static_cast<uint8_t>(TPathPart::Foldername) &&
         static_cast<uint8_t>(PathPart) <= static_cast<uint8_t>(TPathPart::Anyfull);
}

// The file filter searches file contents: every action that searches them
// has one, and so has a file-name action that names files only (folders have
// no contents to filter).
bool TBrontavelAction::UsesFileFilter() const {
  return ActionType != TActionType::Simple && (SearchesFileContents() || !PathPartIsFolderOrAny());
}

bool TBrontavelAction::UsesSections() const {
  return SearchesFileContents() && Section.SectionType != TSectionType::WholeFile;
}

bool TBrontavelAction::GroupsMatches() const {
  // The flag may be left over from another action type, so it counts only for the three types that
  // can group.
  return GroupMatches && IsOneOf(ActionType, TActionType::Simple, TActionType::Search, TActionType::Collect);
}

bool TBrontavelAction::UsesContext() const {
  // Grouped matches have no context: a Search with GroupMatches gives false. A Replace with the
  // same flag gives true, because GroupsMatches ignores the flag there.
  return IsOneOf(ActionType, TActionType::Simple, TActionType::Search, TActionType::Collect, TActionType::Replace,
                 TActionType::Delete, TActionType::Split) &&
         !GroupsMatches();
}

bool TBrontavelAction::UsesExtra() const {
  return IsOneOf(ActionType, TActionType::Collect, TActionType::Collectname, TActionType::Rename,
                 TActionType::Replace, TActionType::Split) ||
         (ActionType == TActionType::Merge && TargetType == TTargetType::Replacement);
}

bool TBrontavelAction::RequiresAllTerms() const {
  // FindAll is ignored for Replace and Delete, and for search types with a single term, where
  // there is nothing to combine.
  return FindAll && !IsOneOf(ActionType, TActionType::Replace, TActionType::Delete) &&
         IsSeveralTermsSearchType(SearchType);
}

bool TBrontavelAction::SectionRequiresAllTerms() const {
  // The terms in question are those of the action, so the test reads its own SearchType and not
  // that of Section.
  return Section.FindAll && IsSeveralTermsSearchType(SearchType) && UsesSections();
}

bool TBrontavelAction::HasTargetSettings() const {
  const auto type = static_cast<uint8_t>(ActionType);
  // Like PathPartIsFolderOrAny, this depends on the order of the enum: every action type from
  // Search to Merge counts, including one inserted between them.
  return type >= static_cast<uint8_t>(TActionType::Search) && type <= static_cast<uint8_t>(TActionType::Merge);
}

bool TBrontavelAction::WritesTargetText() const {
  if (IsOneOf(ActionType, TActionType::Search, TActionType::Collect, TActionType::Collectname, TActionType::Merge))
    return TargetType != TTargetType::None;
  // The find actions write text only into a single target; with the other target types their
  // result is false here.
  if (IsOneOf(ActionType, TActionType::Find, TActionType::Findname)) return TargetType == TTargetType::Single;
  // Split writes its pieces whatever TargetType says.
  return ActionType == TActionType::Split;
}

bool TBrontavelAction::TargetsNamedPerResult() const {
  if (ActionType == TActionType::Split) return true;
  return IsOneOf(TargetType, TTargetType::Replacement, TTargetType::Placeholders) &&
         IsOneOf(ActionType, TActionType::Search, TActionType::Collect, TActionType::Collectname, TActionType::Merge);
}

bool TBrontavelAction::WritesSingleTarget() const {
  return TargetType == TTargetType::Single &&
         IsOneOf(ActionType, TActionType::Search, TActionType::Collect, TActionType::Find, TActionType::Findname,
                 TActionType::Collectname, TActionType::Merge);
}

bool TBrontavelAction::TargetUsesPlaceholders() const {
  // Rename and Split form their target names from placeholders in every case, so TargetType is not
  // asked.
  if (IsOneOf(ActionType, TActionType::Rename, TActionType::Split)) return true;
  if (IsOneOf(TargetType, TTargetType::Replacement, TTargetType::Placeholders)) return true;
  // TargetDest matters only when files are copied or moved. A destination left at Placeholders has
  // no effect with a type such as Single.
  return TargetDest == TTargetDest::Placeholders &&
         IsOneOf(TargetType, TTargetType::CopyModified, TTargetType::CopyAll, TTargetType::Move,
                 TTargetType::CopyRecurse, TTargetType::MoveRecurse);
}

bool TBrontavelAction::UsesPlaceholders() const {
  return BackupType == TBackupType::Placeholders || TargetUsesPlaceholders();
}

// Tells what sort of location the target settings need, lkNone meaning that no location is asked
// for. The order of the tests matters: TargetType decides first, and TargetDest is looked at only
// for the types that remain, which put files somewhere.
TLocationKind TBrontavelAction::TargetLocationKind() const {
  if (!HasTargetSettings()) return lkNone;
  if (TargetType == TTargetType::Placeholders) return lkPlaceholders;
  if (IsOneOf(TargetType, TTargetType::Delete, TTargetType::Replacement)) return lkNone;
  // Rename stops here for the copy and move types: it gets no location, whatever TargetDest holds.
  if (IsOneOf(TargetType, TTargetType::Same, TTargetType::None, TTargetType::Single) ||
      ActionType == TActionType::Rename)
    return TargetType == TTargetType::Single ? lkFileOrSubfolder : lkNone;
  switch (TargetDest) {
    case TTargetDest::SingleFolder:
    case TTargetDest::FolderTree:
      return lkFolder;
    case TTargetDest::Archive:
    case TTargetDest::NumberedArchive:
      return lkArchive;
    case TTargetDest::Placeholders:
      return lkPlaceholders;
  }
  return lkNone;
}

TLocationKind TBrontavelAction::BackupLocationKind() const {
  // BackupType decides before BackupDest: without backups, or with a history, a destination that
  // is still set asks for no location.
  if (IsOneOf(BackupType, TBackupType::None, TBackupType::History)) return lkNone;
  if (BackupType == TBackupType::Placeholders) return lkPlaceholders;
  switch (BackupDest) {
    case TBackupDest::SameFolder:
      return lkNone;
    case TBackupDest::Subfolder:
      return lkFileOrSubfolder;
    case TBackupDest::SingleFolder:
    case TBackupDest::FolderTree:
      return lkFolder;
    case TBackupDest::Archive:
    case TBackupDest::NumberedArchive:
      return lkArchive;
  }
  return lkNone;
}

// --- Normalize ---

bool TBrontavelAction::NeedsGroupedTargetOrder() const {
  // True when the output depends on keeping the results of one file together, so that Normalize
  // has to replace an order of None. Requiring all terms is enough on its own, unless the
  // requirement applies per section.
  if (FindAll && !SectionRequiresAllTerms()) return true;
  // The lambda is generic because the same test runs on texts and on byte strings. The header and
  // footer of the whole target are not passed in: their place does not depend on which file a
  // result comes from.
  auto test = [this](const auto& Header, const auto& Footer, const auto& Between, const auto& BetweenFiles) {
    if (UseHeaderFooter && (!Header.empty() || !Footer.empty())) return true;
    switch (CollectBetweenType) {
      case TCollectBetweenType::Same:
        return !Between.empty();
      case TCollectBetweenType::File:
        return !BetweenFiles.empty();
      case TCollectBetweenType::Dual:
        // Two equal texts read the same within a file and between files: "," and "," give false,
        // "," and ";" give true.
        return Between != BetweenFiles;
      default:
        return false;
    }
  };
  if (IsHexSearchType(SearchType)) return test(FileHeaderBytes, FileFooterBytes, BetweenBytes, BetweenFilesBytes);
  return test(FileHeaderText, FileFooterText, BetweenText, BetweenFilesText);
}

// Changes the settings in place, in an order that matters: the general corrections run first, then
// Simple and Rename return early, and the line break conversion comes last. A step that should
// apply to every action type belongs above the first return.
void TBrontavelAction::Normalize() {
  for (TBrontavelActionPart* part : std::initializer_list<TBrontavelActionPart*>{this, &FilterFile, &Section, &Extra, &Context})
    if (!IsLiteralSearchType(part->SearchType)) part->WholeWords = false;
  // Whole sections searched for literal or hex terms without a replacement get Concurrent set,
  // even if it was switched off.
  if (SearchesFileContents() && Section.SectionType != TSectionType::WholeFile && Section.WholeSections &&
      (IsLiteralSearchType(SearchType) || IsHexSearchType(SearchType)) && !UsesReplace())
    Concurrent = true;

  if (ActionType == TActionType::Simple) {
    GroupFiles = false;
    CollectSort = TResultsSortMatchesOption::AlphaInc;
    CollectMinimum = 1;
    // Simple knows two kinds of section: Line and LineBreaks both become Line, and everything
    // else, Split for example, becomes WholeFile.
    Section.SectionType = IsOneOf(Section.SectionType, TSectionType::Line, TSectionType::LineBreaks)
                              ? TSectionType::Line
                              : TSectionType::WholeFile;
    Section.WholeSections = false;
    Section.ReplaceSections = false;
    // The context is reduced in the same way: Section and Line become Line with numbering, the
    // rest None without it. The old type has to be read before it is overwritten.
    const bool lines = IsOneOf(Context.ContextType, TContextType::Section, TContextType::Line);
    Context.ContextType = lines ? TContextType::Line : TContextType::None;
    Context.Numbering = lines;
    TargetType = TTargetType::None;
    return;
  }
  if (ActionType == TActionType::Rename) {
    // A rename has to put the file somewhere, so a type such as None or Same becomes Move. The
    // three types listed are kept.
    if (!IsOneOf(TargetType, TTargetType::CopyModified, TTargetType::CopyRecurse, TTargetType::MoveRecurse))
      TargetType = TTargetType::Move;
    return;
  }
  const int32_t limit = FileSearchPrefs().ContextLimit;
  // Only the upper end is limited: with a limit of 1000, a size of 5000 becomes 1000 and a size of
  // 32 stays.
  if (Context.RecordSize > limit) Context.RecordSize = limit;
  if (ActionType == TActionType::Split) {
    TargetType = TTargetType::Replacement;
    GroupMatches = false;
    GroupFiles = false;
  }
  // Only an order of None is replaced; one that was chosen explicitly is kept even if it separates
  // the results of a file.
  if (IsOneOf(ActionType, TActionType::Search, TActionType::Collect, TActionType::Split) &&
      CombinesSourcesInTarget() && TargetOrder == TTargetOrder::None && NeedsGroupedTargetOrder())
    TargetOrder = TTargetOrder::NoneGroup;
  std::u16string (*convert)(std::u16string_view) = nullptr;
  switch (TargetLineBreakStyle) {
    case TLineBreakStyle::Crlf:
      convert = ConvertLineBreaksToCRLF;
      break;
    case TLineBreakStyle::Lf:
      convert = ConvertLineBreaksToLF;
      break;
    case TLineBreakStyle::Cr:
      convert = ConvertLineBreaksToCR;
      break;
    default:
      // With the style Same the texts keep their line breaks. This leaves the whole method, so a
      // step added below the switch would not run for that style.
      return;
  }
  // Only the texts are converted. The byte strings for hex searches are left exactly as entered.
  for (std::u16string* text : {&BetweenText, &BetweenFilesText, &FileHeaderText, &FileFooterText,
                               &TargetHeaderText, &TargetFooterText})
    *text = convert(*text);
}

}  // namespace vtq
