/*
 * Builds the parameter lines of a macro step and appends the step to the current macro. Nesting in
 * the shared state tells a top-level command from one it calls: IsMacroRecording is true only at
 * zero, and each call with Nested set needs one EndMacroCommand.
 */
#include "editor/core/macro_recording.h"

namespace vtq {

TMacroParams& TMacroParamBuilder::Lines() {
  if (!params_) params_ = std::make_unique<TMacroParams>();
  return *params_;
}

TMacroParamBuilder& TMacroParamBuilder::Bool(const char16_t* Name, bool Value) {
  if (Value) Lines().push_back(std::u16string(Name) + u"=1");
  return *this;
}

TMacroParamBuilder& TMacroParamBuilder::Text(const char16_t* Name, const std::u16string& Value) {
  Lines().push_back(std::u16string(Name) + u"=" + Value);
  return *this;
}

TMacroParamBuilder& TMacroParamBuilder::Number(const char16_t* Name, int32_t Value) {
  const std::string digits = std::to_string(Value);
  // std::to_string gives only ASCII digits and a minus sign, so widening them one by one is exact.
  Lines().push_back(std::u16string(Name) + u"=" + std::u16string(digits.begin(), digits.end()));
  return *this;
}

// The builder is empty afterwards and would start a new list.
std::unique_ptr<TMacroParams> TMacroParamBuilder::Take() { return std::move(params_); }

void RecordMacroCommand(TMacroRecorder* Recorder, const std::u16string& Name, std::unique_ptr<TMacroParams> Params,
                        bool Nested) {
  if (!Recorder || !Recorder->State) return;
  TMacroRecordingState* state = Recorder->State;
  if (state->CurrentMacro)
    state->CurrentMacro->Commands.push_back(std::make_unique<TMacroCommand>(Recorder, Name, std::move(Params)));
  // Counted even without a current macro, so EndMacroCommand balances either way.
  if (Nested) ++state->Nesting;
}

bool IsMacroRecording(const TMacroRecordingState* State) {
  return State && State->CurrentMacro && State->Nesting == 0;
}

void EndMacroCommand(TMacroRecordingState* State) {
  if (State) --State->Nesting;
}

}  // namespace vtq
