#include "filesearch/model/data_formats.h"

#include "filesearch/model/messages.h"
#include "text/case_conversion.h"
#include "text/encodings.h"

namespace vtq {

std::array<uint8_t, 8> TDataFormatRecord::Bytes() const {
  return {Encoding,
          static_cast<uint8_t>(DetectXmlDeclaration),
          static_cast<uint8_t>(DetectHtmlCharset),
          static_cast<uint8_t>(DetectByContent),
          static_cast<uint8_t>(DetectOptionA),
          static_cast<uint8_t>(DetectOptionB),
          static_cast<uint8_t>(WriteBOM),
          static_cast<uint8_t>(KeepFileBOM)};
}

TDataFormatRecord TDataFormatRecord::Default() {
  TDataFormatRecord record;
  record.Encoding = DefaultAnsiEncoding();
  return record;
}

bool TConfigDataFormat::Equals(const TConfigDataFormat& Other) const {
  if (Masks.empty()) return Other.Masks.empty();
  return Record == Other.Record && UnicodeSameText(Masks, Other.Masks);
}

TConfigDataFormats::TConfigDataFormats()
    : BuiltIn(true), Description(msg::kDataFormatsDescription), DefaultFormat(TDataFormatRecord::Default()) {}

void TConfigDataFormats::Assign(const TConfigDataFormats& Source) {
  if (&Source == this) return;
  Description = Source.Description;
  DefaultFormat = Source.DefaultFormat;
  formats_.clear();
  for (const auto& [name, format] : Source.formats_) {
    auto copy = std::make_unique<TConfigDataFormat>();
    copy->Masks = format->Masks;
    copy->Record = format->Record;
    formats_.emplace_back(name, std::move(copy));
  }
}

std::unique_ptr<TConfigDataFormats> TConfigDataFormats::Clone(const TConfigDataFormats& Source) {
  std::unique_ptr<TConfigDataFormats> clone(new TConfigDataFormats(TEmpty{}));
  clone->Assign(Source);
  return clone;
}

bool TConfigDataFormats::Equals(const TConfigDataFormats& Other) const {
  if (formats_.size() != Other.formats_.size() || !(DefaultFormat == Other.DefaultFormat)) return false;
  for (size_t i = 0; i < formats_.size(); ++i)
    if (!formats_[i].second->Equals(*Other.formats_[i].second)) return false;
  return true;
}

TConfigDataFormat& TConfigDataFormats::Add(std::u16string Name, std::unique_ptr<TConfigDataFormat> Format) {
  formats_.emplace_back(std::move(Name), std::move(Format));
  return *formats_.back().second;
}

TDataFormatMasks::TDataFormatMasks(const TConfigDataFormats& Config) : config_(Config) {
  masks_.Reset(false);
  for (int32_t i = 0; i < Config.Count(); ++i) {
    TConfigDataFormat& format = Config.Formats(i);
    if (format.Masks.empty()) continue;
    masks_.Parse(format.Masks, &format);
    if (!masks_.Valid) return;  // no matchers: every file gets the default
  }
  masks_.BuildMatchers();
}

const TDataFormatRecord& TDataFormatMasks::FormatOf(const std::u16string& FullPath, const std::u16string& Name) {
  if (masks_.HasMasks() && masks_.Matches(FullPath, Name))
    if (auto* format = dynamic_cast<TConfigDataFormat*>(masks_.MatchedData)) return format->Record;
  return config_.DefaultFormat;
}

bool TDataFormatMasks::FormatFlag(const std::u16string& FullPath, bool OwnValue, bool HasBuffer) {
  const TDataFormatRecord& record = FormatOf(FullPath, FullPath);
  return HasBuffer && record.KeepFileBOM ? OwnValue : record.WriteBOM;
}

TConfigConvertFormat::TConfigConvertFormat(uint8_t Number_, int32_t Index_)
    : Number(Number_),
      Index(Index_),
      ArchiveFormat(Number_ >= 1 && Number_ <= kConvertFormatCount ? kConvertFormatArchives[Number_ - 1] : 0) {}

void TConfigConvertFormat::AssignSettings(const TConfigConvertFormat& Source) {
  Text1 = Source.Text1;
  Setting1 = Source.Setting1;
  Text2 = Source.Text2;
  Setting2 = Source.Setting2;
  Setting3 = Source.Setting3;
  Setting4 = Source.Setting4;
  Setting5 = Source.Setting5;
}

TConfigConvertFormats::TConfigConvertFormats() : BuiltIn(true), Description(msg::kConvertFormatsDescription) {
  for (int i = 0; i < kBuiltInCount; ++i)
    formats_[static_cast<size_t>(i)] = std::make_unique<TConfigConvertFormat>(static_cast<uint8_t>(i + 1), i);
}

TConfigConvertFormat& TConfigConvertFormats::AddCustom(std::u16string Name) {
  auto format = std::make_unique<TConfigConvertFormat>(kCustomNumber, kBuiltInCount + CustomCount());
  custom_.emplace_back(std::move(Name), std::move(format));
  return *custom_.back().second;
}

void TConfigConvertFormats::Assign(const TConfigConvertFormats& Source) {
  if (&Source == this) return;
  Description = Source.Description;
  Option = Source.Option;
  for (size_t i = 0; i < formats_.size(); ++i) formats_[i]->AssignSettings(*Source.formats_[i]);
  custom_.clear();
  for (const auto& [name, format] : Source.custom_) AddCustom(name).AssignSettings(*format);
}

std::unique_ptr<TConfigConvertFormats> TConfigConvertFormats::Clone(const TConfigConvertFormats& Source) {
  auto clone = std::make_unique<TConfigConvertFormats>();
  clone->BuiltIn = false;
  clone->Assign(Source);
  return clone;
}

}  // namespace vtq
