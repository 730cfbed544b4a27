/*
 * Gives actions their icons from one fixed table. Each row names an action, a theme icon and the
 * mark and colour for a drawn replacement; ActionIcon() turns a row into an icon and
 * ApplyActionIcons() hands it to the action the caller finds by name. InstallIconTheme() has to
 * run before that, because the choice between theme icon and drawn one is made when the icon is
 * built. Rows with a badge get it painted over whichever picture was chosen.
 */
#include "app/action_icons.h"

#include <QAction>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardPaths>

namespace vtq {

namespace {

// Written as alpha, red, green, blue. QColor::fromRgb() ignores the alpha byte, so the pictures
// are opaque whatever it holds.
constexpr QRgb kBlue = 0xff2f6db5, kGreen = 0xff3b8c3b, kRed = 0xffb53a2f, kGrey = 0xff5f6b78, kAmber = 0xffb8860b;

}  // namespace

// The table is built on the first call and lives until the program ends, so references to its rows
// stay valid. Rows that leave out the fifth value get no badge.
const std::vector<TActionIconRow>& ActionIconRows() {
  static const std::vector<TActionIconRow> rows = {
      // The main menu's copy and paste of the boxes.
      {"ActionMainCopyRegex", "edit-copy", u"C", kBlue},
      {"ActionMainCopyReplace", "edit-copy", u"C", kBlue},
      {"ActionMainPasteRegex", "edit-paste", u"P", kBlue},
      {"ActionMainPasteReplace", "edit-paste", u"P", kBlue},
      {"ActionMainSendTo", "mail-send", u"→", kGreen},
      {"ActionMainPrefs", "preferences-system", u"⚙", kGrey},
      // Regex undo and the History panel.
      {"ActionRegexUndo", "edit-undo", u"↶", kGrey},
      {"ActionRegexRedo", "edit-redo", u"↷", kGrey},
      {"ActionHistoryAdd", "list-add", u"+", kGreen},
      {"ActionHistoryDel", "list-remove", u"−", kRed},
      {"ActionHistoryUp", "go-up", u"↑", kBlue},
      {"ActionHistoryDown", "go-down", u"↓", kBlue},
      {"ActionHistoryClear", "edit-delete", u"×", kRed},
      {"ActionHistoryNew", "window-new", u"N", kGreen},
      // The Test panel.
      {"ActionTestOpen", "document-open", u"O", kAmber},
      {"ActionTestSave", "document-save", u"S", kBlue},
      {"ActionTestSaveResult", "document-save-as", u"S", kGreen},
      {"ActionTestPaste", "edit-paste", u"P", kBlue},
      {"ActionTestFindFirst", "edit-find", u"F", kBlue},
      {"ActionTestFindNext", "go-next", u"▶", kBlue},
      {"ActionTestShowPrev", "go-previous", u"◀", kGrey},
      {"ActionTestShowNext", "go-next", u"▶", kGrey},
      {"ActionTestListAll", "format-justify-fill", u"≡", kGreen},
      {"ActionTestURL", "web-browser", u"U", kBlue},
      {"ActionTestReplaceAll", "edit-find-replace", u"R", kGreen},
      {"ActionTestDebug", "system-run", u"D", kRed},
      {"ActionTestHighlight", "edit-select-all", u"H", kAmber},
      {"ActionTestUpdate", "view-refresh", u"↻", kGreen},
      // The Use, Create and Convert panels.
      {"ActionUseCopy", "edit-copy", u"C", kBlue},
      {"ActionUseTemplateEditor", "accessories-text-editor", u"T", kGrey},
      {"ActionCreatePrint", "document-print", u"P", kGrey},
      {"ActionExport", "document-save-as", u"E", kGreen},
      {"ActionExportClipboard", "edit-copy", u"C", kGreen},
      {"ActionConvertAccept", "insert-text", u"✓", kGreen},
      // The Library panel.
      {"ActionLibraryNew", "document-new", u"N", kAmber},
      {"ActionLibraryOpen", "document-open", u"O", kAmber},
      {"ActionLibrarySave", "document-save-as", u"S", kBlue},
      {"ActionLibraryExport", "document-send", u"E", kBlue},
      {"ActionLibraryAdd", "list-add", u"+", kGreen},
      {"ActionLibraryAddTest", "list-add", u"+", kGreen, u"T"},
      {"ActionLibraryUpdate", "view-refresh", u"↻", kGreen},
      {"ActionLibraryUpdateTest", "view-refresh", u"↻", kGreen, u"T"},
      {"ActionLibraryUpdateTestOnly", "view-refresh", u"↻", kAmber, u"T"},
      {"ActionLibraryUse", "go-jump", u"↩", kBlue},
      {"ActionLibraryUseTest", "go-jump", u"↩", kBlue, u"T"},
      {"ActionLibraryUseTestOnly", "go-jump", u"↩", kAmber, u"T"},
      {"ActionLibraryCut", "edit-cut", u"X", kGrey},
      {"ActionLibraryCopy", "edit-copy", u"C", kGrey},
      {"ActionLibraryPaste", "edit-paste", u"P", kGrey},
      {"ActionLibraryDelete", "edit-delete", u"×", kRed},
      // The Help menu.
      {"ActionHelpVantorique", "help-contents", u"?", kBlue},
      {"ActionHelpGettingStarted", "help-faq", u"?", kGreen},
      {"ActionHelpManual", "document-print-preview", u"M", kGrey},
      {"ActionHelpWeb", "web-browser", u"W", kBlue},
      {"ActionHelpVersion", "software-update-available", u"↑", kGreen},
      {"ActionHelpSupport", "help-browser", u"S", kAmber},
      {"ActionHelpAbout", "help-about", u"i", kBlue},
  };
  return rows;
}

void InstallIconTheme() {
  // Without a desktop's platform theme (the offscreen platform, a bare X
  // session) Qt looks only into its resources: add the system's icon folders.
  QStringList paths = QIcon::themeSearchPaths();
  // Folders already in the list are skipped, so calling this again adds nothing, and new ones go
  // behind Qt's own paths.
  for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                         QStandardPaths::LocateDirectory))
    if (!paths.contains(folder)) paths << folder;
  if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
  // A theme chosen by the platform is kept; only an empty name is filled in.
  if (QIcon::themeName().isEmpty()) QIcon::setThemeName(QStringLiteral("Adwaita"));
  // "hicolor" is the bare base theme that other themes build on and holds few standard action
  // icons, so it is treated like no fallback at all.
  if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == QStringLiteral("hicolor"))
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

// Paints the picture separately for each size instead of scaling one, so that edges and mark stay
// sharp. Mark must point to zero-terminated text.
QIcon DrawnActionIcon(const char16_t* Mark, QRgb Color) {
  QIcon icon;
  for (const int size : {16, 24}) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, where antialiasing does
    // not smear it over two rows. At 16 the box runs from 0.5 to 15.5.
    const QRectF box(0.5, 0.5, size - 1.0, size - 1.0);
    QPainterPath path;
    path.addRoundedRect(box, size / 5.0, size / 5.0);
    painter.fillPath(path, QColor::fromRgb(Color));
    painter.setPen(QColor::fromRgb(Color).darker(140));
    painter.drawPath(path);
    QFont font;
    // Gives 12 pixels for the small picture and 18 for the large one.
    font.setPixelSize(size * 3 / 4);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, QString::fromStdU16String(Mark));
    // Painting has to end before the pixmap is handed to the icon, which shares its data.
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

QIcon ActionIcon(const TActionIconRow& Row) {
  // The drawn icon is an argument, so it is made even when the theme has the name; Qt returns it
  // only when the theme does not.
  const QIcon base = QIcon::fromTheme(QString::fromLatin1(Row.ThemeName), DrawnActionIcon(Row.Mark, Row.Color));
  if (!Row.Badge) return base;
  QIcon icon;
  for (const int size : {16, 24}) {
    // This is a copy, so painting the badge leaves the base icon as it was.
    QPixmap pixmap = base.pixmap(size, size);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Slightly more than half the picture: 9 pixels at 16, so the circle runs from 7 to 15.5, and
    // 13 at 24, from 11 to 23.5.
    const int badge = size / 2 + 1;
    const QRectF box(size - badge, size - badge, badge - 0.5, badge - 0.5);
    painter.setPen(Qt::white);
    painter.setBrush(QColor::fromRgb(Row.Color).darker(120));
    painter.drawEllipse(box);
    QFont font;
    font.setPixelSize(badge * 3 / 4);
    font.setBold(true);
    painter.setFont(font);
    // The white pen set for the circle's rim also draws the mark; the brush affects only the
    // circle.
    painter.drawText(box, Qt::AlignCenter, QString::fromStdU16String(Row.Badge));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

// Find may return null for a name it does not know; that row is skipped and not counted. A result
// below the table's size therefore means that some actions were not found.
int ApplyActionIcons(const std::function<QAction*(const char* Name)>& Find) {
  int count = 0;
  for (const TActionIconRow& row : ActionIconRows()) {
    if (QAction* action = Find(row.Action)) {
      action->setIcon(ActionIcon(row));
      ++count;
    }
  }
  return count;
}

}  // namespace vtq
