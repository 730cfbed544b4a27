#pragma once
// The choices of the backreference, replacement backreference, call and
// recursion dialogs, without the dialogs: which groups the flavor can refer
// to by number and by name, the group a caret in the regex picks, the case
// conversions a replacement flavor offers, and the behaviours (backtracking,
// capturing) of a call or recursion that the flavor has a syntax for.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "flavors/flavor_catalogue.h"

namespace vtq {

class TKVEditorDataUnicodeString;
class TRegexGenerator;
class TRegexGeneratorBase;
class TRegexOptionsFlavored;
class TRegexReplaceGenerator;
class TRegexTreeFlavored;
class TRegexTreeToken;

// Backtracking and capturing of a call or recursion; Capture is the choice
// among the capture radio buttons.
struct TCallBehavior {
  enum TCapture : uint8_t { cbNoCapture, cbCapture, cbIsolated, cbPopCapture };
  bool Atomic = false;
  TCapture Capture = cbNoCapture;
  bool BacktrackEnabled = true, AtomicEnabled = true;
  std::array<bool, 4> CaptureEnabled{true, true, true, true};
  bool Isolated() const { return Capture == cbIsolated; }
  bool Restores() const { return Capture == cbIsolated || Capture == cbPopCapture; }
  bool Captures() const { return Capture == cbCapture; }
};

// The behaviour choices the flavor's call syntaxes (Named: the named ones,
// else the numbered ones) or recursion syntaxes (Recursion) allow, with the
// selection moved off a disabled choice. FromAtomicChoice: the user chose
// the backtracking radio button itself, which is left as chosen.
void UpdateCallBehavior(const TRegexGenerator& Writer, bool Recursion, bool Named, bool FromAtomicChoice,
                        TCallBehavior& B);

class TBackreferenceChoice {
 public:
  enum TKind : uint8_t { bkRegex, bkReplace, bkCall };
  explicit TBackreferenceChoice(TKind AKind);
  ~TBackreferenceChoice();

  const TKind Kind;
  // The dialog's controls as the choice sees them.
  bool Named = false;  // RadioNamed selected (else RadioNumber)
  int32_t Number = 1, NumberMax = 99;
  bool NumberEnabled = true;
  std::vector<std::u16string> Names;  // ComboName's entries, sorted
  std::u16string Name;                // its selected entry (empty: none)
  bool NamedEnabled = true;
  bool OkEnabled = true;
  // Replacement backreferences: the case conversion (TCaseConversion) and
  // which of the modes 1..9 the flavor can write.
  uint8_t CaseMode = 0;
  std::array<bool, 10> CaseEnabled{};
  // Calls.
  TCallBehavior Behavior;

  // Presets (Number <= 0 and an empty Name preset nothing), then parses the
  // regex in the writer's flavor and lists the groups the writer can refer
  // to. Writer is the regex writer (backreferences, calls) or the
  // replacement writer (Replace); for a replacement RegexWriter gives the
  // regex flavor. CallAspect: the call syntax to preset from (calls).
  void Prepare(const std::u16string& Regex, const TRegexOptionsFlavored* Options, TRegexFlavor Flavor,
               TRegexGeneratorBase& Writer, TRegexGenerator* RegexWriter, int32_t ANumber, const std::u16string& AName,
               uint8_t ACaseMode, uint8_t CallAspect);
  TRegexTreeFlavored* Tree() const { return tree_.get(); }
  // The group the caret picks (the nearest capturing group around it), made
  // the choice; nullptr (nothing changes) when there is none.
  const TRegexTreeToken* CaretMoved(int32_t Caret, int32_t TextSize, bool HasSelection, int32_t SelectionStart);
  // The user chose a name or a number: the group it refers to (nullptr: none;
  // OK is then disabled).
  const TRegexTreeToken* ChooseName(const std::u16string& AName);
  const TRegexTreeToken* ChooseNumber(int32_t ANumber);
  // The radio buttons of the reference kind.
  void SetNamed(bool Value);
  // Calls: the backtracking or capture radio buttons changed.
  void BehaviorChanged(bool FromAtomicChoice);
  // Replacement backreferences.
  void UpdateCaseOptions();
  uint8_t GetCaseMode() const;
  void SetCaseMode(uint8_t Mode);
  // After OK: appends the reference to the writer.
  void WriteResult();

 private:
  void ListGroups(int32_t& Count);
  void TreeParsed();

  TRegexGeneratorBase* writer_ = nullptr;
  TRegexGenerator* regex_writer_ = nullptr;
  std::unique_ptr<TKVEditorDataUnicodeString> source_;
  std::unique_ptr<TRegexTreeFlavored> tree_;
};

}  // namespace vtq
