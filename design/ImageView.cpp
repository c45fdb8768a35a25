/*
 * Edits a picture element through a two-page form, one page for name, file and geometry, the other
 * for fitting, folder, extension and dithering. SetElement copies the element into the controls;
 * after that the handlers write each change straight to the CImage, so the element is the shared
 * state and the controls mirror it. Geometry passes through display-unit members on its way to the
 * stored tenths. Changes that affect the pixels read the file again and redo inversion and
 * rotation on the fresh bitmap. Whatever may alter the rectangle ends in UpdatePosition, which
 * also renews the aspect ratio.
 */
#include "design/ImageView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#include "design/DataSourcePanel.h"
#include "design/FormControls.h"
#include "design/FormFields.h"
#include "design/core/DesignWnd.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/ui/ImageSelect.h"
#include "platform/LocalPath.h"
#include "variables/LocaleNumber.h"

namespace
{
// The help topic of both pages.
constexpr int kImageHelpTopic = 98378;
// The most characters the file field shows.
constexpr int kShownPathLength = 40;

// The picture file shortened as stored paths are, in this system's separators.
QString ShownPath(const QString& path)
{
    // The length limit works on the stored form and the separators are changed last. The result is
    // for display only: the page never reads it back into the element's path.
    return ToLocalSeparators(AbbreviatePath(ToStoredPath(path), kShownPathLength));
}

// The folder put in front of a name from data ends with a separator; the
// extension behind it begins with a point.
QString FolderWithSeparator(const QString& folder)
{
    // An empty folder stays empty, so a name without a folder does not gain a lone backslash.
    // Either kind of slash counts as a separator: "C:\pics" becomes "C:\pics\", while "C:/pics/"
    // is left alone.
    if (folder.isEmpty() || folder.endsWith(QLatin1Char('\\')) || folder.endsWith(QLatin1Char('/')))
        return folder;
    return folder + QLatin1Char('\\');
}

// Both "jpg" and ".jpg" give ".jpg". An empty extension stays empty, so the name from data is not
// followed by a bare point.
QString ExtensionWithPoint(const QString& extension)
{
    if (extension.isEmpty() || extension.startsWith(QLatin1Char('.')))
        return extension;
    return QLatin1Char('.') + extension;
}
}

// ---- First page ---------------------------------------------------------------

CImageTab1::CImageTab1(QWidget* parent)
    : CFormPage(kImageHelpTopic, parent)
    , m_fields(new CFormFields(this))
{
    setObjectName(QStringLiteral("page449"));
    m_nameEdit = Numbered(new QLineEdit(this), 1050);
    m_noPrintCheck = Numbered(new QCheckBox(tr("Do not print"), this), 1133);
    m_fileEdit = Numbered(new QLineEdit(this), 1066);
    m_fileEdit->setReadOnly(true);
    m_browseButton = Numbered(new QPushButton(tr("Browse..."), this), 1134);
    // The four length fields are bound to members, which hold display units. ToControls and
    // FromControls move the values between the two, and the handlers calculate with the members
    // rather than parsing text.
    m_xEdit = m_fields->AddLength(1002, m_x);
    m_yEdit = m_fields->AddLength(1005, m_y);
    m_widthEdit = m_fields->AddLength(1008, m_width, true);
    m_heightEdit = m_fields->AddLength(1007, m_height, true);
    // With the proportions kept, the side typed moves the other.
    m_fields->Tie(m_widthEdit, [this] { KeepAspect(m_widthEdit); });
    m_fields->Tie(m_heightEdit, [this] { KeepAspect(m_heightEdit); });
    m_fields->SetApply([this] { ApplyGeometry(); });
    m_keepAspectCheck = Numbered(new QCheckBox(tr("Keep the proportions"), this), 1067);
    m_rotationCombo = NumberedCombo(this, 1012, CElementView::RotationEntries());
    m_panel = new CDataSourcePanel(DataSourcePanelOptions::PictureForm(), this);

    auto* grid = new QGridLayout(this);
    int row = 0;
    AddFormRow(grid, row, tr("Name:"), m_nameEdit);
    grid->addWidget(m_noPrintCheck, row++, 1);
    grid->addWidget(m_panel, row++, 0, 1, 3);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_fileEdit, 1);
    fileRow->addWidget(m_browseButton);
    grid->addWidget(new QLabel(tr("File:"), this), row, 0);
    grid->addLayout(fileRow, row++, 1, 1, 2);
    AddFormRow(grid, row, tr("X:"), m_xEdit, 1019);
    AddFormRow(grid, row, tr("Y:"), m_yEdit, 1020);
    AddFormRow(grid, row, tr("Width:"), m_widthEdit, 1021);
    AddFormRow(grid, row, tr("Height:"), m_heightEdit, 1022);
    grid->addWidget(m_keepAspectCheck, row++, 1, 1, 2);
    AddFormRow(grid, row, tr("Rotation:"), m_rotationCombo);
    grid->setRowStretch(row, 1);

    // textEdited, clicked and activated are not emitted when code sets a control, so SetElement
    // and UpdatePosition can fill the page without writing back to the element.
    connect(m_nameEdit, &QLineEdit::textEdited, this, &CImageTab1::ApplyName);
    connect(m_noPrintCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_image)
            return;
        m_image->SetNoPrint(checked);
        m_image->SetNonPrintingPalette(checked);
    });
    connect(m_keepAspectCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_image)
            return;
        // Switching this on does not change the rectangle. The ratio last read by ReadSize takes
        // effect when the next width or height is typed.
        m_image->m_keepAspect = checked ? 1 : 0;
        m_image->ApplyProperties();
    });
    connect(m_rotationCombo, &QComboBox::activated, this, &CImageTab1::OnRotation);
    connect(m_browseButton, &QPushButton::clicked, this, &CImageTab1::OnBrowse);
}

// The pointer is stored before anything is filled, because ShowFile and UpdatePosition read it.
// With null the controls keep their old contents, and the geometry, rotation and browse handlers
// return without doing anything.
void CImageTab1::SetElement(CImage* image)
{
    m_image = image;
    if (!image)
        return;
    m_nameEdit->setText(image->m_name);
    m_noPrintCheck->setChecked(image->IsNoPrint());
    m_keepAspectCheck->setChecked(image->m_keepAspect != 0);
    ShowFile();
    m_panel->SetElement(image);
    UpdatePosition();
}

void CImageTab1::ShowFile()
{
    m_fileEdit->setText(m_image ? ShownPath(m_image->m_path) : QString());
}

// Needs a non-null m_image. The ratio comes from the stored rectangle, not from the rounded
// display values: 300 by 200 gives 1.5. A height of zero gives 0, which KeepAspect takes as no
// usable ratio.
void CImageTab1::ReadSize()
{
    const CRect& r = m_image->m_rect;
    m_width = CFormFields::ToDisplay(r.Width());
    m_height = CFormFields::ToDisplay(r.Height());
    m_ratio = r.Height() != 0 ? double(r.Width()) / r.Height() : 0;
}

// Sets the members first, since ToControls copies them to the fields. It is also the way back to
// the page after a turn or a new file, when origin, sides and ratio may all differ.
void CImageTab1::UpdatePosition()
{
    if (!m_image)
        return;
    m_x = CFormFields::ToDisplay(m_image->m_origin.x());
    m_y = CFormFields::ToDisplay(m_image->m_origin.y());
    ReadSize();
    m_fields->ToControls();
    // The list index is the rotation in quarter turns, the reverse of OnRotation: 270 selects
    // entry 3, and 360 wraps to entry 0.
    m_rotationCombo->setCurrentIndex((m_image->GetRotation() / 90) % 4);
}

void CImageTab1::Refresh()
{
    m_panel->UpdateState();
}

void CImageTab1::ApplyName(const QString& text)
{
    // The panel hears of the new name only when RenameElement accepted it.
    if (RenameElement(m_image, text))
        m_panel->ElementRenamed();
}

// Works out the untyped side from the typed one and leaves m_ratio alone. Repeated typing
// therefore starts from the same ratio each time, and rounding errors do not add up.
void CImageTab1::KeepAspect(const QLineEdit* typed)
{
    // Written as a negated comparison so that a NaN ratio is turned away along with zero and
    // negative ones; isfinite then excludes infinity.
    if (!m_image || !m_image->m_keepAspect || !(m_ratio > 0) || !std::isfinite(m_ratio))
        return;
    const bool widthTyped = typed == m_widthEdit;
    QLineEdit* other = widthTyped ? m_heightEdit : m_widthEdit;
    // With a ratio of 1.5, a typed width of 45 gives a height of 30, and a typed height of 30
    // gives a width of 45.
    double value = widthTyped ? m_width / m_ratio : m_ratio * m_height;
    const bool inches = CFormFields::Inches();
    const double steps = inches ? 100 : 10;
    // Rounds to the digits the field shows, two for inches and one otherwise. A width of 10 at
    // ratio 1.5 gives 6.666..., which becomes 6.7 or, in inches, 6.67. Member and text thus hold
    // the same number.
    value = std::trunc(value * steps + 0.5) / steps;
    // Only the calculated side is capped here. Once the cap applies, the two sides no longer keep
    // the ratio exactly.
    if (value > CFormFields::LengthLimit())
        value = CFormFields::LengthLimit();
    (widthTyped ? m_height : m_width) = value;
    // Written by the form, the other side begins no entry of its own.
    other->setText(CLocaleNumber::FormatFixed(value, inches ? 2 : 1));
}

void CImageTab1::ApplyGeometry()
{
    if (!m_image)
        return;
    const QPoint origin(CFormFields::ToTenths(m_x), CFormFields::ToTenths(m_y));
    // Each side is converted to tenths on its own and then added to the origin, so the stored size
    // does not vary with the position through rounding.
    CRect rect(origin.x(), origin.y(), origin.x() + CFormFields::ToTenths(m_width),
        origin.y() + CFormFields::ToTenths(m_height));
    // The origin is the corner the rotation puts there, as everywhere else
    // the picture is placed.
    m_image->PlaceByRotation(rect);
    // The typed corner itself is stored, not one taken from the rectangle, because the two can
    // differ once the picture is placed for its rotation.
    m_image->m_origin = origin;
    m_image->m_rect = rect;
    m_image->ApplyProperties();
}

void CImageTab1::OnRotation(int index)
{
    // FromControls first brings entries still standing in the fields into the members; if it
    // refuses one, the element is not turned.
    if (!m_image || index < 0 || !m_fields->FromControls())
        return;
    const int rotation = (index * 90) % 360;
    // The turn is relative to the present rotation, in hundredths of a degree, and must be worked
    // out before m_rotation is overwritten. From 270 to 0 it is -27000, which 36000 raises to
    // 9000, a quarter turn forward.
    int turn = (rotation - m_image->m_rotation) * 100;
    if (turn < 0)
        turn += 36000;
    // The new rotation first: the rectangle is placed for it.
    m_image->m_rotation = rotation;
    m_image->RotateAndResize(g_DesignWnd, turn);
    m_image->ApplyProperties();
    UpdatePosition();
}

void CImageTab1::OnBrowse()
{
    if (!m_image)
        return;
    CImageSelect chooser(this);
    if (chooser.exec() != QDialog::Accepted)
        return;
    // The path is set before the reload. The chooser must still exist at that point, since
    // ReloadFromFile is given a pointer to the picture it holds. A cancelled dialog leaves the
    // element untouched.
    m_image->m_path = chooser.GetPathName();
    ShowFile();
    m_image->ReloadFromFile(&chooser.ChosenPicture());
    UpdatePosition();
}

// ---- Second page --------------------------------------------------------------

CImageTab2::CImageTab2(QWidget* parent)
    : CFormPage(kImageHelpTopic, parent)
{
    setObjectName(QStringLiteral("page450"));
    // The indexes of this list and the two alignment lists are stored in the element as they are,
    // so reordering the entries would change the meaning of stored values.
    m_fitMode = NumberedCombo(
        this, 1257, { tr("Natural size"), tr("Designed size"), tr("Shrink to fit"), tr("Scale to fit") });
    m_horzAlign = NumberedCombo(this, 1079, { tr("Left"), tr("Centre"), tr("Right") });
    m_vertAlign = NumberedCombo(this, 1080, { tr("Top"), tr("Centre"), tr("Bottom") });
    m_folderEdit = Numbered(new QLineEdit(this), 1214);
    m_extension = Numbered(new QComboBox(this), 1215);
    m_extension->setEditable(true);
    m_extension->setInsertPolicy(QComboBox::NoInsert);
    m_extension->addItems({ QStringLiteral(".bmp"), QStringLiteral(".jpg"), QStringLiteral(".png"),
        QStringLiteral(".pcx"), QStringLiteral(".tif") });
    m_noDither = Numbered(new QRadioButton(tr("No dithering"), this), 1525);
    m_dither = Numbered(new QRadioButton(tr("Dithering"), this), 1526);
    auto* group = new QButtonGroup(this);
    group->addButton(m_noDither);
    group->addButton(m_dither);
    // Entry 0 is method 1, so the list position is always one less than the method number:
    // "Ordered" at index 6 is method 7. The order must match CImage's numbering.
    m_methods = NumberedCombo(this, 1524,
        { tr("Floyd Stein"), tr("Stucki"), tr("Burkes"), tr("Sierra"), tr("Stevenson Arce"), tr("Jarvis"),
            tr("Ordered"), tr("Clustered") });
    m_transparentWhite = Numbered(new QCheckBox(tr("Transparent white"), this), 1444);

    auto* grid = new QGridLayout(this);
    int row = 0;
    auto addRow = [&](const QString& caption, QWidget* field) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    addRow(tr("Fit:"), m_fitMode);
    addRow(tr("Horizontal:"), m_horzAlign);
    addRow(tr("Vertical:"), m_vertAlign);
    addRow(tr("Folder:"), m_folderEdit);
    addRow(tr("Extension:"), m_extension);
    grid->addWidget(m_noDither, row++, 0, 1, 2);
    grid->addWidget(m_dither, row, 0);
    grid->addWidget(m_methods, row++, 1);
    grid->addWidget(m_transparentWhite, row++, 0, 1, 2);
    grid->setRowStretch(row, 1);

    // activated, textEdited and clicked come only from the operator.
    for (QComboBox* combo : { m_fitMode, m_horzAlign, m_vertAlign })
        connect(combo, &QComboBox::activated, this, &CImageTab2::ApplyFitting);
    connect(m_folderEdit, &QLineEdit::textEdited, this, &CImageTab2::ApplyFitting);
    connect(m_extension->lineEdit(), &QLineEdit::textEdited, this, &CImageTab2::ApplyFitting);
    connect(m_extension, &QComboBox::activated, this, &CImageTab2::OnExtensionChosen);
    connect(m_noDither, &QRadioButton::clicked, this, &CImageTab2::OnDitherControls);
    connect(m_dither, &QRadioButton::clicked, this, &CImageTab2::OnDitherControls);
    connect(m_methods, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            ApplyDither(index + 1);
    });
    connect(m_transparentWhite, &QCheckBox::clicked, this, &CImageTab2::OnTransparentWhite);
}

void CImageTab2::SetElement(CImage* image)
{
    m_image = image;
    if (!image)
        return;
    // While this flag is set, ApplyFitting, OnExtensionChosen and ApplyDither ignore calls, so a
    // half-filled page cannot overwrite the element.
    m_filling = true;
    m_fitMode->setCurrentIndex(image->m_fitMode);
    m_horzAlign->setCurrentIndex(image->m_horzAlign);
    m_vertAlign->setCurrentIndex(image->m_vertAlign);
    m_folderEdit->setText(image->m_prefix);
    m_extension->setEditText(image->m_suffix);
    m_transparentWhite->setChecked(image->m_transparentWhite != 0);
    m_transparentWhite->setEnabled(false);
    const int method = image->m_ditherMethod;
    m_noDither->setChecked(method == CImage::kDitherNone);
    m_dither->setChecked(method != CImage::kDitherNone);
    m_methods->setEnabled(method != CImage::kDitherNone);
    // Without dithering the disabled list still stands on its first entry, so choosing "Dithering"
    // later has a valid index and starts with method 1.
    m_methods->setCurrentIndex(method != CImage::kDitherNone ? method - 1 : 0);
    m_filling = false;
    Refresh();
}

void CImageTab2::Refresh()
{
    if (!m_image)
        return;
    const int kind = m_image->m_sourceKind;
    for (QWidget* w :
        { static_cast<QWidget*>(m_fitMode), static_cast<QWidget*>(m_horzAlign), static_cast<QWidget*>(m_vertAlign) })
        w->setEnabled(kind != kSourceFixed);
    // The comparison relies on the order of the source kinds: folder and extension are open only
    // to those numbered above the keyboard.
    m_folderEdit->setEnabled(kind > kSourceKeyboard);
    m_extension->setEnabled(kind > kSourceKeyboard);
}

// Stores all five settings whichever one changed. The completed folder and extension go only to
// the element, not back into the fields, so typing is not disturbed: "a" is stored as "a\" and,
// one key later, "ab" as "ab\".
void CImageTab2::ApplyFitting()
{
    if (!m_image || m_filling)
        return;
    m_image->m_fitMode = m_fitMode->currentIndex();
    m_image->m_horzAlign = m_horzAlign->currentIndex();
    m_image->m_vertAlign = m_vertAlign->currentIndex();
    m_image->m_prefix = FolderWithSeparator(m_folderEdit->text());
    m_image->m_suffix = ExtensionWithPoint(m_extension->currentText());
}

void CImageTab2::OnExtensionChosen(int index)
{
    if (!m_image || m_filling || index < 0)
        return;
    // The text is taken by index, so the result does not depend on the edit field already showing
    // the chosen entry.
    m_image->m_suffix = ExtensionWithPoint(m_extension->itemText(index));
}

void CImageTab2::OnDitherControls()
{
    const bool dither = m_dither->isChecked();
    m_methods->setEnabled(dither);
    ApplyDither(dither ? m_methods->currentIndex() + 1 : CImage::kDitherNone);
}

void CImageTab2::ApplyDither(int method)
{
    if (!m_image || m_filling || method < CImage::kDitherNone || method > CImage::kDitherLast)
        return;
    // When SetDitherMethod returns false, the file is not read again and the properties are not
    // applied.
    if (!m_image->SetDitherMethod(method))
        return;
    Reload();
    m_image->ApplyProperties();
}

void CImageTab2::OnTransparentWhite(bool checked)
{
    if (!m_image)
        return;
    m_image->m_transparentWhite = checked ? 1 : 0;
    Reload();
    m_image->ApplyProperties();
}

// Needs a non-null m_image, which both callers check. If loading fails, the remaining steps are
// skipped, so inversion and rotation are not applied a second time to a bitmap that already has
// them.
void CImageTab2::Reload()
{
    CImage& image = *m_image;
    // A picture named only by data has no file to read again.
    if (image.m_path.isEmpty())
        return;
    if (!image.LoadFromFile(g_DesignWnd, image.m_path, image.m_ditherMethod, false))
        return;
    // Read again, the picture stands upright and uninverted: it takes the
    // element's turn and inversion back.
    if (image.m_invert)
        image.GetBitmap().Invert();
    // Rotate takes hundredths of a degree, so 90 is passed as 9000. A failed turn is reported as
    // lack of memory, and the transparency is still updated afterwards.
    if (image.GetRotation() > 0 && !image.GetBitmap().Rotate(image.GetRotation() * 100))
        CImage::ReportImagingError(CBitmap::kLoadNoMemory, image.m_path);
    image.UpdateTransparency();
}

// ---- The form -----------------------------------------------------------------

CImageView::CImageView(QWidget* parent)
    : CTwoPageForm(337, parent)
{
    // The order matters: RefreshPage takes index 0 as the picture page and any other as the
    // formatting page.
    SetPages(m_page1, tr("Picture"), m_page2, tr("Formatting"));
}

void CImageView::RefreshPage(int index)
{
    if (index == 0)
        m_page1->Refresh();
    else
        m_page2->Refresh();
}

void CImageView::UpdatePosition()
{
    // Only the first page shows position, size and rotation, so the second has nothing to update.
    m_page1->UpdatePosition();
}
