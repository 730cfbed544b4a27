// The file-system tree as XML: a node's attributes and its subtree.
#include <cstdint>
#include <string>

#include "data/messages.h"
#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/format.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// Whether a child is written in a mode.
bool WrittenInMode(const TFSFolder& Child, int Mode) {
  // Modes 0, 1 and 2 widen step by step, so a child written in a lower mode is also written in the
  // higher ones. A child with three included files and no marks below is skipped in mode 0 and
  // written in mode 1.
  switch (Mode) {
    case 0:
      return Child.MarksBelow;
    case 1:
      return Child.IncludedFiles > 0 || Child.MarksBelow;
    case 2:
      return Child.IncludedFiles > 0 || Child.ResultsBelow || Child.MarksBelow;
    default:
      return true;
  }
}

// The text must be a number up to its last character. For "12x" stoll stops after two characters,
// used is 2 against a size of 3, and the value is refused.
int64_t ReadInteger(const std::u16string& Text) {
  const std::string s = Utf16ToUtf8(Text);
  size_t used = 0;
  int64_t value = 0;
  try {
    value = std::stoll(s, &used, 10);
  } catch (const std::exception&) {
    used = 0;
  }
  // The test for empty text is needed on its own, because there used and the size are both 0 and
  // would compare as equal.
  if (s.empty() || used != s.size()) throw EKVXMLReader(Format(msg::kXmlInvalidTypedValue, {Text, u"xsd:integer"}));
  return value;
}

}  // namespace

// Writes attributes only, so it has to run before the first child element is begun. Most values
// are written only when they are set, and LoadFromXML leaves a field alone when its attribute is
// absent.
void TFSFolder::SaveToXML(TKVXMLWriter& Writer, int Mode) {
  Writer.WriteAttribute("name", Name);
  if (Mark != TFSMark::Clear) Writer.WriteAttributeRaw("mark", ToIdentifierUtf8(Mark));
  // A folder's own masks are stored only while the selection has no masks for the whole of it.
  // Selection is read for containers alone, and must not be null for them.
  if (IsContainer() && !Selection->SelectionWideMasks()) {
    if (RegexMasks) Writer.WriteAttributeRaw("regexmasks", "1");
    if (!IncludeMasks.empty()) Writer.WriteAttribute("includemasks", IncludeMasks);
    if (!ExcludeMasks.empty()) Writer.WriteAttribute("excludemasks", ExcludeMasks);
    if (!IncludeMasksFolders.empty()) Writer.WriteAttribute("includemasksfolders", IncludeMasksFolders);
    if (!ExcludeMasksFolders.empty()) Writer.WriteAttribute("excludemasksfolders", ExcludeMasksFolders);
  }
  // Mode 0 ends with the name, the mark and the masks; existence and inclusion are left out.
  if (Mode == 0) return;
  if (!Exists) Writer.WriteAttributeRaw("exists", "0");
  if (Included != TFSIncluded::NotIncluded) Writer.WriteAttributeRaw("included", ToIdentifierUtf8(Included));
  if (IsContainer() && IncludedFiles > 0) Writer.WriteAttributeRaw("includedfiles", std::to_string(IncludedFiles));
  if (IsContainer() && IncludedSize > 0) Writer.WriteAttributeRaw("includedsize", std::to_string(IncludedSize));
}

void TFSFile::SaveToXML(TKVXMLWriter& Writer, int Mode) {
  TFSFolder::SaveToXML(Writer, Mode);
  // Tested again here, since the return in the base method ends only that call.
  if (Mode == 0) return;
  // A date of 365 or less is left out, while the size is written even when it is 0.
  if (FileDate > 365) Writer.WriteAttributeRaw("filedate", Utf16ToUtf8(DateTimeToXSD(FileDate)));
  Writer.WriteAttributeRaw("filesize", std::to_string(FileSize));
}

// The caller has already opened this node's element and closes it afterwards. Mode goes down
// unchanged, and a child that is skipped takes its whole subtree with it.
void TFSFolder::WriteXMLTree(TKVXMLWriter& Writer, int Mode) {
  SaveToXML(Writer, Mode);
  for (auto& f : Folders) {
    if (!WrittenInMode(*f, Mode)) continue;
    Writer.BeginElement("folder");
    f->WriteXMLTree(Writer, Mode);
    Writer.EndElement("folder");
  }
  for (auto& f : Files) {
    // Archives are left out in every mode, even those that write all other children.
    if (f->IsArchive() || !WrittenInMode(*f, Mode)) continue;
    Writer.BeginElement("file");
    f->WriteXMLTree(Writer, Mode);
    Writer.EndElement("file");
  }
}

void TFSSuperNode::WriteXMLTree(TKVXMLWriter& Writer, int Mode) {
  SaveToXML(Writer, Mode);
  // The element name depends on this node, not on the child: children of a node with a parent are
  // drives, those of the topmost node are servers.
  const std::string_view element = Parent ? "drive" : "server";
  for (auto& f : Folders) {
    if (!WrittenInMode(*f, Mode)) continue;
    Writer.BeginElement(element);
    f->WriteXMLTree(Writer, Mode);
    Writer.EndElement(element);
  }
}

// Handles the one attribute the reader stands on, so it is called once for each attribute.
void TFSFolder::LoadFromXML(TKVXMLReader& Reader, const std::u16string& Version) {
  const std::u16string& name = Reader.Name;
  if (name == u"name") {
    Name = Reader.Value;
  } else if (name == u"regexmasks") {
    RegexMasks = Reader.AttributeAsBoolean();
  } else if (name == u"includemasks") {
    IncludeMasks = Reader.Value;
  } else if (name == u"excludemasks") {
    ExcludeMasks = Reader.Value;
  } else if (name == u"exists") {
    Exists = Reader.AttributeAsBoolean();
  } else if (name == u"included") {
    Included = StringToFSIncluded(Reader.AttributeValue());
  } else if (name == u"includedfiles") {
    const int64_t v = ReadInteger(Reader.AttributeValue());
    // The value is read in 64 bits and checked before the cast, so 2147483648 is refused instead
    // of being cut to a wrong count.
    if (v < INT32_MIN || v > INT32_MAX)
      throw EKVXMLReader(Format(msg::kXmlInvalidTypedValue, {Reader.AttributeValue(), u"xsd:int"}));
    IncludedFiles = static_cast<int32_t>(v);
  } else if (name == u"includedsize") {
    // For a version such as "4" this branch takes every name not matched above, so "mark" and the
    // folder masks are refused there. An empty version goes on to the newer names.
    IncludedSize = ReadInteger(Reader.AttributeValue());
  } else if (!Version.empty() && Version[0] < u'5') {
    if (name == u"marked") {
      // Recurse is kept, so "marked" and "recursemasks" give the same mark in either order.
      if (Reader.AttributeAsBoolean() && Mark != TFSMark::Recurse) Mark = TFSMark::Marked;
    } else if (name == u"unmarked") {
      if (Reader.AttributeAsBoolean()) Mark = TFSMark::Unmarked;
    } else if (name == u"recursemasks") {
      if (Reader.AttributeAsBoolean()) Mark = TFSMark::Recurse;
    } else {
      throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {name, GetTypeTag()}));
    }
  } else if (name == u"mark") {
    Mark = StringToFSMark(Reader.AttributeValue());
  } else if (name == u"includemasksfolders") {
    IncludeMasksFolders = Reader.Value;
  } else if (name == u"excludemasksfolders") {
    ExcludeMasksFolders = Reader.Value;
  } else {
    throw EKVXMLReader(Format(msg::kXmlInvalidAttribute, {name, GetTypeTag()}));
  }
}

// Takes the file's own attributes and passes the rest to the folder. "compressed" and "format" are
// accepted and dropped, as are three role and kind names in version 3; without these branches the
// folder would throw on them.
void TFSFile::LoadFromXML(TKVXMLReader& Reader, const std::u16string& Version) {
  const std::u16string& name = Reader.Name;
  if (name == u"filedate") {
    const std::u16string value = Reader.AttributeValue();
    static constexpr char16_t kShape[] = u"dddd-dd-ddTdd:dd:dd";
    bool valid = value.size() >= 19;
    // Each "d" in the shape stands for one digit, and the rest must match exactly, as in
    // "2024-05-01T12:30:00". Text after the 19th character is not checked here. Testing valid
    // first keeps a short value from being read past its end.
    for (size_t i = 0; valid && i < 19; ++i)
      valid = kShape[i] == u'd' ? value[i] >= u'0' && value[i] <= u'9' : value[i] == kShape[i];
    if (!valid) throw EKVXMLReader(Format(msg::kXmlInvalidTypedValue, {value, u"xsd:dateTime"}));
    FileDate = XSDToDateTime(value, false);
  } else if (name == u"filesize") {
    FileSize = ReadInteger(Reader.AttributeValue());
  } else if (name == u"compressed" || name == u"format") {
  } else if (!Version.empty() && Version[0] == u'3' &&
             (name == u"resultsrole" || name == u"syntaxrole" || name == u"kind")) {
  } else {
    TFSFolder::LoadFromXML(Reader, Version);
  }
}

}  // namespace vtq
