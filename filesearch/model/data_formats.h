#pragma once
// The data-format and conversion configurations that travel with every file
// selection.
//
// TConfigDataFormats decides per file which encoding is assumed and which
// automatic detections run when the file is loaded, and whether target files
// get a byte-order mark: the first format whose masks match the file applies,
// else DefaultFormat. TConfigConvertFormats lists the document formats with
// their conversion settings; the selection creates, copies and compares it,
// and nothing reads its settings further.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pattern/file_masks.h"
#include "pattern/pattern_token.h"
#include "text/encoding_id.h"

namespace vtq {

// What a file is read as, 8 bytes.
struct TDataFormatRecord {
  // The encoding a loaded file gets before detection, kept when no
  // detection finds another.
  EncodingId Encoding = 0;
  // Detect the encoding an XML declaration names.
  bool DetectXmlDeclaration = true;
  // Detect the charset HTML declares.
  bool DetectHtmlCharset = true;
  // Run the buffer's content-based detection (which also tells a file that
  // is not text), with the two options below.
  bool DetectByContent = true;
  bool DetectOptionA = true;
  bool DetectOptionB = false;
  // Target files get a byte-order mark.
  bool WriteBOM = true;
  // A target file keeps the byte-order-mark state of its source file
  // instead of WriteBOM.
  bool KeepFileBOM = true;

  bool operator==(const TDataFormatRecord&) const = default;
  // The record byte by byte, in stored order.
  std::array<uint8_t, 8> Bytes() const;
  // The record of the built-in default format: DefaultAnsiEncoding, 1, 1, 1, 1, 0, 1, 1.
  static TDataFormatRecord Default();
};

class TConfigDataFormat : public TPatternActionData {
 public:
  // File masks in wildcard syntax: the names and paths this format is for.
  std::u16string Masks;
  TDataFormatRecord Record;

  // With empty Masks: the other's Masks is empty too (records are not
  // compared). Otherwise equal records and masks equal ignoring case.
  bool Equals(const TConfigDataFormat& Other) const;
};

class TConfigDataFormats {
 public:
  // The default configuration: no formats, BuiltIn, the default description
  // and default format.
  TConfigDataFormats();
  TConfigDataFormats(const TConfigDataFormats&) = delete;
  TConfigDataFormats& operator=(const TConfigDataFormats&) = delete;

  bool BuiltIn = false;
  std::u16string Description;
  TDataFormatRecord DefaultFormat;

  // Description, DefaultFormat and a copy of every named format; BuiltIn
  // stays.
  void Assign(const TConfigDataFormats& Source);
  // A configuration that is not built in, filled by Assign.
  static std::unique_ptr<TConfigDataFormats> Clone(const TConfigDataFormats& Source);
  // Same count, same default record, and each format Equals the other's at
  // the same index. Names, Description and BuiltIn are not compared.
  bool Equals(const TConfigDataFormats& Other) const;

  int32_t Count() const { return static_cast<int32_t>(formats_.size()); }
  const std::u16string& Names(int32_t Index) const { return formats_.at(static_cast<size_t>(Index)).first; }
  TConfigDataFormat& Formats(int32_t Index) const { return *formats_.at(static_cast<size_t>(Index)).second; }
  // Appends a format under Name; the configuration owns it.
  TConfigDataFormat& Add(std::u16string Name, std::unique_ptr<TConfigDataFormat> Format);
  void ClearFormats() { formats_.clear(); }

 private:
  struct TEmpty {};
  explicit TConfigDataFormats(TEmpty) {}
  std::vector<std::pair<std::u16string, std::unique_ptr<TConfigDataFormat>>> formats_;
};

// The compiled masks of a data configuration, for one thread: the format a
// file is read with, and whether its target gets a byte-order mark. The
// masks of every format with a mask text are parsed in order (wildcards)
// into one mask list, each bound to its format; when a text does not parse,
// the list is left without masks and every file gets the default format.
// The configuration must outlive the object.
class TDataFormatMasks {
 public:
  explicit TDataFormatMasks(const TConfigDataFormats& Config);
  TDataFormatMasks(const TDataFormatMasks&) = delete;
  TDataFormatMasks& operator=(const TDataFormatMasks&) = delete;

  // The record of the first format whose masks match the file (name masks
  // on Name, path masks on FullPath), else the configuration's default.
  const TDataFormatRecord& FormatOf(const std::u16string& FullPath, const std::u16string& Name);
  // Whether a target file gets a byte-order mark: looked up with FullPath
  // as path and name; the file's own state (OwnValue) when it has a loaded
  // buffer and the format keeps it, else the format's WriteBOM.
  bool FormatFlag(const std::u16string& FullPath, bool OwnValue, bool HasBuffer);
  // Whether any format has masks: without, every file gets the default and
  // its path need not be made.
  bool HasMasks() const { return masks_.HasMasks(); }

 private:
  const TConfigDataFormats& config_;
  TFileMasks masks_;
};

#include "filesearch/model/convert_formats.inc"

// One document format of the conversion configuration, by its number: 1
// "pdf" to 22 "chm", 23 for every custom format.
class TConfigConvertFormat : public TPatternActionData {
 public:
  explicit TConfigConvertFormat(uint8_t Number, int32_t Index);

  uint8_t Number;
  // Number less one; for a custom format 22 plus its place in the custom list.
  int32_t Index;
  // The archive format that holds the document's content (archive
  // configuration numbering), 0 for none.
  uint8_t ArchiveFormat;
  // The format's settings: string, byte, string, four bytes. Carried and
  // copied only.
  std::u16string Text1;
  uint8_t Setting1 = 0;
  std::u16string Text2;
  uint8_t Setting2 = 0;
  uint8_t Setting3 = 0;
  uint8_t Setting4 = 6;
  uint8_t Setting5 = 0;

  // The settings, not the number, index or archive format.
  void AssignSettings(const TConfigConvertFormat& Source);
};

class TConfigConvertFormats {
 public:
  static constexpr int kBuiltInCount = 22;
  static constexpr uint8_t kCustomNumber = 23;

  // The 22 formats by number, no custom formats, BuiltIn, the default
  // description.
  TConfigConvertFormats();
  TConfigConvertFormats(const TConfigConvertFormats&) = delete;
  TConfigConvertFormats& operator=(const TConfigConvertFormats&) = delete;

  bool BuiltIn = false;
  std::u16string Description;
  // Copied with the configuration; carried only.
  bool Option = false;

  // Description, Option, each built-in format's settings (its number, index
  // and archive format stay) and copies of the custom formats, numbered 23
  // with index 22 plus their place.
  void Assign(const TConfigConvertFormats& Source);
  static std::unique_ptr<TConfigConvertFormats> Clone(const TConfigConvertFormats& Source);

  // The built-in format of a number from 1 to 22.
  TConfigConvertFormat& Formats(int Number) const { return *formats_.at(static_cast<size_t>(Number - 1)); }
  int32_t CustomCount() const { return static_cast<int32_t>(custom_.size()); }
  const std::u16string& CustomNames(int32_t Index) const { return custom_.at(static_cast<size_t>(Index)).first; }
  TConfigConvertFormat& CustomFormats(int32_t Index) const { return *custom_.at(static_cast<size_t>(Index)).second; }
  // Appends a custom format (number 23, index 22 plus its place).
  TConfigConvertFormat& AddCustom(std::u16string Name);

 private:
  std::array<std::unique_ptr<TConfigConvertFormat>, kBuiltInCount> formats_;
  std::vector<std::pair<std::u16string, std::unique_ptr<TConfigConvertFormat>>> custom_;
};

}  // namespace vtq
