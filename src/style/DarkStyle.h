#pragma once

#include <QString>

class QWidget;

namespace style {

inline const QString darkSheetResource = QStringLiteral(":/style/dark.qss");
inline const QString entryTemplateResource = QStringLiteral(":/style/CustomItem.json");

// The window's style sheet with its named colours filled in. Empty if the resource is missing.
QString darkStyleSheet();

// The names in the sheet that no colour of the palette fills ("@name" left over); for checks.
QStringList unresolvedSheetNames(const QString& sheet);

// The style name a control of the window asks for: its own (a check box's "CheckBox1Style1")
// or the default name of its kind ("clearingeditstyle"); empty for controls without a look.
QString styleNameOf(const QString& objectName);

// Gives the window its dark look: the grey ground, and the sheet and drawn pieces on the
// window's own controls, found by name. The sheet is set on the window's child widgets, not on
// the window, so that message boxes and dialogs parented to the window keep the platform's look;
// the controls' own popups (the field's context menu) are inside and take it. Call it once the
// controls exist; calling it again changes nothing.
void applyDarkStyle(QWidget* window);

} // namespace style
