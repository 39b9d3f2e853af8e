#pragma once

// The colours, sizes and durations of the dark look, named once. The style sheet refers to the
// colours by these names (as "@name"); the drawing pieces use the constants. The scroll bar body
// pictures in parts/ repeat scrollTrack, scrollOutline, scrollInline and scrollHover.

#include <QRgb>

#include <array>
#include <string_view>

namespace style::palette {

// The window's ground, behind every control.
inline constexpr QRgb ground = 0xFF343434;

// The list: the band behind every second entry and the two selection looks (bottom to top).
inline constexpr QRgb band = 0x20000000;
inline constexpr std::array<QRgb, 3> selection{0x808C782B, 0x807F6E2B, 0x8072632B};
inline constexpr std::array<QRgb, 3> focusedSelection{0x808C782B, 0x807F6A2B, 0x8072612B};
inline constexpr double selectionMiddleStop = 0.4856;
inline constexpr QRgb focusedSelectionOutline = 0xFF000000;
// The focus mark on the dark ground: an unselected current entry, a check box's caption.
inline constexpr QRgb focusMark = 0xFFF3F3F3;

// The scroll bars' one flat body.
inline constexpr QRgb scrollTrack = 0xFF484848;
inline constexpr QRgb scrollHover = 0xFF585858;
inline constexpr QRgb scrollOutline = 0xFF1C1C1C;
inline constexpr QRgb scrollInline = 0xFF595959;

// The check boxes.
inline constexpr QRgb checkSquare = 0xFF585858;
inline constexpr QRgb checkSquareHover = 0xFF686868;
inline constexpr QRgb checkOutline = 0xFF1C1C1C;
inline constexpr QRgb checkInline = 0xFF595959;
inline constexpr QRgb checkMark = 0xFF000000;
inline constexpr QRgb checkCaption = 0xFFF3F3F3;

// The search field and its clear button.
inline constexpr QRgb fieldFill = 0xAB191919;
inline constexpr QRgb fieldOutline = 0xFFDAA51D;
inline constexpr QRgb fieldInline = 0xFF181818;
inline constexpr QRgb fieldText = 0xFFEAEAEA;
inline constexpr std::array<QRgb, 3> fieldSelection{0x802B798C, 0x802B6E7F, 0x802B6472};
inline constexpr QRgb clearCross = 0xFFE0E0E0;
inline constexpr QRgb clearDisc = 0x00808080;
inline constexpr QRgb clearDiscHover = 0xAF808080;

// The search field's context menu.
inline constexpr QRgb menuPanel = 0xFF333333;
inline constexpr QRgb menuOutline = 0xFF222222;
inline constexpr QRgb menuShadow = 0xFF000000;
inline constexpr std::array<QRgb, 3> menuHighlight{0xFF585858, 0xFF515151, 0xFF494949};
inline constexpr double menuHighlightMiddleStop = 0.4748;
inline constexpr QRgb menuHighlightOutline = 0xFF6A6A6A;
inline constexpr QRgb menuText = 0xFFFFFFFF;
inline constexpr QRgb menuDisabledText = 0xFF8A8A8A;
inline constexpr QRgb menuShortcut = 0xFF000000;
inline constexpr QRgb menuArrow = 0xFF808080;
inline constexpr QRgb menuSeparator = 0xFFC0C0C0;

// The list: behind the runs of an entry's lines that a search matched. Dark enough that the
// lines' gold and grey keep a contrast above 4.5 on it, blue-green as the search field's
// selection, so that it reads neither as the ground nor as the gold of the selected entry.
inline constexpr QRgb matchMark = 0xFF1B4752;
// The letters over a mark in a tooltip's passage.
inline constexpr QRgb matchMarkText = 0xFFF3F3F3;

// The list's tooltips (a cut entry's texts, the passage of a paper's text): the context menu's
// panel and outline, the captions' light text.
inline constexpr QRgb tipPanel = menuPanel;
inline constexpr QRgb tipOutline = menuOutline;
inline constexpr QRgb tipText = checkCaption;

// The entry buttons' hover glow.
inline constexpr QRgb glow = 0xFFFFD700;
inline constexpr double glowOpacity = 0.6;
inline constexpr double glowSoftness = 0.2;
// The shade behind an entry button held down.
inline constexpr QRgb pressedShade = 0x60000000;

// The colours the style sheet names, as "@name".
struct NamedColour {
    std::string_view name;
    QRgb value;
};
inline constexpr std::array<NamedColour, 10> sheetColours{{
    {"ground", ground},
    {"band", band},
    {"fieldText", fieldText},
    {"fieldSelection0", fieldSelection[0]},
    {"fieldSelection1", fieldSelection[1]},
    {"fieldSelection2", fieldSelection[2]},
    {"checkCaption", checkCaption},
    {"tipPanel", tipPanel},
    {"tipOutline", tipOutline},
    {"tipText", tipText},
}};

} // namespace style::palette

namespace style::metrics {

// Check box: the box column at the right end and the square and cross centred in it.
inline constexpr int checkColumn = 20;
inline constexpr int checkSquare = 13;
inline constexpr int checkCross = 9;
inline constexpr int checkCaptionMargin = 1;
inline constexpr int checkCaptionTop = 2;

// Search field: the text area's margins, the clear button's margin and the cross inset.
inline constexpr int fieldTextLeft = 23;
inline constexpr int fieldTextMargin = 3;
inline constexpr int clearButtonMargin = 2;
inline constexpr int clearCrossInset = 4;
inline constexpr double clearHoverOpacity = 0.5;

// Context menu: where the items sit inside the panel, and the shadow.
inline constexpr int menuItemsLeftTop = 3;
inline constexpr int menuItemsRightBottom = 11;
inline constexpr int menuShadowRoom = 8; // beyond the panel at the right and bottom
inline constexpr int menuItemHeight = 26;
inline constexpr int menuCheckColumn = 25;
inline constexpr int menuCheckMark = 11;
inline constexpr int menuCaptionMargin = 8;
inline constexpr int menuShortcutLeft = 12;
inline constexpr int menuShortcutRight = 6;
inline constexpr int menuArrowColumn = 20;
inline constexpr double menuShadowDistance = 4.0;
inline constexpr double menuShadowOpacity = 0.5;
inline constexpr double menuShadowSoftness = 0.2;

// Entry button glow: how far the gold reaches beyond the picture at full softness.
inline constexpr double glowReach = 30.0;

} // namespace style::metrics

namespace style::durations {

// Milliseconds.
inline constexpr int hover = 100;
inline constexpr int scrollButtonHover = 200;
inline constexpr int checkMark = 100;
inline constexpr int uncheckMark = 0;

} // namespace style::durations
