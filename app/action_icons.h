#pragma once
// The images of the actions and tool-bar buttons: the icon of a standard
// freedesktop name from the desktop's theme (or the Adwaita theme Debian
// ships, as the fallback theme), else a small picture drawn here.
#include <QColor>
#include <QIcon>
#include <functional>
#include <vector>

class QAction;

namespace vtq {

struct TActionIconRow {
  const char* Action;     // the action's object name
  const char* ThemeName;  // the freedesktop icon name
  const char16_t* Mark;   // one or two characters for the drawn picture
  QRgb Color;             // the drawn picture's colour
  // A small mark in the lower right corner over either picture, for the
  // variants of one command (those that take the test subject along); or nullptr.
  const char16_t* Badge = nullptr;
};

// Every action that shows an image, in no particular order.
const std::vector<TActionIconRow>& ActionIconRows();

// Makes "Adwaita" the fallback theme (where the theme in use lacks a name),
// and the theme when the platform names none.
void InstallIconTheme();

// The drawn picture: the mark in white on a rounded square of the colour,
// at 16 and 24 pixels.
QIcon DrawnActionIcon(const char16_t* Mark, QRgb Color);
// The theme's icon of the row's name, else the drawn one; with the badge.
QIcon ActionIcon(const TActionIconRow& Row);

// Gives every action of the table that Find knows its icon; answers how many.
int ApplyActionIcons(const std::function<QAction*(const char* Name)>& Find);

}  // namespace vtq
