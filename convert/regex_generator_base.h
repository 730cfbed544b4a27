#pragma once
// What the regex writer and the replacement writer share: writing a
// reference to a group by name or number, and asking whether the flavor
// has a syntax for it.
#include <cstdint>
#include <string>

namespace vtq {

class TRegexGeneratorBase {
 public:
  TRegexGeneratorBase() = default;
  virtual ~TRegexGeneratorBase() = default;
  TRegexGeneratorBase(const TRegexGeneratorBase&) = delete;
  TRegexGeneratorBase& operator=(const TRegexGeneratorBase&) = delete;

  // Position: where the regex writer inserts (-1 appends); the replacement
  // writer always appends.
  virtual void WriteNamedBackreference(const std::u16string& Name, int32_t Position) = 0;
  virtual bool CanWriteNamedBackreference(const std::u16string& Name) const = 0;
  virtual void WriteNumberedBackreference(int32_t Number, int32_t Position) = 0;
  virtual bool CanWriteNumberedBackreference(int32_t Number) const = 0;
};

}  // namespace vtq
