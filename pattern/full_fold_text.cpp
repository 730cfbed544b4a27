// Caseless text under full case folding: the text's full folding, cut into
// pieces that no several-character folding spans, each piece built as
// alternatives of a character folded on its own and of a class of the
// characters that fold to the next two or three characters.
#include "pattern/full_fold_text.h"

#include <algorithm>

#include "pattern/pattern_char.h"
#include "pattern/pattern_token.h"
#include "pattern/text_services.h"

namespace vtq {

namespace {

// A piece that takes more tokens than this beyond one per character of its
// folding, or nests alternatives deeper, leaves the text to simple folding.
constexpr size_t kTokenBudget = 400;
constexpr int kDepthBudget = 64;

// The characters that fold to folded[p, p + n), for n of 2 and 3.
struct TSpan {
  size_t Start;
  size_t Length;
  std::u16string Units;
};

// Links the non-null chains one after another.
TPatternToken* Link(const std::vector<TPatternToken*>& parts) {
  TPatternToken* first = nullptr;
  TPatternToken* last = nullptr;
  for (TPatternToken* t : parts) {
    if (!t) continue;
    if (last)
      last->Next = t;
    else
      first = t;
    for (last = t; last->Next;) last = last->Next;
  }
  return first;
}

class TFoldBuilder {
 public:
  TFoldBuilder(std::u16string folded, std::vector<TSpan> spans, uint8_t mode)
      : Folded(std::move(folded)), Spans(std::move(spans)), SpansAt(Folded.size()), Mode(mode) {
    for (size_t k = 0; k < Spans.size(); ++k) SpansAt[Spans[k].Start].push_back(k);
  }

  // The chain for Folded[from, to), or nullptr for an empty range; Failed
  // once the budget is spent.
  TPatternToken* Build(size_t from, size_t to) {
    if (++Depth > kDepthBudget) Failed = true;
    std::vector<TPatternToken*> chain;
    for (size_t p = from; p < to && !Failed; ++p) {
      if (Used > Limit) {
        Failed = true;
        break;
      }
      std::vector<const TSpan*> here;
      for (size_t k : SpansAt[p])
        if (Spans[k].Start + Spans[k].Length <= to) here.push_back(&Spans[k]);
      if (here.empty()) {
        chain.push_back(Char(Folded[p]));
        continue;
      }
      // Alternatives from here to the end of the range: the character on
      // its own, then each class of characters folding to several.
      std::vector<TPatternToken*> alternatives;
      alternatives.push_back(Link({Char(Folded[p]), Build(p + 1, to)}));
      for (const TSpan* s : here) {
        TPatternToken* cls = TPatternToken::CreateCharClass(TPatternChar::CreateChars(s->Units), false);
        ++Used;
        alternatives.push_back(Link({cls, Build(p + s->Length, to)}));
      }
      TPatternToken* head = LinkTokens(alternatives, &TPatternToken::Alternative);
      chain.push_back(TPatternToken::CreateGroup(head, false, false));
      ++Used;
      break;
    }
    --Depth;
    return Link(chain);
  }

  bool Failed = false;
  // Tokens of the piece being built, and how many it may take.
  size_t Used = 0;
  size_t Limit = 0;

 private:
  TPatternToken* Char(char16_t c) {
    ++Used;
    return TPatternToken::CreateChar(c, Mode, false);
  }

  std::u16string Folded;
  std::vector<TSpan> Spans;
  std::vector<std::vector<size_t>> SpansAt;  // the spans by start
  uint8_t Mode;
  int Depth = 0;
};

}  // namespace

TPatternToken* CreateFullFoldText(std::u16string_view text, uint8_t mode, bool wholeCharacters) {
  std::u16string folded;
  std::vector<size_t> charAt;  // the character of the text each unit of the folding comes from
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == 0) return nullptr;
    folded += patsvc::FullFoldOf(text[i]);
    charAt.resize(folded.size(), i);
  }
  // Whether a run of the folding may stand for one character (see the header).
  auto allowed = [&](size_t p, size_t n) {
    if (!wholeCharacters) return true;
    const size_t first = charAt[p], last = charAt[p + n - 1];
    if (first == last) return patsvc::FoldsToSeveral(text[first]);
    if ((p > 0 && charAt[p - 1] == first) || (p + n < folded.size() && charAt[p + n] == last)) return false;
    for (size_t i = first; i <= last; ++i)
      if (patsvc::FoldsToSeveral(text[i])) return false;
    return true;
  };
  std::vector<TSpan> spans;
  for (size_t p = 0; p < folded.size(); ++p)
    for (size_t n = 2; n <= 3 && p + n <= folded.size(); ++n) {
      std::u16string units = patsvc::UnitsFoldingTo(std::u16string_view(folded).substr(p, n));
      if (!units.empty() && allowed(p, n)) spans.push_back({p, n, std::move(units)});
    }
  if (spans.empty()) return nullptr;
  TFoldBuilder builder(folded, spans, mode);
  // Pieces end where no span goes on across.
  std::vector<bool> spanned(folded.size() + 1, false);
  for (const TSpan& s : spans)
    for (size_t cut = s.Start + 1; cut < s.Start + s.Length; ++cut) spanned[cut] = true;
  std::vector<TPatternToken*> pieces;
  size_t from = 0;
  for (size_t cut = 1; cut <= folded.size() && !builder.Failed; ++cut) {
    if (spanned[cut]) continue;
    builder.Used = 0;
    builder.Limit = kTokenBudget + (cut - from);
    pieces.push_back(builder.Build(from, cut));
    from = cut;
  }
  TPatternToken* chain = Link(pieces);
  if (builder.Failed) {
    if (chain) chain->FreeChain();
    return nullptr;
  }
  return chain;
}

std::vector<std::u16string> SeveralCharacterFolds(std::u16string_view text) {
  std::vector<std::u16string> folds;
  for (char16_t c : text) {
    const std::u16string f = patsvc::FullFoldOf(c);
    if (f.size() > 1 && std::find(folds.begin(), folds.end(), f) == folds.end()) folds.push_back(f);
  }
  return folds;
}

}  // namespace vtq
