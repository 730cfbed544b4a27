#include "text/vietnamese.h"

#include <cstddef>

#include "text/codepages.h"

namespace vtq {

namespace {

// A VNI base byte and diacritic byte (key base << 8 | diacritic) and their letter.
struct TVniPair {
  uint16_t Key;
  char16_t Letter;
};

// A code unit from U+00C0 up and its VNI bytes (first byte in the high half).
struct TVniEncode {
  char16_t Unit;
  uint16_t Bytes;
};

// A code unit from U+00C0 up and its VIQR spelling.
struct TViqrSpelling {
  char16_t Unit;
  uint8_t Count;
  uint8_t Bytes[3];
};

}  // namespace

#include "text/vietnamese_tables.inc"

namespace {

constexpr char16_t kNoLetter = 0xFFFD;
constexpr uint8_t kBackslash = 0x5C;
constexpr uint8_t kReplacement = 0x3F;

template <typename T, size_t N, typename Key, typename KeyOf>
const T* Find(const T (&items)[N], Key key, KeyOf keyOf) {
  size_t lo = 0, hi = N;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (keyOf(items[mid]) < key) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < N && keyOf(items[lo]) == key ? &items[lo] : nullptr;
}

const TVniPair* FindVniPair(uint8_t base, uint8_t diacritic) {
  return Find(kVniPairs, static_cast<uint16_t>(base << 8 | diacritic), [](const TVniPair& p) { return p.Key; });
}

bool IsVowel(uint8_t b) { return ViqrVowelIndex[b] >= 0; }
bool IsMark(uint8_t b) { return ViqrMarkIndex[b] >= 0; }
bool IsTone(uint8_t b) { return ViqrToneIndex[b] >= 0; }

constexpr int32_t kCompositionSize = sizeof(ViqrComposition) / sizeof(ViqrComposition[0]);

char16_t CompositionAt(int32_t i) { return i >= 0 && i < kCompositionSize ? ViqrComposition[i] : kNoLetter; }

// The letter of vowel v with mark m, or 0xFFFD.
char16_t Compose(uint8_t v, uint8_t m) {
  if (!IsVowel(v) || !IsMark(m)) return kNoLetter;
  return CompositionAt(ViqrVowelIndex[v] + ViqrMarkIndex[m]);
}

// The letter of vowel v with modifier m and tone t, or 0xFFFD.
char16_t Compose(uint8_t v, uint8_t m, uint8_t t) {
  if (!IsVowel(v) || !IsMark(m) || !kViqrModifierMarks[m] || !IsTone(t)) return kNoLetter;
  return CompositionAt(ViqrVowelIndex[v] + ViqrMarkIndex[m] + ViqrToneIndex[t]);
}

// The end of the VIQR output written so far, as the reader will see it: a
// vowel that a mark may still join (Lead a vowel, Modifier 0), a vowel with a
// modifier that a tone may still join (Lead a vowel, Modifier the mark), or a
// backslash that would escape a mark (Lead 0x5C).
struct TViqrTail {
  uint8_t Lead = 0;
  uint8_t Modifier = 0;
};

constexpr int32_t kViqrMet = 1;

TViqrTail TailOf(int32_t state) {
  TViqrTail t{static_cast<uint8_t>(state >> 8), static_cast<uint8_t>(state >> 16)};
  // Whatever the word holds, keep only a tail the reader could be in.
  if (t.Lead != kBackslash && !IsVowel(t.Lead)) return {};
  if (t.Modifier != 0 && (t.Lead == kBackslash || !kViqrModifierMarks[t.Modifier] ||
                          Compose(t.Lead, t.Modifier) == kNoLetter))
    t.Modifier = 0;
  return t;
}

int32_t StateOf(int32_t flag, TViqrTail t) { return flag | t.Lead << 8 | t.Modifier << 16; }

// Whether byte b, written plainly after the tail, would be read as part of it.
bool Attaches(TViqrTail t, uint8_t b) {
  if (t.Lead == 0) return false;
  if (t.Lead == kBackslash) return IsMark(b);
  if (t.Modifier != 0) return Compose(t.Lead, t.Modifier, b) != kNoLetter;
  return Compose(t.Lead, b) != kNoLetter;
}

// The tail after writing b plainly.
TViqrTail Feed(TViqrTail t, uint8_t b) {
  if (Attaches(t, b)) {
    if (t.Lead != kBackslash && t.Modifier == 0 && kViqrModifierMarks[b]) return {t.Lead, b};
    return {};
  }
  if (IsVowel(b) || b == kBackslash) return {b, 0};
  return {};
}

}  // namespace

// ---- VNI --------------------------------------------------------------------------

char16_t VniToUnicode(uint8_t base, uint8_t next, int32_t& consumed) {
  if (const TVniPair* p = FindVniPair(base, next)) {
    consumed = 1;
    return p->Letter;
  }
  consumed = 0;
  return kVniAlone[base];
}

char16_t VniToUnicodeBackward(uint8_t previous, uint8_t current, int32_t& combined) {
  if (const TVniPair* p = FindVniPair(previous, current)) {
    combined = 1;
    return p->Letter;
  }
  combined = 0;
  return kVniAlone[current];
}

uint16_t UnicodeToVni(char16_t c) {
  if (c < 0xC0) return c;
  if (const TVniEncode* e = Find(kVniEncode, c, [](const TVniEncode& x) { return x.Unit; })) return e->Bytes;
  ConversionLost = true;
  return kReplacement;
}

std::u16string VniStringToUnicode(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const uint8_t next = i + 1 < bytes.size() ? static_cast<uint8_t>(bytes[i + 1]) : 0;
    int32_t consumed = 0;
    out.push_back(VniToUnicode(static_cast<uint8_t>(bytes[i]), next, consumed));
    i += consumed == 1 ? 1 : 0;
  }
  return out;
}

std::string UnicodeToVniString(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    const uint16_t v = UnicodeToVni(c);
    if (v >> 8) out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v & 0xFF));
  }
  return out;
}

// ---- VIQR -------------------------------------------------------------------------

const Set<uint8_t, 256>& ViqrModifierMarks() {
  static const Set<uint8_t, 256> marks = [] {
    Set<uint8_t, 256> s;
    for (size_t b = 0; b < 256; ++b)
      if (kViqrModifierMarks[b]) s.Include(static_cast<uint8_t>(b));
    return s;
  }();
  return marks;
}

int32_t UnicodeToViqr(char16_t c, uint8_t* first, uint8_t* second, uint8_t* third, int32_t& state) {
  int32_t flag = state & kViqrMet;
  TViqrTail tail = TailOf(state);
  uint8_t* const out[3] = {first, second, third};
  int32_t count = 0;
  // Writes b, after a backslash when it would otherwise join what precedes it.
  const auto put = [&](uint8_t b, bool mayEscape) {
    if (mayEscape && flag != 0 && IsMark(b) && Attaches(tail, b)) {
      *out[count++] = kBackslash;
      *out[count++] = b;
      tail = {};
      return;
    }
    *out[count++] = b;
    tail = Feed(tail, b);
  };
  if (c < 0xC0) {
    put(static_cast<uint8_t>(c), true);
  } else {
    flag = kViqrMet;
    const TViqrSpelling* s = Find(kViqrSpellings, c, [](const TViqrSpelling& x) { return x.Unit; });
    if (s != nullptr) {
      for (uint8_t i = 0; i < s->Count; ++i) put(s->Bytes[i], false);
    } else {
      // The replacement is the hook-above character: escaped where it would
      // otherwise turn the letter before it into another letter.
      ConversionLost = true;
      put(kReplacement, true);
    }
  }
  state = StateOf(flag, tail);
  return count;
}

std::u16string ViqrStringToUnicode(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  const size_t n = bytes.size();
  const auto at = [&](size_t i) { return i < n ? static_cast<uint8_t>(bytes[i]) : uint8_t{0}; };
  size_t i = 0;
  while (i < n) {
    const uint8_t b = at(i);
    if (IsVowel(b) && i + 1 < n) {
      const uint8_t m = at(i + 1);
      const char16_t letter = Compose(b, m);
      if (letter != kNoLetter) {
        const char16_t toned = i + 2 < n ? Compose(b, m, at(i + 2)) : kNoLetter;
        out.push_back(toned != kNoLetter ? toned : letter);
        i += toned != kNoLetter ? 3 : 2;
        continue;
      }
    }
    if ((b == 'D' || b == 'd') && i + 1 < n && at(i + 1) == b) {
      out.push_back(b == 'D' ? u'\u0110' : u'\u0111');
      i += 2;
      continue;
    }
    if (b == kBackslash && i + 1 < n && IsMark(at(i + 1))) {
      out.push_back(at(i + 1));
      i += 2;
      continue;
    }
    out.push_back(b);
    ++i;
  }
  return out;
}

std::string UnicodeToViqrString(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 2);
  int32_t state = 0;
  for (const char16_t c : text) {
    uint8_t b[3] = {0, 0, 0};
    const int32_t count = UnicodeToViqr(c, &b[0], &b[1], &b[2], state);
    out.append(reinterpret_cast<const char*>(b), static_cast<size_t>(count));
  }
  return out;
}

}  // namespace vtq
