#pragma once
// Generated regexes of the syntax this system shares with PCRE2, for the
// differential tests.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

namespace vtq::testing {

// Generates regexes from atoms, groups, quantifiers and alternation.
class RegexGenerator {
 public:
  explicit RegexGenerator(uint32_t seed) : Rng(seed) {}

  std::u16string Next(int& groups) {
    Groups = 0;
    std::u16string r = Alternation(0);
    groups = Groups;
    return r;
  }

 private:
  std::mt19937 Rng;
  int Groups = 0;

  int Pick(int n) { return int(Rng() % uint32_t(n)); }
  template <size_t N>
  const char16_t* PickOf(const char16_t* const (&items)[N]) {
    return items[Pick(int(N))];
  }

  // Alternatives at the top level are never empty (an empty one is an
  // error of this syntax); inside a group they may be.
  std::u16string Alternation(int depth) {
    std::u16string r = Sequence(depth);
    while (Pick(5) == 0) r += u"|" + Sequence(depth);
    return r;
  }

  std::u16string Sequence(int depth) {
    std::u16string r;
    const int n = depth == 0 ? 1 + Pick(3) : Pick(4);
    for (int i = 0; i < n; ++i) r += Quantified(depth);
    return r;
  }

  // Anchors and lookaround take no quantifier (the parser rejects one).
  static bool Repeatable(const std::u16string& atom) {
    static const char16_t* const fixed[] = {u"^", u"$", u"\\b", u"\\B", u"\\A", u"\\z", u"\\Z", u"(?=", u"(?!", u"(?<"};
    for (const char16_t* f : fixed)
      if (atom.rfind(f, 0) == 0) return false;
    return true;
  }

  std::u16string Quantified(int depth) {
    std::u16string atom = Atom(depth);
    if (atom.empty() || !Repeatable(atom) || Pick(3) != 0) return atom;
    static const char16_t* const quantifiers[] = {u"*", u"+", u"?", u"{2}", u"{1,2}", u"{0,}", u"{2,3}"};
    static const char16_t* const suffixes[] = {u"", u"", u"?", u"+"};
    return atom + PickOf(quantifiers) + PickOf(suffixes);
  }

  // One character test, as a lookbehind may hold it.
  std::u16string CharAtom() {
    static const char16_t* const atoms[] = {
        u"a", u"b", u"A", u"1", u" ", u".", u"\\d", u"\\w", u"\\s", u"\\D", u"\\W", u"\\S",
        u"[ab]", u"[^a]", u"[a-c]", u"[^\\d ]", u"[\\w\\s]", u"[b-b1]", u"\\x61", u"[[:alpha:]]",
    };
    return PickOf(atoms);
  }

  std::u16string Atom(int depth) {
    const int kind = depth >= 3 ? Pick(10) : Pick(20);
    if (kind < 9) return CharAtom();
    switch (kind) {
      case 9: {
        static const char16_t* const anchors[] = {u"^", u"$", u"\\b", u"\\B", u"\\A", u"\\z", u"\\Z"};
        return PickOf(anchors);
      }
      default:
        break;
    }
    // A backreference stands in a group of its own, so that no digit can
    // follow it (PCRE2 would read \11 as an octal escape).
    if (kind == 10 && Groups > 0)
      return u"(?:\\" + std::u16string(1, char16_t(u'0' + 1 + Pick(std::min(Groups, 9)))) + u")";
    if (kind == 11) {
      // A lookbehind of fixed-length alternatives.
      std::u16string r = Pick(2) ? u"(?<=" : u"(?<!";
      r += CharAtom();
      if (Pick(2)) r += CharAtom();
      if (Pick(3) == 0) r += u"|" + CharAtom();
      return r + u")";
    }
    if (kind == 12 && Groups > 0 && Groups < 9 && depth == 0) {
      return u"(?" + std::u16string(1, char16_t(u'0' + 1 + Pick(Groups))) + u")";
    }
    if (kind == 13 && Groups > 0) {
      // A conditional on a group or on a lookahead, with one or two branches.
      std::u16string r = Pick(2) ? u"(?(" + std::u16string(1, char16_t(u'0' + 1 + Pick(std::min(Groups, 9)))) + u")"
                                 : u"(?(?=" + CharAtom() + u")";
      r += Sequence(depth + 1);
      if (Pick(2)) r += u"|" + Sequence(depth + 1);
      return r + u")";
    }
    static const char16_t* const opens[] = {u"(", u"(", u"(?:", u"(?=", u"(?!", u"(?>", u"("};
    const std::u16string open = PickOf(opens);
    if (open == u"(") {
      if (Groups >= 9) return CharAtom();
      ++Groups;
    }
    return open + Alternation(depth + 1) + u")";
  }
};

}  // namespace vtq::testing
