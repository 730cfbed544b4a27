#pragma once
// TBrontavelAction: what one file-search run does. The action type (search,
// collect, replace, rename, delete, merge, split ...), the search terms and
// their syntax, how files are sectioned, filtered and given context, the
// extra search on the matches, and where target files and backups go.
//
// The action is itself an action part (its terms are the main search terms)
// and owns four more: the file filter, the section, the extra search and the
// context. Every part reads its own XML attributes and term elements and
// writes its attributes (brontavel_action_xml.cpp); the enclosing document is
// the caller's.
//
// Terms: the list search types (one text per term) keep them in the arrays,
// the per-term arrays running in parallel; every other type keeps its terms
// in the single fields, a delimited type all of them in one text. Reading XML
// grows the arrays independently, so the per-term arrays may be shorter than
// SearchTexts: read an entry through the ...At accessors, which answer empty
// (enabled) for a missing one.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "filesearch/model/vocabularies.h"
#include "platform/persistent.h"
#include "text/encoding_id.h"

namespace vtq {

class TKVXMLReader;
class TKVXMLWriter;

class TBrontavelActionPart : public TObject {
 public:
  TBrontavelActionPart() = default;
  ~TBrontavelActionPart() override = default;
  std::u16string ClassName() const override { return u"TBrontavelActionPart"; }

  TSearchType SearchType = TSearchType::Literal;
  // Search all terms of a several-term search at once (non-overlapping)
  // rather than one term after the other.
  bool Concurrent = false;
  bool CaseSensitive = false;
  // Adapt the case of the replacement to the match.
  bool CaseAdaptive = false;
  // Literal terms match whole words only.
  bool WholeWords = false;
  // Dot matches line breaks (regex terms).
  bool DotAll = false;
  std::u16string PrefixDelimiter;
  std::u16string SearchDelimiter;
  std::u16string ReplaceDelimiter;
  std::u16string SearchText;
  std::u16string ReplacementText;
  std::string SearchBytes;
  std::string ReplaceBytes;
  std::vector<bool> SearchEnabled;
  std::vector<bool> SearchBytesEnabled;
  std::vector<std::u16string> SearchLabels;
  std::vector<std::u16string> SearchBytesLabels;
  std::vector<std::u16string> SearchTexts;
  std::vector<std::u16string> ReplacementTexts;
  std::vector<std::string> SearchBytesList;
  std::vector<std::string> ReplaceBytesList;
  // The regex-generator formula of the single search text, and per term.
  std::u16string Formula;
  std::vector<std::u16string> Formulas;

  // --- XML (brontavel_action_xml.cpp) ---
  // True when the reader's current attribute belongs to this part and was
  // taken. Raises EKVXMLReader for a bad value.
  virtual bool ReadXMLAttributes(TKVXMLReader& Reader);
  // True when the reader's current child element holds a term or delimiter
  // of this part and was read.
  virtual bool ReadXMLChildren(TKVXMLReader& Reader);
  // Writes this part's attributes into the open start tag.
  virtual void WriteXML(TKVXMLWriter& Writer) const;

  virtual void Clear();
  // The options as "item; item; " (empty when none applies).
  virtual std::u16string Summary() const;
  virtual void Assign(const TBrontavelActionPart& Source);
  // Every term shares the one replacement.
  virtual bool CommonReplace() const = 0;
  virtual bool CanAdaptCase() const { return UsesReplace(); }
  virtual bool UsesReplace() const = 0;
  virtual bool UsesTerms() const = 0;

  // At least one term is not empty.
  bool HasSearchTerms() const;
  // The replacement is one text for all terms (the matchers split it by
  // ReplaceDelimiter when this is false).
  bool HasUndelimitedReplacement() const;

  // Per-term entries; a missing entry is empty, or enabled.
  bool SearchEnabledAt(size_t Index) const;
  bool SearchBytesEnabledAt(size_t Index) const;
  std::u16string_view SearchLabelAt(size_t Index) const;
  std::u16string_view SearchBytesLabelAt(size_t Index) const;
  std::u16string_view ReplacementTextAt(size_t Index) const;
  std::string_view ReplaceBytesAt(size_t Index) const;
  std::u16string_view FormulaAt(size_t Index) const;

 protected:
  TBrontavelActionPart(const TBrontavelActionPart&) = default;
  TBrontavelActionPart& operator=(const TBrontavelActionPart&) = default;

 private:
  void ReadTextTerm(TKVXMLReader& Reader);
  void ReadBytesTerm(TKVXMLReader& Reader);
};

// A free-standing holder of terms, built by the matchers; no part of an
// action.
class TBrontavelActionPartStorage : public TBrontavelActionPart {
 public:
  std::u16string ClassName() const override { return u"TBrontavelActionPartStorage"; }
  bool ReadXMLAttributes(TKVXMLReader& Reader) override;
  void WriteXML(TKVXMLWriter& Writer) const override;
  // Takes UseReplace and CommonReplace from the source's answers, whatever
  // its class.
  void Assign(const TBrontavelActionPart& Source) override;
  bool CommonReplace() const override { return common_replace_; }
  bool UsesReplace() const override { return use_replace_; }
  bool UsesTerms() const override { return true; }
  // Clear (the base one) leaves both flags as they are.
  void SetUseReplace(bool Value) { use_replace_ = Value; }
  void SetCommonReplace(bool Value) { common_replace_ = Value; }

 private:
  bool use_replace_ = false;
  bool common_replace_ = false;
};

// Which files count, by their content: none of the terms, any or all.
class TBrontavelActionPartFilterFile : public TBrontavelActionPart {
 public:
  std::u16string ClassName() const override { return u"TBrontavelActionPartFilterFile"; }
  TFilterType FilterType = TFilterType::Off;

  bool ReadXMLAttributes(TKVXMLReader& Reader) override;
  void WriteXML(TKVXMLWriter& Writer) const override;
  void Clear() override;
  void Assign(const TBrontavelActionPart& Source) override;
  bool CommonReplace() const override { return false; }
  bool UsesReplace() const override { return false; }
  bool UsesTerms() const override { return FilterType != TFilterType::Off; }
};

// How a file is cut into the sections that are searched.
class TBrontavelActionPartSection : public TBrontavelActionPart {
 public:
  std::u16string ClassName() const override { return u"TBrontavelActionPartSection"; }
  TSectionType SectionType = TSectionType::WholeFile;
  bool InvertResults = false;
  bool WholeSections = false;
  bool ReplaceSections = false;
  bool FindAll = false;

  // Reads no attributes of its own: what it writes is left to the base,
  // which does not take them either.
  void WriteXML(TKVXMLWriter& Writer) const override;
  void Clear() override;
  void Assign(const TBrontavelActionPart& Source) override;
  bool CommonReplace() const override { return false; }
  bool CanAdaptCase() const override { return false; }
  bool UsesReplace() const override { return SectionType == TSectionType::SectionCollect; }
  bool UsesTerms() const override;
};

// A second search over the matches.
class TBrontavelActionPartExtra : public TBrontavelActionPart {
 public:
  std::u16string ClassName() const override { return u"TBrontavelActionPartExtra"; }
  bool Enable = false;

  bool ReadXMLAttributes(TKVXMLReader& Reader) override;
  void WriteXML(TKVXMLWriter& Writer) const override;
  void Clear() override;
  void Assign(const TBrontavelActionPart& Source) override;
  bool CommonReplace() const override { return false; }
  bool UsesReplace() const override { return Enable; }
  bool UsesTerms() const override { return Enable; }
};

// What is shown around each match.
class TBrontavelActionPartContext : public TBrontavelActionPart {
 public:
  std::u16string ClassName() const override { return u"TBrontavelActionPartContext"; }
  TContextType ContextType = TContextType::None;
  int32_t RecordSize = 0;
  bool Numbering = false;
  TContextExtra Extra = TContextExtra::Context;
  int32_t ExtraBefore = 0;
  int32_t ExtraAfter = 0;

  bool ReadXMLAttributes(TKVXMLReader& Reader) override;
  void WriteXML(TKVXMLWriter& Writer) const override;
  void Clear() override;
  void Assign(const TBrontavelActionPart& Source) override;
  bool CommonReplace() const override { return false; }
  bool CanAdaptCase() const override { return false; }
  bool UsesReplace() const override { return ContextType == TContextType::Collect; }
  bool UsesTerms() const override;
};

// Where TargetLocation and BackupLocation point.
enum TLocationKind : uint8_t { lkNone = 0, lkFolder = 1, lkArchive = 2, lkPlaceholders = 3, lkFileOrSubfolder = 4 };

class TBrontavelAction : public TBrontavelActionPart {
 public:
  // All fields zero or empty: Clear sets the defaults.
  TBrontavelAction() = default;
  TBrontavelAction(const TBrontavelAction&) = delete;
  TBrontavelAction& operator=(const TBrontavelAction&) = delete;
  std::u16string ClassName() const override { return u"TBrontavelAction"; }

  TActionType ActionType = TActionType::Simple;
  // Left unchanged by Clear.
  TPathPart PathPart = TPathPart::Name;
  // Left unchanged by Clear.
  TDeleteType DeleteType = TDeleteType::All;
  // Only files that match every term count.
  bool FindAll = false;
  bool GroupMatches = false;
  bool GroupFiles = false;
  TResultsSortMatchesOption CollectSort = TResultsSortMatchesOption::None;
  int32_t CollectMinimum = 0;
  TBrontavelActionPartFilterFile FilterFile;
  TBrontavelActionPartSection Section;
  TBrontavelActionPartExtra Extra;
  TBrontavelActionPartContext Context;
  TCollectBetweenType CollectBetweenType = TCollectBetweenType::None;
  bool UseHeaderFooter = false;
  // Written into target files around collected output: between the results
  // of one file, between files, around each file's output, and at the start
  // and end of a target file that receives several files (UseHeaderFooter).
  std::u16string BetweenText;
  std::u16string BetweenFilesText;
  std::u16string FileHeaderText;
  std::u16string FileFooterText;
  std::u16string TargetHeaderText;
  std::u16string TargetFooterText;
  // The same for the hex search types.
  std::string BetweenBytes;
  std::string BetweenFilesBytes;
  std::string FileHeaderBytes;
  std::string FileFooterBytes;
  std::string TargetHeaderBytes;
  std::string TargetFooterBytes;
  TTargetType TargetType = TTargetType::Same;
  TTargetDest TargetDest = TTargetDest::SingleFolder;
  std::u16string TargetLocation;
  TLineBreakStyle TargetLineBreakStyle = TLineBreakStyle::Same;
  EncodingId TargetEncoding = 0;
  TTargetOrder TargetOrder = TTargetOrder::None;
  TBackupType BackupType = TBackupType::None;
  TBackupDest BackupDest = TBackupDest::SameFolder;
  std::u16string BackupLocation;
  // Carried, cleared and copied; nothing else.
  std::u16string TargetExtraText;

  bool ReadXMLAttributes(TKVXMLReader& Reader) override;
  void WriteXML(TKVXMLWriter& Writer) const override;
  // The defaults, the backup fields from the settings; PathPart and
  // DeleteType stay.
  void Clear() override;
  std::u16string Summary() const override;
  bool CommonReplace() const override;
  bool UsesReplace() const override { return UsesExtra(); }
  bool UsesTerms() const override { return true; }

  void AssignAction(const TBrontavelAction& Source);
  std::unique_ptr<TBrontavelAction> Clone() const;
  // Brings the fields into a consistent state for a run.
  void Normalize();

  // --- Predicates for the engine, the results and the XML writer ---
  bool IsFileNameAction() const;
  bool SearchesFileContents() const { return !IsFileNameAction(); }
  bool PathPartIsFolderOrAny() const;
  bool UsesFileFilter() const;
  bool UsesSections() const;
  bool GroupsMatches() const;
  bool GroupsFiles() const { return GroupFiles && GroupsMatches(); }
  bool UsesContext() const;
  bool UsesExtra() const;
  bool RequiresAllTerms() const;
  bool SectionRequiresAllTerms() const;
  bool HasTargetSettings() const;
  bool WritesTargetText() const;
  bool TargetsNamedPerResult() const;
  bool WritesSingleTarget() const;
  bool CombinesSourcesInTarget() const { return TargetsNamedPerResult() || WritesSingleTarget(); }
  bool TargetUsesPlaceholders() const;
  bool UsesPlaceholders() const;
  TLocationKind TargetLocationKind() const;
  TLocationKind BackupLocationKind() const;

 private:
  bool NeedsGroupedTargetOrder() const;
};

}  // namespace vtq
