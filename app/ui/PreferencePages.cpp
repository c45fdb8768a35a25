#include "app/ui/PreferencePages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/core/Preferences.h"
#include "app/ui/DataExchange.h"
#include "barcode/BarcodeStyle.h"
#include "barcode/SymbologyTable.h"
#include "design/FormControls.h"
#include "model/AllergenList.h"
#include "model/Helpers.h"
#include "model/ui/ManageAllergenDlg.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "variables/LocaleNumber.h"

namespace
{
QCheckBox* MakeCheck(QWidget* parent, int id, const QString& text)
{
    return Numbered(new QCheckBox(text, parent), id);
}

QLineEdit* MakeLengthEdit(QWidget* parent, int id)
{
    QLineEdit* edit = Numbered(new QLineEdit(parent), id);
    DataExchange::AddLeadingZero(edit);
    return edit;
}

// Most lengths run from 0 (or -1500 for positions) to 1500 millimetres, or
// 0 (-60) to 60 inches.
double MaxLength(bool inches)
{
    return inches ? 60.0 : 1500.0;
}
}

// --- CPreferencePage ---

CPreferencePage::CPreferencePage(int templateId, const QString& caption, QWidget* parent)
    : QWidget(parent)
    , m_templateId(templateId)
    , m_caption(caption)
{
    setObjectName(QString::number(templateId));
}

void CPreferencePage::EnsureInitialised()
{
    if (m_initialised)
        return;
    m_initialised = true;
    OnInitDialog();
}

bool CPreferencePage::OnKillActive()
{
    return !m_initialised || ReadControls();
}

QString CPreferencePage::UnitText() const
{
    return m_inches ? tr("inches") : tr("mm");
}

QLabel* CPreferencePage::MakeUnitLabel(int id)
{
    return Numbered(new QLabel(this), id);
}

// --- CPreferencePage1: general ---

CPreferencePage1::CPreferencePage1(QWidget* parent)
    : CPreferencePage(160, tr("General"), parent)
{
    m_angle = Numbered(new QComboBox(this), 1029);
    m_angle->addItems({ tr("0 degrees"), tr("90 degrees"), tr("180 degrees"), tr("270 degrees") });
    m_dupX = MakeLengthEdit(this, 1118);
    m_dupY = MakeLengthEdit(this, 1125);
    m_unitX = MakeUnitLabel(1019);
    m_unitY = MakeUnitLabel(1020);
    m_undo = Numbered(new QSpinBox(this), 1171);
    m_undo->setRange(1, 1000);
    m_optimise = MakeCheck(this, 1630, tr("&Optimise the label when it is saved"));
    m_varRegions = MakeCheck(this, 1631, tr("Show &variable regions"));
    m_units = Numbered(new QComboBox(this), 1023);
    m_units->addItems({ tr("Millimetres"), tr("Inches") });
    m_relative = MakeCheck(this, 1691, tr("Store &relative paths in label files"));
    m_printerSettings = MakeCheck(this, 1692, tr("Store the &printer settings in label files"));
    m_updates = MakeCheck(this, 1738, tr("Check for printer &updates"));
    m_updates->setEnabled(false);
    auto* checkNow = Numbered(new QPushButton(tr("Check now"), this), 1739);
    checkNow->setEnabled(false);
    auto* timeoutLabel = Numbered(new QLabel(tr("Printer time-outs (ms):"), this), 1134);
    timeoutLabel->setEnabled(false);
    m_write = Numbered(new QLineEdit(this), 1743);
    m_read = Numbered(new QLineEdit(this), 1744);
    m_thumbWidth = Numbered(new QSpinBox(this), 1002);
    m_thumbHeight = Numbered(new QSpinBox(this), 1004);
    for (QSpinBox* spin : { m_thumbWidth, m_thumbHeight })
        spin->setRange(50, 2000);
    m_colourControl = Numbered(new QFrame(this), 1035);
    m_colourControl->setFixedSize(40, 20);
    auto* colourButton = Numbered(new QPushButton(tr("C&olour..."), this), 1036);

    auto* form = new QGridLayout(this);
    int row = 0;
    form->addWidget(new QLabel(tr("&Rotation angle:"), this), row, 0);
    form->addWidget(m_angle, row++, 1, 1, 2);
    form->addWidget(new QLabel(tr("Duplicate offset &across:"), this), row, 0);
    form->addWidget(m_dupX, row, 1);
    form->addWidget(m_unitX, row++, 2);
    form->addWidget(new QLabel(tr("Duplicate offset &down:"), this), row, 0);
    form->addWidget(m_dupY, row, 1);
    form->addWidget(m_unitY, row++, 2);
    form->addWidget(new QLabel(tr("&Undo levels:"), this), row, 0);
    form->addWidget(m_undo, row++, 1);
    form->addWidget(new QLabel(tr("Data &outline colour:"), this), row, 0);
    form->addWidget(m_colourControl, row, 1);
    form->addWidget(colourButton, row++, 2);
    form->addWidget(new QLabel(tr("Display u&nits:"), this), row, 0);
    form->addWidget(m_units, row++, 1, 1, 2);
    form->addWidget(m_optimise, row++, 0, 1, 3);
    form->addWidget(m_varRegions, row++, 0, 1, 3);
    form->addWidget(m_relative, row++, 0, 1, 3);
    form->addWidget(m_printerSettings, row++, 0, 1, 3);
    form->addWidget(m_updates, row, 0, 1, 2);
    form->addWidget(checkNow, row++, 2);
    form->addWidget(timeoutLabel, row++, 0, 1, 3);
    form->addWidget(new QLabel(tr("&Write:"), this), row, 0);
    form->addWidget(m_write, row++, 1);
    form->addWidget(new QLabel(tr("R&ead:"), this), row, 0);
    form->addWidget(m_read, row++, 1);
    form->addWidget(new QLabel(tr("&Thumbnail width:"), this), row, 0);
    form->addWidget(m_thumbWidth, row++, 1);
    form->addWidget(new QLabel(tr("T&humbnail height:"), this), row, 0);
    form->addWidget(m_thumbHeight, row++, 1);
    form->setRowStretch(row, 1);

    connect(m_optimise, &QCheckBox::clicked, this, &CPreferencePage1::OnOptimiseClicked);
    connect(colourButton, &QPushButton::clicked, this, &CPreferencePage1::OnChooseColour);
}

void CPreferencePage1::OnInitDialog()
{
    m_thumbX = g_ThumbX;
    m_thumbY = g_ThumbY;
    m_angle->setCurrentIndex(m_rotationIndex);
    DataExchange::SetDouble(m_dupX, m_duplicateX);
    DataExchange::SetDouble(m_dupY, m_duplicateY);
    m_unitX->setText(UnitText());
    m_unitY->setText(UnitText());
    m_undo->setValue(m_undoLevels);
    m_optimise->setChecked(m_optimiseOnSave);
    m_varRegions->setChecked(m_showVarRegions);
    m_units->setCurrentIndex(m_displayUnit);
    m_relative->setChecked(m_storeRelativePaths);
    m_printerSettings->setChecked(m_storePrinterSettings);
    m_updates->setChecked(m_checkPrinterUpdates);
    m_write->setText(QString::number(m_writeTimeout));
    m_read->setText(QString::number(m_readTimeout));
    m_thumbWidth->setValue(m_thumbX);
    m_thumbHeight->setValue(m_thumbY);
    m_swatch.Attach(m_colourControl, this, &m_variableOutline);
}

bool CPreferencePage1::ReadControls()
{
    const double limit = MaxLength(m_inches);
    double x = 0;
    double y = 0;
    long write = 0;
    long read = 0;
    if (!DataExchange::GetDouble(m_dupX, x, -limit, limit) || !DataExchange::GetDouble(m_dupY, y, -limit, limit)
        || !DataExchange::GetUnsigned(m_write, write) || !DataExchange::GetUnsigned(m_read, read))
        return false;
    m_rotationIndex = m_angle->currentIndex();
    m_duplicateX = x;
    m_duplicateY = y;
    m_undoLevels = m_undo->value();
    m_optimiseOnSave = m_optimise->isChecked();
    m_showVarRegions = m_varRegions->isChecked();
    m_displayUnit = m_units->currentIndex();
    m_storeRelativePaths = m_relative->isChecked();
    m_storePrinterSettings = m_printerSettings->isChecked();
    m_checkPrinterUpdates = m_updates->isChecked();
    m_writeTimeout = write;
    m_readTimeout = read;
    m_thumbX = m_thumbWidth->value();
    m_thumbY = m_thumbHeight->value();
    return true;
}

void CPreferencePage1::OnOptimiseClicked()
{
    if (!ReadControls())
        return;
    if (!m_optimiseOnSave) {
        m_showVarRegions = false;
        m_varRegions->setChecked(false);
        m_varRegions->setEnabled(false);
    } else {
        m_varRegions->setEnabled(true);
    }
}

bool CPreferencePage1::OnChooseColour()
{
    return m_swatch.Choose();
}

// --- CPreferencePage2: lines ---

CPreferencePage2::CPreferencePage2(QWidget* parent)
    : CPreferencePage(161, tr("Line"), parent)
{
    m_edit = MakeLengthEdit(this, 1013);
    m_unit = MakeUnitLabel(1023);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("&Thickness:"), this));
    row->addWidget(m_edit);
    row->addWidget(m_unit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addStretch(1);
}

void CPreferencePage2::OnInitDialog()
{
    DataExchange::SetDouble(m_edit, m_thickness);
    m_unit->setText(UnitText());
}

bool CPreferencePage2::ReadControls()
{
    return DataExchange::GetDouble(m_edit, m_thickness, 0, MaxLength(m_inches));
}

// --- CPreferencePage3: boxes ---

CPreferencePage3::CPreferencePage3(QWidget* parent)
    : CPreferencePage(162, LoadResString(63028), parent)
{
    m_edit = MakeLengthEdit(this, 1013);
    m_unit = MakeUnitLabel(1023);
    m_fill = MakeCheck(this, 1203, tr("&Fill the interior"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(tr("&Outline thickness:"), this));
    row->addWidget(m_edit);
    row->addWidget(m_unit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(m_fill);
    layout->addStretch(1);
}

void CPreferencePage3::OnInitDialog()
{
    DataExchange::SetDouble(m_edit, m_thickness);
    m_fill->setChecked(m_fillInterior);
    m_unit->setText(UnitText());
}

bool CPreferencePage3::ReadControls()
{
    if (!DataExchange::GetDouble(m_edit, m_thickness, 0, MaxLength(m_inches)))
        return false;
    m_fillInterior = m_fill->isChecked();
    return true;
}

// --- CPreferencePage5: text ---

CPreferencePage5::CPreferencePage5(QWidget* parent)
    : CPreferencePage(170, tr("Text"), parent)
{
    m_printerFont = Numbered(new QRadioButton(tr("&Printer font"), this), 1555);
    m_windowsFont = Numbered(new QRadioButton(tr("&Windows font"), this), 1556);
    m_faces = Numbered(new QListWidget(this), 1164);
    m_sizes = Numbered(new QComboBox(this), 1040);
    m_smallest = Numbered(new QComboBox(this), 1206);
    m_largest = Numbered(new QComboBox(this), 1207);
    for (QComboBox* box : { m_sizes, m_smallest, m_largest })
        box->setEditable(true);
    m_style = Numbered(new QComboBox(this), 1039);
    m_style->addItems({ tr("Regular"), tr("Italic"), tr("Bold"), tr("Bold Italic") });
    m_underline = MakeCheck(this, 1038, tr("&Underline"));
    m_strikeOut = MakeCheck(this, 1037, tr("Stri&keout"));
    m_styleLabel = Numbered(new QLabel(tr("St&yle:"), this), 1557);
    m_styleLabel->setBuddy(m_style);
    m_horz = Numbered(new QComboBox(this), 1079);
    m_horz->addItems({ tr("Left"), tr("Centre"), tr("Right") });
    m_vert = Numbered(new QComboBox(this), 1080);
    m_vert->addItems({ tr("Top"), tr("Centre"), tr("Bottom") });
    m_lineBreaks = MakeCheck(this, 1208, tr("Preserve &line breaks"));
    m_overhang = MakeCheck(this, 1210, tr("Handle &overhang"));
    m_underhang = MakeCheck(this, 1209, tr("Handle u&nderhang"));
    m_descent = MakeCheck(this, 1211, tr("Add &descent"));
    m_overhang->setToolTip(QStringLiteral("Handles overhang or padding on the right of a character for the selected font."));
    m_underhang->setToolTip(
        QStringLiteral("Handles underhang or ngative padding on the left of a character for the selected font."));
    m_descent->setToolTip(QStringLiteral("Handles addtional descent (downwards) of a character for the selected font."));
    m_allergens = Numbered(new QPushButton(tr("&Allergens..."), this), 1213);
    m_allergenPath = Numbered(new QLabel(this), 1633);

    auto* layout = new QGridLayout(this);
    auto* kind = new QHBoxLayout;
    kind->addWidget(m_printerFont);
    kind->addWidget(m_windowsFont);
    layout->addLayout(kind, 0, 0, 1, 4);
    layout->addWidget(m_faces, 1, 0, 6, 2);
    layout->addWidget(new QLabel(tr("&Size:"), this), 1, 2);
    layout->addWidget(m_sizes, 1, 3);
    layout->addWidget(m_styleLabel, 2, 2);
    layout->addWidget(m_style, 2, 3);
    layout->addWidget(m_underline, 3, 3);
    layout->addWidget(m_strikeOut, 4, 3);
    layout->addWidget(new QLabel(tr("S&mallest size:"), this), 5, 2);
    layout->addWidget(m_smallest, 5, 3);
    layout->addWidget(new QLabel(tr("Lar&gest size:"), this), 6, 2);
    layout->addWidget(m_largest, 6, 3);
    layout->addWidget(new QLabel(tr("&Horizontal:"), this), 7, 0);
    layout->addWidget(m_horz, 7, 1);
    layout->addWidget(new QLabel(tr("&Vertical:"), this), 8, 0);
    layout->addWidget(m_vert, 8, 1);
    layout->addWidget(m_lineBreaks, 7, 2, 1, 2);
    layout->addWidget(m_overhang, 8, 2, 1, 2);
    layout->addWidget(m_underhang, 9, 2, 1, 2);
    layout->addWidget(m_descent, 10, 2, 1, 2);
    layout->addWidget(m_allergens, 11, 0);
    layout->addWidget(m_allergenPath, 11, 1, 1, 3);

    connect(m_printerFont, &QRadioButton::clicked, this, &CPreferencePage5::OnFontTypeClicked);
    connect(m_windowsFont, &QRadioButton::clicked, this, &CPreferencePage5::OnFontTypeClicked);
    connect(m_faces, &QListWidget::itemSelectionChanged, this, &CPreferencePage5::OnFaceSelectionChanged);
    connect(m_style, &QComboBox::activated, this, &CPreferencePage5::OnStyleChanged);
    connect(m_underline, &QCheckBox::clicked, this, &CPreferencePage5::OnStyleChanged);
    connect(m_strikeOut, &QCheckBox::clicked, this, &CPreferencePage5::OnStyleChanged);
    connect(m_allergens, &QPushButton::clicked, this, &CPreferencePage5::OnManageAllergens);
}

FontPickerControls CPreferencePage5::Controls() const
{
    FontPickerControls c;
    c.list = m_faces;
    c.sizeBox = m_sizes;
    if (m_fontType == 1) {
        c.styleCombo = m_style;
        c.underline = m_underline;
        c.strikeOut = m_strikeOut;
    }
    return c;
}

void CPreferencePage5::ShowStyleControls()
{
    const bool windows = m_fontType == 1;
    for (QWidget* w : std::initializer_list<QWidget*> { m_style, m_underline, m_strikeOut, m_styleLabel })
        w->setVisible(windows);
}

void CPreferencePage5::FillPicker()
{
    m_filling = true;
    FontPicker::FillControls(m_font, m_fontType == 1, Controls());
    m_faceIndex = m_faces->currentRow();
    m_filling = false;
}

void CPreferencePage5::CopySizeItems()
{
    for (QComboBox* box : { m_smallest, m_largest }) {
        const QString text = box->currentText();
        box->clear();
        for (int i = 0; i < m_sizes->count(); ++i)
            box->addItem(m_sizes->itemText(i));
        box->setEditText(text);
    }
}

void CPreferencePage5::ShowSizes()
{
    m_smallest->setEditText(m_font.FormatPointSize(m_minSize));
    m_largest->setEditText(m_font.FormatPointSize(m_maxSize));
}

void CPreferencePage5::OnInitDialog()
{
    m_printerFont->setChecked(m_fontType == 0);
    m_windowsFont->setChecked(m_fontType == 1);
    FillPicker();
    ShowStyleControls();
    CopySizeItems();
    int snapped = 0;
    m_font.SnapHeight(m_minSize, &snapped);
    m_minSize = snapped;
    m_font.SnapHeight(m_maxSize, &snapped);
    m_maxSize = snapped;
    ShowSizes();
    m_horz->setCurrentIndex(m_horzJustify);
    m_vert->setCurrentIndex(m_vertJustify);
    m_lineBreaks->setChecked(m_preserveLineBreaks);
    m_overhang->setChecked(m_handleOverhang);
    m_underhang->setChecked(m_handleUnderhang);
    m_descent->setChecked(m_addDescent);
    m_allergenPath->setText(CAllergenList::GetFilePath());
}

bool CPreferencePage5::ReadSize(QComboBox* box, int& height)
{
    double points = 0;
    if (!DataExchange::ReadDouble(box->currentText(), points) || points <= 0) {
        AppMessageBoxText(FormatResString(61713, {}), MB_OK | MB_ICONWARNING);
        box->setFocus();
        return false;
    }
    height = m_font.PointsToHeight(points);
    return true;
}

bool CPreferencePage5::ReadControls()
{
    int scratch = 0;
    if (!ReadSize(m_smallest, scratch) || !ReadSize(m_largest, scratch))
        return false;
    m_fontType = m_windowsFont->isChecked() ? 1 : 0;
    m_horzJustify = m_horz->currentIndex();
    m_vertJustify = m_vert->currentIndex();
    m_preserveLineBreaks = m_lineBreaks->isChecked();
    m_handleOverhang = m_overhang->isChecked();
    m_handleUnderhang = m_underhang->isChecked();
    m_addDescent = m_descent->isChecked();
    return true;
}

void CPreferencePage5::OnFontTypeClicked()
{
    if (!ReadControls())
        return;
    ShowStyleControls();
    FillPicker();
    CopySizeItems();
}

void CPreferencePage5::OnFaceSelectionChanged()
{
    if (m_filling)
        return;
    if (m_faces->selectedItems().isEmpty()) {
        // A click beside the faces keeps the face chosen.
        if (m_faceIndex >= 0 && m_faceIndex < m_faces->count())
            m_faces->setCurrentRow(m_faceIndex);
        return;
    }
    m_faceIndex = m_faces->currentRow();
    FontPicker::ApplyFaceSelection(m_font, Controls());
    CopySizeItems();
    int snapped = 0;
    if (m_font.IsBitmapFont() && !m_font.m_sizeList.empty()) {
        m_minSize = m_font.m_sizeList.front();
        m_font.SnapHeight(1000, &snapped);
        m_maxSize = snapped;
    } else {
        m_font.SnapHeight(m_minSize, &snapped);
        m_minSize = snapped;
        m_font.SnapHeight(m_maxSize, &snapped);
        m_maxSize = snapped;
    }
    ShowSizes();
}

void CPreferencePage5::OnStyleChanged()
{
    const int style = m_style->currentIndex();
    m_font.m_logFont.lfWeight = style >= 2 ? 700 : 0;
    m_font.m_logFont.lfItalic = (style == 1 || style == 3) ? 1 : 0;
    m_font.m_logFont.lfUnderline = m_underline->isChecked() ? 1 : 0;
    m_font.m_logFont.lfStrikeOut = m_strikeOut->isChecked() ? 1 : 0;
}

void CPreferencePage5::OnManageAllergens()
{
    ManageAllergenDlg dialog(this);
    dialog.exec();
    m_allergenPath->setText(CAllergenList::GetFilePath());
}

bool CPreferencePage5::OnKillActive()
{
    if (!IsInitialised())
        return true;
    if (!ReadControls())
        return false;
    FontPicker::ReadControls(m_font, m_fontType == 1 ? 1 : 0, Controls());
    // New text takes the preferences again, not the font of the last text made.
    g_LastTextFont.kind = -1;
    ReadSize(m_largest, m_maxSize);
    ReadSize(m_smallest, m_minSize);
    return true;
}

// --- CPreferencePage6: barcodes ---

CPreferencePage6::CPreferencePage6(QWidget* parent)
    : CPreferencePage(172, tr("Barcode"), parent)
{
    m_symbology = Numbered(new QComboBox(this), 1179);
    m_styles = Numbered(new QComboBox(this), 1162);
    m_heightEdit = MakeLengthEdit(this, 1007);
    m_unit = MakeUnitLabel(1023);
    m_checksum = MakeCheck(this, 1201, tr("&Check digit"));
    m_human = MakeCheck(this, 1198, tr("&Human-readable text"));
    auto* form = new QGridLayout(this);
    form->addWidget(new QLabel(tr("&Symbology:"), this), 0, 0);
    form->addWidget(m_symbology, 0, 1, 1, 2);
    form->addWidget(new QLabel(tr("S&tyle:"), this), 1, 0);
    form->addWidget(m_styles, 1, 1, 1, 2);
    form->addWidget(new QLabel(tr("H&eight:"), this), 2, 0);
    form->addWidget(m_heightEdit, 2, 1);
    form->addWidget(m_unit, 2, 2);
    form->addWidget(m_checksum, 3, 1, 1, 2);
    form->addWidget(m_human, 4, 1, 1, 2);
    form->setRowStretch(5, 1);
    connect(m_symbology, &QComboBox::currentIndexChanged, this, &CPreferencePage6::OnSymbologyChosen);
    connect(m_checksum, &QCheckBox::clicked, this, &CPreferencePage6::OnCheckClicked);
    connect(m_human, &QCheckBox::clicked, this, &CPreferencePage6::OnCheckClicked);
}

void CPreferencePage6::OnInitDialog()
{
    m_filling = true;
    m_unit->setText(UnitText());
    m_symbology->clear();
    m_symbology->addItem(LoadResString(63166), -1);
    const tagPRINTERDATA* model = g_Printer.GetModel();
    for (const tagSYMBOLOGYINFO& row : g_SymbologyTable)
        if (row.listed && (!model || g_Printer.IsSymbologySupported(row.id)))
            m_symbology->addItem(QString::fromLatin1(row.name), row.id);
    m_symbology->setCurrentIndex(0);
    if (m_type < -1 || m_type >= kSymbologyCount)
        m_type = -1;
    if (m_type != -1) {
        const int index = m_symbology->findData(m_type);
        if (index >= 0)
            m_symbology->setCurrentIndex(index);
        FillStyles();
        m_heightEdit->setText(m_height < 0 ? QString() : CLocaleNumber::FormatFixed(m_height, m_inches ? 2 : 1));
        m_checksum->setChecked(m_calcChecksum > 0);
        m_human->setChecked(m_showHuman > 0);
    }
    m_filling = false;
    UpdateEnabling();
}

void CPreferencePage6::FillStyles()
{
    m_styles->clear();
    if (m_type < 0 || m_type >= kSymbologyCount)
        return;
    m_styles->addItems(g_BarcodeStyleList.GetNames(g_SymbologyTable[m_type].styleKind));
    m_styles->setCurrentIndex(m_styles->findText(m_style));
}

void CPreferencePage6::ShowHeight(double tenths)
{
    if (tenths < 0) {
        m_heightEdit->clear();
        return;
    }
    m_heightEdit->setText(CLocaleNumber::FormatFixed(LengthToDisplay(int(tenths), m_inches), m_inches ? 2 : 1));
}

void CPreferencePage6::UpdateEnabling()
{
    const bool chosen = m_type >= 0 && m_type < kSymbologyCount;
    m_styles->setEnabled(chosen);
    m_heightEdit->setEnabled(chosen && g_SymbologyTable[m_type].heightAdjustable);
    m_checksum->setEnabled(chosen && g_SymbologyTable[m_type].checkDigitOptional);
    m_human->setEnabled(chosen && g_SymbologyTable[m_type].textSupported);
}

void CPreferencePage6::OnSymbologyChosen()
{
    if (m_filling)
        return;
    m_type = m_symbology->currentData().toInt();
    if (m_type < 0 || m_type >= kSymbologyCount) {
        m_type = -1;
        m_style.clear();
        m_styles->clear();
        m_heightEdit->clear();
        m_checksum->setChecked(false);
        m_human->setChecked(false);
    } else {
        const tagSYMBOLOGYINFO& row = g_SymbologyTable[m_type];
        m_style = row.defaultStyle ? QString::fromLatin1(row.defaultStyle) : QString();
        FillStyles();
        ShowHeight(row.defaultHeight);
        m_calcChecksum = row.checkDigitOptional ? 1 : row.checkDigitFixed;
        m_showHuman = row.textSupported;
        m_checksum->setChecked(m_calcChecksum > 0);
        m_human->setChecked(m_showHuman > 0);
    }
    UpdateEnabling();
}

void CPreferencePage6::OnCheckClicked()
{
    if (sender() == m_human && m_type == -1)
        return;
    m_calcChecksum = m_checksum->isChecked() ? 1 : 0;
    m_showHuman = m_human->isChecked() ? 1 : 0;
    UpdateEnabling();
}

bool CPreferencePage6::OnKillActive()
{
    if (!IsInitialised() || m_type == -1)
        return true;
    double height = -1;
    if (!m_heightEdit->text().trimmed().isEmpty()
        && !DataExchange::GetDouble(m_heightEdit, height, 0, MaxLength(m_inches)))
        return false;
    m_style = m_styles->currentText();
    m_height = height;
    m_calcChecksum = m_checksum->isChecked() ? 1 : 0;
    m_showHuman = m_human->isChecked() ? 1 : 0;
    return true;
}

// --- CPreferencePage8: pictures ---

CPreferencePage8::CPreferencePage8(QWidget* parent)
    : CPreferencePage(173, tr("Picture"), parent)
{
    m_constrain = MakeCheck(this, 1163, tr("&Keep the proportions when a picture is stretched"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_constrain);
    layout->addStretch(1);
}

void CPreferencePage8::OnInitDialog()
{
    m_constrain->setChecked(m_constrainStretching);
}

bool CPreferencePage8::ReadControls()
{
    m_constrainStretching = m_constrain->isChecked();
    return true;
}

// --- CPreferencePage9: the symbol font ---

CPreferencePage9::CPreferencePage9(QWidget* parent)
    : CPreferencePage(200, tr("Symbol"), parent)
{
    m_faces = Numbered(new QListWidget(this), 1164);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Symbol &font:"), this));
    layout->addWidget(m_faces);
    connect(m_faces, &QListWidget::itemSelectionChanged, this, &CPreferencePage9::OnFaceSelectionChanged);
}

void CPreferencePage9::OnInitDialog()
{
    m_filling = true;
    FontPickerControls c;
    c.list = m_faces;
    FontPicker::FillControls(m_font, true, c);
    m_faceIndex = m_faces->currentRow();
    m_filling = false;
}

void CPreferencePage9::OnFaceSelectionChanged()
{
    if (m_filling)
        return;
    if (m_faces->selectedItems().isEmpty()) {
        if (m_faceIndex >= 0 && m_faceIndex < m_faces->count())
            m_faces->setCurrentRow(m_faceIndex);
        return;
    }
    m_faceIndex = m_faces->currentRow();
    FontPickerControls c;
    c.list = m_faces;
    FontPicker::ApplyFaceSelection(m_font, c);
}

bool CPreferencePage9::OnKillActive()
{
    if (!IsInitialised())
        return true;
    FontPickerControls c;
    c.list = m_faces;
    FontPicker::ReadControls(m_font, 0, c);
    g_LastTextFont.kind = -1;
    return true;
}

// --- PerformancePrefsPage ---

PerformancePrefsPage::PerformancePrefsPage(QWidget* parent)
    : CPreferencePage(571, tr("Performance"), parent)
{
    m_memory = MakeCheck(this, 1757, tr("Store the fixed part of a label in the printer's &memory"));
    m_compress = MakeCheck(this, 1194, tr("&Compress graphics"));
    m_graphic = MakeCheck(this, 1195, tr("Use &graphic fields"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_memory);
    layout->addWidget(m_compress);
    layout->addWidget(m_graphic);
    layout->addStretch(1);
}

void PerformancePrefsPage::OnInitDialog()
{
    m_memory->setChecked(m_memoryMode);
    m_compress->setChecked(m_compression);
    m_graphic->setChecked(m_graphicFields);
}

bool PerformancePrefsPage::ReadControls()
{
    m_memoryMode = m_memory->isChecked();
    m_compression = m_compress->isChecked();
    m_graphicFields = m_graphic->isChecked();
    return true;
}

// --- MiscPreferencesPage ---

MiscPreferencesPage::MiscPreferencesPage(QWidget* parent)
    : CPreferencePage(565, tr("Miscellaneous"), parent)
{
    m_welcome = MakeCheck(this, 1182, tr("Show the &welcome dialog at start"));
    m_filter = MakeCheck(this, 1183, tr("Warn about an unsaved &filter"));
    m_printer = MakeCheck(this, 1184, tr("Warn when another &printer is chosen"));
    m_outside = MakeCheck(this, 1185, tr("Show the &outside dialog"));
    m_modified = MakeCheck(this, 1186, tr("Warn when the label is &modified from the print pane"));
    auto* layout = new QVBoxLayout(this);
    for (QCheckBox* box : { m_welcome, m_filter, m_printer, m_outside, m_modified })
        layout->addWidget(box);
    layout->addStretch(1);
}

void MiscPreferencesPage::OnInitDialog()
{
    m_welcome->setChecked(m_welcomeDialog);
    m_filter->setChecked(m_filterNotSaved);
    m_printer->setChecked(m_printerSelectionWarning);
    m_outside->setChecked(m_outsideDialog);
    m_modified->setChecked(m_labelModifiedFromPrint);
}

bool MiscPreferencesPage::ReadControls()
{
    m_welcomeDialog = m_welcome->isChecked();
    m_filterNotSaved = m_filter->isChecked();
    m_printerSelectionWarning = m_printer->isChecked();
    m_outsideDialog = m_outside->isChecked();
    m_labelModifiedFromPrint = m_modified->isChecked();
    return true;
}
