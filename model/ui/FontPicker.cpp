#include "model/ui/FontPicker.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QImage>
#include <QListWidget>

#include "model/LogFont.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "variables/LocaleNumber.h"

namespace FontPicker
{

namespace
{
// The largest size typed in a font picker that a font is measured at.
constexpr double kMaxTypedPoints = kMaxPrinterFontSize / 10.0;

const int kStandardSizes[]
    = { 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72, 108, 144, 192, 288, 432 };

QListWidgetItem* FindItem(QListWidget* list, const QString& text)
{
    const QList<QListWidgetItem*> found = list->findItems(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    return found.isEmpty() ? nullptr : found.first();
}

void SelectItem(QListWidget* list, QListWidgetItem* item)
{
    if (!item && list->count() > 0)
        item = list->item(0);
    if (item)
        list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
}

// A family that several foundries make is listed once per foundry
// ("C059 [urw]", "C059 [UKWN]"); the operator picks the face, once.
QString FaceOfFamily(const QString& family)
{
    const qsizetype foundry = family.indexOf(QLatin1String(" ["));
    return foundry > 0 && family.endsWith(QLatin1Char(']')) ? family.left(foundry) : family;
}

// The face list's pictures, 14 pixels wide each in picture 174, yellow
// transparent: 0 a scalable system face, 1 a printer font.
QList<QIcon> FaceImages()
{
    QList<QIcon> icons;
    const QImage strip = LoadResPicture(174);
    for (int x = 0; x + 14 <= strip.width(); x += 14) {
        QImage image = strip.copy(x, 0, 14, strip.height()).convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int i = 0; i < image.width(); ++i)
                if ((image.pixel(i, y) & 0xFFFFFF) == 0xFFFF00)
                    image.setPixel(i, y, 0);
        icons.append(QIcon(QPixmap::fromImage(image)));
    }
    return icons;
}

void ShowFaceImages(QListWidget* list)
{
    const QList<QIcon> images = FaceImages();
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        const int image = item->data(kImageRole).toInt();
        if (image >= 0 && image < images.size())
            item->setIcon(images[image]);
    }
}

void FillCombo(QComboBox* combo, const QStringList& items, bool enabled)
{
    if (!combo)
        return;
    combo->clear();
    combo->addItems(items);
    combo->setEnabled(enabled);
}

} // namespace

void AddFontFaces(QListWidget* list)
{
    for (const QString& family : QFontDatabase::families()) {
        const QString face = FaceOfFamily(family);
        if (face.startsWith(QLatin1Char('@')) || !QFontDatabase::isScalable(family) || FindItem(list, face))
            continue;
        // Character set in bits 16 to 23, pitch and family in bits 8 to 15 and
        // again in the low byte.
        const int pitch = QFontDatabase::isFixedPitch(family) ? 1 : 2;
        auto* item = new QListWidgetItem(face);
        item->setData(kItemDataRole, pitch * 256 + pitch);
        item->setData(kImageRole, 0);
        list->insertItem(0, item);
    }
    list->sortItems();
    ShowFaceImages(list);
}

void FillControls(CLogFont& font, bool windows, const FontPickerControls& c)
{
    if (windows) {
        if (c.list) {
            c.list->clear();
            AddFontFaces(c.list);
            if (font.IsPrinterFont()) {
                font.m_printerFont = nullptr;
                SelectItem(c.list, nullptr);
                SelectFromList(font, c.list, nullptr);
            } else {
                QListWidgetItem* item = FindItem(c.list, font.m_logFont.lfFaceName);
                // A Windows face that the program maps onto a free face (Arial and
                // the like) is not listed by the system: list it, so that showing
                // the font does not change it to the first face.
                if (!item && !QFont::substitutes(font.m_logFont.lfFaceName).isEmpty()) {
                    item = new QListWidgetItem(font.m_logFont.lfFaceName);
                    item->setData(kItemDataRole,
                        font.m_logFont.lfCharSet * 65536 + font.m_logFont.lfPitchAndFamily * 257);
                    item->setData(kImageRole, 0);
                    c.list->addItem(item);
                    c.list->sortItems();
                    ShowFaceImages(c.list);
                }
                SelectItem(c.list, item);
            }
        }
        if (c.sizeBox) {
            FillSizeList(font, c);
            ShowSize(font, c);
        }
        if (c.styleCombo)
            c.styleCombo->setCurrentIndex((font.m_logFont.lfItalic ? 1 : 0) + (font.m_logFont.lfWeight >= 700 ? 2 : 0));
        if (c.underline)
            c.underline->setChecked(font.m_logFont.lfUnderline != 0);
        if (c.strikeOut)
            c.strikeOut->setChecked(font.m_logFont.lfStrikeOut != 0);
        return;
    }

    const std::vector<tagPRINTERFONT>& fonts = g_Printer.GetPrinterFonts();
    const tagPRINTERFONT* firstScalable = nullptr;
    if (c.list)
        c.list->clear();
    for (size_t i = 0; i < fonts.size(); ++i) {
        if (!IsPrinterFontAvailable(i) || !fonts[i].listed)
            continue;
        if (c.list) {
            auto* item = new QListWidgetItem(fonts[i].name);
            item->setData(kImageRole, 1);
            c.list->insertItem(0, item);
        }
        if (!firstScalable && fonts[i].scalable)
            firstScalable = &fonts[i];
    }
    if (c.list) {
        c.list->sortItems();
        ShowFaceImages(c.list);
    }
    if (!font.IsPrinterFont() && !fonts.empty()) {
        font.m_printerFont = firstScalable ? firstScalable : &fonts.front();
        // The screen shows the printer font in its own face, at the height and
        // turn the text had.
        const int height = font.m_logFont.lfHeight;
        const int degrees = font.GetRotation();
        font.m_logFont = font.m_printerFont->screenFont;
        font.m_logFont.lfHeight = height;
        font.SetRotation(degrees);
        font.ComputeMetrics();
        font.BuildSizeList();
        font.SetHeight(font.m_logFont.lfHeight, true);
    }
    if (c.list)
        SelectItem(c.list, font.m_printerFont ? FindItem(c.list, font.m_printerFont->name) : nullptr);
    if (c.sizeBox) {
        FillSizeList(font, c);
        ShowSize(font, c);
    }
}

void SelectFromList(CLogFont& font, QListWidget* list, QComboBox* sizeBox)
{
    QListWidgetItem* item = list ? list->currentItem() : nullptr;
    if (!item)
        return;
    if (font.IsPrinterFont()) {
        const QString name = item->text();
        font.SetPrinterFont(name, 0, -1);
        if (sizeBox) {
            const CLocaleNumber::Leading typed = CLocaleNumber::Read(sizeBox->currentText());
            const double points = typed.value;
            if (typed.reading == CLocaleNumber::kNumber && points > 0 && points <= kMaxTypedPoints) {
                int scratch = 0;
                const int size = font.SnapHeight(font.PointsToHeight(points), &scratch);
                font.SetPrinterFont(name, size, -1);
            }
        }
        return;
    }
    const int data = item->data(kItemDataRole).toInt();
    font.m_logFont.lfFaceName = item->text();
    font.m_logFont.lfCharSet = static_cast<unsigned char>((data >> 16) & 0xFF);
    font.m_logFont.lfPitchAndFamily = static_cast<unsigned char>((data >> 8) & 0xFF);
    font.ComputeMetrics();
    font.BuildSizeList();
}

void ApplyFaceSelection(CLogFont& font, const FontPickerControls& c)
{
    SelectFromList(font, c.list, c.sizeBox);
    if (c.sizeBox) {
        FillSizeList(font, c);
        ShowSize(font, c);
    }
}

void FillSizeList(const CLogFont& font, const FontPickerControls& c)
{
    if (c.sizeBox) {
        const QString text = c.sizeBox->currentText();
        c.sizeBox->clear();
        if (font.IsBitmapFont()) {
            for (int height : font.m_sizeList)
                c.sizeBox->addItem(font.FormatPointSize(height));
        } else {
            for (int size : kStandardSizes)
                c.sizeBox->addItem(QString::number(size));
        }
        c.sizeBox->setEditText(text);
    }
    bool enabled = false;
    const QStringList items = FontSizeComboItems(font.m_printerFont, g_Printer.GetFontSetIndex(), &enabled);
    FillCombo(c.heightCombo, items, enabled);
    FillCombo(c.widthCombo, items, enabled);
}

void ShowSize(const CLogFont& font, const FontPickerControls& c)
{
    if (!font.IsBitmapFont()) {
        if (c.sizeBox)
            c.sizeBox->setEditText(font.FormatPointSize(font.m_logFont.lfHeight));
        if (c.heightCombo)
            c.heightCombo->setCurrentIndex(0);
        if (c.widthCombo)
            c.widthCombo->setCurrentIndex(0);
        return;
    }
    if (c.sizeBox)
        c.sizeBox->setCurrentIndex(font.m_size);
    if (c.heightCombo)
        c.heightCombo->setCurrentIndex(font.m_size);
    if (c.widthCombo)
        c.widthCombo->setCurrentIndex(font.m_widthIndex);
}

void ReadControls(CLogFont& font, int mode, const FontPickerControls& c)
{
    // The face first, so that the size typed is converted with the face it
    // will be shown in.
    SelectFromList(font, c.list, c.sizeBox);
    if (mode == 1) {
        if (c.sizeBox) {
            const CLocaleNumber::Leading typed = CLocaleNumber::Read(c.sizeBox->currentText());
            const double points = typed.value;
            if (typed.reading == CLocaleNumber::kNumber && points > 0 && points <= kMaxTypedPoints)
                font.SetHeight(font.PointsToHeight(points), true);
        }
        if (c.styleCombo) {
            const int style = c.styleCombo->currentIndex();
            font.m_logFont.lfWeight = style >= 2 ? 700 : 0;
            font.m_logFont.lfItalic = (style == 1 || style == 3) ? 1 : 0;
        }
        if (c.underline)
            font.m_logFont.lfUnderline = c.underline->isChecked() ? 1 : 0;
        if (c.strikeOut)
            font.m_logFont.lfStrikeOut = c.strikeOut->isChecked() ? 1 : 0;
        font.ComputeMetrics();
    }
}

} // namespace FontPicker
