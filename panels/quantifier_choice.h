#pragma once
// The quantifier dialog's work, without the dialog: finding the quantifier
// (and its lazy or possessive suffix) that the insertion context or the
// selection already has, the choices the flavor allows, and the edits that
// put the new quantifier into the regex: replacing the old one, or adding
// one after the token, a longer selection of literal text wrapped in a
// non-capturing group first.
//
// Editing the regex box rebuilds its parse tree, which frees the tokens, so
// the edits are computed first (offsets in the text as it is when each edit
// is made) and the caller makes them.
#include <cstdint>
#include <string>
#include <vector>

namespace vtq {

class TRegexGenerator;
class TRegexTreeToken;

class TQuantifierChoice {
 public:
  enum TKind : uint8_t { qkGreedy = 0, qkLazy = 1, qkPossessive = 3 };
  struct TEdit {
    int32_t From, To;  // byte offsets; From = To inserts
    std::u16string Text;
  };
  static constexpr int32_t kMaxRepeat = 32767;

  // The dialog's controls as the choice sees them.
  int32_t Min = 0, Max = 1;
  bool Unlimited = false;
  TKind Kind = qkGreedy;
  bool LazyEnabled = true, PossessiveEnabled = true, OkEnabled = true;

  // Finds what to edit from Context and the selection (a token inside a
  // class stands for its class, whose stretch becomes the selection), then
  // presets the choices from the existing quantifier.
  void Prepare(TRegexGenerator& Writer, TRegexTreeToken* Context, int32_t& SelStart, int32_t& SelEnd);
  // The handlers of the minimum, maximum and unlimited controls.
  void SetMin(int32_t Value);
  void SetMax(int32_t Value);
  void SetUnlimited(bool Value);
  void UpdateButtons();
  // The edits for the confirmed choice, and the stretch of the new
  // quantifier afterwards in SelStart/SelEnd.
  std::vector<TEdit> Apply(int32_t& SelStart, int32_t& SelEnd);

  bool HasExisting() const { return existing_from_ >= 0; }

 private:
  TRegexGenerator* writer_ = nullptr;
  // The existing quantifier (and suffix) to replace: [from, to); -1 when none.
  int32_t existing_from_ = -1, existing_to_ = -1;
  // Where a new quantifier goes after the context token (-1: wrap the selection).
  int32_t after_ = -1;
};

}  // namespace vtq
