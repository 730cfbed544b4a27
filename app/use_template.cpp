/*
 * Keeps the values and positions of a template's parameters. A parameter's value is derived from
 * its history, and functions refer to parameters by index into the sorted list, so inserting a
 * name must also correct those indexes.
 */
#include "app/use_template.h"

#include <algorithm>

#include "text/case_conversion.h"

namespace vtq {

const std::u16string& TVantoriqueParam::GetValue() {
  // Overwrites Value, so text in it that does not head the history is replaced.
  Value = History.empty() ? DefaultValue : History.front();
  return Value;
}

void TVantoriqueParam::CommitValue() {
  if (Value.empty()) return;
  const auto found =
      std::find_if(History.begin(), History.end(), [this](const std::u16string& V) { return UnicodeSameText(V, Value); });
  if (found == History.begin()) return;
  if (found != History.end()) {
    // Moves the found entry to the front and keeps the others in order: a, b, c with c found
    // becomes c, a, b.
    std::rotate(History.begin(), found, found + 1);
    return;
  }
  History.insert(History.begin(), Value);
  if (History.size() > kHistoryLimit) History.resize(kHistoryLimit);
}

bool TVantoriqueFunction::UsesRegexTree() const {
  const std::u16string code = UnicodeUpperCase(Code);
  // The closing percent sign is part of each name, so the plain comment name does not match the
  // XML one.
  for (const char16_t* name : {u"%REGEXTREECOMMENT%", u"%REGEXTREESTRING%", u"%REGEXTREECOMMENTXML%"})
    if (code.find(name) != std::u16string::npos) return true;
  return false;
}

int32_t TVantoriqueLanguage::AddParam(const std::u16string& Name) {
  const auto less = [](const std::u16string& A, const std::u16string& B) {
    return UnicodeUpperCase(A) < UnicodeUpperCase(B);
  };
  auto at = std::lower_bound(Params.begin(), Params.end(), Name,
                             [&](const auto& Entry, const std::u16string& Key) { return less(Entry.first, Key); });
  const auto index = static_cast<int32_t>(at - Params.begin());
  if (at != Params.end() && UnicodeSameText(at->first, Name)) return index;
  Params.emplace(at, Name, std::make_unique<TVantoriqueParam>());
  // With a new entry at index 1, a function's {0, 1, -1, -1} becomes {0, 2, -1, -1}; -1, an unused
  // slot, stays below index.
  for (auto& function : Functions)
    for (int32_t& param : function.second->Param)
      if (param >= index) ++param;
  return index;
}

}  // namespace vtq
