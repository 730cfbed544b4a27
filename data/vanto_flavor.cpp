/*
 * Holds the presets that pair a regex flavor with optional replacement and split flavors, a string
 * style and a template, and moves them between INI, XML, automation values and the list. A preset
 * with an Id stands for a row of the built-in table and is saved by that Id, while one without is
 * written out field by field. Overloads without a list argument work on the shared list from
 * VantoFlavors(), filled from the table on first use. A preset read from outside is bound to a
 * list by the ResolveInList family, which copies a matching entry or adds a new one. The list also
 * builds the menus, whose indexes count from the fixed first line.
 */
#include "data/vanto_flavor.h"

#include <algorithm>

#include "data/messages.h"
#include "platform/exception.h"
#include "platform/format.h"
#include "platform/utf.h"
#include "text/case_conversion.h"
#include "text/logical_compare.h"

namespace vtq {

#include "data/vanto_presets.inc"

namespace {

// Characters up to U+0020 removed at both ends.
std::u16string Trim(std::u16string_view s) {
  // The range is half open and the second loop stops at first, so blank input ends with first ==
  // last and gives an empty string. "\t a b \r\n" gives "a b".
  size_t first = 0, last = s.size();
  while (first < last && s[first] <= u' ') ++first;
  while (last > first && s[last - 1] <= u' ') --last;
  return std::u16string(s.substr(first, last - first));
}

std::u16string Decimal(int64_t v) { return Utf8ToUtf16(std::to_string(v)); }

// Builds the numbered keys of the INI section: "Caption" with suffix "3" gives "Caption3".
std::u16string Key(std::u16string_view Name, std::u16string_view Suffix) {
  std::u16string k(Name);
  k += Suffix;
  return k;
}

// The text form of an automation value; false for a value without one
// (nothing, an array).
bool VariantText(const TVariant& Value, std::u16string& Text) {
  return std::visit(
      [&Text](const auto& v) -> bool {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::u16string>) {
          Text = v;
          return true;
        } else if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, int32_t> ||
                             std::is_same_v<T, uint32_t>) {
          // Decimal takes 64 bits, so a uint32_t above the int32_t range keeps its positive value.
          Text = Decimal(v);
          return true;
        } else if constexpr (std::is_same_v<T, TVariantDate>) {
          Text = Utf8ToUtf16(std::to_string(v.Value));
          return true;
        } else {
          return false;
        }
      },
      Value.Value);
}

bool IsNull(const TVariant& Value) { return std::holds_alternative<std::monostate>(Value.Value); }

std::u16string VariantString(const TVariant& Value) {
  std::u16string text;
  // The message tells two cases apart: an empty value is reported as Null, and whatever else has
  // no text form as Array.
  if (!VariantText(Value, text))
    throw Exception(Format(msg::kVariantNotString, {IsNull(Value) ? u"Null" : u"Array"}));
  return text;
}

// The regex flavor of an automation caller's identifier, which is lower-cased
// first. One catalogue identifier has capitals ("PCRE1010"): an identifier
// that is no flavor lower-cased is matched without regard to case, so that
// the array form the program hands out reads back.
TRegexFlavor RegexFlavorFromAutomation(const std::u16string& Id) {
  const std::u16string lower = UnicodeLowerCase(Id);
  try {
    // The exact lookup goes first and the scan runs only after it fails. The scan stays inside the
    // handler so that the bare throw below can pass on the lookup's own exception when nothing
    // matches.
    return RegexFlavorFromID(lower);
  } catch (const Exception&) {
    for (int f = 0; f < kRegexFlavorCount; ++f)
      if (AsciiLowerCase(RegexFlavorIDs[f]) == lower) return TRegexFlavor(f);
    throw;
  }
}

[[noreturn]] void MissingChild(const char16_t* Child) {
  throw EKVXMLReader(Format(msg::kXmlMissingChild, {Child, u"VantoFlavor"}));
}

}  // namespace

// ---------------------------------------------------------------------------
// One preset

bool TVantoFlavor::SameFlavors(const TVantoFlavor& Other) const {
  // A replacement or split flavor counts only when both presets have one. Without it the field may
  // hold a leftover value, which must not make two presets differ.
  return RegexFlavor == Other.RegexFlavor && HasReplace == Other.HasReplace &&
         (!HasReplace || ReplaceFlavor == Other.ReplaceFlavor) && HasSplit == Other.HasSplit &&
         (!HasSplit || SplitFlavor == Other.SplitFlavor);
}

bool TVantoFlavor::Differs(const TVantoFlavor& Other) const {
  // Id, Version, Favorite and Compare play no part here. Caption and template are compared without
  // regard to case, so "Tool" and "tool" do not differ.
  return !(SameFlavors(Other) && StringStyle == Other.StringStyle && UnicodeSameText(Caption, Other.Caption) &&
           UnicodeSameText(Template, Other.Template));
}

bool TVantoFlavor::Equals(const TVantoFlavor& Other) const {
  // A shared non-empty Id settles it even if the fields differ. Otherwise the contents decide, so
  // a preset without an Id can equal a built-in one.
  if (!Id.empty() && Id == Other.Id) return true;
  return !Differs(Other);
}

bool TVantoFlavor::SupportsPurpose(TRegexPurpose Purpose) const {
  switch (Purpose) {
    case rpMatch:
      return true;
    case rpReplace:
      return HasReplace;
    case rpSplit:
      return HasSplit;
  }
  // Reached for a value outside the three enumerators, which counts as supported.
  return true;
}

int32_t TVantoFlavor::RequiredVersion() const {
  // The result is the highest version among the flavors in use: 2 for the regex, 5 for the
  // replacement and 3 for the split give 5. Each validity check guards the table index after it,
  // and an invalid flavor adds nothing.
  uint32_t v = IsValidRegexFlavor(RegexFlavor) ? RegexFlavorVersions[RegexFlavor] : 0;
  if (HasReplace && IsValidReplaceFlavor(ReplaceFlavor)) v = std::max(v, RegexReplaceFlavorVersions[ReplaceFlavor]);
  if (HasSplit && IsValidSplitFlavor(SplitFlavor)) v = std::max(v, RegexSplitFlavorVersions[SplitFlavor]);
  return static_cast<int32_t>(v);
}

void TVantoFlavor::SetCaption(const std::u16string& Text) {
  Caption = Text;
  // WriteIni and WriteXML save a preset with an Id by that Id alone, so the new caption would be
  // lost if the Id stayed.
  Id.clear();
}

TVantoFlavor TVantoFlavor::FindBuiltIn(std::u16string_view Id) { return FindBuiltIn(Id, VantoFlavors()); }

TVantoFlavor TVantoFlavor::FindBuiltIn(std::u16string_view Id, const TVantoFlavors& List) {
  // Ids are compared exactly, case included. The caller gets a copy, so changing it leaves the
  // list as it was.
  for (const TVantoFlavor& f : List.Items)
    if (f.Id == Id) return f;
  throw Exception(Format(msg::kInvalidBuiltInFlavor, {Id}));
}

void TVantoFlavor::ResolveInList() { ResolveInList(VantoFlavors()); }

namespace {

// The three steps shared by both ways of binding: the last entry with the
// caption when it matches, else the first entry that matches, else the preset
// is added under a caption of its own. ByFlavors weakens both matches to the
// flavors alone and takes the style and template of the entry found.
void Resolve(TVantoFlavor& Flavor, TVantoFlavors& List, bool ByFlavors) {
  // A preset with an Id is taken as bound already and is left untouched, even if this list does
  // not contain it.
  if (!Flavor.Id.empty()) return;
  if (!Flavor.Caption.empty()) {
    const int32_t i = List.IndexOfCaption(Flavor.Caption);
    // The caption only picks the candidate; the contents must agree too. A preset named like an
    // entry but with another regex flavor goes on to the search below.
    if (i >= 0 && (ByFlavors ? Flavor.SameFlavors(List[i]) : Flavor.Equals(List[i]))) {
      // Takes over the whole entry, its Id and menu flags included.
      Flavor = List[i];
      return;
    }
  }
  // This pass ignores the caption, so a preset that differs from an entry in name alone takes on
  // that entry's caption and Id.
  for (const TVantoFlavor& f : List.Items) {
    const bool match = f.SameFlavors(Flavor) &&
                       (ByFlavors || (f.StringStyle == Flavor.StringStyle && UnicodeSameText(f.Template, Flavor.Template)));
    if (!match) continue;
    // The assignment below overwrites every field, so the preset's own values are set aside first.
    // They can differ from the entry's despite the match: an unused replacement or split flavor is
    // not compared, and templates match without regard to case.
    const TRegexFlavor regex = Flavor.RegexFlavor;
    const bool hasReplace = Flavor.HasReplace, hasSplit = Flavor.HasSplit;
    const TRegexReplaceFlavor replace = Flavor.ReplaceFlavor;
    const TRegexSplitFlavor split = Flavor.SplitFlavor;
    const TStringStyle style = Flavor.StringStyle;
    const std::u16string templ = Flavor.Template;
    Flavor = f;  // Id, Version, Caption, Favorite, Compare (and with ByFlavors style and template)
    Flavor.RegexFlavor = regex;
    Flavor.HasReplace = hasReplace;
    Flavor.ReplaceFlavor = replace;
    Flavor.HasSplit = hasSplit;
    Flavor.SplitFlavor = split;
    if (!ByFlavors) {
      Flavor.StringStyle = style;
      Flavor.Template = templ;
    }
    return;
  }
  // The caption is made unique before the preset is added, because afterwards it would collide
  // with itself. Flavor keeps the new caption, so resolving it again finds the added entry by
  // name.
  Flavor.Caption = List.UniqueCaption(Flavor.Caption);
  Flavor.Favorite = Flavor.Compare = false;
  List.Add(Flavor);
  // Restores the caption order after the addition; indexes into the list taken earlier may no
  // longer fit.
  List.Sort();
}

}  // namespace

void TVantoFlavor::ResolveInList(TVantoFlavors& List) { Resolve(*this, List, false); }

void TVantoFlavor::ResolveInListByFlavors() { ResolveInListByFlavors(VantoFlavors()); }

void TVantoFlavor::ResolveInListByFlavors(TVantoFlavors& List) { Resolve(*this, List, true); }

void TVantoFlavor::ReadIni(const TMemIniFile& Ini, std::u16string_view Suffix) {
  // Fields are overwritten as reading goes on, so an exception leaves the preset half filled.
  // LoadFromIni therefore reads into a fresh object and drops it on failure.
  Id.clear();
  Version = 0;
  Caption = Ini.ReadString(kFlavorsSection, Key(u"Caption", Suffix), u"");
  if (Caption.empty()) throw Exception(Format(msg::kCaptionMissingInIni, {Key(u"Caption", Suffix)}));
  RegexFlavor = RegexFlavorFromID(Ini.ReadString(kFlavorsSection, Key(u"Regex", Suffix), u""));
  HasReplace = false;
  ReplaceFlavor = TRegexReplaceFlavor(0);
  const std::u16string replace = Ini.ReadString(kFlavorsSection, Key(u"Replace", Suffix), u"");
  // An identifier that cannot be resolved costs the preset only its replacement part. HasReplace
  // is set after the lookup, so a throw leaves it false. The split flavor below works the same
  // way.
  if (!replace.empty()) {
    try {
      ReplaceFlavor = RegexReplaceFlavorFromID(replace);
      HasReplace = true;
    } catch (const Exception&) {
      ReplaceFlavor = TRegexReplaceFlavor(0);
    }
  }
  HasSplit = false;
  SplitFlavor = TRegexSplitFlavor(0);
  const std::u16string split = Ini.ReadString(kFlavorsSection, Key(u"Split", Suffix), u"");
  if (!split.empty()) {
    try {
      SplitFlavor = RegexSplitFlavorFromID(split);
      HasSplit = true;
    } catch (const Exception&) {
      SplitFlavor = TRegexSplitFlavor(0);
    }
  }
  // "asis" is the default because WriteIni leaves the key out for that style.
  StringStyle = StringStyleFromName(Ini.ReadString(kFlavorsSection, Key(u"String", Suffix), u"asis"));
  Template = Ini.ReadString(kFlavorsSection, Key(u"Template", Suffix), u"");
  Favorite = Ini.ReadBool(kFlavorsSection, Key(u"Favorite", Suffix), false);
  Compare = Ini.ReadBool(kFlavorsSection, Key(u"Compare", Suffix), false);
}

void TVantoFlavor::WriteIni(TMemIniFile& Ini, std::u16string_view Suffix) const {
  // A built-in preset stores its Id and the two flags; LoadFromIni finds the rest in the list.
  // Values equal to the reader's defaults are not written, which relies on SaveToIni erasing the
  // section first, as an old key would otherwise still be read.
  if (!Id.empty()) {
    Ini.WriteString(kFlavorsSection, Key(u"BuiltIn", Suffix), Id);
  } else {
    Ini.WriteString(kFlavorsSection, Key(u"Caption", Suffix), Caption);
    Ini.WriteString(kFlavorsSection, Key(u"Regex", Suffix), RegexFlavorID(RegexFlavor));
    if (HasReplace) Ini.WriteString(kFlavorsSection, Key(u"Replace", Suffix), RegexReplaceFlavorID(ReplaceFlavor));
    if (HasSplit) Ini.WriteString(kFlavorsSection, Key(u"Split", Suffix), RegexSplitFlavorID(SplitFlavor));
    // The upper bound protects the index into StringStyleIds.
    if (StringStyle != ssAsIs && StringStyle < kStringStyleCount)
      Ini.WriteString(kFlavorsSection, Key(u"String", Suffix), StringStyleIds[StringStyle]);
    if (!Template.empty()) Ini.WriteString(kFlavorsSection, Key(u"Template", Suffix), Template);
  }
  if (Favorite) Ini.WriteBool(kFlavorsSection, Key(u"Favorite", Suffix), true);
  if (Compare) Ini.WriteBool(kFlavorsSection, Key(u"Compare", Suffix), true);
}

void TVantoFlavor::ReadXML(TKVXMLReader& Reader) { ReadXML(Reader, VantoFlavors()); }

void TVantoFlavor::ReadXML(TKVXMLReader& Reader, const TVantoFlavors& List) {
  // Reader.Name changes as the children are read, so the name needed for the end tag check is kept
  // here.
  const std::u16string element = Reader.Name;
  if (Reader.InStartTag) throw EKVXMLReader(Format(msg::kXmlNoAttributesAllowed, {u"VantoFlavor"}));
  if (!Reader.HasContent || !Reader.NextElement()) MissingChild(u"caption");
  // Two forms are accepted: a single builtin child, or caption and regex in that order followed by
  // optional children in any order.
  if (Reader.Name == u"builtin") {
    *this = FindBuiltIn(Trim(Reader.ReadElementText()), List);
    if (Reader.NextElement()) throw EKVXMLReader(Format(msg::kXmlInvalidChild, {Reader.Name, u"VantoFlavor"}));
  } else if (Reader.Name == u"caption") {
    Id.clear();
    Version = 0;
    Caption = Trim(Reader.ReadElementText());
    if (Caption.empty()) MissingChild(u"caption");
    if (!Reader.NextElement() || Reader.Name != u"regex") MissingChild(u"regex");
    RegexFlavor = RegexFlavorFromID(Trim(Reader.ReadElementText()));
    HasReplace = HasSplit = false;
    ReplaceFlavor = TRegexReplaceFlavor(0);
    SplitFlavor = TRegexSplitFlavor(0);
    StringStyle = ssAsIs;
    Template.clear();
    // A repeated child replaces the value of the earlier one. Unlike in ReadIni, an exception from
    // looking up a replacement or split identifier is not caught here and ends the reading.
    while (Reader.NextElement()) {
      const std::u16string name = Reader.Name;
      if (name == u"replace") {
        ReplaceFlavor = RegexReplaceFlavorFromID(Trim(Reader.ReadElementText()));
        HasReplace = true;
      } else if (name == u"split") {
        SplitFlavor = RegexSplitFlavorFromID(Trim(Reader.ReadElementText()));
        HasSplit = true;
      } else if (name == u"string") {
        StringStyle = StringStyleFromName(Trim(Reader.ReadElementText()));
      } else if (name == u"template") {
        Template = Trim(Reader.ReadElementText());
      } else {
        throw EKVXMLReader(Format(msg::kXmlInvalidChild, {name, u"VantoFlavor"}));
      }
    }
  } else {
    MissingChild(u"caption");
  }
  Reader.CheckEndTag(element);
  // The flags belong to the user's list and are not part of the XML. The builtin form has just
  // copied them from the list entry, so they are cleared for both forms.
  Favorite = Compare = false;
}

void TVantoFlavor::WriteXML(TKVXMLWriter& Writer) const {
  Writer.BeginElement("flavor");
  if (!Id.empty()) {
    // The Id is enough, since ReadXML takes the other fields from the list it is given.
    Writer.WriteElement("builtin", Id);
  } else {
    // A preset not yet bound to the list (an action of an older binary file)
    // has no caption, which the reader refuses: it is written under the
    // caption that binding would give it, so the file reads back.
    Writer.WriteElement("caption", Caption.empty() ? std::u16string(msg::kNewApplication) : Caption);
    Writer.WriteRawElement("regex", Utf16ToUtf8(RegexFlavorID(RegexFlavor)));
    if (HasReplace) Writer.WriteRawElement("replace", Utf16ToUtf8(RegexReplaceFlavorID(ReplaceFlavor)));
    if (HasSplit) Writer.WriteRawElement("split", Utf16ToUtf8(RegexSplitFlavorID(SplitFlavor)));
    if (StringStyle != ssAsIs && StringStyle < kStringStyleCount)
      Writer.WriteRawElement("string", StringStyleIdsUTF8[StringStyle]);
    if (!Template.empty()) Writer.WriteElement("template", Template);
  }
  Writer.EndElement("flavor");
}

TVariant TVantoFlavor::ToVariant(int32_t CallerVersion) const {
  // A caller older than the preset may not know its Id and gets the array instead: with Version 5,
  // caller 4 receives the six elements and caller 5 the Id. A preset without an Id goes out as an
  // array for every caller.
  if (!Id.empty() && CallerVersion >= Version) return TVariant(Id);
  // The order is caption, regex, replacement, split, style, template, and FromVariant reads the
  // same positions. Elements that do not apply are left unset, so positions do not shift.
  TVariantArray a(6);
  a[0] = TVariant(Caption);
  a[1] = TVariant(RegexFlavorID(RegexFlavor));
  if (HasReplace) a[2] = TVariant(RegexReplaceFlavorID(ReplaceFlavor));
  if (HasSplit) a[3] = TVariant(RegexSplitFlavorID(SplitFlavor));
  // The range test must come first, as it guards the version table. For a caller older than the
  // style the element stays unset.
  if (StringStyle < kStringStyleCount && CallerVersion >= StringStyleVersions[StringStyle])
    a[4] = TVariant(std::u16string(StringStyleIds[StringStyle]));
  a[5] = TVariant(Template);
  return TVariant(std::move(a));
}

TVantoFlavor TVantoFlavor::FromVariant(const TVariant& Value) { return FromVariant(Value, VantoFlavors()); }

TVantoFlavor TVantoFlavor::FromVariant(const TVariant& Value, const TVantoFlavors& List) {
  TVantoFlavor result;
  std::u16string id;
  // Text counts only as an Id found in the list. Other text falls through and is refused below
  // because it is not an array.
  if (VariantText(Value, id) && List.ContainsId(id)) return FindBuiltIn(id, List);
  const auto* array = std::get_if<TVariantArray>(&Value.Value);
  if (!array) throw Exception(msg::kVariantNotArray);
  // Caption and regex flavor are required, the other four elements optional; elements beyond the
  // sixth are not looked at.
  if (array->size() < 2) throw Exception(msg::kVariantIndexOutOfBounds);
  // An optional element as a trimmed, lower-cased identifier; empty when it is
  // missing or has no text.
  const auto element = [array](size_t i) {
    std::u16string text;
    if (i < array->size() && VariantText((*array)[i], text)) return Trim(text);
    return std::u16string();
  };
  result.Caption = VariantString((*array)[0]);
  result.RegexFlavor = RegexFlavorFromAutomation(Trim(VariantString((*array)[1])));
  const std::u16string replace = UnicodeLowerCase(element(2));
  const std::u16string split = UnicodeLowerCase(element(3));
  // An unknown replacement identifier is dropped without failing the call. HasReplace comes after
  // the lookup, so it stays false then; the split flavor has its own try, so one failure does not
  // cost the other.
  try {
    if (!replace.empty()) {
      result.ReplaceFlavor = RegexReplaceFlavorFromID(replace);
      result.HasReplace = true;
    }
  } catch (const Exception&) {
  }
  try {
    if (!split.empty()) {
      result.SplitFlavor = RegexSplitFlavorFromID(split);
      result.HasSplit = true;
    }
  } catch (const Exception&) {
  }
  // Two style identifiers have capitals ("cL", "c11L"): matched without
  // regard to case, as the regex flavor above.
  const std::u16string style = UnicodeLowerCase(element(4));
  // A style that matches nothing leaves the default of a new preset.
  for (int i = 0; i < kStringStyleCount && !style.empty(); ++i)
    if (AsciiLowerCase(StringStyleIds[i]) == style) result.StringStyle = TStringStyle(i);
  // The template is trimmed but not lower-cased, unlike the identifiers before it.
  result.Template = element(5);
  return result;
}

TVantoFlavor BuiltInFlavor(const TBuiltInFlavor& Row) {
  TVantoFlavor f;
  f.Favorite = Row.Favorite;
  f.Version = Row.Version;
  f.Id = Row.Id;
  f.Caption = Row.Caption;
  f.RegexFlavor = Row.RegexFlavor;
  // kNoFlavor in the row marks a missing part. It is tested before the cast, so it does not end up
  // as an enum value.
  f.HasReplace = Row.ReplaceFlavor != kNoFlavor;
  if (f.HasReplace) f.ReplaceFlavor = TRegexReplaceFlavor(Row.ReplaceFlavor);
  f.HasSplit = Row.SplitFlavor != kNoFlavor;
  if (f.HasSplit) f.SplitFlavor = TRegexSplitFlavor(Row.SplitFlavor);
  f.StringStyle = TStringStyle(Row.StringStyle);
  f.Template = Row.Template;
  return f;
}

// ---------------------------------------------------------------------------
// The list

int32_t TVantoFlavors::CompareCaptions(const TVantoFlavor& A, const TVantoFlavor& B) {
  return CompareLogical(A.Caption, B.Caption);
}

void TVantoFlavors::Sort() {
  // The sort is stable because order among equal captions matters: FindByCaption returns the first
  // of them and IndexOfCaption the last.
  std::stable_sort(Items.begin(), Items.end(),
                   [](const TVantoFlavor& a, const TVantoFlavor& b) { return CompareCaptions(a, b) < 0; });
}

std::unique_ptr<TVantoFlavors> TVantoFlavors::Clone() const {
  auto copy = std::make_unique<TVantoFlavors>();
  copy->Items = Items;
  return copy;
}

void TVantoFlavors::LoadBuiltIn() {
  // Everything goes, presets added by the user included.
  Items.clear();
  Items.reserve(kBuiltInFlavorCount);
  for (const TBuiltInFlavor& row : BuiltInFlavors) Items.push_back(BuiltInFlavor(row));
  Sort();
}

void TVantoFlavors::LoadFromIni(const TMemIniFile& Ini, bool Reload) {
  const int32_t count = Ini.ReadInteger(kFlavorsSection, u"Count", 0);
  // With no usable count the list stays as it is, even when Reload is set.
  if (count <= 0) return;
  if (Reload) LoadBuiltIn();
  // Every entry the program writes has a key of its own besides "Count", so
  // a damaged count larger than the section cannot be real: stop there.
  const int64_t keys = static_cast<int64_t>(Ini.ReadSection(kFlavorsSection).size());
  int32_t previous = -1;  // the entry found for the last built-in key
  // With 5 keys in the section and a count of 1000000, only the entries 0 to 4 are tried.
  for (int32_t n = 0; n < count && n < keys; ++n) {
    const std::u16string suffix = Decimal(n);
    const std::u16string id = Ini.ReadString(kFlavorsSection, Key(u"BuiltIn", suffix), u"");
    if (!id.empty()) {
      int32_t found = -1;
      // SaveToIni writes in list order, so the next Id is normally found just after the previous
      // one. The second loop wraps round: with previous at 4 the search runs from 5 to the end,
      // then from 0 to 4.
      for (int32_t i = previous + 1; i < Count() && found < 0; ++i)
        if (Items[static_cast<size_t>(i)].Id == id) found = i;
      for (int32_t i = 0; i <= previous && i < Count() && found < 0; ++i)
        if (Items[static_cast<size_t>(i)].Id == id) found = i;
      // An Id that the list does not have is skipped, and previous keeps its place for the next
      // search.
      if (found < 0) continue;
      TVantoFlavor& f = Items[static_cast<size_t>(found)];
      f.Favorite = Ini.ReadBool(kFlavorsSection, Key(u"Favorite", suffix), false);
      f.Compare = Ini.ReadBool(kFlavorsSection, Key(u"Compare", suffix), false);
      previous = found;
      continue;
    }
    TVantoFlavor f;
    try {
      f.ReadIni(Ini, suffix);
    } catch (const Exception&) {
      continue;
    }
    // The entry already in the list wins over a loaded one with the same caption, compared without
    // regard to case.
    if (!ContainsCaption(f.Caption)) Add(f);
  }
  // Sorting waits until the loop is done, because it would move the entries that previous counts
  // on.
  Sort();
}

void TVantoFlavors::SaveToIni(TMemIniFile& Ini) const {
  // Erasing first removes the numbered keys of a longer list saved before, and optional keys that
  // are no longer written.
  Ini.EraseSection(kFlavorsSection);
  Ini.WriteInteger(kFlavorsSection, u"Count", Count());
  for (int32_t n = 0; n < Count(); ++n) Items[static_cast<size_t>(n)].WriteIni(Ini, Decimal(n));
  Ini.UpdateFile();
}

// Throws when the list has no entry with this Id, as an empty list does not.
TVantoFlavor TVantoFlavors::GetDefault() const { return TVantoFlavor::FindBuiltIn(u"csharp20", *this); }

bool TVantoFlavors::ContainsCaption(std::u16string_view Caption) const {
  return std::any_of(Items.begin(), Items.end(),
                     [Caption](const TVantoFlavor& f) { return UnicodeSameText(f.Caption, Caption); });
}

bool TVantoFlavors::FindByCaption(std::u16string_view Caption, TVantoFlavor& Flavor) const {
  // The first match wins, and Flavor is left unchanged when there is none.
  for (const TVantoFlavor& f : Items)
    if (UnicodeSameText(f.Caption, Caption)) {
      Flavor = f;
      return true;
    }
  return false;
}

int32_t TVantoFlavors::IndexOfCaption(std::u16string_view Caption) const {
  // Runs from the end so that the last of several equal captions is found, as Resolve expects.
  for (int32_t i = Count() - 1; i >= 0; --i)
    if (UnicodeSameText(Items[static_cast<size_t>(i)].Caption, Caption)) return i;
  return -1;
}

int32_t TVantoFlavors::IndexOfId(std::u16string_view Id) const {
  for (int32_t i = 0; i < Count(); ++i)
    if (Items[static_cast<size_t>(i)].Id == Id) return i;
  return -1;
}

bool TVantoFlavors::ContainsId(std::u16string_view Id) const { return IndexOfId(Id) >= 0; }

namespace {

// The preset made for a flavor that no entry serves: the lowest-numbered
// replacement and split flavors valid with it and known at Version, captioned
// with the flavor's display name.
TVantoFlavor MadePreset(TRegexFlavor Flavor, int32_t Version) {
  TVantoFlavor made;
  made.RegexFlavor = Flavor;
  // Bit r of the mask stands for replacement flavor r. With bits 2 and 3 set and flavor 2 newer
  // than Version, flavor 3 is taken; if none fits, HasReplace stays false. The casts to 64 bits
  // keep the signed Version from being compared as unsigned.
  const uint64_t replace = ValidReplaceFlavors(Flavor);
  for (int r = 0; r < kRegexReplaceFlavorCount; ++r)
    if (((replace >> r) & 1u) && static_cast<int64_t>(RegexReplaceFlavorVersions[r]) <= Version) {
      made.HasReplace = true;
      made.ReplaceFlavor = TRegexReplaceFlavor(r);
      break;
    }
  const uint32_t split = ValidSplitFlavors(Flavor);
  for (int s = 0; s < kRegexSplitFlavorCount; ++s)
    if (((split >> s) & 1u) && static_cast<int64_t>(RegexSplitFlavorVersions[s]) <= Version) {
      made.HasSplit = true;
      made.SplitFlavor = TRegexSplitFlavor(s);
      break;
    }
  // The preset has no Id and is not in the list; a caller that wants it there has to resolve it.
  made.Caption = RegexFlavorName(Flavor);
  return made;
}

}  // namespace

TVantoFlavor TVantoFlavors::FindByFlavor(TRegexFlavor Flavor, int32_t Version) const {
  // Several entries may share a regex flavor; list order decides, which after Sort is caption
  // order.
  for (const TVantoFlavor& f : Items)
    if (f.RegexFlavor == Flavor && f.Version <= Version) return f;
  return MadePreset(Flavor, Version);
}

TVantoFlavor TVantoFlavors::FindByFlavors(TRegexFlavor Flavor, TRegexReplaceFlavor Replace, int32_t Version) const {
  for (const TVantoFlavor& f : Items)
    if (f.RegexFlavor == Flavor && f.HasReplace && f.ReplaceFlavor == Replace && f.Version <= Version) return f;
  // The caller's Replace takes the place of whichever replacement flavor MadePreset picked, while
  // the split flavor it chose stays.
  TVantoFlavor made = MadePreset(Flavor, Version);
  made.HasReplace = true;
  made.ReplaceFlavor = Replace;
  return made;
}

std::u16string TVantoFlavors::UniqueCaption(const std::u16string& Caption) const {
  const std::u16string base = Caption.empty() ? std::u16string(msg::kNewApplication) : Caption;
  if (!ContainsCaption(base)) return base;
  // Numbering starts at 2, as the plain caption counts as the first: with "Tool" and "Tool (2)"
  // taken, the result is "Tool (3)". The loop ends because the list is finite.
  for (int64_t n = 2;; ++n) {
    std::u16string candidate = base + u" (" + Decimal(n) + u")";
    if (!ContainsCaption(candidate)) return candidate;
  }
}

bool TVantoFlavors::HasComparisons(const TVantoFlavor& Flavor, bool NeedTwo) const {
  int count = 0;
  for (const TVantoFlavor& f : Items)
    if (f.Compare && !UnicodeSameText(f.Caption, Flavor.Caption) && ++count >= (NeedTwo ? 2 : 1)) return true;
  return false;
}

namespace {

std::u16string FirstMenuItem(std::u16string_view ShortcutText) {
  std::u16string s = u"»»» ";
  s += msg::kMoreApplications;
  s += u"…   ";
  s += ShortcutText;
  s += u"   ";
  return s;
}

}  // namespace

int32_t TVantoFlavors::BuildMenu(const TVantoFlavor& Current, std::vector<std::u16string>& MenuItems,
                                 std::u16string_view ShortcutText) const {
  MenuItems.clear();
  MenuItems.push_back(FirstMenuItem(ShortcutText));
  // The result is the menu index of the current preset, or -1 when the list has no entry with
  // exactly its caption. Index 0 is the fixed first line, so a found preset has at least 1.
  int32_t result = -1;
  for (const TVantoFlavor& f : Items) {
    const bool current = f.Caption == Current.Caption;
    // The current preset is shown even when it is no favorite.
    if (!f.Favorite && !current) continue;
    // The size before the push is the index the caption is about to get. Only the first of several
    // equal captions sets it.
    if (current && result < 0) result = static_cast<int32_t>(MenuItems.size());
    MenuItems.push_back(f.Caption);
  }
  return result;
}

int32_t TVantoFlavors::BuildCompareMenu(const TVantoFlavor& Current, const TVantoFlavor& Comparison,
                                        bool ForceCompared, std::vector<std::u16string>& MenuItems,
                                        std::u16string_view ShortcutText) const {
  MenuItems.clear();
  MenuItems.push_back(FirstMenuItem(ShortcutText));
  for (const TVantoFlavor& f : Items)
    if (f.Compare && f.Differs(Current)) MenuItems.push_back(f.Caption);
  // Inserted after the presets are collected, so it pushes them back to start at index 2.
  MenuItems.insert(MenuItems.begin() + 1, msg::kNoComparison);
  bool compared = false;
  // Four lines mean the first line, the no-comparison line and at least two presets. The number
  // shown is taken before the insertion and counts the current preset too: two presets make 4
  // lines, and 4 - 1 = 3 applications. Afterwards the no-comparison line is at 2 and the presets
  // start at 3.
  if (MenuItems.size() >= 4) {
    MenuItems.insert(MenuItems.begin() + 1,
                     u"» " + Format(msg::kComparedApplications, {static_cast<int>(MenuItems.size()) - 1}));
    compared = true;
  }
  // ForceCompared has an effect only when the line for comparing all of them exists.
  if (compared && ForceCompared) return 1;
  // Selects the no-comparison line, at 2 or 1 depending on the insertion above, when the
  // comparison preset is not marked or equals the current one.
  if (!Comparison.Compare || Comparison.Equals(Current)) return compared ? 2 : 1;
  // Starts at the first preset, so a caption that reads like one of the fixed lines cannot select
  // that line.
  for (size_t i = compared ? 3 : 2; i < MenuItems.size(); ++i)
    if (UnicodeSameText(MenuItems[i], Comparison.Caption)) return static_cast<int32_t>(i);
  return compared ? 2 : 1;
}

TVantoFlavors& VantoFlavors() {
  // Built on the first call, and the language guarantees that this happens once even with several
  // threads. Callers share the one object, so presets added by ResolveInList show up everywhere;
  // later changes are not guarded by that guarantee.
  static TVantoFlavors list = [] {
    TVantoFlavors l;
    l.LoadBuiltIn();
    return l;
  }();
  return list;
}

}  // namespace vtq
