#include "filesearch/engine/file_required_literal.h"

#include <cstring>
#include <vector>

#include "pattern/pattern.h"
#include "pattern/pattern_token.h"
#include "pattern/required_literal.h"
#include "text/case_conversion.h"

namespace vtq {

namespace {

// Plain groups nested deeper than this end the run instead.
constexpr int kMaxDepth = 32;

bool Usable(char16_t C, uint8_t CaseMode) {
  if (C < 0x20 || C >= 0x7F) return false;
  return CaseMode == cmExact || std::strchr("kKsSiI", char(C)) == nullptr;
}

// How unlikely a character is in text: rare letters, capitals, digits and
// signs weigh more than the common letters and the space.
double Rarity(char16_t C) {
  static const char kByFrequency[] = "etaoinshrdlcumwfgypbvkjxqz";
  if (C == u' ') return 0.25;
  if (C >= u'a' && C <= u'z') return 1.0 + double(std::strchr(kByFrequency, char(C)) - kByFrequency) / 5.0;
  if (C >= u'A' && C <= u'Z') return 4.0;
  return 3.0;
}

class TRunCollector {
 public:
  void Add(char16_t C, uint8_t CaseMode) {
    if (!Usable(C, CaseMode)) {
      End();
      return;
    }
    // Other characters than letters read the same in either case mode.
    const bool letter = (C >= u'a' && C <= u'z') || (C >= u'A' && C <= u'Z');
    if (!current_.Text.empty() && current_.CaseMode != CaseMode) {
      if (!letter) {
        CaseMode = current_.CaseMode;
      } else if (!letters_) {
        current_.CaseMode = CaseMode;
      } else {
        End();
      }
    }
    current_.CaseMode = CaseMode;
    current_.Text.push_back(C);
    letters_ = letters_ || letter;
  }
  void End() {
    if (current_.Text.empty()) return;
    double score = 0;
    for (char16_t c : current_.Text) score += Rarity(c);
    if (score > best_score_) {
      best_score_ = score;
      best_ = current_;
    }
    current_ = TFileRequiredLiteral();
    letters_ = false;
  }
  TFileRequiredLiteral Best() {
    End();
    return best_;
  }

 private:
  TFileRequiredLiteral current_, best_;
  bool letters_ = false;  // the current run holds a letter
  double best_score_ = 0;
};

bool IsAssertion(const TPatternToken* T) {
  return T->Kind == tkAnchor || T->Kind == tkWordBoundary || T->Kind == tkUnicodeBoundary ||
         T->Kind == tkSubjectEdge;
}

// The tokens of one chain that every match passes through, in their order;
// the walk stops where the chain branches.
void WalkChain(const TPatternToken* T, TRunCollector& Runs, int Depth) {
  for (; T; T = T->OwnedNext()) {
    if (T->Alternative) {
      Runs.End();
      return;
    }
    const bool consumes = !T->ZeroWidth && !T->Negative && !T->Negated && !T->IsAnchor && !T->Backward &&
                          !T->IsCondition && T->MinCount >= 1;
    if (IsAssertion(T)) continue;  // consumes nothing: the run goes on
    if (consumes && (T->Kind == tkChar || T->Kind == tkText)) {
      for (int32_t i = 0; i < T->MinCount; ++i) {
        if (T->Kind == tkChar)
          Runs.Add(T->Ch, T->Caseless);
        else
          for (char16_t c : T->Text) Runs.Add(c, T->Caseless);
      }
    } else if (consumes && T->Kind == tkGroup && T->Child && Depth < kMaxDepth) {
      WalkChain(T->Child, Runs, Depth + 1);
    } else {
      Runs.End();
      continue;
    }
    // What a repetition takes beyond its first turns is not known.
    if (T->MaxCount != T->MinCount || (T->Kind == tkGroup && T->MaxCount != 1)) Runs.End();
  }
}

bool HasEvents(const TPatternToken* Chain) {
  return ForEachToken(Chain, [](const TPatternToken* t) { return bool(t->OnMatch) || bool(t->OnFail); });
}

}  // namespace

TFileRequiredLiteral FileRequiredLiteralOf(const TPattern& Pattern) {
  if (!Pattern.Start || HasEvents(Pattern.Start) || HasEvents(Pattern.PostMatch)) return {};
  for (const TPatternToken* chain : Pattern.ExtraChains)
    if (HasEvents(chain)) return {};
  TRunCollector runs;
  WalkChain(Pattern.Start, runs, 0);
  runs.End();
  // The matcher's own analysis reads the flattened pattern, where a group's
  // required turns follow one another (`(?:ab){2}` requires "abab"); the walk
  // above also sees patterns with back-references, which that one leaves
  // alone. Its literal offers its runs of usable characters beside the walk's.
  // A literal that a lookbehind requires may lie before the range searched
  // (the subject starts earlier): the range need not hold it.
  // (So may one that a lookbehind after the start requires.)
  const std::unique_ptr<TRequiredLiteral> engine = RequiredLiteral(Pattern);
  if (engine && !engine->Behind && engine->StartsBefore == 0) {
    for (size_t i = 0; i < engine->Units.size(); ++i) runs.Add(engine->Units[i], engine->Modes[i]);
    runs.End();
  }
  TFileRequiredLiteral best = runs.Best();
  if (best.CaseMode != cmExact) best.Text = FoldCaseString(best.Text, TCaseMode(best.CaseMode));
  return best;
}

}  // namespace vtq
