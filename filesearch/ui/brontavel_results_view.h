#pragma once
// TBrontavelResultsView: the GREP panel's view of a run's results text. So
// far it holds the text it shows (none before the first run) and the line
// of its caret; the editor that shows the text comes with the GREP panel.
#include <QWidget>
#include <cstdint>
#include <memory>

#include "filesearch/results/brontavel_data.h"

namespace vtq {

class TBrontavelResultsView : public QWidget {
 public:
  explicit TBrontavelResultsView(QWidget* Parent = nullptr) : QWidget(Parent) {}
  // The results text shown; nullptr while the view holds no results.
  std::unique_ptr<TBrontavelData> Document;
  // The 0-based line of the caret in the text.
  int32_t CaretLine = 0;
};

}  // namespace vtq
