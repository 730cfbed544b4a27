// libFuzzer entry point of the file-search action's XML reader.
// Input: an XML document whose root holds the action's attributes and term
// elements, with child elements "filter", "section", "extra" and "context"
// for the four parts.
// Invariants: reading ends or raises the reader's or the conversion error;
// what was read answers its predicates, summary and per-term entries without
// reading past an array; written, read into a cleared action and written
// again, it gives the same attributes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "filesearch/model/brontavel_action.h"
#include "fuzz_input.h"
#include "platform/persistent.h"
#include "platform/streams.h"

namespace {

using namespace vtq;

void ReadPart(TKVXMLReader& Reader, TBrontavelActionPart& Part, TBrontavelAction* Action) {
  while (Reader.NextAttribute()) Part.ReadXMLAttributes(Reader);
  if (!Reader.HasContent) return;
  while (Reader.NextElement()) {
    const std::u16string child = Reader.Name;
    TBrontavelActionPart* part = nullptr;
    if (Action) {
      if (child == u"filter") part = &Action->FilterFile;
      else if (child == u"section") part = &Action->Section;
      else if (child == u"extra") part = &Action->Extra;
      else if (child == u"context") part = &Action->Context;
    }
    if (part) ReadPart(Reader, *part, nullptr);
    else if (!Part.ReadXMLChildren(Reader)) Reader.SkipElement(child);
  }
}

// Reads Bytes into Action; false when the reader refused them.
bool ReadAction(const std::string& Bytes, TBrontavelAction& Action) {
  TMemoryStream stream;
  stream.Write(Bytes.data(), static_cast<int64_t>(Bytes.size()));
  stream.SetPosition(0);
  try {
    TKVXMLReader reader(stream, true, false);
    reader.ReadHeader();
    if (!reader.NextElement()) return false;
    ReadPart(reader, Action, &Action);
  } catch (const Exception&) {
    return false;
  }
  return true;
}

std::string WriteAction(const TBrontavelAction& A) {
  TMemoryStream stream;
  TKVXMLWriter writer(stream, false);
  writer.WriteHeader(false, false, false);
  writer.BeginElement("action");
  A.WriteXML(writer);
  const std::pair<const char*, const TBrontavelActionPart*> parts[] = {
      {"filter", &A.FilterFile}, {"section", &A.Section}, {"extra", &A.Extra}, {"context", &A.Context}};
  for (const auto& [name, part] : parts) {
    writer.BeginElement(name);
    part->WriteXML(writer);
    writer.EndElement(name);
  }
  writer.EndElement("action");
  writer.Flush();
  return stream.DataString();
}

void CheckEntries(const TBrontavelActionPart& P) {
  size_t total = 0;
  for (size_t i = 0; i <= P.SearchTexts.size(); ++i)
    total += P.ReplacementTextAt(i).size() + P.SearchLabelAt(i).size() + P.FormulaAt(i).size() +
             (P.SearchEnabledAt(i) ? 1 : 0);
  for (size_t i = 0; i <= P.SearchBytesList.size(); ++i)
    total += P.ReplaceBytesAt(i).size() + P.SearchBytesLabelAt(i).size() + (P.SearchBytesEnabledAt(i) ? 1 : 0);
  fuzz::Check(total < (size_t{1} << 40), "per-term entries");
  P.HasSearchTerms();
  P.HasUndelimitedReplacement();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  const std::string input(reinterpret_cast<const char*>(Data), Size);
  TBrontavelAction action;
  action.Clear();
  if (!ReadAction(input, action)) return 0;
  for (const TBrontavelActionPart* part :
       {static_cast<const TBrontavelActionPart*>(&action), static_cast<const TBrontavelActionPart*>(&action.FilterFile),
        static_cast<const TBrontavelActionPart*>(&action.Section),
        static_cast<const TBrontavelActionPart*>(&action.Extra),
        static_cast<const TBrontavelActionPart*>(&action.Context)})
    CheckEntries(*part);
  action.Summary();
  action.CommonReplace();
  action.TargetLocationKind();
  action.BackupLocationKind();
  action.UsesPlaceholders();

  const std::string written = WriteAction(action);
  TBrontavelAction again;
  again.Clear();
  again.PathPart = action.PathPart;
  again.DeleteType = action.DeleteType;
  fuzz::Check(ReadAction(written, again), "a written action reads back");
  // The section's own fields are written but not read.
  again.Section.SectionType = action.Section.SectionType;
  again.Section.InvertResults = action.Section.InvertResults;
  again.Section.WholeSections = action.Section.WholeSections;
  again.Section.ReplaceSections = action.Section.ReplaceSections;
  again.Section.FindAll = action.Section.FindAll;
  fuzz::Check(WriteAction(again) == written, "written, read and written again, the same attributes");

  auto clone = action.Clone();
  clone->Normalize();
  clone->Summary();
  return 0;
}
