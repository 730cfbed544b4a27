#pragma once
// The options of one regular expression, as set outside the expression.
#include <memory>

namespace vtq {

class TRegexOptions {
 public:
  // Multi-line is on; explicit capture, skip-zero-length and string syntax
  // are off.
  explicit TRegexOptions(bool ADotAll = false, bool ACaseInsensitive = false, bool AFreeSpacing = false);
  virtual ~TRegexOptions() = default;

  // Copies the seven options of another set of options.
  virtual void Assign(const TRegexOptions& Source);
  // A new object of the same class with the same options.
  virtual std::unique_ptr<TRegexOptions> Clone() const;
  // True when all seven options are equal.
  virtual bool Equals(const TRegexOptions& Other) const;

  bool CaseInsensitive = false;  // letters match regardless of case
  bool FreeSpacing = false;      // whitespace and # comments in the regex are ignored
  bool DotAll = false;           // the dot matches line breaks
  bool MultiLine = true;         // ^ and $ match at line breaks
  bool ExplicitCapture = false;  // only named groups capture
  bool SkipZeroLength = false;   // zero-length matches are skipped
  bool StringSyntax = false;     // the regex may contain the escapes of string literals

 protected:
  TRegexOptions(const TRegexOptions&) = default;
  TRegexOptions& operator=(const TRegexOptions&) = default;
};

}  // namespace vtq
