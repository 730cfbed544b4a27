// The file forms of actions and libraries: the "action" element, single-action
// documents, library documents, the older binary library and action records,
// and the action on the clipboard.
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "buffer/contiguous_store.h"
#include "data/clipboard_ext.h"
#include "data/messages.h"
#include "data/vanto_action.h"
#include "data/vanto_library.h"
#include "flavors/flavor_options.h"
#include "platform/exception.h"
#include "platform/file_messages.h"
#include "platform/file_replace.h"
#include "platform/files.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// Turns actions and libraries into XML documents and back, and reads the older binary records.
// Both kinds of document share one root element, whose version tells the reader whether the older
// attribute rules apply, and one action element written by WriteXML and read by ReadXML. Binary
// libraries and binary clipboard data meet in CreateFromBinary, which takes its bytes through
// TBinaryFields. A library loads by detecting XML first and rewinding for the binary form if that
// fails, and each loaded action goes through Add, which keeps the items sorted by caption.
constexpr char kBinaryLibrarySignature[] = "Vantorique Library";
// Counts the characters without the terminating null. LoadFromStream also uses it as the smallest
// size of a library stream, XML included.
constexpr int64_t kBinaryLibrarySignatureLength = 18;
// A binary action record holds at least its purpose, three option bytes, the
// limit, four string lengths and the parameter count.
constexpr int64_t kMinBinaryRecord = 1 + 3 + 4 + 3 * 2 + 2;
// Preset lookups of files older than the presets.
constexpr int32_t kBeforePresets = 399;
// Stands in when an older document names no regex flavor of its own.
constexpr TRegexFlavor kOlderFormatFlavor = TRegexFlavor(1);  // "kavrel"

// The noreturn mark lets callers such as FormatOfVersion end in one of these calls without
// returning a value.
[[noreturn]] void NotALibrary() { throw Exception(msg::kNotALibrary); }
[[noreturn]] void NewerVersion() { throw Exception(Format(msg::kLibraryNewerVersion, {kVantoriqueWebSite})); }

[[noreturn]] void InvalidAttribute(const std::u16string& Name, const char16_t* Element) {
  throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {Name, Element}));
}

// Reads the fixed-size fields of the binary forms; running out of bytes is
// the not-a-library error, so no count or length can reach past the end.
class TBinaryFields {
 public:
  explicit TBinaryFields(TStream& Stream) : s_(Stream) {}
  // Clamped at zero, so a position past the end counts as nothing left rather than as a negative
  // amount.
  int64_t Left() { return std::max<int64_t>(0, s_.Size() - s_.Position()); }
  // The count is checked against the remaining bytes before the string is allocated, so a damaged
  // length cannot ask for a huge buffer.
  std::string Bytes(int64_t Count) {
    if (Count < 0 || Count > Left()) NotALibrary();
    std::string b(static_cast<size_t>(Count), '\0');
    if (Count > 0 && s_.Read(b.data(), Count) != Count) NotALibrary();
    return b;
  }
  uint8_t Byte() { return static_cast<uint8_t>(Bytes(1)[0]); }
  // Low byte first: the bytes 34 12 (hexadecimal) give 0x1234. The casts to unsigned keep a byte
  // of 0x80 or more from being sign-extended into the high half.
  uint16_t Word() {
    const std::string b = Bytes(2);
    return static_cast<uint16_t>(static_cast<uint8_t>(b[0]) | static_cast<uint8_t>(b[1]) << 8);
  }
  // Also low byte first, so the loop starts at the last byte. The value is built unsigned and
  // converted at the end: four bytes of FF give -1.
  int32_t Int32() {
    const std::string b = Bytes(4);
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[static_cast<size_t>(i)]);
    return static_cast<int32_t>(v);
  }
  // The length prefix counts UTF-16 units in format 2 and bytes in the others: a length of 3 takes
  // six bytes in format 2 and three in format 1.
  std::u16string String(uint8_t Format) {
    const uint16_t length = Word();
    if (Format == 2) return Utf16FromBytes(Bytes(int64_t{length} * 2));
    const std::string bytes = Bytes(length);
    if (bytes.empty()) return {};
    return TKVEditorDataBigBuffer::CreateFromAnsiString(bytes)->GetAllText();
  }

 private:
  // Holds no buffer and no position of its own, so several of these can take turns on one stream,
  // as LoadBinary and CreateFromBinary do. The stream must outlive the object.
  TStream& s_;
};

// The versions of action and library documents.
enum TDocumentFormat : uint8_t { dfCurrent, dfOlder, dfOlderHexData };

// Versions are compared as exact text, not as numbers. Whatever is not listed here, an empty
// version included, ends in NewerVersion.
TDocumentFormat FormatOfVersion(const std::u16string& Version) {
  for (const char16_t* v : {u"4.5", u"4.4", u"4.3", u"4.2", u"4.1", u"4.0"})
    if (Version == v) return dfCurrent;
  if (Version == u"3.2" || Version == u"3.1") return dfOlder;
  if (Version == u"3.0") return dfOlderHexData;
  NewerVersion();
}

// Reads the root "vantorique" with its version and steps onto the child
// element that must follow it; answers whether the document is of the older
// format (and switches the reader to hexadecimal data for 3.0).
bool ReadDocumentRoot(TKVXMLReader& Reader, std::u16string_view Child) {
  // WriteDocumentStart writes this element with its "vtq:" prefix; the comparison here is with the
  // name alone.
  if (!Reader.NextElement() || Reader.Name != u"vantorique") NotALibrary();
  bool hasVersion = false;
  TDocumentFormat format = dfCurrent;
  while (Reader.NextAttribute()) {
    // Other attributes, such as the namespace declaration, are passed over.
    if (Reader.Name != u"version") continue;
    hasVersion = true;
    format = FormatOfVersion(Reader.AttributeValue());
  }
  // The order of the tests matters: HasContent must be asked about the root before NextElement
  // moves the reader on to the child.
  if (!hasVersion || !Reader.HasContent || !Reader.NextElement() || Reader.Name != Child) NotALibrary();
  // Must be set before the caller reads any action, since the test data inside is decoded
  // accordingly.
  if (format == dfOlderHexData) Reader.Base64Data = false;
  return format != dfCurrent;
}

// Accepts an optional sign followed by decimal digits and nothing else; blanks, an empty text or a
// sign alone raise the invalid-integer error.
int32_t ParseLimit(const std::u16string& Text) {
  size_t i = !Text.empty() && (Text[0] == u'-' || Text[0] == u'+') ? 1 : 0;
  bool ok = i < Text.size();
  int64_t v = 0;
  for (; ok && i < Text.size(); ++i) {
    if (Text[i] < u'0' || Text[i] > u'9') ok = false;
    else v = v * 10 + (Text[i] - u'0');
    // Stops the sum long before 64 bits could overflow. The bound is one above INT32_MAX because
    // the sign is applied later: "-2147483648" has to get through the loop.
    if (v > int64_t{INT32_MAX} + 1) ok = false;
  }
  if (ok && !Text.empty() && Text[0] == u'-') v = -v;
  // "2147483648" passes the loop but is refused here, as only its negative fits in 32 bits.
  if (!ok || v > INT32_MAX || v < INT32_MIN) throw Exception(Format(msg::kInvalidInteger, {Text}));
  return static_cast<int32_t>(v);
}

// Decides between the "teststring" and "testdata" elements. Binary data answers for itself; other
// data must be non-empty UTF-8 without "]]>", which would end the CDATA section early.
bool FitsInCDATA(TKVEditorData& Data) {
  if (auto* binary = dynamic_cast<TKVEditorDataBinary*>(&Data)) return binary->FitsInCDATA();
  if (Data.Encoding != encUtf8 || Data.Size <= 0) return false;
  const TBytes bytes = Data.ReadBytes(Data.PosAt(0), Data.Size);
  const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.find("]]>") == std::string_view::npos;
}

// None of these characters has a meaning in XML markup, which is what allows WriteXML to write
// such names unescaped.
bool IsPlaceholderChar(char16_t c) {
  return c == u'%' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Leaves the root element open: the caller adds its content, closes "vtq:vantorique" and flushes
// the writer.
void WriteDocumentStart(TKVXMLWriter& Writer) {
  Writer.WriteHeader(false, false, false);
  Writer.BeginElement("vtq:vantorique");
  Writer.WriteAttributeRaw("xmlns:vtq", kVantoriqueNamespace);
  Writer.WriteAttributeRaw("version", kVantoriqueFileVersion);
}

}  // namespace

// ---------------------------------------------------------------------------
// The action element

void TVantoAction::WriteXML(TKVXMLWriter& Writer, bool RegexOnly) const {
  // The caller has already begun the element and ends it afterwards. All attributes must be
  // written before the first child element.
  const std::u16string id = GetIdentifier();
  if (!id.empty()) Writer.WriteAttributeRaw("id", Utf16ToUtf8(id));
  if (Purpose != rpMatch) Writer.WriteAttributeRaw("purpose", RegexPurposeNamesUTF8[Purpose]);
  // Stored inverted: the attribute appears when Helpful is off, and ReadXML negates it again.
  if (!Helpful) Writer.WriteAttributeRaw("strict", "1");
  const TRegexOptionsFlavored& o = *Options;
  // The upper bound keeps a value outside the name table from indexing past its end; such a value
  // is left out, like the default.
  if (o.FlavorChoice != rofcDefault && o.FlavorChoice < kFlavorChoiceCount)
    Writer.WriteAttributeRaw("flavorchoice", FlavorChoiceNamesUTF8[o.FlavorChoice]);
  const auto flag = [&Writer](const char* Name, bool Value) {
    if (Value) Writer.WriteAttributeRaw(Name, "1");
  };
  flag("caseless", o.CaseInsensitive);
  flag("freespacing", o.FreeSpacing);
  flag("dotall", o.DotAll);
  flag("multiline", o.MultiLine);
  if (o.MultiLineBreaks != romlbDefault && o.MultiLineBreaks < kMultiLineBreaksCount)
    Writer.WriteAttributeRaw("multilinebreaks", MultiLineBreaksNamesUTF8[o.MultiLineBreaks]);
  flag("explicitcapture", o.ExplicitCapture);
  flag("namedduplicate", o.NamedDuplicates);
  flag("ungreedy", o.Ungreedy);
  flag("skipzerolength", o.SkipZeroLength);
  flag("stringsyntax", o.StringSyntax);
  // The split settings are saved for split actions only, so they are lost when an action with
  // another purpose is written and read back.
  if (Purpose == rpSplit) {
    if (SplitLimit != SplitNoLimit) Writer.WriteAttributeRaw("limit", std::to_string(SplitLimit));
    flag("splitcapture", SplitCapture);
    flag("splitempty", SplitEmpty);
  }
  if (!RegexOnly && TestScope != tsFile && TestScope < kTestScopeCount)
    Writer.WriteAttributeRaw("testscope", TestScopeIdsUTF8[TestScope]);

  // The flavor has to come before the other children, because ReadXML demands it as the first one.
  Flavor.WriteXML(Writer);
  // Written even when empty, unlike the replacement and the description.
  Writer.WriteElement("regex", Regex);
  if (!Replace.empty()) Writer.WriteElement("replace", Replace);
  // The regex-only form ends here, without description, test data or parameters; the test scope
  // was already skipped above.
  if (RegexOnly) return;
  if (!Description.empty()) Writer.WriteElement("description", Description);
  if (TestData && TestData->Size > 0) {
    if (FitsInCDATA(*TestData)) Writer.WriteCDataElement("teststring", *TestData);
    else Writer.WriteDataElement("testdata", *TestData);
  }
  if (Parameters) {
    for (int32_t i = 0; i < Parameters->Count(); ++i) {
      const TVantoActionParam& p = Parameters->Param(i);
      Writer.BeginElement("parameter");
      if (!p.Description.empty()) Writer.WriteAttribute("description", p.Description);
      if (!p.DefaultValue.empty()) Writer.WriteAttribute("defaultvalue", p.DefaultValue);
      // Placeholder names need no escaping; a name read from a file may.
      const std::u16string& name = Parameters->Name(i);
      // An empty name passes this test too and writes nothing.
      if (std::all_of(name.begin(), name.end(), IsPlaceholderChar)) Writer.WriteRawText(Utf16ToUtf8(name));
      else Writer.WriteText(name);
      Writer.EndElement("parameter");
    }
  }
}

// Kept whole: one branch per attribute and element of the action format.
std::unique_ptr<TVantoAction> TVantoAction::ReadXML(TKVXMLReader& Reader, bool OlderFormat) {
  // Copied because Reader.Name changes with each attribute and child; the end tag is checked
  // against this name at the end.
  const std::u16string element = Reader.Name;
  auto a = std::make_unique<TVantoAction>();
  // WriteXML omits the limit when there is none, so a missing attribute has to mean no limit.
  a->SplitLimit = SplitNoLimit;
  TRegexFlavor olderFlavor = kOlderFormatFlavor;
  bool olderHasReplace = false;
  TRegexReplaceFlavor olderReplace = TRegexReplaceFlavor(0);
  if (OlderFormat) a->Flavor.RegexFlavor = kOlderFormatFlavor;
  TRegexOptionsFlavored& o = *a->Options;
  while (Reader.NextAttribute()) {
    const std::u16string name = Reader.Name;
    if (name == u"id") {
      // The identifier serves as the description until a "description" element, read later,
      // replaces it.
      if (a->Description.empty()) a->Description = Reader.Value;
    } else if (name == u"purpose" || name == u"kind") {
      a->Purpose = StrToRegexPurpose(Reader.AttributeValue());
    } else if (name == u"strict") {
      a->Helpful = !Reader.AttributeAsBoolean();
    } else if (name == u"flavorchoice") {
      o.FlavorChoice = FlavorChoiceFromName(Reader.AttributeValue());
    } else if (name == u"caseless") {
      o.CaseInsensitive = Reader.AttributeAsBoolean();
    } else if (name == u"freespacing") {
      o.FreeSpacing = Reader.AttributeAsBoolean();
    } else if (name == u"dotall") {
      o.DotAll = Reader.AttributeAsBoolean();
    } else if (name == u"multiline") {
      o.MultiLine = Reader.AttributeAsBoolean();
    } else if (name == u"multilinebreaks") {
      o.MultiLineBreaks = MultiLineBreaksFromName(Reader.AttributeValue());
    } else if (name == u"explicitcapture") {
      o.ExplicitCapture = Reader.AttributeAsBoolean();
    } else if (name == u"namedduplicate") {
      o.NamedDuplicates = Reader.AttributeAsBoolean();
    } else if (name == u"ungreedy") {
      o.Ungreedy = Reader.AttributeAsBoolean();
    } else if (name == u"skipzerolength") {
      o.SkipZeroLength = Reader.AttributeAsBoolean();
    } else if (name == u"stringsyntax") {
      o.StringSyntax = Reader.AttributeAsBoolean();
    } else if (name == u"limit") {
      a->SplitLimit = ParseLimit(Reader.AttributeValue());
    } else if (name == u"splitcapture") {
      a->SplitCapture = Reader.AttributeAsBoolean();
    } else if (name == u"splitempty") {
      a->SplitEmpty = Reader.AttributeAsBoolean();
    } else if (name == u"testscope") {
      a->TestScope = TestScopeFromName(Reader.AttributeValue());
    } else if (OlderFormat && name == u"flavor") {
      // Only remembered here: attributes may come in any order, and the preset lookup after the
      // loop needs the regex and replacement flavors together.
      olderFlavor = RegexFlavorFromID(Reader.AttributeValue());
    } else if (OlderFormat && name == u"flavorreplace") {
      olderReplace = RegexReplaceFlavorFromID(Reader.AttributeValue());
      olderHasReplace = true;
    } else if (!OlderFormat) {
      // Unknown attributes are an error in the current format, while older documents have theirs
      // ignored.
      InvalidAttribute(name, u"VantoAction");
    }
  }
  if (OlderFormat) {
    const TVantoFlavors& list = VantoFlavors();
    // The replacement flavor takes part in the lookup only if the document gave one; otherwise the
    // regex flavor alone selects the preset.
    a->SetFlavor(olderHasReplace ? list.FindByFlavors(olderFlavor, olderReplace, kBeforePresets)
                                 : list.FindByFlavor(olderFlavor, kBeforePresets));
  } else {
    if (!Reader.HasContent || !Reader.NextElement() || Reader.Name != u"flavor")
      throw EKVXMLReader(Format(msg::kXmlMissingChild, {u"flavor", u"VantoAction"}));
    TVantoFlavor preset;
    preset.ReadXML(Reader);
    a->SetFlavor(preset);
  }
  // In the current format HasContent was already tested before stepping to the flavor, so the loop
  // runs regardless. An older action without content has no children and no end tag to check.
  if (Reader.HasContent || !OlderFormat) {
    // The children may come in any order, and a repeated one replaces the earlier value, except
    // "parameter", which adds another entry.
    while (Reader.NextElement()) {
      const std::u16string name = Reader.Name;
      if (name == u"regex") {
        a->Regex = Reader.ReadElementText();
      } else if (name == u"replace") {
        a->Replace = Reader.ReadElementText();
      } else if (name == u"description") {
        a->Description = Reader.ReadElementText();
      } else if (name == u"teststring") {
        a->TestData = Reader.ReadTextElement();
        Reader.CheckEndTag(u"teststring");
      } else if (name == u"testdata") {
        a->TestData = Reader.ReadDataElement();
        Reader.CheckEndTag(u"testdata");
      } else if (name == u"parameter") {
        auto p = std::make_unique<TVantoActionParam>();
        while (Reader.NextAttribute()) {
          if (Reader.Name == u"description") p->Description = Reader.Value;
          else if (Reader.Name == u"defaultvalue") p->DefaultValue = Reader.Value;
          else InvalidAttribute(Reader.Name, u"VantoActionParameter");
        }
        // The parameter's name is the element's text, so it is read after the attributes. An
        // element without content gives an empty name.
        std::u16string text = Reader.HasContent ? Reader.ReadElementText(name) : std::u16string();
        // Created with the first parameter, so an action without parameters keeps a null pointer,
        // which WriteXML tests for.
        if (!a->Parameters) a->Parameters = std::make_unique<TVantoActionParams>(false);
        a->Parameters->Add(std::move(text), std::move(p));
      } else {
        throw EKVXMLReader(Format(msg::kXmlInvalidChild, {name, u"VantoAction"}));
      }
    }
    Reader.CheckEndTag(element);
  }
  return a;
}

// ---------------------------------------------------------------------------
// Single-action documents

void TVantoAction::SaveToStream(TStream& Stream, bool RegexOnly) const {
  TKVXMLWriter writer(Stream, false);
  WriteDocumentStart(writer);
  writer.BeginElement("action");
  WriteXML(writer, RegexOnly);
  writer.EndElement("action");
  writer.EndElement("vtq:vantorique");
  writer.Flush();
}

// Takes XML only, starting at the stream's current position.
std::unique_ptr<TVantoAction> TVantoAction::CreateFromXMLStream(TStream& Stream) {
  TKVXMLReader reader(Stream, true, true);
  reader.ReadHeader();
  const bool older = ReadDocumentRoot(reader, u"action");
  return ReadXML(reader, older);
}

std::unique_ptr<TVantoAction> TVantoAction::CreateFromFile(const std::u16string& FileName) {
  // Others may still read the file while it is open, but not write to it.
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  return CreateFromXMLStream(stream);
}

// ---------------------------------------------------------------------------
// The older binary record

std::u16string TVantoAction::ReadBinaryString(TStream& Stream) const {
  TBinaryFields fields(Stream);
  return fields.String(BinaryStringFormat);
}

// StringFormat is not part of the record: it is the library's version byte or the first byte of
// the clipboard data, already consumed by the caller. The reads below follow the record's layout,
// so their order must not change.
std::unique_ptr<TVantoAction> TVantoAction::CreateFromBinary(uint8_t StringFormat, TStream& Stream) {
  TBinaryFields in(Stream);
  auto a = std::make_unique<TVantoAction>();
  a->BinaryStringFormat = StringFormat;
  const uint8_t purpose = in.Byte();
  // A purpose byte other than 1 or 2 counts as a match action.
  a->SetPurpose(purpose == 1 ? rpReplace : purpose == 2 ? rpSplit : rpMatch);
  a->Regex = in.String(StringFormat);
  a->Replace = in.String(StringFormat);
  a->Options->DotAll = in.Byte() != 0;
  a->Options->CaseInsensitive = in.Byte() != 0;
  a->Options->MultiLine = in.Byte() != 0;
  a->SplitLimit = in.Int32();
  a->Description = in.String(StringFormat);
  const uint16_t count = in.Word();
  if (count > 0) {
    // Each parameter has three strings with a two-byte length each, so 100 parameters need at
    // least 600 bytes. A count that cannot fit is refused before anything is created for it.
    if (int64_t{count} * 3 * 2 > in.Left()) NotALibrary();
    a->Parameters = std::make_unique<TVantoActionParams>(false);
    for (uint16_t i = 0; i < count; ++i) {
      std::u16string name = in.String(StringFormat);
      std::u16string description = in.String(StringFormat);
      std::u16string value = in.String(StringFormat);
      a->Parameters->Add(std::move(name), std::make_unique<TVantoActionParam>(std::move(description), std::move(value)));
    }
  }
  return a;
}

// ---------------------------------------------------------------------------
// The clipboard

std::unique_ptr<TVantoAction> ActionFromClipboard(IClipboardExt& Clipboard) {
  // An Exception raised by the clipboard or by damaged data is treated as having no action there:
  // the result is null.
  try {
    if (!Clipboard.HasFormat(kVantoriqueActionFormat)) return nullptr;
    std::unique_ptr<TStream> stream = Clipboard.GetAsStream(kVantoriqueActionFormat);
    if (!stream) return nullptr;
    const int64_t start = stream->Position();
    uint8_t first = 0;
    if (stream->Read(&first, 1) != 1) return nullptr;
    // The byte just read is the string format, so the stream already stands at the record's
    // purpose byte.
    if (first == 1 || first == 2) return TVantoAction::CreateFromBinary(first, *stream);
    if (first == '<') {
      // The XML reader needs the "<" that was read to tell the forms apart.
      stream->SetPosition(start);
      return TVantoAction::CreateFromXMLStream(*stream);
    }
  } catch (const Exception&) {
  }
  return nullptr;
}

std::unique_ptr<TVantoAction> ActionFromClipboard() {
  IClipboardExt* clipboard = ClipboardExt();
  return clipboard ? ActionFromClipboard(*clipboard) : nullptr;
}

// ---------------------------------------------------------------------------
// Libraries

int32_t TVantoLibrary::Add(const std::u16string& Caption, std::unique_ptr<TVantoAction> Action) {
  // Sorting ignores case, and a caption equal to existing ones goes after them: adding "beta" to
  // "Alpha" and "Beta" returns index 2.
  const std::u16string key = UnicodeUpperCase(Caption);
  const auto at = std::upper_bound(items_.begin(), items_.end(), key, [](const std::u16string& k, const auto& item) {
    return k < UnicodeUpperCase(item.first);
  });
  // Taken before the insertion, which invalidates the iterator.
  const auto index = at - items_.begin();
  items_.emplace(at, Caption, std::move(Action));
  return static_cast<int32_t>(index);
}

// Hands ownership of the action to the caller. Index must be the position of an existing item, and
// the items after it move down by one.
std::unique_ptr<TVantoAction> TVantoLibrary::Extract(int32_t Index) {
  auto it = items_.begin() + Index;
  // Moved out first, as erasing the item would otherwise destroy the action with it.
  std::unique_ptr<TVantoAction> a = std::move(it->second);
  items_.erase(it);
  return a;
}

void TVantoLibrary::Clear() {
  while (!items_.empty()) items_.pop_back();
}

// Captions are not written. Loading derives them again with GetCaption, so a different caption
// given to Add does not survive a save.
void TVantoLibrary::WriteActions(TKVXMLWriter& Writer, bool ActionsRegexOnly) const {
  for (const auto& item : items_) {
    Writer.BeginElement("action");
    item.second->WriteXML(Writer, ActionsRegexOnly);
    Writer.EndElement("action");
  }
}

void TVantoLibrary::SaveToStream(TStream& Stream) const {
  TKVXMLWriter writer(Stream, true);
  WriteDocumentStart(writer);
  writer.BeginElement("libraryfile");
  WriteActions(writer, RegexOnly);
  writer.EndElement("libraryfile");
  writer.EndElement("vtq:vantorique");
  writer.Flush();
}

void TVantoLibrary::ReadLibraryFile(TKVXMLReader& Reader, bool OlderFormat) {
  if (Reader.NextAttribute()) throw EKVXMLReader(Format(msg::kXmlNoAttributesAllowed, {u"libraryfile"}));
  // An empty library element has no end tag to check.
  if (!Reader.HasContent) return;
  while (Reader.NextElement()) {
    std::unique_ptr<TVantoAction> action = TVantoAction::ReadXML(Reader, OlderFormat);
    // Fetched in a statement of its own: within one call to Add, the action could be moved away
    // before GetCaption is evaluated.
    const std::u16string caption = action->GetCaption();
    Add(caption, std::move(action));
  }
  Reader.CheckEndTag(u"libraryfile");
}

void TVantoLibrary::LoadFromStream(TStream& Stream) {
  // The old contents go before anything is checked, so a load that throws does not bring them
  // back.
  Clear();
  Modified = false;
  const int64_t start = Stream.Position();
  if (Stream.Size() - start < kBinaryLibrarySignatureLength) NotALibrary();
  bool xml = false;
  {
    // The inner block ends the reader's life before the stream is repositioned for the binary
    // form.
    TKVXMLReader reader(Stream, true, true);
    if (reader.DetectEncoding()) {
      xml = true;
      const bool older = ReadDocumentRoot(reader, u"libraryfile");
      ReadLibraryFile(reader, older);
    }
  }
  if (xml) return;
  // Detecting the encoding may have consumed bytes, and the signature must be read from the start.
  Stream.SetPosition(start);
  LoadBinary(Stream);
}

void TVantoLibrary::LoadBinary(TStream& Stream) {
  TBinaryFields in(Stream);
  if (in.Bytes(kBinaryLibrarySignatureLength) != kBinaryLibrarySignature) NotALibrary();
  const uint8_t version = in.Byte();
  // The version doubles as the string format passed to CreateFromBinary, so only 1 and 2 are
  // accepted.
  if (version == 0 || version > 2) NewerVersion();
  const int32_t count = in.Int32();
  if (count <= 0) return;
  // With at least 16 bytes to a record, a count of 10 needs 160 bytes or more. The product is
  // formed in 64 bits, so a large count cannot wrap around and pass.
  if (int64_t{count} * kMinBinaryRecord > in.Left()) NotALibrary();
  for (int32_t i = 0; i < count; ++i) {
    std::unique_ptr<TVantoAction> action = TVantoAction::CreateFromBinary(version, Stream);
    const std::u16string caption = action->GetCaption();
    Add(caption, std::move(action));
  }
}

void TVantoLibrary::LoadFromFile(const std::u16string& FileName) {
  TFileStream stream(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

void TVantoLibrary::SaveToFile(const std::u16string& FileName) const {
  // A failed save leaves the old library; a linked library stays a link.
  ReplaceFileContent(FileName, [this](TStream& stream) { SaveToStream(stream); });
}

// SaveToFile has no parameter for the short form, so the RegexOnly member carries it to
// SaveToStream. It is false again afterwards, whether the save succeeds or throws.
void TVantoLibrary::ExportToFile(const std::u16string& FileName) {
  RegexOnly = true;
  try {
    SaveToFile(FileName);
  } catch (...) {
    RegexOnly = false;
    throw;
  }
  RegexOnly = false;
}

}  // namespace vtq
