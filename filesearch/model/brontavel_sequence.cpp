/*
 * Makes deep copies of a sequence and its steps, and tells whether steps take files from the run's
 * selection or from elsewhere.
 */
#include "filesearch/model/brontavel_sequence.h"

#include <algorithm>

#include "filesearch/model/brontavel_action.h"
#include "filesearch/model/file_selection.h"

namespace vtq {

// Defaulted here because the header only forward-declares the action and selection classes, which
// unique_ptr must see whole to destroy.
TBrontavelSequenceStep::TBrontavelSequenceStep() = default;
TBrontavelSequenceStep::~TBrontavelSequenceStep() = default;

std::unique_ptr<TBrontavelSequenceStep> TBrontavelSequenceStep::Clone() const {
  auto step = std::make_unique<TBrontavelSequenceStep>();
  step->Enabled = Enabled;
  step->FileSource = FileSource;
  // A step with another source loses its selection in the copy; a missing own selection stays
  // null.
  if (FileSource == sfsOwn && FileSelection)
    step->FileSelection = std::make_unique<TBrontavelFileSelection>(*FileSelection, fctMarks, false, false);
  if (Action) step->Action = Action->Clone();
  return step;
}

std::unique_ptr<TBrontavelSequence> TBrontavelSequence::Clone() const {
  auto sequence = std::make_unique<TBrontavelSequence>();
  for (const auto& step : Steps) sequence->Steps.push_back(step->Clone());
  return sequence;
}

// Disabled steps count too, and an empty sequence gives false.
bool TBrontavelSequence::UsesFileSelector() const {
  return std::any_of(Steps.begin(), Steps.end(), [](const auto& S) { return S->FileSource == sfsFileSelector; });
}

bool TBrontavelSequence::UsesOtherFileSources() const {
  return std::any_of(Steps.begin(), Steps.end(), [](const auto& S) { return S->FileSource != sfsFileSelector; });
}

}  // namespace vtq
