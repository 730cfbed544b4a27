#pragma once
// Converting a regex between two flavors for the converter's tests, and
// finding flavors by their capability bits.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "convert/regex_converter.h"
#include "flavors/flavor_capabilities.h"
#include "platform/utf.h"

namespace vtq::testing {

using Strings = std::vector<std::string>;

// Flavors the tests name.
inline constexpr int kDotNet = 5;
inline constexpr int kJava = 13;
inline constexpr int kPerl = 20;
inline constexpr int kJavaScript = 80;
inline constexpr int kPython = 94;
inline constexpr int kTcl = 101;
inline constexpr int kXml = 118;

using OptionsSetter = std::function<void(TRegexOptionsFlavored&)>;

// The first flavor for which the predicate holds; -1 when none.
inline int FindFlavor(const std::function<bool(int)>& Pred, int From = 0) {
  for (int f = From; f < kRegexFlavorCount; ++f)
    if (Pred(f)) return f;
  return -1;
}

inline bool Has(int Flavor, int Kind, int Index) { return RegexFlavorHas(Flavor, Kind, Index); }

// Whether the flavor keeps the option once the options are restricted to it.
inline bool Keeps(int Flavor, const OptionsSetter& Set, const std::function<bool(const TRegexOptionsFlavored&)>& Get) {
  TRegexOptionsFlavored o;
  o.SetFlavorDefaults(TRegexFlavor(Flavor));
  Set(o);
  o.RestrictToFlavor(TRegexFlavor(Flavor));
  return Get(o);
}

inline std::vector<std::string> Lines(const TRegexConverterErrorList& L) {
  std::vector<std::string> v;
  for (const std::u16string& s : L.Items) v.push_back(Utf16ToUtf8(s));
  return v;
}

class ConverterFixture : public ::testing::Test {
 protected:
  TRegexConverter C;
  TRegexConverterGroupList Groups;

  // Each side starts from its flavor's default options, matching case,
  // without free-spacing and multi-line.
  std::string Convert(int Source, int Target, const std::string& Regex, const OptionsSetter& SetSource = {},
                      const OptionsSetter& SetTarget = {}, uint8_t Purpose = 0) {
    C.SetSourceFlavor(TRegexFlavor(Source));
    C.SetTargetFlavor(TRegexFlavor(Target));
    C.Purpose = Purpose;
    TRegexOptionsFlavored so, to;
    so.SetFlavorDefaults(TRegexFlavor(Source));
    to.SetFlavorDefaults(TRegexFlavor(Target));
    so.MultiLine = to.MultiLine = false;
    so.CaseInsensitive = to.CaseInsensitive = false;
    so.FreeSpacing = to.FreeSpacing = false;
    if (SetSource) SetSource(so);
    if (SetTarget) SetTarget(to);
    Groups = TRegexConverterGroupList();
    return Utf16ToUtf8(C.Convert(Utf8ToUtf16(Regex), so, to, Groups));
  }
  std::vector<std::string> Errors() const { return Lines(C.Errors); }
  std::vector<std::string> Unsupported() const { return Lines(C.Unsupported); }
  std::vector<std::string> Differences() const { return Lines(C.Differences); }
  bool Silent() const { return C.Errors.Empty() && C.Unsupported.Empty() && C.Differences.Empty(); }
  // The message with "%s" (or "%0:s", "%1:s") filled in.
  static std::string Msg(const char16_t* Text, const std::u16string& Name, const std::u16string& Token = u"") {
    return Utf16ToUtf8(FormatMessage(Text, Name, Token));
  }
  std::string Src(const char16_t* Text, const std::u16string& Token = u"") const { return Msg(Text, C.SourceName, Token); }
  std::string Tgt(const char16_t* Text, const std::u16string& Token = u"") const { return Msg(Text, C.TargetName, Token); }
  std::string Pair(const char16_t* SourceText, const char16_t* TargetText) const {
    return Src(SourceText) + "  " + Tgt(TargetText);
  }
};

}  // namespace vtq::testing
