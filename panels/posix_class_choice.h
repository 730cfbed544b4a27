#pragma once
// The choices of the POSIX class dialog, without the dialog: one check box
// per class, whose changes cascade along the containment of the classes
// (checking a class checks what it contains; unchecking one unchecks what it
// contains and what contains it; classes that together make a larger one
// check it), the negation, the characters the classes stand for, and the
// output written through the regex writer in the flavor's best form, with
// the characters the output matches as a preview.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vtq {

class TPattern;
class TRegexCompilerFlavored;
class TRegexGenerator;

enum TPosixBox : uint8_t {
  pbASCII, pbCNTRL, pbSPACE, pbBLANK, pbPRINT, pbGRAPH, pbPUNCT,
  pbWORD, pbALNUM, pbXDIGIT, pbDIGIT, pbUPPER, pbALPHA, pbLOWER,
  pbCount
};
enum TPosixCharSet : uint8_t { pcsASCII, pcsAnsi, pcsUnicode };

class TPosixClassChoice {
 public:
  TPosixClassChoice();
  ~TPosixClassChoice();

  // The dialog's controls as the choice sees them.
  std::array<bool, pbCount> Checked{};
  bool AsciiEnabled = true, WordEnabled = true;
  bool Negated = false, NegatedEnabled = true;
  TPosixCharSet CharSet = pcsUnicode;
  std::array<bool, 3> CharSetEnabled{true, true, true};
  bool OkEnabled = false;
  // Whether the preview lists the characters (the Unicode grid is shown);
  // the ASCII grid asks InPreview itself.
  bool PreviewList = true;

  bool InClass = false, CanNegateClass = false;
  TRegexGenerator* Generator = nullptr;  // not owned
  bool Bracketed = false, SingleItem = false, NegateItem = false;
  std::vector<char16_t> PreviewChars;

  // The steps of showing the dialog before its modal loop: the flags, the
  // classes the flavor lacks, the boxes from Text (when given), the charset
  // choices, then the preview.
  void Prepare(const std::u16string* Text, TRegexGenerator& Writer, bool AInClass, bool ACanNegateClass);
  // After the modal loop: on OK the final output goes into the writer's
  // buffer (true); otherwise the writer is cleared (false).
  bool Finish(bool Accepted);

  // The user (or the dialog) sets a box; the cascade follows, then the
  // preview.
  void SetChecked(TPosixBox Box, bool Value);
  void SetNegated(bool Value);
  void SetCharSet(TPosixCharSet Value);
  // Counts the items, writes them (the final output, or the preview with
  // brackets of its own) and rebuilds the preview.
  void Update(bool Final);
  // Whether the preview pattern matches Code.
  bool InPreview(char16_t Code) const;
  int ItemCount() const;

 private:
  void Changed(TPosixBox Box);
  void Downward(TPosixBox Box, bool Value);
  void Upward(TPosixBox Box, bool Value, bool Outermost);
  void ReadText(const std::u16string& Text);
  void UpdateCharSets();
  void WriteItems();
  void WriteNamedItem(const std::u16string& Name);
  void BuildPreview();

  bool updating_ = false;
  int32_t cascade_down_ = 0, cascade_up_ = 0;
  std::unique_ptr<TRegexCompilerFlavored> compiler_;
  std::unique_ptr<TPattern> pattern_;
};

}  // namespace vtq
