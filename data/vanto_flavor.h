#pragma once
// Application presets: a preset (TVantoFlavor) bundles the regex flavor, the
// optional replacement and split flavors, the string-literal style and the
// source-code template of one application. The process-wide list
// VantoFlavors() holds the 194 built-in presets and the user's own, sorted by
// caption in logical order (CompareLogical). A preset has three external
// forms: INI keys in section [Flavors], the "flavor" XML element and the
// automation value (TVariant).
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "data/string_styles.h"
#include "data/xml_reader.h"
#include "data/xml_writer.h"
#include "flavors/flavor_catalogue.h"
#include "pattern/regex_purposes.h"
#include "platform/mem_ini_file.h"
#include "platform/variant.h"

namespace vtq {

class TVantoFlavors;

// The settings section of the presets.
inline constexpr char16_t kFlavorsSection[] = u"Flavors";

struct TVantoFlavor {
  bool Favorite = false;  // shown in the short flavor menus
  bool Compare = false;   // ticked for comparison
  int32_t Version = 0;    // version times 100 that introduced a built-in preset; 0 for the user's
  std::u16string Id;      // built-in identifier; empty for a user-defined preset
  std::u16string Caption;
  TRegexFlavor RegexFlavor = TRegexFlavor(0);
  bool HasReplace = false;
  TRegexReplaceFlavor ReplaceFlavor = TRegexReplaceFlavor(0);  // valid when HasReplace
  bool HasSplit = false;
  TRegexSplitFlavor SplitFlavor = TRegexSplitFlavor(0);  // valid when HasSplit
  TStringStyle StringStyle = ssAsIs;
  std::u16string Template;

  // Same non-empty Id; otherwise same flavors and style, and captions and
  // templates equal ignoring case.
  bool Equals(const TVantoFlavor& Other) const;
  // Not (flavors, style, caption and template equal); Id, Version and the
  // two flags play no part.
  bool Differs(const TVantoFlavor& Other) const;
  bool SameFlavors(const TVantoFlavor& Other) const;
  bool SupportsPurpose(TRegexPurpose Purpose) const;
  // The highest catalogue version of the flavors the preset uses.
  int32_t RequiredVersion() const;
  // Sets the caption and makes the preset user-defined.
  void SetCaption(const std::u16string& Text);

  // The entry of List whose Id equals Id exactly; raises vtq::Exception
  // "<id> is not a valid built-in Vantorique flavor" when none has it.
  static TVantoFlavor FindBuiltIn(std::u16string_view Id);
  static TVantoFlavor FindBuiltIn(std::u16string_view Id, const TVantoFlavors& List);

  // Bind a preset that came from outside to the list (adding it when nothing
  // matches).
  void ResolveInList();
  void ResolveInList(TVantoFlavors& List);
  void ResolveInListByFlavors();
  void ResolveInListByFlavors(TVantoFlavors& List);

  // The INI form: keys of section [Flavors] with the key suffix.
  void ReadIni(const TMemIniFile& Ini, std::u16string_view Suffix);
  void WriteIni(TMemIniFile& Ini, std::u16string_view Suffix) const;

  // The "flavor" element. ReadXML reads the element whose start tag the
  // reader has just read, through its end tag; built-in identifiers are
  // looked up in List. WriteXML writes the whole element.
  void ReadXML(TKVXMLReader& Reader);
  void ReadXML(TKVXMLReader& Reader, const TVantoFlavors& List);
  void WriteXML(TKVXMLWriter& Writer) const;

  // The automation form for a caller of the version (times 100): the built-in
  // identifier when the caller knows it, else the six-element array.
  TVariant ToVariant(int32_t CallerVersion) const;
  static TVantoFlavor FromVariant(const TVariant& Value);
  static TVantoFlavor FromVariant(const TVariant& Value, const TVantoFlavors& List);
};

// One row of the built-in table.
inline constexpr int16_t kNoFlavor = -1;
struct TBuiltInFlavor {
  bool Favorite;
  int32_t Version;
  const char16_t* Id;
  const char16_t* Caption;
  TRegexFlavor RegexFlavor;
  int16_t ReplaceFlavor;  // kNoFlavor when absent
  int16_t SplitFlavor;    // kNoFlavor when absent
  uint8_t StringStyle;
  const char16_t* Template;
};
inline constexpr int kBuiltInFlavorCount = 194;
extern const TBuiltInFlavor BuiltInFlavors[kBuiltInFlavorCount];

// The record of a built-in row.
TVantoFlavor BuiltInFlavor(const TBuiltInFlavor& Row);

class TVantoFlavors {
 public:
  // Logical order of the captions.
  static int32_t CompareCaptions(const TVantoFlavor& A, const TVantoFlavor& B);

  int32_t Count() const { return static_cast<int32_t>(Items.size()); }
  TVantoFlavor& operator[](int32_t Index) { return Items.at(static_cast<size_t>(Index)); }
  const TVantoFlavor& operator[](int32_t Index) const { return Items.at(static_cast<size_t>(Index)); }
  // Appends without sorting; Sort restores the order.
  void Add(const TVantoFlavor& Flavor) { Items.push_back(Flavor); }
  void Delete(int32_t Index) { Items.erase(Items.begin() + Index); }
  void Clear() { Items.clear(); }
  void Sort();

  std::unique_ptr<TVantoFlavors> Clone() const;
  // Clear, the built-in rows in table order, sort.
  void LoadBuiltIn();
  // Section [Flavors]; Reload loads the built-in presets first.
  void LoadFromIni(const TMemIniFile& Ini, bool Reload);
  // Rewrites section [Flavors] and writes the file to disk.
  void SaveToIni(TMemIniFile& Ini) const;

  TVantoFlavor GetDefault() const;
  bool ContainsCaption(std::u16string_view Caption) const;
  // The first entry with the caption (ignoring case) into Flavor; Flavor is
  // left alone and the answer is false when there is none.
  bool FindByCaption(std::u16string_view Caption, TVantoFlavor& Flavor) const;
  // The last entry with the caption (ignoring case); -1 when none.
  int32_t IndexOfCaption(std::u16string_view Caption) const;
  bool ContainsId(std::u16string_view Id) const;
  // The preset for a flavor (pair) of a file older than the presets.
  TVantoFlavor FindByFlavor(TRegexFlavor Flavor, int32_t Version) const;
  TVantoFlavor FindByFlavors(TRegexFlavor Flavor, TRegexReplaceFlavor Replace, int32_t Version) const;
  // A caption that no entry has yet.
  std::u16string UniqueCaption(const std::u16string& Caption) const;
  bool HasComparisons(const TVantoFlavor& Flavor, bool NeedTwo) const;

  // Fill the items of the flavor menus; the answer is the index to select.
  int32_t BuildMenu(const TVantoFlavor& Current, std::vector<std::u16string>& MenuItems,
                    std::u16string_view ShortcutText) const;
  int32_t BuildCompareMenu(const TVantoFlavor& Current, const TVantoFlavor& Comparison, bool ForceCompared,
                           std::vector<std::u16string>& MenuItems, std::u16string_view ShortcutText) const;

  std::vector<TVantoFlavor> Items;

 private:
  int32_t IndexOfId(std::u16string_view Id) const;
};

// The one list of the program; filled with the built-in presets when first
// used.
TVantoFlavors& VantoFlavors();

}  // namespace vtq
