#pragma once
// A list of named settings objects that owns its objects: each entry is a
// display name and its object, and the list order is what stored indexes
// refer to.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/exception.h"
#include "platform/format.h"
#include "platform/mem_ini_file.h"
#include "platform/persistent.h"
#include "platform/string_list_types.h"
#include "text/messages.h"

namespace vtq {

// A name followed by a number in decimal: "Caret" 3 gives "Caret3".
inline std::u16string NumberedName(std::u16string_view Name, int32_t Number) {
  std::u16string s(Name);
  for (char c : std::to_string(Number)) s += static_cast<char16_t>(c);
  return s;
}

template <class T>
class TNamedConfigList : public TObject {
 public:
  int32_t Count() const { return static_cast<int32_t>(entries_.size()); }
  const std::u16string& Names(int32_t Index) const { return entries_.at(Checked(Index)).first; }
  void SetName(int32_t Index, std::u16string Name) { entries_.at(Checked(Index)).first = std::move(Name); }
  T* Objects(int32_t Index) const { return entries_.at(Checked(Index)).second.get(); }
  int32_t Add(std::u16string Name, std::unique_ptr<T> Object) {
    entries_.emplace_back(std::move(Name), std::move(Object));
    return Count() - 1;
  }
  void Insert(int32_t Index, std::u16string Name, std::unique_ptr<T> Object) {
    entries_.emplace(entries_.begin() + std::clamp(Index, 0, Count()), std::move(Name), std::move(Object));
  }
  void Delete(int32_t Index) { entries_.erase(entries_.begin() + Checked(Index)); }
  void Move(int32_t From, int32_t To) {
    auto e = std::move(entries_.at(Checked(From)));
    entries_.erase(entries_.begin() + From);
    entries_.emplace(entries_.begin() + std::clamp(To, 0, Count()), std::move(e));
  }
  // Hands the object of an entry over; the entry keeps its name and no object.
  std::unique_ptr<T> Extract(int32_t Index) { return std::move(entries_.at(Checked(Index)).second); }
  void Clear() { entries_.clear(); }
  // Clears the list and appends, in order, each name of Other with a clone of its object.
  void CopyFrom(const TNamedConfigList& Other) {
    if (&Other == this) return;
    Clear();
    for (const auto& e : Other.entries_) Add(e.first, e.second ? e.second->Clone() : nullptr);
  }

 protected:
  // The list as stored: the count is Prefix + Item + "Count" in Section; entry
  // i lives in the section Prefix + Item + i, its "Name" beside the object's
  // own keys (T::CreateFromIni, T::SaveToIni). An empty name reads as Unnamed
  // numbered from 1. A count of 0 or less keeps the list; of a damaged file
  // only the entries with a section are read.
  void LoadEntriesFromIni(const TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix,
                          std::u16string_view Item, std::u16string_view Unnamed) {
    const std::u16string key = std::u16string(Prefix) + std::u16string(Item);
    int32_t count = Ini.ReadInteger(Section, key + u"Count", 0);
    if (count <= 0) return;
    // Each entry the program writes has a section of its own (its name at
    // least): only the entries whose sections the file holds below the count
    // are read, in order, so that a damaged count (or a lone section of a
    // huge number) costs no more than the file holds. A count without any
    // of them keeps the list, as a count of 0 does.
    const std::vector<int32_t> present = IndexedSections(Ini, key, 0, count);
    if (present.empty()) return;
    Clear();
    for (int32_t i : present) {
      const std::u16string section = NumberedName(key, i);
      std::u16string name = Ini.ReadString(section, u"Name", u"");
      if (name.empty()) name = NumberedName(Unnamed, Count() + 1);
      Add(std::move(name), T::CreateFromIni(Ini, section));
    }
  }
  void SaveEntriesToIni(TMemIniFile& Ini, std::u16string_view Section, std::u16string_view Prefix,
                        std::u16string_view Item) const {
    const std::u16string key = std::u16string(Prefix) + std::u16string(Item);
    Ini.WriteInteger(Section, key + u"Count", Count());
    for (int32_t i = 0; i < Count(); ++i) {
      const std::u16string section = NumberedName(key, i);
      Ini.WriteString(section, u"Name", Names(i));
      Objects(i)->SaveToIni(Ini, section);
    }
  }

 private:
  int32_t Checked(int32_t Index) const {
    if (Index < 0 || Index >= Count()) throw EStringListError(Format(msg::kListIndexError, {Index}));
    return Index;
  }
  std::vector<std::pair<std::u16string, std::unique_ptr<T>>> entries_;
};

}  // namespace vtq
