/*
 * Loads clip collections and single clips from XML or an older binary form, and copies and writes
 * the data that files, recycled clips and feed folders add to the common clip and folder classes.
 * Loading a collection tries XML first and rewinds for the binary form only when no encoding is
 * detected. The binary path checks a fixed header, then reads folders recursively, with all
 * readers sharing the stream's position. Its fields carry no tags, so they must be read in exactly
 * the stored order. Malformed input ends in exceptions, and nothing here undoes what was already
 * read.
 */
#include "data/clip_files.h"

#include <algorithm>
#include <cmath>

#include "buffer/contiguous_store.h"
#include "data/messages.h"
#include "platform/date_time.h"
#include "platform/format.h"
#include "platform/object_messages.h"
#include "platform/string_list_types.h"
#include "platform/utf.h"
#include "text/case_conversion.h"
#include "text/messages.h"

namespace vtq {
namespace {

[[noreturn]] void NotACollection() { throw Exception(msg::kClipNotACollection); }

// The older binary form: little-endian numbers and counted ANSI strings, every
// count checked against the bytes the stream still holds.
class TBinaryReader {
 public:
  // Only a reference is kept and nothing is read ahead. Several readers can therefore follow each
  // other on one stream, each starting where the last one stopped.
  explicit TBinaryReader(TStream& s) : s_(s) {}
  int64_t Left() { return s_.Size() - s_.Position(); }
  uint8_t Byte() {
    uint8_t b = 0;
    s_.ReadBuffer(&b, 1);
    return b;
  }
  int32_t Int32() {
    uint8_t b[4];
    s_.ReadBuffer(b, 4);
    // The top byte is widened to unsigned before the shift, as shifting a set high bit into the
    // sign of an int isn't portable. The bytes FE FF FF FF give -2.
    return static_cast<int32_t>(b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24));
  }
  std::u16string String() {
    const int32_t n = Int32();
    // A zero or negative count reads as an empty string.
    if (n <= 0) return {};
    // Checked before the buffer is allocated, so a damaged count can't request up to 2 GB.
    if (n > Left()) NotACollection();
    std::string bytes(static_cast<size_t>(n), '\0');
    s_.ReadBuffer(bytes.data(), n);
    return TKVEditorDataBigBuffer::CreateFromAnsiString(bytes)->GetAllText();
  }

 private:
  TStream& s_;
};

// Reads the root of a document: "snivrel" with a version. True with the
// reader on the root's first child element.
void ReadDocumentRoot(TKVXMLReader& Reader, bool Strict) {
  // On return the reader stands on the first child of the root, and callers go by its name.
  // Without Strict any version value is accepted, but the attribute has to be there. A root
  // without a child element is refused.
  if (!Reader.NextElement() || Reader.Name != u"snivrel") NotACollection();
  bool version = false;
  while (Reader.NextAttribute()) {
    if (Reader.Name != u"version") continue;
    version = true;
    if (Strict && Reader.Value != u"2.0") throw Exception(msg::kClipNewerVersion);
  }
  if (!version || !Reader.HasContent || !Reader.NextElement()) NotACollection();
}

// Everything up to the space counts as blank, control characters included. An empty string is
// blank too.
bool TrimmedEmpty(const std::u16string& s) {
  return std::all_of(s.begin(), s.end(), [](char16_t c) { return c <= u' '; });
}

// A decimal integer, or Default when the text is not one.
int32_t DecimalOr(const std::u16string& s, int32_t Default) {
  if (s.empty()) return Default;
  size_t i = s[0] == u'-' || s[0] == u'+' ? 1 : 0;
  if (i == s.size()) return Default;
  int64_t v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < u'0' || s[i] > u'9') return Default;
    v = v * 10 + (s[i] - u'0');
    // Stopping here keeps the 64-bit value from overflowing on long digit runs. The limit is one
    // above INT32_MAX so that "-2147483648" still parses; the same digits without the minus are
    // rejected by the range test after the loop.
    if (v > INT32_MAX + int64_t{1}) return Default;
  }
  if (s[0] == u'-') v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return Default;
  return static_cast<int32_t>(v);
}

std::string Decimal(int32_t v) { return std::to_string(v); }

}  // namespace

// --- Binary bodies ---

void TClipFolder::LoadFromStream(TStream& Stream, bool Strict, bool AllowBinary) {
  LoadBinaryAt(Stream, Strict, AllowBinary, 0);
}

// Reads label, item count and items, each item led by a type byte. Depth is 0 for the outermost
// folder. A negative count passes the check below and leaves the folder without items.
void TClipFolder::LoadBinaryAt(TStream& Stream, bool Strict, bool AllowBinary, int Depth) {
  TBinaryReader r(Stream);
  SetLabel(r.String());
  const int32_t count = r.Int32();
  // Every item takes at least its type byte.
  if (count > r.Left()) NotACollection();
  // Holds bulk_ up during the loop and updates the date range once when the count is back at zero.
  // As a destructor it also runs when an exception leaves the loop.
  struct TBulkGuard {
    TClipFolder& f;
    explicit TBulkGuard(TClipFolder& x) : f(x) { ++f.bulk_; }
    ~TBulkGuard() {
      if (--f.bulk_ == 0) f.UpdateDateRange();
    }
  } bulk(*this);
  // The sibling created last, null before the first one. Passing it to Create keeps the items in
  // stored order.
  TClipItem* previous = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t type = r.Byte();
    if (type == 0) {
      // Bounds the recursion, so that deeply nested input is refused before it exhausts the stack.
      if (Depth + 1 > kMaxDepth) NotACollection();
      auto* f = Create<TClipFolder>(previous, this);
      previous = f;
      f->LoadBinaryAt(Stream, Strict, AllowBinary, Depth + 1);
    } else if (type == 1) {
      auto* c = Create<TClip>(previous, this);
      previous = c;
      c->LoadBinaryBody(Stream);
    } else if (type == 2) {
      auto* c = Create<TRecycledClip>(previous, this);
      previous = c;
      // The position is past 0 here, so the clip skips the XML attempt. AllowBinary must be true:
      // with false the body would stay unread, and the day number would be taken from the bytes of
      // the label's count.
      c->LoadFromStream(Stream, Strict, true);
    } else {
      // An unknown type has no stored length, so there is no way to step over it to the next item.
      NotACollection();
    }
  }
}

// The order of the reads is the format. The kind has to be known before the text, because a
// before/after clip stores two strings where the others store one.
void TClip::LoadBinaryBody(TStream& Stream) {
  TBinaryReader r(Stream);
  Label = r.String();
  SnvType = r.String();
  const uint8_t kind = r.Byte();
  // A kind outside the table would later index the name table out of range.
  if (kind > ckWebText) NotACollection();
  Kind = static_cast<ClipKind>(kind);
  if (Kind == ckBeforeAfter) {
    Before = r.String();
    After = r.String();
  } else {
    Text = r.String();
  }
  Indent = r.Byte() != 0;
}

void TClip::LoadFromStream(TStream& Stream, bool Strict, bool AllowBinary) {
  // Only at the start of the stream can this be a document of its own. Inside a binary collection
  // the position is already past the header, and the bytes there belong to the clip's body.
  if (Stream.Position() == 0) {
    {
      TKVXMLReader reader(Stream, true, true);
      if (reader.DetectEncoding()) {
        ReadDocumentRoot(reader, Strict);
        if (reader.Name != u"clip") NotACollection();
        ReadXML(reader, Strict);
        return;
      }
    }
    // Detection has moved the position, so the binary body is read from the start again. The inner
    // block ends the reader's life before that.
    Stream.SetPosition(0);
  }
  // If the stream isn't XML and the binary form isn't allowed, the clip stays as it was and no
  // exception is raised.
  if (AllowBinary) LoadBinaryBody(Stream);
}

void TRecycledClip::LoadFromStream(TStream& Stream, bool Strict, bool AllowBinary) {
  TClip::LoadFromStream(Stream, Strict, AllowBinary);
  // In the binary form the day number follows directly behind the clip's body.
  RecycledDate = TBinaryReader(Stream).Int32();
  // A day outside 0001-01-01 .. 9999-12-31 has no date form: written to a
  // collection it would make the whole file unreadable, so it reads as day 0.
  TDateTime first = 0, last = 0;
  TryEncodeDate(1, 1, 1, first);
  TryEncodeDate(9999, 12, 31, last);
  if (RecycledDate < first || RecycledDate > last) RecycledDate = 0;
}

// --- TClipFile ---

TClipFile::TClipFile() {
  // GetLabel derives the label from FileName, so the stored one stays empty.
  Label.clear();
  Sort = smNone;
}

// Keeps the list sorted by lower-case name, which the binary search depends on. Names that differ
// only in case count as duplicates: adding "city" after "City" throws. The list is created on
// first use.
void TClipFile::AddParameter(TClipParameter Parameter) {
  if (!Parameters) Parameters = std::make_unique<std::vector<TClipParameter>>();
  const std::u16string key = UnicodeLowerCase(Parameter.Name);
  auto it = std::lower_bound(Parameters->begin(), Parameters->end(), key,
                             [](const TClipParameter& p, const std::u16string& k) { return UnicodeLowerCase(p.Name) < k; });
  if (it != Parameters->end() && UnicodeLowerCase(it->Name) == key) throw EStringListError(msg::kDuplicateString);
  Parameters->insert(it, std::move(Parameter));
}

void TClipFile::Assign(const TClipItem& Source) {
  TClipFolder::Assign(Source);
  auto* file = dynamic_cast<const TClipFile*>(&Source);
  // A source that isn't a clip file supplies only the folder part, and the present parameters
  // stay.
  if (!file) return;
  if (Parameters) Parameters->clear();
  if (file->Parameters) {
    if (!Parameters) Parameters = std::make_unique<std::vector<TClipParameter>>();
    // Appending is enough to keep the order, since the source list is already sorted.
    for (const auto& p : *file->Parameters) Parameters->push_back(p);
  }
}

// Cuts the path at the last separator first, so dots in directory names don't matter, and then
// drops the last extension: "C:\a.b\work.old.txt" gives "work.old". If nothing is left, as for
// ".txt", the untitled text is used.
std::u16string TClipFile::GetLabel() const {
  size_t start = 0;
  for (size_t i = 0; i < FileName.size(); ++i)
    if (FileName[i] == u'\\' || FileName[i] == u':' || FileName[i] == u'/') start = i + 1;
  std::u16string name = FileName.substr(start);
  const size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  return name.empty() ? std::u16string(msg::kClipFileUntitled) : name;
}

// The position arguments are ignored and the file comes back unlinked, unlike the feed folders,
// which link themselves into the given folder. CreateSame keeps the Id; CreateNew doesn't pass it
// on.
TClipFolder* TClipFile::CreateSame(TClipItem*, TClipFolder*) const {
  auto* f = new TClipFile();
  f->Id = Id;
  return f;
}

TClipFolder* TClipFile::CreateNew(TClipItem*, TClipFolder*) const { return new TClipFile(); }

void TClipFile::WriteXML(TKVXMLWriter& Writer, bool WithGuid) const {
  TClipFolder::WriteXML(Writer, WithGuid);
  if (!Parameters || Parameters->empty()) return;
  Writer.BeginElement("parameters");
  for (const auto& p : *Parameters) {
    // A parameter without history isn't saved and is therefore gone after the next load.
    if (p.History.empty()) continue;
    Writer.BeginElement("parameter");
    Writer.WriteAttribute("name", p.Name);
    for (const auto& h : p.History) Writer.WriteElement("history", h);
    Writer.EndElement("parameter");
  }
  Writer.EndElement("parameters");
}

void TClipFile::ReadUnknownElement(TKVXMLReader& Reader, bool Strict) {
  if (Reader.Name == u"parameters") ReadParameters(Reader, Strict);
  else TClipFolder::ReadUnknownElement(Reader, Strict);
}

void TClipFile::ReadParameters(TKVXMLReader& Reader, bool Strict) {
  // Attributes of "parameters" are read past without complaint, even under Strict.
  while (Reader.NextAttribute()) {
  }
  if (!Reader.HasContent) return;
  while (Reader.NextElement()) {
    // A copy, because Reader.Name changes as reading goes on.
    const std::u16string child = Reader.Name;
    if (child != u"parameter") {
      if (Strict) throw EKVXMLReader(Format(msg::kXmlInvalidChild, {child, u"parameters"}));
      Reader.SkipElement(child);
      continue;
    }
    // At least one attribute is required in both modes. Strict then accepts exactly one, a
    // non-empty "name"; otherwise other attributes are passed over and the name may stay empty.
    if (!Reader.NextAttribute()) throw EKVXMLReader(Format(msg::kXmlMissingAttribute, {u"name", u"parameter"}));
    std::u16string name;
    if (Strict) {
      if (Reader.Name != u"name") throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {Reader.Name, u"parameter"}));
      name = Reader.AttributeValue();
      if (name.empty()) throw EKVXMLReader(Format(msg::kXmlMissingAttribute, {u"name", u"parameter"}));
      if (Reader.NextAttribute())
        throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {Reader.Name, u"parameter"}));
    } else {
      // The test above has already fetched the first attribute, so it is examined before the next
      // one is requested.
      do {
        if (Reader.Name == u"name") name = Reader.AttributeValue();
      } while (Reader.NextAttribute());
    }
    if (!Reader.HasContent) continue;
    TClipParameter parameter{name, {}};
    bool anyChild = false;
    while (Reader.NextElement()) {
      // Skipped unknown children count too, so without Strict a parameter can be added with an
      // empty history.
      anyChild = true;
      const std::u16string h = Reader.Name;
      if (h == u"history") {
        parameter.History.push_back(Strict ? Reader.ReadElementText(h) : Reader.ReadMixedText());
      } else if (Strict) {
        throw EKVXMLReader(Format(msg::kXmlInvalidChild, {h, u"parameter"}));
      } else {
        Reader.SkipElement(h);
      }
    }
    // When no more child elements follow, the reader's name is that of the end tag, which has to
    // match the element being closed.
    if (Reader.Name != u"parameter")
      throw EKVXMLReader(Format(msg::kXmlEndTagMismatch, {u"parameter", Reader.Name}));
    // Throws when a parameter of the same name, ignoring case, was read before, with or without
    // Strict.
    if (anyChild) AddParameter(std::move(parameter));
  }
  if (Reader.Name != u"parameters") throw EKVXMLReader(Format(msg::kXmlEndTagMismatch, {u"parameters", Reader.Name}));
}

void TClipFile::LoadFromStream(TStream& Stream, bool Strict, bool AllowBinary) {
  {
    TKVXMLReader reader(Stream, true, true);
    if (reader.DetectEncoding()) {
      ReadDocumentRoot(reader, Strict);
      // An encrypted collection raises an exception type of its own, so callers can tell it from a
      // damaged file.
      if (reader.Name == u"collection") ReadXML(reader, Strict);
      else if (reader.Name == u"encryptedcollection") throw EClipFileEncrypted(msg::kClipEncrypted);
      return;
    }
    if (!AllowBinary) NotACollection();
  }
  // The detection above consumed bytes, and the signature is expected at the very start of the
  // stream.
  Stream.SetPosition(0);
  LoadBinaryFile(Stream, Strict, AllowBinary);
}

void TClipFile::LoadBinaryFile(TStream& Stream, bool Strict, bool AllowBinary) {
  TBinaryReader r(Stream);
  // The header takes 10 bytes: 7 for the signature and one each for the version, a byte that must
  // be 1, and the sort mode.
  if (r.Left() < 10) NotACollection();
  char signature[7];
  Stream.ReadBuffer(signature, 7);
  if (std::string_view(signature, 7) != "SNIVREL") NotACollection();
  if (r.Byte() != 1) throw Exception(msg::kClipNewerVersion);
  if (r.Byte() != 1) NotACollection();
  Sort = r.Byte() == 1 ? smAZ : smNone;
  // The qualified call matters: an unqualified one would reach TClipFile::LoadFromStream again,
  // which rewinds and comes back here without end. The folder body starts right behind the header.
  TClipFolder::LoadFromStream(Stream, Strict, AllowBinary);
}

// --- TRecycledClip ---

void TRecycledClip::Assign(const TClipItem& Source) {
  TClip::Assign(Source);
  // Assigning from an ordinary clip leaves the date unchanged.
  if (auto* r = dynamic_cast<const TRecycledClip*>(&Source)) RecycledDate = r->RecycledDate;
}

TClipItem* TRecycledClip::Clone(TClipItem* After_, TClipFolder* Folder) const {
  // The clone carries the same Id as its source and is linked into the folder before the contents
  // are copied.
  auto* clip = new TRecycledClip(Id);
  clip->Link(After_, Folder);
  clip->Assign(*this);
  return clip;
}

void TRecycledClip::ReadXML(TKVXMLReader& Reader, bool Strict) {
  while (Reader.NextAttribute()) {
    if (Reader.Name == u"recycleddate") {
      // The date is kept as a whole day number; a time of day would be cut off.
      RecycledDate = static_cast<int32_t>(std::trunc(XSDToDate(Reader.AttributeValue())));
    } else if (!ReadClipAttribute(Reader) && Strict) {
      throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {Reader.Name, u"RecycledClip"}));
    }
  }
  ReadContent(Reader, Strict);
}

void TRecycledClip::WriteXML(TKVXMLWriter& Writer, bool WithGuid) const {
  // Written before the base class writes the clip, because XML attributes have to precede an
  // element's content.
  Writer.WriteAttributeRaw("recycleddate", Utf16ToUtf8(DateToXSD(RecycledDate)));
  TClip::WriteXML(Writer, WithGuid);
}

// --- Feed folders ---

void TClipFeedReader::Assign(const TClipItem& Source) {
  TClipFolder::Assign(Source);
  if (auto* f = dynamic_cast<const TClipFeedReader*>(&Source)) {
    AutoRefresh = f->AutoRefresh;
    PurgeClips = f->PurgeClips;
    PubDate = f->PubDate;
    RefreshDate = f->RefreshDate;
    UserTTL = f->UserTTL;
    Url = f->Url;
  }
}

TClipFolder* TClipFeedReader::CreateSame(TClipItem* After, TClipFolder* Folder) const {
  // KeepId makes the copy carry this folder's Id, whereas CreateNew passes on only the label.
  auto* f = new TClipFeedReader(KeepId{}, Id);
  f->Link(After, Folder);
  return f;
}

TClipFolder* TClipFeedReader::CreateNew(TClipItem* After, TClipFolder* Folder) const {
  return Create<TClipFeedReader>(After, Folder, Label);
}

// Returns true once the attribute is consumed; names unknown here are left to the folder class. A
// userttl that isn't a valid number reads as 1440.
bool TClipFeedReader::ReadAttribute(TKVXMLReader& Reader) {
  const std::u16string& n = Reader.Name;
  if (n == u"url") Url = Reader.Value;
  else if (n == u"autorefresh") AutoRefresh = Reader.AttributeAsBoolean();
  else if (n == u"purgeclips") PurgeClips = Reader.AttributeAsBoolean();
  else if (n == u"pubdate") PubDate = XSDToDateTime(Reader.AttributeValue(), true);
  else if (n == u"refreshdate") RefreshDate = XSDToDateTime(Reader.AttributeValue(), true);
  else if (n == u"userttl") UserTTL = DecimalOr(Reader.AttributeValue(), 1440);
  else return TClipFolder::ReadAttribute(Reader);
  return true;
}

void TClipFeedReader::WriteAttributes(TKVXMLWriter& Writer) const {
  TClipFolder::WriteAttributes(Writer);
  Writer.WriteAttribute("url", Url);
  if (AutoRefresh) Writer.WriteAttributeRaw("autorefresh", "1");
  if (PurgeClips) Writer.WriteAttributeRaw("purgeclips", "1");
  // Dates below day 365, such as 0, count as not set and are left out. ReadAttribute then never
  // sees them, and a loaded folder keeps its initial value.
  if (PubDate >= 365) Writer.WriteAttributeRaw("pubdate", Utf16ToUtf8(DateTimeToXSD(PubDate)));
  if (RefreshDate >= 365) Writer.WriteAttributeRaw("refreshdate", Utf16ToUtf8(DateTimeToXSD(RefreshDate)));
  if (UserTTL > 0) Writer.WriteAttributeRaw("userttl", Decimal(UserTTL));
}

void TClipFeedWriter::Assign(const TClipItem& Source) {
  TClipFolder::Assign(Source);
  if (auto* f = dynamic_cast<const TClipFeedWriter*>(&Source)) {
    Description = f->Description;
    Url = f->Url;
    Copyright = f->Copyright;
    WriteFile = f->WriteFile;
    WriteFtp = f->WriteFtp;
    FileName = f->FileName;
    FtpServer = f->FtpServer;
    FtpLogin = f->FtpLogin;
    FtpPassword = f->FtpPassword;
    FtpPath = f->FtpPath;
    FtpPort = f->FtpPort;
    PubDate = f->PubDate;
  }
}

TClipFolder* TClipFeedWriter::CreateSame(TClipItem* After, TClipFolder* Folder) const {
  auto* f = new TClipFeedWriter(KeepId{}, Id);
  f->Link(After, Folder);
  return f;
}

TClipFolder* TClipFeedWriter::CreateNew(TClipItem* After, TClipFolder* Folder) const {
  return Create<TClipFeedWriter>(After, Folder, Label);
}

// An ftpport that isn't a valid number reads as 21, the standard FTP port.
bool TClipFeedWriter::ReadAttribute(TKVXMLReader& Reader) {
  const std::u16string& n = Reader.Name;
  if (n == u"description") Description = Reader.Value;
  else if (n == u"url") Url = Reader.Value;
  else if (n == u"copyright") Copyright = Reader.Value;
  else if (n == u"filename") FileName = Reader.Value;
  else if (n == u"ftpserver") FtpServer = Reader.Value;
  else if (n == u"ftplogin") FtpLogin = Reader.Value;
  else if (n == u"ftppassword") FtpPassword = Reader.Value;
  else if (n == u"ftppath") FtpPath = Reader.Value;
  else if (n == u"writefile") WriteFile = Reader.AttributeAsBoolean();
  else if (n == u"writeftp") WriteFtp = Reader.AttributeAsBoolean();
  else if (n == u"ftpport") FtpPort = DecimalOr(Reader.AttributeValue(), 21);
  else if (n == u"pubdate") PubDate = XSDToDateTime(Reader.AttributeValue(), true);
  else return TClipFolder::ReadAttribute(Reader);
  return true;
}

void TClipFeedWriter::WriteAttributes(TKVXMLWriter& Writer) const {
  TClipFolder::WriteAttributes(Writer);
  Writer.WriteAttribute("description", Description);
  Writer.WriteAttribute("url", Url);
  // Optional texts that are blank are left out, so a value of spaces only doesn't survive saving.
  // Description and url are written even when empty.
  if (!TrimmedEmpty(Copyright)) Writer.WriteAttribute("copyright", Copyright);
  if (WriteFile) Writer.WriteAttributeRaw("writefile", "1");
  if (!TrimmedEmpty(FileName)) Writer.WriteAttribute("filename", FileName);
  if (WriteFtp) Writer.WriteAttributeRaw("writeftp", "1");
  if (!TrimmedEmpty(FtpServer)) Writer.WriteAttribute("ftpserver", FtpServer);
  // Port 21 is implied by leaving the attribute out, as are zero and negative values.
  if (FtpPort > 0 && FtpPort != 21) Writer.WriteAttributeRaw("ftpport", Decimal(FtpPort));
  if (!TrimmedEmpty(FtpLogin)) Writer.WriteAttribute("ftplogin", FtpLogin);
  if (!TrimmedEmpty(FtpPassword)) Writer.WriteAttribute("ftppassword", FtpPassword);
  if (!TrimmedEmpty(FtpPath)) Writer.WriteAttribute("ftppath", FtpPath);
  if (PubDate >= 365) Writer.WriteAttributeRaw("pubdate", Utf16ToUtf8(DateTimeToXSD(PubDate)));
}

}  // namespace vtq
