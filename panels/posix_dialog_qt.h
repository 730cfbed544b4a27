#pragma once
// The POSIX class dialog: the classes as check boxes that follow each
// other's containment, the negation, the characters they stand for, and a
// live preview of what the output matches (ASCII codes, or a list of the
// Unicode characters). It writes its output itself through the regex writer.
#include <array>
#include <string>

#include "panels/draw_grid_qt.h"
#include "panels/insert_dialog_qt.h"
#include "panels/posix_class_choice.h"

class QCheckBox;
class QGroupBox;
class QRadioButton;
class QVBoxLayout;

namespace vtq {

class TFormPOSIX : public TInsertDialog {
 public:
  explicit TFormPOSIX(QWidget* Parent = nullptr);

  // Text: the token or class text to read the classes from (nullptr: the
  // choices of the previous use). True on OK, the output in the writer's
  // buffer; false with the writer cleared.
  bool Execute(const std::u16string* Text, TRegexGenerator& Generator, bool InClass, bool CanNegateClass);
  // The halves of Execute around the modal loop.
  void Prepare(const std::u16string* Text, TRegexGenerator& Generator, bool InClass, bool CanNegateClass);
  bool Finish(bool Accepted);
  // The picture a grid draws for a code (the code-page 437 pictures of the
  // control codes), else the code itself.
  static char16_t CellChar(char16_t Code);

  TPosixClassChoice Choice;
  std::array<QCheckBox*, pbCount> Checks{};
  QGroupBox *PanelNegated = nullptr, *PanelCharSet = nullptr;
  QRadioButton *RadioMatch = nullptr, *RadioNegated = nullptr;
  QRadioButton *RadioASCII = nullptr, *RadioAnsi = nullptr, *RadioUnicode = nullptr;
  TDrawGrid *GridASCII = nullptr, *GridUnicode = nullptr;

  // The controls show the choice.
  void Refresh();

 private:
  void AddChecks(QVBoxLayout* Column);
  void AddNegation(QVBoxLayout* Column);
  void AddCharSet(QVBoxLayout* Column);
  void AddGrids(QVBoxLayout* Column);
  // What a cell of the ASCII preview shows: the header digits, a code (its
  // picture for a control code), highlighted when the output matches it.
  TDrawGrid::TCell AsciiCell(int Col, int Row) const;
};

}  // namespace vtq
