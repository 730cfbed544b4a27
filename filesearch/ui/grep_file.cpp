/*
 * Turns the GREP panel's settings and a regex action into a GREP file and back, and cuts folder
 * lists into items. Writing always produces XML. Reading asks the XML reader for an encoding
 * first: when it detects one the document is parsed as XML, otherwise the stream is rewound and
 * read as the binary form. Both paths fill a local record that replaces the caller's at the very
 * end, so an exception on the way leaves the caller's settings as they were.
 */
#include "filesearch/ui/grep_file.h"

#include <vector>

#include "data/messages.h"
#include "data/vanto_action.h"
#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "filesearch/ui/messages.h"
#include "platform/format.h"
#include "platform/streams.h"

namespace vtq {

namespace {

constexpr char kGREPSignature[] = "Vantorique GREP";
// Counts the characters without the terminating zero (10 + 1 + 4 = 15) and has to follow the text
// above, since it sizes both the read and the comparison.
constexpr int64_t kGREPSignatureLength = 15;

[[noreturn]] void NotAGREPFile() { throw Exception(kNotAGREPFile); }
[[noreturn]] void GREPFileNewer() { throw Exception(Format(kGREPFileNewer, {kVantoriqueWebSite})); }

bool IsBlank(char16_t C) { return C <= u' '; }

// The fields of the binary form; running out of bytes means the file is
// not a GREP file.
class TGREPBinaryFields {
 public:
  // Holds a reference and no buffer, so the fields start exactly where the previous reader of the
  // stream stopped.
  explicit TGREPBinaryFields(TStream& Stream) : s_(Stream) {}
  uint8_t Byte() {
    uint8_t b = 0;
    if (s_.Read(&b, 1) != 1) NotAGREPFile();
    return b;
  }
  std::u16string String() {
    // The count is in code units, not bytes: a count of 3 takes 2 + 6 = 8 bytes from the stream,
    // and 0 gives an empty string.
    const uint16_t n = static_cast<uint16_t>(Byte() | Byte() << 8);
    std::u16string text;
    text.reserve(n);
    for (uint16_t i = 0; i < n; ++i) text.push_back(static_cast<char16_t>(Byte() | Byte() << 8));
    return text;
  }

 private:
  TStream& s_;
};

std::unique_ptr<TVantoAction> ReadBinaryForm(TStream& Stream, int64_t Start, TGREPSettings& Out) {
  // Detecting the encoding may already have consumed bytes, so the signature is looked for from
  // the remembered position.
  Stream.SetPosition(Start);
  char signature[kGREPSignatureLength] = {};
  if (Stream.Read(signature, kGREPSignatureLength) != kGREPSignatureLength ||
      std::string_view(signature, kGREPSignatureLength) != kGREPSignature)
    NotAGREPFile();
  TGREPBinaryFields in(Stream);
  if (in.Byte() != 2) GREPFileNewer();
  std::unique_ptr<TVantoAction> action;
  // A failure inside the action's data is reported as an unreadable file, with the same message as
  // a wrong signature.
  try {
    action = TVantoAction::CreateFromBinary(2, Stream);
  } catch (const Exception&) {
    NotAGREPFile();
  }
  // The fields carry no names or separators, so the order of these reads is the format; moving one
  // would shift everything after it.
  TGREPSettings s;
  s.Folders = in.String();
  s.Masks = in.String();
  // The types are raw bytes: values outside the vocabularies make the file
  // unreadable rather than reaching the writer or the engine.
  const uint8_t target = in.Byte();
  s.TargetLocation = in.String();
  const uint8_t backup = in.Byte();
  s.BackupLocation = in.String();
  if (target >= kTargetTypeCount || backup >= kBackupTypeCount) NotAGREPFile();
  s.TargetType = static_cast<TTargetType>(target);
  s.BackupType = static_cast<TBackupType>(backup);
  s.Recurse = in.Byte() != 0;
  s.InvertMasks = in.Byte() != 0;
  s.Lines = in.Byte() != 0;
  s.InvertResults = in.Byte() != 0;
  // The binary form has no byte for this setting; it is on, as it is by default for XML versions
  // 3.x.
  s.Binary = true;
  Out = std::move(s);
  return action;
}

}  // namespace

std::u16string TrimBlanks(const std::u16string& Text) {
  // Text of blanks alone ends with b equal to e and gives an empty string.
  size_t b = 0, e = Text.size();
  while (b < e && IsBlank(Text[b])) ++b;
  while (e > b && IsBlank(Text[e - 1])) --e;
  return Text.substr(b, e - b);
}

// For example, "C:\a;b"; D:\c,, gives C:\a;b and D:\c: the first semicolon is inside quotes, and
// the two empty pieces at the end are dropped. A quote that is never closed makes the rest of the
// text one item.
std::vector<std::u16string> SplitFolderList(const std::u16string& Folders) {
  std::vector<std::u16string> items;
  const auto add = [&items](std::u16string_view Item) {
    size_t b = 0, e = Item.size();
    while (b < e && (IsBlank(Item[b]) || Item[b] == u'"')) ++b;
    while (e > b && (IsBlank(Item[e - 1]) || Item[e - 1] == u'"')) --e;
    if (e > b) items.emplace_back(Item.substr(b, e - b));
  };
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i < Folders.size(); ++i) {
    const char16_t c = Folders[i];
    if (c == u'"') {
      quoted = !quoted;
    } else if (!quoted && (c == u',' || c == u';')) {
      add(std::u16string_view(Folders).substr(start, i - start));
      start = i + 1;
    }
  }
  // The last piece has no separator behind it. After a trailing separator start equals the size,
  // which is still valid for substr and yields an empty piece.
  add(std::u16string_view(Folders).substr(start));
  return items;
}

void WriteGREPFile(TStream& Stream, const TGREPSettings& S, const TVantoAction& Action) {
  TKVXMLWriter w(Stream, true);
  w.WriteHeader(false, false, false);
  w.BeginElement("vtq:vantorique");
  w.WriteAttributeRaw("xmlns:vtq", kGREPFileNamespace);
  w.WriteAttributeRaw("version", "4.4");
  w.BeginElement("grepfile");
  // A target type of None is expressed by leaving the attribute out, and its location is then not
  // saved either.
  if (S.TargetType != TTargetType::None) {
    w.WriteAttributeRaw("targettype", ToIdentifierUtf8(S.TargetType));
    if (!S.TargetLocation.empty()) w.WriteAttribute("targetlocation", S.TargetLocation);
  }
  if (S.BackupType != TBackupType::None) {
    w.WriteAttributeRaw("backuptype", ToIdentifierUtf8(S.BackupType));
    if (S.BackupType != TBackupType::History && !S.BackupLocation.empty())
      w.WriteAttribute("backuplocation", S.BackupLocation);
  }
  // Flags that are off are left out; this works because the reader starts them as false for
  // version 4.4.
  const auto flag = [&w](const char* Name, bool Value) {
    if (Value) w.WriteAttributeRaw(Name, "1");
  };
  flag("recurse", S.Recurse);
  flag("invertmasks", S.InvertMasks);
  flag("binary", S.Binary);
  flag("lines", S.Lines);
  flag("invertresults", S.InvertResults);
  // Attributes of grepfile must be written before this child begins, and the action must come
  // before the folders and masks because the reader insists on it as the first child.
  w.BeginElement("action");
  Action.WriteXML(w, true);
  w.EndElement("action");
  if (!S.Folders.empty()) w.WriteElement("folders", S.Folders);
  if (!S.Masks.empty()) w.WriteElement("masks", S.Masks);
  w.EndElement("grepfile");
  w.EndElement("vtq:vantorique");
  w.Flush();
}

std::unique_ptr<TVantoAction> ReadGREPFile(TStream& Stream, TGREPSettings& Settings) {
  // Taken before the XML reader touches the stream, for the binary form's rewind.
  const int64_t start = Stream.Position();
  std::unique_ptr<TVantoAction> action;
  TGREPSettings s;
  {
    TKVXMLReader reader(Stream, true, true);
    if (!reader.DetectEncoding()) {
      action = ReadBinaryForm(Stream, start, s);
    } else {
      if (!reader.NextElement() || reader.Name != u"vantorique") NotAGREPFile();
      bool hasVersion = false;
      bool older = false;
      // Other attributes of the root, such as the namespace declaration, are skipped, while an
      // unlisted version value is refused as newer.
      while (reader.NextAttribute()) {
        if (reader.Name != u"version" || !reader.Prefix.empty()) continue;
        const std::u16string& v = reader.Value;
        if (v == u"4.4" || v == u"4.3" || v == u"4.2" || v == u"4.1" || v == u"4.0") {
          older = false;
        } else if (v == u"3.2" || v == u"3.1") {
          older = true;
        } else if (v == u"3.0") {
          older = true;
          // Set before the action, folders and masks are read through this same reader.
          reader.Base64Data = false;
        } else {
          GREPFileNewer();
        }
        hasVersion = true;
      }
      if (!hasVersion || !reader.HasContent || !reader.NextElement() || reader.Name != u"grepfile") NotAGREPFile();
      // Only a default: a binary attribute in the loop below overrides it.
      s.Binary = older;
      while (reader.NextAttribute()) {
        const std::u16string& name = reader.Name;
        if (!reader.Prefix.empty()) {
          throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {reader.Prefix + u":" + name, u"grepfile"}));
        } else if (name == u"targettype") {
          s.TargetType = StringToTargetType(reader.Value);
        } else if (name == u"targetlocation") {
          s.TargetLocation = reader.Value;
        } else if (name == u"backuptype") {
          s.BackupType = StringToBackupType(reader.Value);
        } else if (name == u"backuplocation") {
          s.BackupLocation = reader.Value;
        } else if (name == u"recurse") {
          s.Recurse = reader.AttributeAsBoolean();
        } else if (name == u"invertmasks") {
          s.InvertMasks = reader.AttributeAsBoolean();
        } else if (name == u"binary") {
          s.Binary = reader.AttributeAsBoolean();
        } else if (name == u"lines") {
          s.Lines = reader.AttributeAsBoolean();
        } else if (name == u"invertresults") {
          s.InvertResults = reader.AttributeAsBoolean();
        } else {
          throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {name, u"grepfile"}));
        }
      }
      if (!reader.HasContent || !reader.NextElement() || reader.Name != u"action")
        throw EKVXMLReader(Format(msg::kXmlMissingChild, {u"action", u"grepfile"}));
      action = TVantoAction::ReadXML(reader, older);
      // Folders and masks may come in either order or be absent; a repeated element replaces the
      // earlier text.
      while (reader.NextElement()) {
        if (reader.Name == u"folders") s.Folders = reader.ReadElementText();
        else if (reader.Name == u"masks") s.Masks = reader.ReadElementText();
        else throw EKVXMLReader(Format(msg::kXmlInvalidChild, {reader.Name, u"grepfile"}));
      }
      reader.CheckEndTag(u"grepfile");
    }
  }
  if (!action) NotAGREPFile();
  Settings = std::move(s);
  return action;
}

}  // namespace vtq
