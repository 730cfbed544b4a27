#pragma once
// Macro recording. Every editor command records itself with its parameters as
// one step of a macro while a recorder attached to its view has a macro; a
// command running inside another recorded command records nothing.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/persistent.h"

namespace vtq {

class TMacroRecorder;

// One parameter a line: the name, "=" and the value.
using TMacroParams = std::vector<std::u16string>;

class TMacroCommand : public TObject {
 public:
  TMacroCommand(TMacroRecorder* ARecorder, std::u16string AName, std::unique_ptr<TMacroParams> AParams)
      : Recorder(ARecorder), Name(std::move(AName)), Params(std::move(AParams)) {}
  std::u16string ClassName() const override { return u"TMacroCommand"; }

  TMacroRecorder* Recorder;  // not owned
  std::u16string Name;
  std::unique_ptr<TMacroParams> Params;  // nullptr: no parameter
};

struct TMacro {
  std::vector<std::unique_ptr<TMacroCommand>> Commands;
};

struct TMacroRecordingState {
  TMacro* CurrentMacro = nullptr;  // the macro being recorded, not owned
  int32_t Nesting = 0;             // recorded commands still running
};

class TMacroRecorder {
 public:
  explicit TMacroRecorder(TMacroRecordingState* AState) : State(AState) {}
  virtual ~TMacroRecorder() = default;
  TMacroRecordingState* State;  // not owned
};

// Builds a parameter list: a Boolean is written only when true ("Name=1"),
// a text always ("Name=text"). Take() gives nullptr when no line was added.
class TMacroParamBuilder {
 public:
  TMacroParamBuilder& Bool(const char16_t* Name, bool Value);
  TMacroParamBuilder& Text(const char16_t* Name, const std::u16string& Value);
  TMacroParamBuilder& Number(const char16_t* Name, int32_t Value);
  std::unique_ptr<TMacroParams> Take();

 private:
  std::unique_ptr<TMacroParams> params_;
  TMacroParams& Lines();
};

// Appends a step to the current macro; Nested raises Nesting.
void RecordMacroCommand(TMacroRecorder* Recorder, const std::u16string& Name, std::unique_ptr<TMacroParams> Params,
                        bool Nested);
bool IsMacroRecording(const TMacroRecordingState* State);
void EndMacroCommand(TMacroRecordingState* State);

}  // namespace vtq
