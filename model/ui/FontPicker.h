#pragma once

class CLogFont;
class QCheckBox;
class QComboBox;
class QListWidget;

// The controls of a font picker; any of them may be absent. Items of the face
// list carry their item data in Qt::UserRole and their image index in
// Qt::UserRole + 1 (0 a scalable system face, 1 a printer font).
struct FontPickerControls {
    QListWidget* list = nullptr;
    QComboBox* sizeBox = nullptr; // editable
    QComboBox* heightCombo = nullptr; // magnifications of a bitmap printer font
    QComboBox* widthCombo = nullptr;
    QComboBox* styleCombo = nullptr; // regular, italic, bold, bold italic
    QCheckBox* underline = nullptr;
    QCheckBox* strikeOut = nullptr;
};

// The operations with which property pages and the symbol picker fill a
// font picker from a font and read it back.
namespace FontPicker
{
inline constexpr int kItemDataRole = 0x0100; // Qt::UserRole
inline constexpr int kImageRole = 0x0101;

// Lists the system's faces (windows) or the printer fonts the current model
// offers, and shows the font in the controls.
void FillControls(CLogFont& font, bool windows, const FontPickerControls& controls);
// Takes the selected face (and, for a printer font, the size box's size).
void SelectFromList(CLogFont& font, QListWidget* list, QComboBox* sizeBox);
void ApplyFaceSelection(CLogFont& font, const FontPickerControls& controls);
void FillSizeList(const CLogFont& font, const FontPickerControls& controls);
void ShowSize(const CLogFont& font, const FontPickerControls& controls);
// Takes the selected face; mode 1 (system faces) then reads size, style and effects.
void ReadControls(CLogFont& font, int mode, const FontPickerControls& controls);
// Adds every installed scalable face once, vertical faces left out.
void AddFontFaces(QListWidget* list);
}
