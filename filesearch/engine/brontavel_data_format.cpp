// How a worker turns an opened file into the text it searches: the file's
// data format (the selection's configuration by path and name) gives the
// encoding it starts in and the detections that may change it, in this
// order: a byte-order mark, an XML declaration, an HTML charset, then what
// the bytes look like (which also tells binary data). A file in a stateful
// encoding (UTF-7, the ISO-2022 family, HZ, TSCII) is decoded whole into
// UTF-16 before the search: its bytes cannot be read from the middle.
#include <algorithm>
#include <cstring>

#include "buffer/block_store.h"
#include "buffer/contiguous_store.h"
#include "buffer/encoding_conversion.h"
#include "buffer/encoding_detection.h"
#include "buffer/stream_reader.h"
#include "data/xml_reader.h"
#include "filesearch/engine/ascii_run_pattern.h"
#include "filesearch/engine/brontavel_core.h"
#include "filesearch/engine/brontavel_threads.h"
#include "filesearch/model/file_selection.h"
#include "filesearch/model/fs_tree.h"
#include "pattern/pattern_matcher.h"
#include "regex/html_encoding_detector.h"
#include "settings/prefs_base.h"
#include "text/encodings.h"

namespace vtq {

namespace {

constexpr int32_t kDetectionWindow = 65536;
constexpr EncodingId kDecodedEncoding = 6;  // UTF-16 LE

// The encodings an XML declaration is read in as they are (the others are
// read as UTF-8 while the declaration is looked for).
bool IsUnicodeFileEncoding(EncodingId E) {
  switch (E) {
    case 1: case 4: case 5: case 6: case 7: case 140: case 141: case 142: case 143: return true;
    default: return false;
  }
}

// Whether data read as UTF-8 for its XML declaration can hold one: the
// declaration is looked for only after leading bytes that are "<?" in one of
// the forms ParseXMLDeclaration knows, and each of them begins with 00, 3C
// or 4C.
bool MayOpenXmlDeclaration(const uint8_t* Bytes, int32_t Length) {
  return Length > 0 && (Bytes[0] == 0x00 || Bytes[0] == 0x3C || Bytes[0] == 0x4C);
}

// Whether the data can begin with a tag: its first character that is not
// white space is "<" (looked for in the bytes, skipping the zero bytes of
// UTF-16 and UTF-32). Saves the HTML detection's look at every other file.
bool MayStartWithTag(const uint8_t* Bytes, int32_t Length) {
  for (int32_t i = 0; i < std::min(Length, 4096); ++i) {
    const uint8_t b = Bytes[i];
    if (b == 0 || b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\f' || b == '\v') continue;
    return b == '<';
  }
  return false;
}

}  // namespace

TDataFormatRecord TBrontavelThread::FileDataFormat() const {
  if (IsHexSearchType(core_.Action.SearchType)) {
    TDataFormatRecord none;
    none.Encoding = 0;
    none.DetectXmlDeclaration = none.DetectHtmlCharset = none.DetectByContent = false;
    none.DetectOptionA = none.DetectOptionB = none.WriteBOM = none.KeepFileBOM = false;
    return none;
  }
  if (!core_.FileSelection || !current_file_) return TDataFormatRecord::Default();
  // Without masks the format is the configuration's default whatever the
  // file is called: no path is made per file.
  if (format_masks_ < 0) {
    format_masks_ = core_.FileSelection->DataFormatsUseMasks() ? 1 : 0;
    if (format_masks_ == 0) plain_format_ = core_.FileSelection->GetDataFormat({}, {});
  }
  if (format_masks_ == 0) return plain_format_;
  // The path below the drive and the name, without a backup extension.
  std::u16string name = current_file_->Name;
  std::u16string path = current_file_->Root ? current_file_->GetRelativePath(current_file_->Root, false) : name;
  TBrontavelBasePrefs::StripBackupExtension(name, path);
  return core_.FileSelection->GetDataFormat(path, name);
}

std::unique_ptr<TKVEditorDataWindowed> TBrontavelThread::LoadFileData(std::unique_ptr<TFileStream>& Stream,
                                                                      size_t Length, bool Windowed) {
  const TDataFormatRecord format = FileDataFormat();
  const bool hex = IsHexSearchType(core_.Action.SearchType);
  const uint8_t* bytes = file_bytes_;
  EncodingId encoding = format.Encoding;
  int32_t skip = 0;
  // Raw bytes keep a mark as data.
  const TBomMatch bom = encoding != 0 ? MatchByteOrderMark(bytes, int32_t(Length)) : TBomMatch{};
  loaded_bom_ = bom.Length > 0;
  if (bom.Length > 0) {
    encoding = bom.Encoding;
    skip = bom.Length;
  }
  std::unique_ptr<TKVEditorDataWindowed> data;
  waiting_guess_.Waiting = false;
  loading_windowed_ = Windowed;
  if (Windowed) {
    data = std::make_unique<TKVEditorDataStreamReader>(Stream.release(), true, skip, int32_t(current_size_) - skip,
                                                       encoding);
  } else {
    Stream.reset();
    // (The file's bytes begin at file_bytes_, within the buffer it keeps.)
    std::shared_ptr<const uint8_t> memory(*file_buffer_, file_bytes_);
    data = TKVEditorDataBigBuffer::CreateFromMemoryRange(std::move(memory), skip, int32_t(Length), encoding);
  }
  decoded_ = false;
  loaded_encoding_ = encoding;
  if (hex) {
    source_->BinaryData = true;
    source_->SkippedBinary = false;
    return data;
  }
  if (encoding == 0) {
    source_->BinaryData = true;
    source_->SkippedBinary = core_.FileSelection && !core_.FileSelection->IncludeBinaryFiles;
    return data;
  }
  if (bom.Length == 0) ApplyDataFormat(*data, format, bytes, int32_t(std::min<size_t>(Length, kDetectionWindow)));
  // (A file whose guess waits is read as UTF-8 meanwhile; its encoding is
  // the one it started in until the guess is made.)
  loaded_encoding_ = waiting_guess_.Waiting ? waiting_guess_.Kept : data->Encoding;
  if (IsStatefulEncoding(data->Encoding) && !source_->SkippedBinary) data = DecodeWhole(std::move(data));
  return data;
}

void TBrontavelThread::ApplyDataFormat(TKVEditorDataWindowed& Data, const TDataFormatRecord& Format,
                                       const uint8_t* Window, int32_t WindowLength) {
  if (Format.DetectXmlDeclaration) {
    const EncodingId kept = Data.Encoding;
    if ((kept == 1 || !IsUnicodeFileEncoding(kept)) && !MayOpenXmlDeclaration(Window, WindowLength)) {
      // Read as UTF-8, these bytes begin no declaration: the store is left
      // as the look would leave it.
      Data.SetEncoding(kept);
    } else {
      if (!IsUnicodeFileEncoding(kept)) Data.SetEncoding(1);
      bool declared = false;
      try {
        PosKVEdit cursor = Data.PosAt(0);
        declared = ParseXMLDeclaration(Data, cursor, true, nullptr);
      } catch (const Exception&) {
        declared = false;  // a name this system has no code page for
      }
      if (declared) return;
      Data.SetEncoding(kept);
    }
  }
  if (Format.DetectHtmlCharset && MayStartWithTag(Window, WindowLength) && DetectHtmlEncoding(&Data, false)) return;
  const bool testBinary = Format.DetectByContent;
  if (!testBinary) {
    source_->BinaryData = false;
    if (!Format.DetectOptionA && !Format.DetectOptionB) return;
  }
  if (ContentGuessIsMoot(Data, Format, Window, WindowLength)) return;
  if (IsUtf16Encoding(Data.Encoding) || IsUtf32Encoding(Data.Encoding)) {
    // Zero bytes belong to these encodings; only the escape forms can say more.
    if (!Format.DetectOptionA && !Format.DetectOptionB) return;
  }
  const bool unicode = IsUtf16Encoding(Data.Encoding) || IsUtf32Encoding(Data.Encoding);
  if (ContentGuessMayWait(Data, Format, Window, WindowLength)) {
    waiting_guess_ = {true,           Window, WindowLength, testBinary && !unicode, Format.DetectOptionA,
                      Format.DetectOptionB, Data.Encoding, file_bytes_, Data.Size};
    Data.SetEncoding(encUtf8);
    return;
  }
  GuessFromContent(Data, Window, WindowLength, testBinary && !unicode, Format.DetectOptionA, Format.DetectOptionB);
}

void TBrontavelThread::GuessFromContent(TKVEditorDataWindowed& Data, const uint8_t* Window, int32_t WindowLength,
                                        bool TestBinary, bool Unicode, bool Escapes) {
  const TEncodingGuess guess = GuessEncoding(Window, WindowLength, int32_t(current_size_), TestBinary, Unicode, Escapes);
  if (guess.Binary) {
    source_->BinaryData = true;
    source_->SkippedBinary = core_.FileSelection && !core_.FileSelection->IncludeBinaryFiles;
  } else if (!guess.KeepPrevious) {
    Data.SetEncoding(guess.Encoding);
  }
}

// A file that only has to be decided on ("find"), searched for ASCII terms
// as bytes: without a zero byte the guess can only answer UTF-8 or keep the
// encoding (no binary data, no UTF-16 or UTF-32), and the terms are found
// in the same bytes either way.
bool TBrontavelThread::ContentGuessIsMoot(const TKVEditorDataWindowed& Data, const TDataFormatRecord& Format,
                                          const uint8_t* Window, int32_t WindowLength) const {
  const TBrontavelAction& action = core_.Action;
  if (action.ActionType != TActionType::Find || action.UsesSections() || FilterMatcher || !core_.HasTerms ||
      !SearchMatcher || Format.DetectOptionB)
    return false;
  if (!SearchMatcher->SearchesBytesIn(Data.Encoding) || !SearchMatcher->SearchesBytesIn(encUtf8)) return false;
  return WindowLength <= 0 || std::memchr(Window, 0, size_t(WindowLength)) == nullptr;
}

// "Find" of one regex whose matches are runs of ASCII characters read on
// their own (ascii_run_pattern.h), in data held in memory whose starting
// encoding reads ASCII bytes as themselves and no other byte as ASCII:
// without a zero byte the guess can only answer UTF-8 or keep the encoding.
// UTF-8 reads every ASCII byte as itself too, and a few other bytes as ASCII
// (overlong forms), so the file is searched as UTF-8 first: a match there
// made of ASCII bytes is one in both readings, and no match there is none
// in either (FindInFile). Nothing is written in the file's encoding.
bool TBrontavelThread::ContentGuessMayWait(const TKVEditorDataWindowed& Data, const TDataFormatRecord& Format,
                                           const uint8_t* Window, int32_t WindowLength) {
  const TBrontavelAction& action = core_.Action;
  if (loading_windowed_ || action.ActionType != TActionType::Find || action.UsesSections() || FilterMatcher ||
      !core_.HasTerms || !SearchMatcher || Format.DetectOptionB || action.TargetType != TTargetType::None ||
      core_.WritesSingleTargetOutput())
    return false;
  TBrontavelMatcher& m = *SearchMatcher;
  if (m.TermCount != 1 || m.PassCount != 1 || m.Regexes.size() != 1 || m.Part.WholeWords ||
      int(m.Part.SearchType) <= int(TSearchType::LiteralDelimited) || IsHexSearchType(m.Part.SearchType))
    return false;
  if (ascii_run_search_ < 0) {
    const TPatternMatcher* regex = m.Regexes[0] ? m.Regexes[0]->Matcher.get() : nullptr;
    ascii_run_search_ = regex && regex->Pattern && MatchesAsciiRunsOnly(*regex->Pattern) ? 1 : 0;
  }
  if (ascii_run_search_ == 0 || !ByteSearchEncoding(Data.Encoding)) return false;
  return WindowLength <= 0 || std::memchr(Window, 0, size_t(WindowLength)) == nullptr;
}

bool TBrontavelThread::WaitingMatchIsAscii(int32_t Start, int32_t End) const {
  if (Start < 0 || End > waiting_guess_.Length || Start > End) return false;
  return std::all_of(waiting_guess_.Bytes + Start, waiting_guess_.Bytes + End, [](uint8_t B) { return B < 0x80; });
}

bool TBrontavelThread::TakeWaitingGuess(TKVEditorDataWindowed& Data) {
  if (!waiting_guess_.Waiting) return false;
  waiting_guess_.Waiting = false;
  const EncodingId kept = Data.Encoding;
  GuessFromContent(Data, waiting_guess_.Window, waiting_guess_.WindowLength, waiting_guess_.TestBinary,
                   waiting_guess_.Unicode, waiting_guess_.Escapes);
  loaded_encoding_ = Data.Encoding;
  return Data.Encoding != kept;
}

std::unique_ptr<TKVEditorDataWindowed> TBrontavelThread::DecodeWhole(std::unique_ptr<TKVEditorDataWindowed> Data) {
  const EncodingId encoding = Data->Encoding;
  // Every byte of the file (a window holds only its start).
  TBytes raw = Data->ReadBytes(Data->PosAt(0), Data->Size);
  Data.reset();
  auto text = TKVEditorDataBuffered::CreateFromBytes(raw, 0, int32_t(raw.size()), 0);
  raw = TBytes();
  text->ConvertEncoding(encoding, kDecodedEncoding);
  auto units = std::make_shared<TBytes>(text->ReadBytes(text->PosAt(0), text->Size));
  text.reset();
  decoded_ = true;
  const int32_t size = int32_t(units->size());
  return TKVEditorDataBigBuffer::CreateFromBytesRange(std::move(units), 0, size, kDecodedEncoding);
}

}  // namespace vtq
