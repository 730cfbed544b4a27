// Lists the engine writes into a run's single target once every file is
// searched: the files with results of a "find" or "findname" run (their
// names, relative paths or full paths), and the unique matches over all files
// of a run that groups them, in the order the action asks for. Each entry is
// written alone, the between text only between two entries; a file list
// without a between text has one entry per line (CR LF).
//
// Also here: the byte-order mark a shared target starts with when the data
// format of its path asks for one.
#include <string>
#include <vector>

#include "buffer/block_store.h"
#include "buffer/encoding_conversion.h"
#include "buffer/encoding_helpers.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_targets.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "platform/utf.h"

namespace vtq {

namespace {

// Text in a shared target's working encoding (UTF-16 LE for a stateful one).
std::string ListForm(const std::u16string& Text, EncodingId Encoding) {
  if (Text.empty()) return {};
  auto buffer = TKVEditorDataBuffered::CreateFromString(Text, IsStatefulEncoding(Encoding) ? encUtf16le : Encoding);
  const TBytes b = buffer->GetBytes(0, buffer->Size);
  return std::string(b.begin(), b.end());
}

// The path of a listed file relative to the marked folder that governs it
// (the name alone for a marked file or a file in a marked folder).
std::u16string RelativeListPath(const TResultsFileSource& File) {
  TFSFolder* node = File.FileNode;
  const std::u16string full = WithoutTrailingSlash(File.Path);
  const std::u16string name = full.substr(full.find_last_of(u'/') + 1);
  if (!node) return name;
  TFSFolder* parent = node->Parent;
  if (node->IsMarked() || !parent || parent->IsMarked()) return name;
  TFSFolder* governing = parent->GetGoverningNode(false, false, false);
  if (!governing || !governing->IsAncestorOf(parent)) return name;
  return parent->GetRelativePath(governing, true) + name;
}

// The entry of File in a file list for Part: its name, relative path or
// full path (the folder and any-item parts name the same three).
std::u16string ListEntry(const TResultsFileSource& File, TPathPart Part) {
  const std::u16string full = WithoutTrailingSlash(File.Path);
  switch (uint8_t(Part) % 3) {
    case 0:
      return full.substr(full.find_last_of(u'/') + 1);
    case 1:
      return RelativeListPath(File);
    default:
      return full;
  }
}

}  // namespace

std::string TBrontavelCore::SharedTargetPreamble(const std::u16string& Path, EncodingId Encoding, bool LoadedBom,
                                                 bool HasBuffer) const {
  if (Encoding == 0 || IsStatefulEncoding(Encoding) || !FileSelection) return {};
  if (!FileSelection->GetFormatFlag(Path, LoadedBom, HasBuffer)) return {};
  const uint8_t* bytes = BomBytes(Encoding);
  return bytes ? std::string(reinterpret_cast<const char*>(bytes), size_t(BomLength(Encoding))) : std::string();
}

bool TBrontavelCore::WritesListTarget() const {
  if (!Results || Results->RunMode == 0 || Action.TargetType != TTargetType::Single) return false;
  return Action.ActionType == TActionType::Find || Action.ActionType == TActionType::Findname ||
         Action.GroupsFiles();
}

// The between text of a list: the line break of the target's style, the
// action's between text, or (a file list without one) CR LF.
std::string TBrontavelCore::ListBetween(EncodingId Encoding, bool FileList) const {
  const TBrontavelAction& a = Action;
  const bool bytes = Encoding == 0;
  std::string between;
  switch (a.CollectBetweenType) {
    case TCollectBetweenType::LineBreak: {
      const TLineBreakStyle style = a.TargetLineBreakStyle;
      const char16_t* lineBreak = style == TLineBreakStyle::Lf ? u"\n" : style == TLineBreakStyle::Cr ? u"\r" : u"\r\n";
      between = bytes ? Utf16ToUtf8(lineBreak) : ListForm(lineBreak, Encoding);
      break;
    }
    case TCollectBetweenType::All:
    case TCollectBetweenType::Same:
    case TCollectBetweenType::Dual:
      between = bytes ? a.BetweenBytes : ListForm(a.BetweenText, Encoding);
      break;
    default:
      break;
  }
  if (between.empty() && FileList) between = ListForm(u"\r\n", Encoding);
  return between;
}

std::unique_ptr<TSingleTargetBuilder> TBrontavelCore::BuildListTarget() {
  const bool fileList = Action.ActionType == TActionType::Find || Action.ActionType == TActionType::Findname;
  // A file list is text; grouped matches keep the encoding the first file
  // fixed (bytes for a hex search).
  EncodingId encoding = single_target_encoding_;
  if (fileList)
    encoding = Action.TargetEncoding != 0 ? Action.TargetEncoding : encUtf8;
  else if (!single_target_encoding_set_)
    encoding = SharedTargetEncoding(encUtf8);
  TSharedTargetSettings settings = SharedTargetSettings(encoding);
  if (fileList && encoding == 0) return nullptr;
  settings.Order = TTargetOrder::None;
  // A file list has no file whose state it could keep; grouped matches
  // keep the first file's.
  settings.Texts.Preamble = SharedTargetPreamble(Action.TargetLocation, encoding, single_target_bom_, !fileList);
  if (fileList && Action.UseHeaderFooter) {
    // A file list has no byte forms: the header and footer are text.
    settings.Texts.Header = ListForm(Action.TargetHeaderText, encoding);
    settings.Texts.Footer = ListForm(Action.TargetFooterText, encoding);
  }
  const std::string between = ListBetween(encoding, fileList);
  auto builder = std::make_unique<TSingleTargetBuilder>(Action.TargetLocation, settings);
  TSharedTargetPart* part = builder->GetPart(u"", 0);
  bool first = true;
  auto add = [&](const std::string& Entry) {
    if (!first) part->Data += between;
    first = false;
    part->WriteRecord(Entry);
    ++part->Items;
  };
  TWriteSyncScope write(Results->Lock);
  if (fileList) {
    auto& files = Results->Files;
    const int32_t order = int32_t(Action.TargetOrder);
    files.PrepareOrder(order);
    for (int32_t i = 0; i < files.GetCount(); ++i) {
      const TResultsFileSource* f = files.GetOrdered(i, order);
      if (f->Matched) add(ListForm(ListEntry(*f, Action.PathPart), encoding));
    }
  } else {
    const int32_t n = Results->GetUniqueAlphaCount();
    for (int32_t i = 0; i < n; ++i) {
      TResultsUniqueGlobalMatch* item = nullptr;
      switch (Action.CollectSort) {
        case TResultsSortMatchesOption::AlphaInc:
          item = Results->GetUniqueMatchesAlpha(i);
          break;
        case TResultsSortMatchesOption::AlphaDec:
          item = Results->GetUniqueMatchesAlpha(n - 1 - i);
          break;
        case TResultsSortMatchesOption::TotalInc:
          item = Results->GetUniqueMatchesCounted(i);
          break;
        default:
          item = Results->GetUniqueMatchesCounted(n - 1 - i);
          break;
      }
      add(encoding == 0 ? item->Bytes : ListForm(item->Text, encoding));
    }
  }
  if (first) return nullptr;  // nothing to list: no target
  builder->AddPart(part);
  return builder;
}

}  // namespace vtq
