// The action parts' XML: each part takes the attributes of its element and
// the child elements that hold its terms, and writes its attributes.
#include <limits>

#include "buffer/block_store.h"
#include "data/messages.h"
#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "filesearch/model/brontavel_action.h"
#include "platform/format.h"
#include "platform/persistent.h"
#include "platform/utf.h"
#include "text/encodings.h"

namespace vtq {

namespace {

// A decimal 32-bit integer (optional sign); anything else raises the
// conversion error.
int32_t AttributeAsInteger(const TKVXMLReader& Reader) {
  const std::u16string text = Reader.AttributeValue();
  size_t i = 0;
  bool negative = false;
  // A sign alone or an empty value leaves no digit at i, so ok starts out false below and the
  // value is rejected.
  if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
  int64_t value = 0;
  bool ok = i < text.size();
  for (; ok && i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') ok = false;
    else value = value * 10 + (text[i] - u'0');
    // The limit here is one above the int32 maximum, because the sign is applied only after the
    // loop and 2147483648 is a valid magnitude for a negative number. Stopping at the first excess
    // also keeps the 64-bit accumulator from overflowing, however many digits the attribute has.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) ok = false;
  }
  if (negative) value = -value;
  // Rejects the one magnitude the loop let through for the sake of negatives: "-2147483648" has
  // become -2147483648 and passes, while "2147483648" is still positive and raises. Blanks are not
  // skipped, so " 5" fails in the loop.
  if (!ok || value > std::numeric_limits<int32_t>::max())
    throw EConvertError(Format(msg::kInvalidInteger, {text}));
  return static_cast<int32_t>(value);
}

std::string DecimalUtf8(int32_t Value) { return std::to_string(Value); }

// The text in the system's ANSI code page.
std::string AnsiBytes(const std::u16string& Text) {
  if (Text.empty()) return {};
  auto data = TKVEditorDataBuffered::CreateFromString(Text, DefaultAnsiEncoding());
  // Size is the length of the encoded data, so the whole text is taken, with no terminator added.
  const TBytes bytes = data->GetBytes(0, data->Size);
  return std::string(bytes.begin(), bytes.end());
}

// Decides where a term goes when it is read: true appends to the per-term arrays, false overwrites
// the single fields. The answer depends on SearchType, so the searchtype attribute has to be read
// before the child elements; otherwise the terms land in the storage of the previous type.
bool IsListTermType(TSearchType Type) {
  return Type == TSearchType::LiteralList || Type == TSearchType::RegexList || Type == TSearchType::RegexFreeList ||
         Type == TSearchType::HexList;
}

}  // namespace

// --- Reading ---

bool TBrontavelActionPart::ReadXMLAttributes(TKVXMLReader& Reader) {
  // The reader is already on an attribute; this method takes its value and does not advance. False
  // means the name is unknown here, and the overrides in the derived parts pass that answer on to
  // their caller.
  const std::u16string& name = Reader.Name;
  if (name == u"searchtype") SearchType = StringToSearchType(Reader.AttributeValue());
  else if (name == u"concurrent") Concurrent = Reader.AttributeAsBoolean();
  else if (name == u"casesensitive") CaseSensitive = Reader.AttributeAsBoolean();
  else if (name == u"caseadaptive") CaseAdaptive = Reader.AttributeAsBoolean();
  else if (name == u"wholewords") WholeWords = Reader.AttributeAsBoolean();
  else if (name == u"dotall") DotAll = Reader.AttributeAsBoolean();
  else return false;
  return true;
}

// Reads the "label" and "enabled" attributes of a term element; any other
// attribute raises the invalid-attribute message naming TypeName.
static void ReadTermAttributes(TKVXMLReader& Reader, const char16_t* TypeName, std::u16string* Label,
                               bool* Enabled) {
  while (Reader.NextAttribute()) {
    if (Reader.Name == u"label") {
      // A null Label or Enabled means the caller has nowhere to keep the value. The attribute is
      // still accepted, so a labelled term under a non-list type does not raise.
      if (Label) *Label = Reader.Value;
    } else if (Reader.Name == u"enabled") {
      // Converted even when the result is dropped, so the value goes through the same conversion
      // for list and single terms.
      const bool enabled = Reader.AttributeAsBoolean();
      if (Enabled) *Enabled = enabled;
    } else {
      throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {Reader.Name, TypeName}));
    }
  }
}

void TBrontavelActionPart::ReadTextTerm(TKVXMLReader& Reader) {
  // A single-term type has one slot, so a second searchtext element replaces the first. The
  // attributes are consumed first, as they precede the element's content.
  if (!IsListTermType(SearchType)) {
    ReadTermAttributes(Reader, u"SearchText", nullptr, nullptr);
    SearchText = Reader.ReadElementText(u"searchtext");
    return;
  }
  std::u16string label;
  bool enabled = true;
  ReadTermAttributes(Reader, u"SearchText", &label, &enabled);
  std::u16string text = Reader.ReadElementText(u"searchtext");
  // The three arrays grow together, and only after both the attributes and the text have been
  // read. If either read raises, none of them has grown, and index n still means the same term in
  // all three.
  SearchEnabled.push_back(enabled);
  SearchLabels.push_back(std::move(label));
  SearchTexts.push_back(std::move(text));
}

void TBrontavelActionPart::ReadBytesTerm(TKVXMLReader& Reader) {
  // Copied rather than referenced: ReadTermAttributes moves the reader on to the attributes, after
  // which Reader.Name holds an attribute name, while ReadElementBytes needs the name of the
  // element.
  const std::u16string element = Reader.Name;
  if (!IsListTermType(SearchType)) {
    ReadTermAttributes(Reader, u"SearchBytes", nullptr, nullptr);
    SearchBytes = Reader.ReadElementBytes(element);
    return;
  }
  std::u16string label;
  bool enabled = true;
  ReadTermAttributes(Reader, u"SearchBytes", &label, &enabled);
  std::string bytes = Reader.ReadElementBytes(element);
  // As with the text terms, the arrays are extended only once everything has been read, so flag,
  // label and bytes keep the same index. These arrays are separate from those of the text terms
  // and are counted on their own.
  SearchBytesEnabled.push_back(enabled);
  SearchBytesLabels.push_back(std::move(label));
  SearchBytesList.push_back(std::move(bytes));
}

bool TBrontavelActionPart::ReadXMLChildren(TKVXMLReader& Reader) {
  // A copy, since reading the element moves the reader while the name is still being passed along.
  const std::u16string name = Reader.Name;
  // Taken once for the element, from the SearchType in force now. Under RegexList two replacetext
  // elements give ReplacementTexts two entries; under Literal the second overwrites
  // ReplacementText.
  const bool list = IsListTermType(SearchType);
  if (name == u"prefixdelimiter") {
    PrefixDelimiter = Reader.ReadElementText(name);
  } else if (name == u"searchdelimiter") {
    SearchDelimiter = Reader.ReadElementText(name);
  } else if (name == u"replacedelimiter" || name == u"collectdelimiter") {
    // Both element names fill the same field, so the collect wording and the replace wording of a
    // document are interchangeable here.
    ReplaceDelimiter = Reader.ReadElementText(name);
  } else if (name == u"searchtext") {
    ReadTextTerm(Reader);
  } else if (name == u"replacetext" || name == u"collecttext") {
    std::u16string text = Reader.ReadElementText(name);
    // Pairing with the search terms is by order of arrival alone: the n-th replacement element
    // belongs to the n-th term. A term without a replacement needs an empty element if a later
    // term has one.
    if (list) ReplacementTexts.push_back(std::move(text));
    else ReplacementText = std::move(text);
  } else if (name == u"searchbytes" || name == u"collectbytes") {
    ReadBytesTerm(Reader);
  } else if (name == u"replacebytes") {
    std::string bytes = Reader.ReadElementBytes(name);
    if (list) ReplaceBytesList.push_back(std::move(bytes));
    else ReplaceBytes = std::move(bytes);
  } else if (name == u"marvisquelformula") {
    std::u16string text = Reader.ReadElementText(name);
    if (list) Formulas.push_back(std::move(text));
    else Formula = std::move(text);
  } else {
    // Nothing has been consumed at this point, so the caller can still handle the element itself.
    return false;
  }
  return true;
}

bool TBrontavelActionPartStorage::ReadXMLAttributes(TKVXMLReader& Reader) {
  // The part's own names are tried first and everything else goes to the base, whose answer is
  // returned unchanged. The other overrides follow the same pattern.
  if (Reader.Name == u"usereplace") use_replace_ = Reader.AttributeAsBoolean();
  else if (Reader.Name == u"commonreplace") common_replace_ = Reader.AttributeAsBoolean();
  else return TBrontavelActionPart::ReadXMLAttributes(Reader);
  return true;
}

bool TBrontavelActionPartFilterFile::ReadXMLAttributes(TKVXMLReader& Reader) {
  if (Reader.Name == u"filtertype") FilterType = StringToFilterType(Reader.AttributeValue());
  else return TBrontavelActionPart::ReadXMLAttributes(Reader);
  return true;
}

bool TBrontavelActionPartExtra::ReadXMLAttributes(TKVXMLReader& Reader) {
  if (Reader.Name == u"enable") Enable = Reader.AttributeAsBoolean();
  else return TBrontavelActionPart::ReadXMLAttributes(Reader);
  return true;
}

bool TBrontavelActionPartContext::ReadXMLAttributes(TKVXMLReader& Reader) {
  // A reference is enough here: once a branch matches and reads its value, the name is not looked
  // at again.
  const std::u16string& name = Reader.Name;
  if (name == u"contexttype") ContextType = StringToContextType(Reader.AttributeValue());
  else if (name == u"recordsize") RecordSize = AttributeAsInteger(Reader);
  else if (name == u"numbering") Numbering = Reader.AttributeAsBoolean();
  else if (name == u"extra") Extra = StringToContextExtra(Reader.AttributeValue());
  else if (name == u"extrabefore") ExtraBefore = AttributeAsInteger(Reader);
  else if (name == u"extraafter") ExtraAfter = AttributeAsInteger(Reader);
  else return TBrontavelActionPart::ReadXMLAttributes(Reader);
  return true;
}

// Kept whole: one case per attribute, in the order the writer writes them.
bool TBrontavelAction::ReadXMLAttributes(TKVXMLReader& Reader) {
  const std::u16string& name = Reader.Name;
  if (name == u"actiontype") ActionType = StringToActionType(Reader.AttributeValue());
  else if (name == u"pathpart") PathPart = StringToPathPart(Reader.AttributeValue());
  else if (name == u"deletetype") DeleteType = StringToDeleteType(Reader.AttributeValue());
  else if (name == u"findall") FindAll = Reader.AttributeAsBoolean();
  else if (name == u"groupmatches") GroupMatches = Reader.AttributeAsBoolean();
  else if (name == u"groupfiles") GroupFiles = Reader.AttributeAsBoolean();
  else if (name == u"collectsort") CollectSort = StringToResultsSortMatchesOption(Reader.AttributeValue());
  else if (name == u"collectminimum") CollectMinimum = AttributeAsInteger(Reader);
  else if (name == u"collectbetweentype") CollectBetweenType = StringToCollectBetweenType(Reader.AttributeValue());
  else if (name == u"targettype") TargetType = StringToTargetType(Reader.AttributeValue());
  else if (name == u"targetdest") TargetDest = StringToTargetDest(Reader.AttributeValue());
  else if (name == u"targetlocation") TargetLocation = Reader.Value;
  else if (name == u"targetencoding") TargetEncoding = DataFormatFromXML(Reader.AttributeValue());
  else if (name == u"targetlinebreakstyle") TargetLineBreakStyle = StringToLineBreakStyle(Reader.AttributeValue());
  else if (name == u"targetorder") TargetOrder = StringToTargetOrder(Reader.AttributeValue());
  else if (name == u"targetdelimiter") {
    // One attribute sets three fields: the text, the same text as ANSI bytes for the hex search
    // types, and the type derived from it. An empty value gives None, a lone CR LF gives LineBreak
    // and ", " gives All. WriteXML emits collectbetweentype instead of this attribute; if an
    // element carries both, the later one decides the type.
    BetweenText = Reader.Value;
    BetweenBytes = AnsiBytes(BetweenText);
    CollectBetweenType = BetweenText.empty()        ? TCollectBetweenType::None
                         : BetweenText == u"\r\n" ? TCollectBetweenType::LineBreak
                                                  : TCollectBetweenType::All;
  } else if (name == u"backuptype") BackupType = StringToBackupType(Reader.AttributeValue());
  else if (name == u"backupdest") BackupDest = StringToBackupDest(Reader.AttributeValue());
  else if (name == u"backuplocation") BackupLocation = Reader.Value;
  else return TBrontavelActionPart::ReadXMLAttributes(Reader);
  return true;
}

// --- Writing ---

void TBrontavelActionPart::WriteXML(TKVXMLWriter& Writer) const {
  Writer.WriteAttributeRaw("searchtype", ToIdentifierUtf8(SearchType));
  // Written with either value, whereas the flags below appear only when set. Leaving those out
  // relies on the reading part starting with them false.
  Writer.WriteAttributeBool("concurrent", Concurrent);
  if (CaseSensitive) Writer.WriteAttributeRaw("casesensitive", "1");
  // CanAdaptCase is virtual, so the concrete part decides. Section and context always answer
  // false, and the action answers through UsesReplace, which is UsesExtra; a CaseAdaptive left set
  // there is not written.
  if (CanAdaptCase() && CaseAdaptive) Writer.WriteAttributeRaw("caseadaptive", "1");
  if (WholeWords) Writer.WriteAttributeRaw("wholewords", "1");
  if (DotAll) Writer.WriteAttributeRaw("dotall", "1");
}

void TBrontavelActionPartStorage::WriteXML(TKVXMLWriter& Writer) const {
  // The common flag matters only with a replacement, so it is nested: a storage with just
  // common_replace_ set writes neither attribute and reads back with both false.
  if (use_replace_) {
    Writer.WriteAttributeRaw("usereplace", "1");
    if (common_replace_) Writer.WriteAttributeRaw("commonreplace", "1");
  }
  TBrontavelActionPart::WriteXML(Writer);
}

void TBrontavelActionPartFilterFile::WriteXML(TKVXMLWriter& Writer) const {
  Writer.WriteAttributeRaw("filtertype", ToIdentifierUtf8(FilterType));
  TBrontavelActionPart::WriteXML(Writer);
}

void TBrontavelActionPartExtra::WriteXML(TKVXMLWriter& Writer) const {
  Writer.WriteAttributeBool("enable", Enable);
  TBrontavelActionPart::WriteXML(Writer);
}

void TBrontavelActionPartSection::WriteXML(TKVXMLWriter& Writer) const {
  Writer.WriteAttributeRaw("sectiontype", ToIdentifierUtf8(SectionType));
  // The term attributes are left out when the section type uses no terms, so leftover search
  // options do not reach the document.
  if (UsesTerms()) TBrontavelActionPart::WriteXML(Writer);
  if (InvertResults) Writer.WriteAttributeRaw("invertresults", "1");
  // A whole file is not cut into sections, so these flags are dropped for it even when set.
  // InvertResults stays outside the condition and is written for every section type.
  if (SectionType != TSectionType::WholeFile) {
    if (WholeSections) Writer.WriteAttributeRaw("wholesections", "1");
    if (ReplaceSections) Writer.WriteAttributeRaw("replacesections", "1");
    if (FindAll) Writer.WriteAttributeRaw("findall", "1");
  }
}

void TBrontavelActionPartContext::WriteXML(TKVXMLWriter& Writer) const {
  Writer.WriteAttributeRaw("contexttype", ToIdentifierUtf8(ContextType));
  // The size has meaning only for fixed records; for other types a stored RecordSize is not
  // written.
  if (ContextType == TContextType::Record) Writer.WriteAttributeRaw("recordsize", DecimalUtf8(RecordSize));
  // Written either way, so that a context without numbering reads back so.
  Writer.WriteAttributeBool("numbering", Numbering);
  // Without a context only the type and the numbering are recorded; the extra lines and the term
  // attributes would describe nothing.
  if (ContextType == TContextType::None) return;
  Writer.WriteAttributeRaw("extra", ToIdentifierUtf8(Extra));
  // Zero is the default and is left out, and so is a negative count, which the reader would
  // accept.
  if (ExtraBefore > 0) Writer.WriteAttributeRaw("extrabefore", DecimalUtf8(ExtraBefore));
  if (ExtraAfter > 0) Writer.WriteAttributeRaw("extraafter", DecimalUtf8(ExtraAfter));
  if (UsesTerms()) TBrontavelActionPart::WriteXML(Writer);
}

void TBrontavelAction::WriteXML(TKVXMLWriter& Writer) const {
  const TActionType type = ActionType;
  Writer.WriteAttributeRaw("actiontype", ToIdentifierUtf8(type));
  // Name is implied by leaving the attribute out. This relies on the reading action still holding
  // Name, as a new one does; Clear does not reset PathPart. The same holds for DeleteType and All
  // below.
  if ((type == TActionType::Find || type == TActionType::Findname || type == TActionType::Collectname ||
       type == TActionType::Rename) &&
      PathPart != TPathPart::Name)
    Writer.WriteAttributeRaw("pathpart", ToIdentifierUtf8(PathPart));
  if (type == TActionType::Delete && DeleteType != TDeleteType::All)
    Writer.WriteAttributeRaw("deletetype", ToIdentifierUtf8(DeleteType));
  if (FindAll) Writer.WriteAttributeRaw("findall", "1");
  // GroupFiles is written only under GroupMatches, matching GroupsFiles, which needs both. Set on
  // its own it is not saved.
  if (GroupMatches) {
    Writer.WriteAttributeRaw("groupmatches", "1");
    if (GroupFiles) Writer.WriteAttributeRaw("groupfiles", "1");
  }
  if (type == TActionType::Search || type == TActionType::Collect) {
    Writer.WriteAttributeRaw("collectsort", ToIdentifierUtf8(CollectSort));
    // Minimums of 0 and 1 are both left out; 2 is the first value written.
    if (CollectMinimum > 1) Writer.WriteAttribute("collectminimum", Utf8ToUtf16(DecimalUtf8(CollectMinimum)));
  }
  TBrontavelActionPart::WriteXML(Writer);
  // Asked once because it guards two separate groups: the between type here, and the encoding,
  // line breaks and order after the target settings.
  const bool writesText = WritesTargetText();
  if (writesText) Writer.WriteAttributeRaw("collectbetweentype", ToIdentifierUtf8(CollectBetweenType));
  if (HasTargetSettings()) {
    Writer.WriteAttributeRaw("targettype", ToIdentifierUtf8(TargetType));
    const bool copiesOrMoves =
        TargetType == TTargetType::CopyModified || TargetType == TTargetType::CopyAll ||
        TargetType == TTargetType::Single || TargetType == TTargetType::Move ||
        TargetType == TTargetType::CopyRecurse || TargetType == TTargetType::MoveRecurse;
    // A destination is recorded only for target types that put files somewhere else. Rename is
    // excluded even with such a type.
    if (copiesOrMoves && type != TActionType::Rename)
      Writer.WriteAttributeRaw("targetdest", ToIdentifierUtf8(TargetDest));
    // The kind, not the text, decides: a location left over from another target type is skipped
    // when TargetLocationKind answers lkNone.
    if (TargetLocationKind() != lkNone) Writer.WriteAttribute("targetlocation", TargetLocation);
  } else if (type == TActionType::Split) {
    // Split has no target settings of its own, yet its targets are named
    // per result: the type is written so that the file says so.
    Writer.WriteAttributeRaw("targettype", ToIdentifierUtf8(TargetType));
  }
  if (writesText) {
    // TargetEncoding indexes the identifier table directly, so it must be a valid encoding id by
    // the time the action is written.
    Writer.WriteAttributeRaw("targetencoding", EncodingIdentifiersUtf8[TargetEncoding]);
    Writer.WriteAttributeRaw("targetlinebreakstyle", ToIdentifierUtf8(TargetLineBreakStyle));
    Writer.WriteAttributeRaw("targetorder", ToIdentifierUtf8(TargetOrder));
  }
  // Split gets backup settings although it has no target settings. Other actions need target
  // settings and a type other than None or Delete: a CopyAll target with those settings writes
  // backuptype, a Delete target does not.
  if (type == TActionType::Split ||
      (HasTargetSettings() && TargetType != TTargetType::None && TargetType != TTargetType::Delete)) {
    Writer.WriteAttributeRaw("backuptype", ToIdentifierUtf8(BackupType));
    // The destination is written only for the backup types that leave it open; None, Placeholders
    // and History skip it. The location below is tested separately, through its own kind.
    if (BackupType != TBackupType::None && BackupType != TBackupType::Placeholders &&
        BackupType != TBackupType::History)
      Writer.WriteAttributeRaw("backupdest", ToIdentifierUtf8(BackupDest));
    if (BackupLocationKind() != lkNone) Writer.WriteAttribute("backuplocation", BackupLocation);
  }
}

}  // namespace vtq
