#pragma once
// The capturing groups of one conversion: every capturing group written into
// the target regex, the source groups it stands for, and its number and name
// in the target regex. The caller creates the list, the regex converter fills
// it, and the replacement converter reads it to renumber references.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtq {

class TRegexTreeToken;

class TRegexConverterGroup {
 public:
  struct TSource {
    TRegexTreeToken* Token = nullptr;
    bool OwnsName = false;  // a reference by this source's name resolves to this group
  };

  virtual ~TRegexConverterGroup() = default;

  std::u16string Problem;        // reported against references to this group
  std::vector<TSource> Sources;  // the source groups it stands for
  int32_t OutputPos = 0;         // output length when the group was created
  // Number in the target regex; 0 while not numbered; negative: the group
  // does not capture in the target (-2 in a lookahead, -3 in a lookbehind
  // whose groups do not capture, -4 in a dropped lookbehind, -5 an empty
  // group the target cannot take).
  int32_t Number = 0;
  std::u16string Name;  // name in the target regex; empty when unnamed
  bool Finished = false;
  bool NameBackreferenced = false;
  bool NameShared = false;

  // Position in the list's creation order.
  int32_t Index = 0;

  virtual bool MatchesName(const std::u16string& AName) const;
  virtual bool MatchesNumber(int32_t ANumber) const;
  void AddSource(TRegexTreeToken* Token, bool OwnsName);
  // The first source group's token; nil for a group the converter added.
  TRegexTreeToken* FirstToken() const { return Sources.empty() ? nullptr : Sources.front().Token; }
  // The first source starts after the token starts.
  bool StartsAfter(const TRegexTreeToken* Token) const;
  // Some source encloses the token.
  bool Contains(const TRegexTreeToken* Token) const;
  // The first source starts before / at or before a source position.
  bool StartsBefore(int32_t Pos) const;
  bool StartsAtOrBefore(int32_t Pos) const;
};

class TRegexConverterGroupList {
 public:
  // The groups in creation order.
  std::vector<std::unique_ptr<TRegexConverterGroup>> Items;
  int32_t Count = 0;  // the highest number handed out
  bool NamesShared = false;

  TRegexConverterGroup* Add(std::unique_ptr<TRegexConverterGroup> Group);
  TRegexConverterGroup* FindBySourceName(const std::u16string& Name) const;
  TRegexConverterGroup* FindBySourceNumber(int32_t Number) const;
  TRegexConverterGroup* FindByName(const std::u16string& Name) const;
  TRegexConverterGroup* FindByNumber(int32_t Number) const;
  // At least two groups bear the target name.
  bool IsDuplicateName(const std::u16string& Name) const;
  // Marks the first group bearing the name as shared; False when none does.
  bool MarkNameShared(const std::u16string& Name);
  // The neighbours in creation order; nil at either end.
  TRegexConverterGroup* Next(const TRegexConverterGroup* G) const;
  TRegexConverterGroup* Prev(const TRegexConverterGroup* G) const;
};

}  // namespace vtq
