#pragma once
// The windows of the two character maps (panels/char_maps.h holds what they
// know): the 8-bit map of one code page and the Unicode map with its
// category views. Each is made once and kept, so its selection, mode, code
// page and view stay between uses. A click selects (toggles in list mode),
// Space does so for the current cell, a double click in single mode
// confirms, Enter confirms and Escape cancels.
#include <QDialog>
#include <functional>
#include <string>

#include "panels/char_maps.h"
#include "panels/draw_grid_qt.h"

class QComboBox;
class QPushButton;
class QRadioButton;

namespace vtq {

// The buttons and mode choice both maps share.
class TCharMapForm : public QDialog {
 public:
  explicit TCharMapForm(QWidget* Parent);

  // Shows the map modally; true on OK.
  bool Execute();
  // The Help button (nothing when unset).
  std::function<void()> OnHelp;

  TDrawGrid* GridCharmap = nullptr;
  QRadioButton *RadioSingle = nullptr, *RadioMulti = nullptr;
  QPushButton *BtnOk = nullptr, *BtnCancel = nullptr, *BtnHelp = nullptr;

 protected:
  // Builds the window: the labelled control above the grid (Extra beside it),
  // the grid, then the mode and the buttons.
  void Layout(const QString& Label, QWidget* Top, QWidget* Extra);
  void ShowMode(bool Single, bool SingleOnly);
  virtual void RadioSingleClick() = 0;
  virtual void RadioMultiClick() = 0;
  void resizeEvent(QResizeEvent* Event) override;
  virtual void FormResize() = 0;
  void GridCharmapDblClick(bool Single);
};

class TFormASCII : public TCharMapForm {
 public:
  explicit TFormASCII(QWidget* Parent = nullptr);

  TAsciiMapModel Model;
  QComboBox* ComboDataFormat = nullptr;

  void SetSingleOnly(bool On);
  void SetEncoding(EncodingId Encoding);
  void SelectChar(uint32_t Code);
  void SetSelectionText(const std::u16string& Text);
  std::u16string GetSelectionText() const { return Model.GetSelectionText(); }
  bool WriteRegex(TRegexGenerator& Writer, bool InClass) const { return Model.WriteRegex(Writer, InClass); }
  bool WriteReplacement(TRegexReplaceGenerator& Writer) const { return Model.WriteReplacement(Writer); }

  // The byte of a cell that is not fixed.
  static uint8_t CellByte(int Col, int Row) { return uint8_t(16 * (Row - 1) + Col - 1); }
  void ComboDataFormatChange();
  void FormResize() override;

 protected:
  void RadioSingleClick() override;
  void RadioMultiClick() override;
  void showEvent(QShowEvent* Event) override;

 private:
  // What a cell of the grid shows: the header digits, a byte's character.
  TDrawGrid::TCell Cell(int Col, int Row) const;
  void Refresh();
};

class TFormUnicode : public TCharMapForm {
 public:
  explicit TFormUnicode(QWidget* Parent = nullptr);

  TUnicodeMapModel Model;
  QComboBox* ComboMap = nullptr;
  QPushButton* BtnFont = nullptr;

  void SetSingleOnly(bool On);
  void SelectChar(uint32_t Code);
  void SetSelectionText(const std::u16string& Text);
  std::u16string GetSelectionText() const { return Model.GetSelectionText(); }
  bool WriteRegex(TRegexGenerator& Writer, bool InClass) const { return Model.WriteRegex(Writer, InClass); }
  bool WriteReplacement(TRegexReplaceGenerator& Writer) const { return Model.WriteReplacement(Writer); }

  // The cell of the view a grid cell stands for; -1 for a header cell.
  int32_t GridCell(int Col, int Row) const;
  // The grid cell that shows a cell of the view.
  void GridPlace(int32_t Cell, int& Col, int& Row) const;
  void ComboMapChange();
  void FormResize() override;
  void BtnFontClick();
  // The hint of the cell under the mouse (empty: none is shown); the grid's.
  const std::u16string& HintText;

 protected:
  void RadioSingleClick() override;
  void RadioMultiClick() override;
  void showEvent(QShowEvent* Event) override;

 private:
  // What a cell of the grid shows: the headers, a code point's character.
  TDrawGrid::TCell Cell(int Col, int Row) const;
  void ShapeGrid();
  void Refresh();
};

}  // namespace vtq
