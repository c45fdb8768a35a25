#include "design/TextView.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <set>

#include "app/core/Preferences.h"
#include "app/ui/DataExchange.h"
#include "design/DataSourcePanel.h"
#include "design/EditDialog.h"
#include "design/EntryTextEdit.h"
#include "design/FieldEntry.h"
#include "design/FormControls.h"
#include "design/FormFields.h"
#include "model/Helpers.h"
#include "model/Text.h"
#include "model/ui/ManageAllergenDlg.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "variables/DataTree.h"
#include "variables/LocaleNumber.h"
#include "variables/VariableList.h"

namespace
{
// The help topic of both pages.
constexpr int kTextHelpTopic = 98378;

// The face of ingredient texts.
const QString kIngredientFace = QStringLiteral("Quorvane Ingred EV");

// The smallest box side a page takes, in display units.
double SmallestBoxSide()
{
    return CFormFields::Inches() ? 0.01 : 0.1;
}

// Points typed into a size box, or 0 when the text is no size.
double TypedPoints(const QString& text)
{
    double points = 0;
    return DataExchange::ReadDouble(text, points) && points > 0 && points <= kMaxPrinterFontSize / 10.0 ? points : 0;
}

// The size typed into a size box as a height the font has, or -1 when the
// text is no size.
int SnappedTypedHeight(const CLogFont& font, const QString& text)
{
    const double points = TypedPoints(text);
    if (points <= 0)
        return -1;
    int snapped = 0;
    font.SnapHeight(font.PointsToHeight(points), &snapped);
    return snapped;
}

// Whether a calculation, or a text with a number format, takes the node's
// value, directly or through other elements.
bool FeedsNumber(const CDataNode& node, std::set<const CDataNode*>& seen)
{
    for (const CDataNode* dependant : node.GetDependants()) {
        if (!seen.insert(dependant).second)
            continue;
        if (!dependant->IsElementNode()) {
            if (dependant->GetVariable()->GetType() == kTypeCalculation)
                return true;
            continue;
        }
        if (const auto* text = dynamic_cast<const CText*>(dependant->GetElement()); text && text->HoldsNumber())
            return true;
        if (FeedsNumber(*dependant, seen))
            return true;
    }
    return false;
}

// Whether the text's value is read as a number: by its own number format or
// number filter, which also store it as a number, or by what takes its data.
bool ReadAsNumber(const CText& text)
{
    if (text.HoldsNumber())
        return true;
    const CDataNode* node = g_DataTree.FindElementNode(&text);
    std::set<const CDataNode*> seen;
    return node && FeedsNumber(*node, seen);
}

// A text that holds a number, which it stores in the fixed form, shows it in
// the operator's form, as the canvas does and as it reads back from the
// file: "1.25" in a German session shows "1,25", "1.250,5" shows "1250,5".
// Any other text as it is.
QString NumberInLocaleForm(const CText& text, const QString& value)
{
    if (!text.HoldsNumber() || !value.contains(CLocaleNumber::GroupSeparator()))
        return value;
    return CLocaleNumber::StoredToLocaleForm(CLocaleNumber::ToStoredForm(value));
}

// The readings of a number at the start of a text that reads two ways
// ("1.250": 1250 or 1.25); none otherwise.
QStringList TwoReadings(const QString& text)
{
    const CLocaleNumber::Leading number = CLocaleNumber::ReadLeading(text);
    return number.readings.size() == 2 ? number.readings : QStringList();
}
}

// ---- First page ---------------------------------------------------------------

CTextTab1::CTextTab1(QWidget* parent)
    : CFormPage(kTextHelpTopic, parent)
    , m_fields(new CFormFields(this))
{
    setObjectName(QStringLiteral("page445"));
    m_nameEdit = Numbered(new QLineEdit(this), 1050);
    m_noPrintCheck = Numbered(new QCheckBox(tr("Do not print"), this), 1133);
    QLineEdit* xEdit = m_fields->AddLength(1002, m_x);
    QLineEdit* yEdit = m_fields->AddLength(1005, m_y);
    QComboBox* rotation = m_fields->AddCombo(1012, m_rotation, CElementView::RotationEntries());
    m_fields->SetApply([this] { ApplyPosition(); });

    m_printerFonts = Numbered(new QRadioButton(tr("Printer fonts"), this), 1555);
    m_windowsFonts = Numbered(new QRadioButton(tr("System fonts"), this), 1556);
    auto* kinds = new QButtonGroup(this);
    kinds->addButton(m_printerFonts, 0);
    kinds->addButton(m_windowsFonts, 1);
    m_faceList = Numbered(new QListWidget(this), 1164);
    m_faceList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_faceList->setFixedHeight(110);
    m_sizeBox = NumberedCombo(this, 1040, {}, true);
    m_bitmapSize = NumberedCombo(this, 1616, {});
    m_magnification = NumberedCombo(this, 1618, {});
    m_styleCaption = Numbered(new QLabel(tr("Style:"), this), 1557);
    m_styleCombo = NumberedCombo(this, 1039, { tr("Regular"), tr("Italic"), tr("Bold"), tr("Bold italic") });
    m_underline = Numbered(new QCheckBox(tr("Underline"), this), 1038);
    m_strikeOut = Numbered(new QCheckBox(tr("Strike-out"), this), 1037);
    auto* textEdit = Numbered(new CEntryTextEdit(this), 1049);
    m_textEdit = textEdit;
    m_textEdit->setFixedHeight(70);
    // Enter makes a line of the text; Tab goes on to the next field.
    m_textEdit->setTabChangesFocus(true);
    m_editorButton = NewEditorButton(this, tr("Open the larger text editor"));
    m_fontTool = Numbered(new QPushButton(tr("Font tool"), this), 32942);

    auto options = DataSourcePanelOptions::TextForm();
    options.variableText = [this](const QString& value) { PutText(value); };
    m_panel = new CDataSourcePanel(std::move(options), this);

    auto* grid = new QGridLayout(this);
    int row = 0;
    AddFormRow(grid, row, tr("Name:"), m_nameEdit);
    grid->addWidget(m_noPrintCheck, row++, 1);
    grid->addWidget(m_panel, row++, 0, 1, 3);
    auto* textRow = new QHBoxLayout;
    textRow->addWidget(m_textEdit, 1);
    textRow->addWidget(m_editorButton, 0, Qt::AlignTop);
    grid->addWidget(new QLabel(tr("Text:"), this), row, 0, Qt::AlignTop);
    grid->addLayout(textRow, row++, 1, 1, 2);
    AddFormRow(grid, row, tr("X:"), xEdit, 1019);
    AddFormRow(grid, row, tr("Y:"), yEdit, 1020);
    AddFormRow(grid, row, tr("Rotation:"), rotation);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(m_printerFonts);
    kindRow->addWidget(m_windowsFonts);
    grid->addLayout(kindRow, row++, 0, 1, 3);
    grid->addWidget(m_faceList, row++, 0, 1, 3);
    AddFormRow(grid, row, tr("Size:"), m_sizeBox);
    auto* bitmapRow = new QHBoxLayout;
    bitmapRow->addWidget(m_bitmapSize);
    bitmapRow->addWidget(m_magnification);
    grid->addLayout(bitmapRow, row++, 1, 1, 2);
    grid->addWidget(m_styleCaption, row, 0);
    grid->addWidget(m_styleCombo, row++, 1);
    auto* effects = new QHBoxLayout;
    effects->addWidget(m_underline);
    effects->addWidget(m_strikeOut);
    grid->addLayout(effects, row++, 1, 1, 2);
    grid->addWidget(m_fontTool, row++, 1);
    grid->setRowStretch(row, 1);

    connect(m_nameEdit, &QLineEdit::textEdited, this, &CTextTab1::ApplyName);
    connect(m_noPrintCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_text)
            return;
        m_text->m_noPrint = checked;
        m_text->ApplyProperties();
    });
    connect(m_printerFonts, &QRadioButton::clicked, this, &CTextTab1::OnFontKind);
    connect(m_windowsFonts, &QRadioButton::clicked, this, &CTextTab1::OnFontKind);
    connect(m_faceList, &QListWidget::itemSelectionChanged, this, &CTextTab1::OnFaceSelected);
    connect(m_sizeBox, &QComboBox::activated, this, [this](int index) { OnSizeTyped(m_sizeBox->itemText(index)); });
    CFieldEntry::Watch(m_sizeBox, [this] {
        OnSizeTyped(m_sizeBox->currentText());
        return true;
    });
    connect(m_bitmapSize, &QComboBox::activated, this, &CTextTab1::OnBitmapSize);
    connect(m_magnification, &QComboBox::activated, this, &CTextTab1::OnMagnification);
    connect(m_styleCombo, &QComboBox::activated, this, &CTextTab1::OnStyle);
    connect(m_underline, &QCheckBox::clicked, this, &CTextTab1::OnStyle);
    connect(m_strikeOut, &QCheckBox::clicked, this, &CTextTab1::OnStyle);
    // The text reaches the element, and the canvas, as it is typed; a
    // number that reads two ways is refused when the entry ends.
    connect(m_textEdit, &QPlainTextEdit::textChanged, this, &CTextTab1::OnTextChanged);
    textEdit->SetEntryEnd([this] { return EndTextEntry(); });
    connect(m_editorButton, &QPushButton::clicked, this, &CTextTab1::OpenEditor);
    connect(m_panel, &CDataSourcePanel::StateUpdated, this, &CTextTab1::ApplyKindRules);
    connect(m_panel, &CDataSourcePanel::KindApplied, this, &CTextTab1::OnKindApplied);
}

FontPickerControls CTextTab1::Controls(bool withStyle) const
{
    FontPickerControls c;
    c.list = m_faceList;
    c.sizeBox = m_sizeBox;
    c.heightCombo = m_bitmapSize;
    c.widthCombo = m_magnification;
    if (withStyle) {
        c.styleCombo = m_styleCombo;
        c.underline = m_underline;
        c.strikeOut = m_strikeOut;
    }
    return c;
}

void CTextTab1::ShowFontKind(bool windows)
{
    m_windowsFonts->setChecked(windows);
    m_printerFonts->setChecked(!windows);
    for (QWidget* w : { static_cast<QWidget*>(m_styleCaption), static_cast<QWidget*>(m_styleCombo),
             static_cast<QWidget*>(m_underline), static_cast<QWidget*>(m_strikeOut) })
        w->setVisible(windows);
    m_fontTool->setVisible(!windows);
}

void CTextTab1::SetElement(CText* text)
{
    m_initialising = true;
    m_text = text;
    m_textEntryOpen = false;
    if (!text)
        return;
    m_nameEdit->setText(text->m_name);
    m_noPrintCheck->setChecked(text->m_noPrint);
    const bool windows = !text->m_font.IsPrinterFont();
    ShowFontKind(windows);
    FontPicker::FillControls(text->m_font, windows, Controls(windows));
    m_bitmapCombosEnabled = m_bitmapSize->isEnabled();
    if (QListWidgetItem* item = m_faceList->currentItem())
        m_rememberedFace = item->text();
    m_settingText = true;
    m_textEdit->setPlainText(LfToCrLf(text->m_designText));
    m_settingText = false;
    m_panel->SetElement(text);
    m_initialising = false;
    UpdatePosition();
}

void CTextTab1::UpdatePosition()
{
    if (m_initialising || !m_text)
        return;
    m_x = CFormFields::ToDisplay(m_text->m_origin.x());
    m_y = CFormFields::ToDisplay(m_text->m_origin.y());
    m_rotation = m_text->m_font.GetRotation() / 90;
    FontPicker::ShowSize(m_text->m_font, Controls(false));
    m_fields->ToControls();
}

void CTextTab1::UpdateContents()
{
    if (!m_text)
        return;
    m_settingText = true;
    m_textEdit->setPlainText(LfToCrLf(m_text->m_designText));
    m_settingText = false;
}

void CTextTab1::Refresh()
{
    m_panel->UpdateState();
    // The formatting page may have made the text a number, which shows in
    // the operator's form.
    if (m_text && !m_textEntryOpen && NormalizeLineBreaks(m_textEdit->toPlainText()) != m_text->m_designText)
        UpdateContents();
}

void CTextTab1::ApplyName(const QString& text)
{
    if (RenameElement(m_text, text))
        m_panel->ElementRenamed();
}

void CTextTab1::ApplyPosition()
{
    if (!m_text || m_initialising)
        return;
    const QPoint origin(CFormFields::ToTenths(m_x), CFormFields::ToTenths(m_y));
    m_text->m_origin = origin;
    m_text->m_font.SetRotation(m_rotation * 90);
    if (m_text->m_fixedBox)
        m_text->m_box.OffsetRect(origin.x() - m_text->m_box.left, origin.y() - m_text->m_box.top);
    m_text->ApplyProperties();
}

void CTextTab1::OnFontKind()
{
    if (!m_text)
        return;
    const bool windows = m_windowsFonts->isChecked();
    ShowFontKind(windows);
    m_initialising = true;
    FontPicker::FillControls(m_text->m_font, windows, Controls(windows));
    m_initialising = false;
    m_bitmapCombosEnabled = m_bitmapSize->isEnabled();
    if (QListWidgetItem* item = m_faceList->currentItem())
        m_rememberedFace = item->text();
    m_text->ApplyProperties();
    ApplyKindRules(m_panel->SelectedKind());
}

void CTextTab1::OnFaceSelected()
{
    if (!m_text || m_initialising)
        return;
    if (m_faceList->selectedItems().isEmpty()) {
        // A click beside the items keeps the face.
        const QList<QListWidgetItem*> found = m_faceList->findItems(m_rememberedFace, Qt::MatchExactly);
        if (!found.isEmpty()) {
            m_initialising = true;
            m_faceList->setCurrentItem(found.first(), QItemSelectionModel::ClearAndSelect);
            m_initialising = false;
        }
        return;
    }
    m_rememberedFace = m_faceList->currentItem() ? m_faceList->currentItem()->text() : QString();
    CLogFont& font = m_text->m_font;
    FontPicker::ApplyFaceSelection(font, Controls(false));
    font.SetRotation(m_rotation * 90);
    m_bitmapCombosEnabled = m_bitmapSize->isEnabled();
    int snapped = 0;
    if (font.IsBitmapFont()) {
        font.SnapHeight(0, &snapped);
        m_text->m_minHeight = snapped;
        font.SnapHeight(1000, &snapped);
        m_text->m_maxHeight = snapped;
    } else {
        font.SnapHeight(m_text->m_minHeight, &snapped);
        m_text->m_minHeight = snapped;
        font.SnapHeight(m_text->m_maxHeight, &snapped);
        m_text->m_maxHeight = snapped;
    }
    m_text->ApplyProperties();
    ApplyKindRules(m_panel->SelectedKind());
}

void CTextTab1::OnSizeTyped(const QString& text)
{
    if (!m_text || m_initialising)
        return;
    const double points = TypedPoints(text);
    if (points <= 0)
        return;
    CLogFont& font = m_text->m_font;
    font.SetHeight(font.PointsToHeight(points), true);
    if (font.IsBitmapFont()) {
        m_bitmapSize->setCurrentIndex(font.m_size);
        m_magnification->setCurrentIndex(font.m_widthIndex);
    }
    m_text->ApplyProperties();
}

void CTextTab1::OnBitmapSize(int index)
{
    if (!m_text || m_initialising || index < 0)
        return;
    m_sizeBox->setCurrentIndex(index);
    const double points = TypedPoints(m_sizeBox->currentText());
    if (points <= 0)
        return;
    CLogFont& font = m_text->m_font;
    font.SetHeight(font.PointsToHeight(points), false);
    m_text->ApplyProperties();
}

void CTextTab1::OnMagnification(int index)
{
    if (!m_text || m_initialising || index < 0)
        return;
    m_text->m_font.m_widthIndex = index;
    m_text->m_font.ComputeMetrics();
    m_text->ApplyProperties();
}

void CTextTab1::OnStyle()
{
    if (!m_text || m_initialising)
        return;
    LOGFONT& lf = m_text->m_font.m_logFont;
    const int style = m_styleCombo->currentIndex();
    lf.lfWeight = style >= 2 ? 700 : 0;
    lf.lfItalic = (style == 1 || style == 3) ? 1 : 0;
    lf.lfUnderline = m_underline->isChecked() ? 1 : 0;
    lf.lfStrikeOut = m_strikeOut->isChecked() ? 1 : 0;
    m_text->m_font.SetRotation(m_rotation * 90);
    m_text->ApplyProperties();
}

void CTextTab1::OnTextChanged()
{
    if (!m_text || m_initialising || m_settingText)
        return;
    if (!m_textEntryOpen) {
        m_beforeTextEntry = { m_text->m_designText, m_text->m_length, m_text->m_maxLines };
        m_textEntryOpen = true;
    }
    ApplyText(NormalizeLineBreaks(m_textEdit->toPlainText()));
}

void CTextTab1::ApplyText(const QString& text)
{
    m_text->m_designText = text;
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    if (!m_text->m_fixedBox && m_text->m_maxLines != -1)
        m_text->m_maxLines = std::max(m_text->m_maxLines, lines);
    // The length a rule asks for is the operator's: only without a rule does
    // it follow the text (line breaks counted as two characters).
    if (m_text->m_lengthRule == 0)
        m_text->m_length = std::min<int>(int(text.size() + text.count(QLatin1Char('\n'))), kMaxRuleLength);
    m_text->ApplyProperties();
}

bool CTextTab1::EndTextEntry()
{
    if (!m_text || !m_textEntryOpen)
        return true;
    m_textEntryOpen = false;
    // A value read as a number is stored as one, in one fixed form: one that
    // reads two ways would come back from the file as the other number, and
    // a calculation could not read it at all. What the edit holds is read:
    // after a refusal the element holds the text from before the entry.
    const QString typed = NormalizeLineBreaks(m_textEdit->toPlainText());
    const QStringList readings = TwoReadings(typed);
    if (readings.isEmpty() || !ReadAsNumber(*m_text)) {
        // A number the text keeps in the fixed form shows in the operator's
        // form, as it does once the label is opened again ("1.25" typed in a
        // German session shows "1,25", as on the canvas).
        const QString taken = readings.isEmpty() ? NumberInLocaleForm(*m_text, typed) : typed;
        if (taken != typed) {
            m_settingText = true;
            m_textEdit->setPlainText(LfToCrLf(taken));
            m_settingText = false;
        }
        if (m_text->m_designText != taken)
            ApplyText(taken);
        return true;
    }
    m_text->m_designText = m_beforeTextEntry.text;
    m_text->m_length = m_beforeTextEntry.length;
    m_text->m_maxLines = m_beforeTextEntry.maxLines;
    m_text->ApplyProperties();
    DataExchange::ShowTwoReadings(typed, readings);
    m_textEdit->setFocus();
    m_textEdit->selectAll();
    m_textEntryOpen = true;
    return false;
}

void CTextTab1::PutText(const QString& text)
{
    m_settingText = true;
    m_textEdit->setPlainText(LfToCrLf(NormalizeLineBreaks(text)));
    m_settingText = false;
    OnTextChanged();
    EndTextEntry();
}

void CTextTab1::OpenEditor()
{
    if (!m_text)
        return;
    CEditDialog dialog(this);
    dialog.SetText(NormalizeLineBreaks(m_textEdit->toPlainText()));
    if (dialog.exec() == QDialog::Accepted)
        PutText(dialog.GetText());
}

void CTextTab1::ApplyKindRules(int)
{
    if (!m_text)
        return;
    // A box that sizes its text takes the size from the size range.
    const bool sizeFree = !(m_text->m_fixedBox && !m_text->m_fixedSize);
    m_sizeBox->setEnabled(sizeFree);
    m_bitmapSize->setEnabled(m_bitmapCombosEnabled && sizeFree);
    m_magnification->setEnabled(m_bitmapCombosEnabled && sizeFree);
    m_fontTool->setEnabled(false);
}

void CTextTab1::OnKindApplied(int kind)
{
    if (kind == kSourceIncNumber && !g_VariableList.FindVariable(kTypeInternal, QStringLiteral("BATCHQTY")))
        g_VariableList.AddInternalVariable(QStringLiteral("BATCHQTY"));
    if (m_text)
        m_text->ApplyProperties();
}

// ---- Second page --------------------------------------------------------------

CTextTab2::CTextTab2(QWidget* parent)
    : CFormPage(kTextHelpTopic, parent)
{
    setObjectName(QStringLiteral("page446"));
    m_boxCheck = Numbered(new QCheckBox(tr("Fixed text box"), this), 1173);
    m_fixedSizeCheck = Numbered(new QCheckBox(tr("Keep the font size"), this), 1745);
    m_boxHeight = Numbered(new QLineEdit(this), 1007);
    m_boxWidth = Numbered(new QLineEdit(this), 1008);
    DataExchange::AddLeadingZero(m_boxHeight);
    DataExchange::AddLeadingZero(m_boxWidth);
    m_horzJustify = NumberedCombo(this, 1079, { tr("Left"), tr("Centre"), tr("Right"), tr("Block centred") });
    m_vertJustify = NumberedCombo(this, 1080, { tr("Top"), tr("Centre"), tr("Bottom") });
    m_minSize = NumberedCombo(this, 1206, {}, true);
    m_maxSize = NumberedCombo(this, 1207, {}, true);
    m_spacingMode = NumberedCombo(this, 1387, { tr("Automatic"), tr("Percent"), tr("Lines per inch") });
    m_spacing = Numbered(new QSpinBox(this), 1104);
    m_spacing->setRange(1, 999);
    // A number typed into a spin box counts when the entry ends; its arrows
    // act at once.
    m_spacing->setKeyboardTracking(false);
    m_spacingUnit = Numbered(new QLabel(QStringLiteral("%"), this), 1388);
    m_fixedLines = Numbered(new QCheckBox(tr("Fixed number of lines"), this), 1209);
    m_lineCount = Numbered(new QSpinBox(this), 1105);
    m_lineCount->setRange(1, 999);
    m_lineCount->setKeyboardTracking(false);
    m_preserveBreaks = Numbered(new QCheckBox(tr("Keep line breaks"), this), 1208);
    m_filter = NumberedCombo(this, 1076, DataRuleEntries::Filters());
    m_filterCaption = Numbered(new QLabel(tr("Allowed:"), this), 1275);
    m_allowed = Numbered(new QLineEdit(this), 1271);
    m_transform = NumberedCombo(this, 1078, DataRuleEntries::Transforms());
    m_prefix = Numbered(new QLineEdit(this), 1214);
    m_suffix = Numbered(new QLineEdit(this), 1215);
    m_lengthMode = NumberedCombo(this, 1277, DataRuleEntries::LengthRules());
    m_length = Numbered(new QLineEdit(this), 1278);
    m_lengthCaption = Numbered(new QLabel(LoadResString(63091), this), 1281);
    m_cutSide = NumberedCombo(this, 1279, DataRuleEntries::CutSides());
    m_fillMode = NumberedCombo(this, 1280, DataRuleEntries::PadSides());
    m_padCaption = Numbered(new QLabel(tr("Pad with:"), this), 1276);
    m_pad = Numbered(new QLineEdit(this), 1272);
    m_format = NumberedCombo(this, 1162,
        { tr("No number format"), tr("Currency"), tr("Weight (Kg and g)"), tr("Weight (lb)"), tr("Number") });
    m_decimals = Numbered(new QSpinBox(this), 1646);
    m_decimals->setRange(0, 99);
    m_decimals->setKeyboardTracking(false);
    m_unit1 = Numbered(new QLineEdit(this), 1054);
    m_unit2 = Numbered(new QLineEdit(this), 1053);
    m_formatFlag = Numbered(new QCheckBox(tr("Show the smaller unit"), this), 1648);
    m_allergens = Numbered(new QPushButton(tr("Allergens..."), this), 1212);
    m_fixedSizeCheck->hide();

    auto* grid = new QGridLayout(this);
    int row = 0;
    auto addRow = [&](const QString& caption, QWidget* field, QWidget* extra = nullptr) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(field, row, 1);
        if (extra)
            grid->addWidget(extra, row, 2);
        ++row;
    };
    grid->addWidget(m_boxCheck, row++, 0, 1, 3);
    grid->addWidget(m_fixedSizeCheck, row++, 0, 1, 3);
    addRow(tr("Height:"), m_boxHeight, Numbered(new QLabel(CFormFields::UnitCaption(), this), 1021));
    addRow(tr("Width:"), m_boxWidth, Numbered(new QLabel(CFormFields::UnitCaption(), this), 1022));
    addRow(tr("Horizontal:"), m_horzJustify);
    addRow(tr("Vertical:"), m_vertJustify);
    addRow(tr("Smallest size:"), m_minSize);
    addRow(tr("Largest size:"), m_maxSize);
    addRow(tr("Line spacing:"), m_spacingMode);
    addRow(QString(), m_spacing, m_spacingUnit);
    grid->addWidget(m_fixedLines, row, 0);
    grid->addWidget(m_lineCount, row++, 1);
    grid->addWidget(m_preserveBreaks, row++, 0, 1, 3);
    addRow(tr("Characters:"), m_filter);
    grid->addWidget(m_filterCaption, row, 0);
    grid->addWidget(m_allowed, row++, 1);
    addRow(tr("Transform:"), m_transform, m_allergens);
    addRow(tr("Prefix:"), m_prefix);
    addRow(tr("Suffix:"), m_suffix);
    addRow(tr("Length rule:"), m_lengthMode);
    grid->addWidget(m_lengthCaption, row, 0);
    grid->addWidget(m_length, row++, 1);
    addRow(tr("Too long:"), m_cutSide);
    addRow(tr("Too short:"), m_fillMode);
    grid->addWidget(m_padCaption, row, 0);
    grid->addWidget(m_pad, row++, 1);
    addRow(tr("Number format:"), m_format);
    addRow(tr("Decimals:"), m_decimals);
    addRow(tr("Unit:"), m_unit1);
    addRow(tr("Smaller unit:"), m_unit2);
    grid->addWidget(m_formatFlag, row++, 1, 1, 2);
    grid->setRowStretch(row, 1);

    for (QCheckBox* check : { m_boxCheck, m_fixedSizeCheck, m_fixedLines, m_preserveBreaks })
        connect(check, &QCheckBox::clicked, this, &CTextTab2::OnLayoutChanged);
    for (QComboBox* combo : { m_horzJustify, m_vertJustify })
        connect(combo, &QComboBox::activated, this, &CTextTab2::OnLayoutChanged);
    for (QSpinBox* spin : { m_spacing, m_lineCount })
        connect(spin, &QSpinBox::valueChanged, this, [this] {
            if (!m_initialising)
                OnLayoutChanged();
        });
    for (QLineEdit* edit : { m_boxHeight, m_boxWidth })
        CFieldEntry::Watch(edit, [this, edit] { return ReadBoxSize(edit); });
    connect(m_minSize, &QComboBox::activated, this, [this](int index) { OnMinSize(m_minSize->itemText(index)); });
    CFieldEntry::Watch(m_minSize, [this] {
        OnMinSize(m_minSize->currentText());
        return true;
    });
    connect(m_maxSize, &QComboBox::activated, this, [this](int index) { OnMaxSize(m_maxSize->itemText(index)); });
    CFieldEntry::Watch(m_maxSize, [this] {
        OnMaxSize(m_maxSize->currentText());
        return true;
    });
    connect(m_spacingMode, &QComboBox::activated, this, &CTextTab2::OnSpacingMode);
    connect(m_filter, &QComboBox::activated, this, &CTextTab2::OnFilter);
    connect(m_allowed, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_text || m_initialising)
            return;
        m_text->m_allowedChars = text;
        Apply();
    });
    connect(m_prefix, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_text || m_initialising)
            return;
        m_text->m_prefix = text;
        Apply();
    });
    connect(m_suffix, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_text || m_initialising)
            return;
        m_text->m_suffix = text;
        Apply();
    });
    connect(m_lengthMode, &QComboBox::activated, this, &CTextTab2::OnLengthMode);
    CFieldEntry::Watch(m_length, [this] { return ReadLength(); });
    connect(m_cutSide, &QComboBox::activated, this, &CTextTab2::OnCutSide);
    connect(m_fillMode, &QComboBox::activated, this, &CTextTab2::OnFillMode);
    connect(m_pad, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_text || m_initialising)
            return;
        m_text->m_padChar = text.isEmpty() ? QChar(0) : text.front();
        Apply();
    });
    connect(m_transform, &QComboBox::activated, this, &CTextTab2::OnTransform);
    connect(m_format, &QComboBox::activated, this, &CTextTab2::OnFormat);
    connect(m_decimals, &QSpinBox::valueChanged, this, [this] { OnFormatDetails(); });
    connect(m_unit1, &QLineEdit::textEdited, this, &CTextTab2::OnFormatDetails);
    connect(m_unit2, &QLineEdit::textEdited, this, &CTextTab2::OnFormatDetails);
    connect(m_formatFlag, &QCheckBox::clicked, this, &CTextTab2::OnFormatDetails);
    connect(m_allergens, &QPushButton::clicked, this, [this] {
        ManageAllergenDlg dialog(this);
        dialog.exec();
        if (m_text)
            m_text->ApplyProperties();
    });
}

bool CTextTab2::RefuseAsNumber() const
{
    // The text becomes a number, stored as one: it must read one way.
    const QStringList readings = TwoReadings(m_text->m_designText);
    if (readings.isEmpty())
        return false;
    DataExchange::ShowTwoReadings(m_text->m_designText, readings);
    return true;
}

void CTextTab2::Apply()
{
    if (m_text)
        m_text->ApplyProperties();
}

void CTextTab2::ShowBoxSize()
{
    if (!m_text)
        return;
    const CRect& r = m_text->m_fixedBox ? m_text->m_box : m_text->m_textRect;
    const int decimals = CFormFields::Inches() ? 2 : 1;
    double width = CFormFields::ToDisplay(r.Width());
    const double height = CFormFields::ToDisplay(r.Height());
    // A width the page could not take back is shown as the smallest it takes.
    if (width <= SmallestBoxSide())
        width = SmallestBoxSide();
    m_boxHeight->setText(CLocaleNumber::FormatFixed(height, decimals));
    m_boxWidth->setText(CLocaleNumber::FormatFixed(width, decimals));
}

void CTextTab2::ShowSizeRange()
{
    if (!m_text)
        return;
    m_minSize->setEditText(m_text->m_font.FormatPointSize(m_text->m_minHeight));
    m_maxSize->setEditText(m_text->m_font.FormatPointSize(m_text->m_maxHeight));
}

void CTextTab2::SetElement(CText* text)
{
    m_initialising = true;
    m_text = text;
    if (!text)
        return;
    m_filter->setCurrentIndex(text->m_charFilter);
    m_allowed->setText(text->m_allowedChars);
    m_prefix->setText(text->m_prefix);
    m_suffix->setText(text->m_suffix);
    m_transform->setCurrentIndex(text->m_textTransform);
    m_lengthMode->setCurrentIndex(text->m_lengthRule);
    m_length->setText(QString::number(text->m_lengthRule != 0 ? text->m_length : int(text->GetBareValue().size())));
    m_cutSide->setCurrentIndex(text->m_cutSide);
    m_fillMode->setCurrentIndex(text->m_padSide);
    m_pad->setText(text->m_padChar.isNull() ? QString() : QString(text->m_padChar));
    m_boxCheck->setChecked(text->m_fixedBox);
    m_fixedSizeCheck->setChecked(text->m_fixedSize);
    m_horzJustify->setCurrentIndex(text->m_horzJustify);
    m_vertJustify->setCurrentIndex(text->m_vertJustify);
    m_spacingMode->setCurrentIndex(text->m_lineSpacingMode);
    m_spacing->setValue(text->m_lineSpacing);
    m_preserveBreaks->setChecked(text->m_preserveLineBreaks);
    Refresh();
    for (QComboBox* sizes : { m_minSize, m_maxSize }) {
        FontPickerControls controls;
        controls.sizeBox = sizes;
        CLogFont font(text->m_font);
        FontPicker::FillSizeList(font, controls);
    }
    ShowSizeRange();
    m_format->setCurrentIndex(text->m_numberFormat);
    m_decimals->setValue(text->m_decimals);
    m_unit1->setText(text->m_unitSymbol);
    m_unit2->setText(text->m_minorUnitSymbol);
    m_formatFlag->setChecked(text->m_useMinorUnit);
    Recompute();
    m_allergens->setVisible(text->m_textTransform == 5);
    ShowBoxSize();
    m_initialising = false;
}

void CTextTab2::Refresh()
{
    if (!m_text)
        return;
    const bool wasInitialising = m_initialising;
    m_initialising = true;
    m_fixedLines->setChecked(m_text->m_maxLines != -1);
    const int count = m_text->m_maxLines != -1 ? m_text->m_maxLines : int(m_text->m_lines.size());
    m_lineCount->setValue(std::max(count, 1));
    ShowSizeRange();
    if (!wasInitialising)
        Recompute();
    m_initialising = wasInitialising;
}

void CTextTab2::UpdatePosition()
{
    if (!m_initialising)
        ShowBoxSize();
}

void CTextTab2::UpdateContents()
{
    if (m_text && !m_text->m_fixedBox)
        ShowBoxSize();
}

void CTextTab2::OnLayoutChanged()
{
    if (!m_text || m_initialising)
        return;
    CText& t = *m_text;
    const bool wasInitialising = m_initialising;
    m_initialising = true;
    if (m_boxCheck->isChecked() && !t.m_fixedBox && t.m_numberFormat == 0)
        m_fixedLines->setChecked(false);
    if (!m_boxCheck->isChecked() && t.m_fixedBox) {
        m_fixedLines->setChecked(true);
        m_fixedSizeCheck->setChecked(false);
    }
    if (m_horzJustify->currentIndex() != 0 && !t.m_fixedBox)
        m_boxCheck->setChecked(true);
    m_initialising = wasInitialising;

    t.m_fixedBox = m_boxCheck->isChecked();
    t.m_horzJustify = m_horzJustify->currentIndex();
    t.m_vertJustify = m_vertJustify->currentIndex();
    t.m_lineSpacingMode = m_spacingMode->currentIndex();
    t.m_lineSpacing = m_spacing->value();
    t.m_preserveLineBreaks = m_preserveBreaks->isChecked();
    t.m_maxLines = m_fixedLines->isChecked() ? m_lineCount->value() : -1;

    const bool fixedSize = m_fixedSizeCheck->isChecked();
    int snapped = 0;
    if (fixedSize && !t.m_fixedSize) {
        t.m_font.SnapHeight(t.m_font.m_logFont.lfHeight, &snapped);
        t.m_minHeight = t.m_maxHeight = snapped;
        ShowSizeRange();
    } else if (!fixedSize && t.m_fixedSize) {
        t.m_font.SnapHeight(g_MinPointSize, &snapped);
        t.m_minHeight = snapped;
        t.m_font.SnapHeight(g_MaxPointSize, &snapped);
        t.m_maxHeight = snapped;
        ShowSizeRange();
    }
    t.m_fixedSize = fixedSize;
    t.ApplyProperties();
    Recompute();
}

bool CTextTab2::ReadBoxSize(QLineEdit* edit)
{
    // An emptied side changes nothing.
    if (!m_text || m_initialising || edit->text().trimmed().isEmpty())
        return true;
    const double low = SmallestBoxSide();
    const double high = CFormFields::LengthLimit();
    double height = 0;
    double width = 0;
    if (!DataExchange::GetDouble(m_boxHeight, height, low, high)
        || !DataExchange::GetDouble(m_boxWidth, width, low, high))
        return false;
    CText& t = *m_text;
    t.m_box = CRect(t.m_origin.x(), t.m_origin.y(), t.m_origin.x() + CFormFields::ToTenths(width),
        t.m_origin.y() + CFormFields::ToTenths(height));
    t.ApplyProperties();
    return true;
}

bool CTextTab2::ReadLength()
{
    if (!m_text || m_initialising || m_length->text().trimmed().isEmpty())
        return true;
    int length = 0;
    if (!DataExchange::GetInt(m_length, length, 0, kMaxRuleLength))
        return false;
    m_text->m_length = length;
    Apply();
    return true;
}

void CTextTab2::OnMinSize(const QString& text) { ApplyTypedSize(text, false); }

void CTextTab2::OnMaxSize(const QString& text) { ApplyTypedSize(text, true); }

// The smallest size never exceeds the largest; the largest is taken as typed.
void CTextTab2::ApplyTypedSize(const QString& text, bool largest)
{
    if (!m_text || m_initialising)
        return;
    CText& t = *m_text;
    const int snapped = SnappedTypedHeight(t.m_font, text);
    if (snapped < 0)
        return;
    if (largest)
        t.m_maxHeight = snapped;
    else
        t.m_minHeight = std::min(snapped, t.m_maxHeight);
    t.ApplyProperties();
}

void CTextTab2::OnSpacingMode(int mode)
{
    if (!m_text || m_initialising)
        return;
    CText& t = *m_text;
    const int previous = t.m_lineSpacingMode;
    const double line = t.m_font.m_textMetric.tmHeight + t.m_font.m_textMetric.tmExternalLeading;
    int value = m_spacing->value();
    if (mode == 0) {
        value = 100;
    } else if (line > 0 && value > 0) {
        if (mode == 1 && previous == 2)
            value = int(std::trunc((1.0 / value) * 254.0 / line * 100.0 + 0.5));
        else if (mode == 2 && previous != 2)
            value = int(std::trunc(254.0 / ((line / 100.0) * value) + 0.5));
    }
    m_initialising = true;
    m_spacing->setValue(std::clamp(value, 1, 999));
    m_initialising = false;
    OnLayoutChanged();
}

void CTextTab2::OnFilter(int index)
{
    if (!m_text || m_initialising)
        return;
    if (index == 5 && m_text->m_sourceKind == kSourceKeyboard && RefuseAsNumber()) {
        m_filter->setCurrentIndex(m_text->m_charFilter);
        return;
    }
    m_text->m_charFilter = index;
    m_text->m_designText = NumberInLocaleForm(*m_text, m_text->m_designText);
    m_text->ApplyProperties();
    Recompute();
    if (index == 4) {
        m_allowed->selectAll();
        m_allowed->setFocus();
    }
}

void CTextTab2::OnLengthMode(int index)
{
    if (!m_text || m_initialising)
        return;
    CText& t = *m_text;
    t.m_lengthRule = index;
    if (index == 0) {
        m_cutSide->setCurrentIndex(0);
        m_fillMode->setCurrentIndex(0);
    } else if (index == 2) {
        m_fillMode->setCurrentIndex(0);
    } else if (index == 3) {
        m_cutSide->setCurrentIndex(0);
    }
    Recompute();
    if (index != 0) {
        m_length->selectAll();
        m_length->setFocus();
        bool ok = false;
        const int length = m_length->text().trimmed().toInt(&ok);
        if (ok && length >= 0 && length <= kMaxRuleLength)
            t.m_length = length;
    }
    t.ApplyProperties();
}

void CTextTab2::OnCutSide(int index)
{
    if (!m_text || m_initialising)
        return;
    m_text->m_cutSide = index;
    m_text->ApplyProperties();
    Recompute();
}

void CTextTab2::OnFillMode(int index)
{
    if (!m_text || m_initialising)
        return;
    m_text->m_padSide = index;
    m_text->ApplyProperties();
    Recompute();
    if (index != 0) {
        m_pad->selectAll();
        m_pad->setFocus();
    }
}

void CTextTab2::OnTransform(int index)
{
    if (!m_text || m_initialising)
        return;
    CText& t = *m_text;
    const int previous = t.m_textTransform;
    t.m_textTransform = index;
    if (index == 5) {
        const QString second = LoadResString(63447);
        if (t.m_font.m_logFont.lfFaceName.compare(kIngredientFace, Qt::CaseInsensitive) != 0) {
            const QString text = LoadResString(63446) + QStringLiteral("\r\n\r\n") + second;
            if (ShowMessage({ 63446, text, MB_YESNO | MB_ICONQUESTION, -1 }) == IDYES) {
                LOGFONT lf;
                lf.lfHeight = 47;
                lf.lfWeight = 400;
                lf.lfOutPrecision = 4; // TrueType
                lf.lfPitchAndFamily = 0x02 | 0x20; // variable pitch, Swiss
                lf.lfFaceName = kIngredientFace;
                t.SetFont(nullptr, lf);
            }
        } else {
            ShowMessage({ 63447, second, MB_OK | MB_ICONINFORMATION, -1 });
        }
    } else if (previous == 5) {
        CLogFont font(t.m_font);
        if (g_TextFontType != 0)
            font.SetLogFont(&g_TextLogFont);
        else
            font.SetPrinterFont(g_DefaultFontName, g_DefaultFontSize, -1);
        t.SetFont(nullptr, font);
    }
    m_allergens->setVisible(index == 5);
    t.ApplyProperties();
}

void CTextTab2::OnFormat(int index)
{
    if (!m_text || m_initialising)
        return;
    if (index != 0 && RefuseAsNumber()) {
        m_format->setCurrentIndex(m_text->m_numberFormat);
        return;
    }
    CText& t = *m_text;
    t.m_numberFormat = index;
    switch (index) {
    case 0:
        t.m_unitSymbol.clear();
        t.m_minorUnitSymbol.clear();
        t.m_useMinorUnit = false;
        t.m_charFilter = 0;
        break;
    case 1:
        t.m_decimals = 2;
        t.m_unitSymbol = QLocale::system().currencySymbol(QLocale::CurrencySymbol);
        t.m_minorUnitSymbol.clear();
        break;
    case 2:
        t.m_decimals = 3;
        t.m_unitSymbol = QStringLiteral("Kg");
        t.m_minorUnitSymbol = QStringLiteral("g");
        break;
    case 3:
        t.m_decimals = 3;
        t.m_unitSymbol = QStringLiteral("lb");
        t.m_minorUnitSymbol.clear();
        t.m_useMinorUnit = false;
        break;
    default:
        t.m_unitSymbol.clear();
        t.m_minorUnitSymbol.clear();
        t.m_useMinorUnit = false;
        break;
    }
    if (index >= 1 && index <= 3) {
        t.m_prefix.clear();
        t.m_suffix.clear();
        t.m_textTransform = 0;
    }
    if (index != 0) {
        t.m_charFilter = 5;
        if (index == 4)
            t.m_textTransform = 0;
        t.m_maxLines = 1;
    }
    m_initialising = true;
    m_decimals->setValue(t.m_decimals);
    m_unit1->setText(t.m_unitSymbol);
    m_unit2->setText(t.m_minorUnitSymbol);
    m_formatFlag->setChecked(t.m_useMinorUnit);
    m_prefix->setText(t.m_prefix);
    m_suffix->setText(t.m_suffix);
    m_filter->setCurrentIndex(t.m_charFilter);
    m_transform->setCurrentIndex(t.m_textTransform);
    m_allergens->setVisible(t.m_textTransform == 5);
    if (index != 0) {
        m_fixedLines->setChecked(true);
        m_lineCount->setValue(1);
    }
    m_initialising = false;
    t.m_designText = NumberInLocaleForm(t, t.m_designText);
    t.ApplyProperties();
    Recompute();
}

void CTextTab2::OnFormatDetails()
{
    if (!m_text || m_initialising)
        return;
    CText& t = *m_text;
    t.m_decimals = m_decimals->value();
    t.m_unitSymbol = m_unit1->text();
    t.m_minorUnitSymbol = m_unit2->text();
    t.m_useMinorUnit = m_formatFlag->isChecked();
    t.ApplyProperties();
    Recompute();
}

void CTextTab2::Recompute()
{
    if (!m_text)
        return;
    CText& t = *m_text;
    const bool wasInitialising = m_initialising;
    m_initialising = true;
    const bool fixed = t.m_sourceKind == kSourceFixed;
    if (fixed) {
        // The page shows no rules for fixed text; the element keeps its own.
        m_filter->setCurrentIndex(0);
        m_prefix->clear();
        m_suffix->clear();
        m_lengthMode->setCurrentIndex(0);
        m_cutSide->setCurrentIndex(0);
        m_fillMode->setCurrentIndex(0);
    }
    for (QWidget* w : { static_cast<QWidget*>(m_filter), static_cast<QWidget*>(m_prefix),
             static_cast<QWidget*>(m_suffix), static_cast<QWidget*>(m_lengthMode), static_cast<QWidget*>(m_cutSide),
             static_cast<QWidget*>(m_fillMode) })
        w->setEnabled(!fixed);
    const bool allowed = m_filter->currentIndex() == 4;
    m_filterCaption->setVisible(allowed);
    m_allowed->setVisible(allowed);
    m_transform->setEnabled(true);

    QWidget* formatDetails[] = { m_decimals, m_unit1, m_unit2, m_formatFlag };
    if (fixed) {
        m_format->setEnabled(false);
        for (QWidget* w : formatDetails)
            w->setEnabled(false);
        t.m_numberFormat = 0;
        t.m_unitSymbol.clear();
        t.m_minorUnitSymbol.clear();
        t.m_useMinorUnit = false;
        m_format->setCurrentIndex(0);
        m_unit1->clear();
        m_unit2->clear();
        m_formatFlag->setChecked(false);
    } else {
        m_format->setEnabled(true);
        const int format = t.m_numberFormat;
        switch (format) {
        case 0:
            for (QWidget* w : formatDetails)
                w->setEnabled(false);
            break;
        case 1:
        case 2:
        case 3:
            m_decimals->setEnabled(true);
            m_unit1->setEnabled(true);
            m_unit2->setEnabled(format != 3);
            m_formatFlag->setEnabled(format != 3);
            for (QWidget* w : { static_cast<QWidget*>(m_prefix), static_cast<QWidget*>(m_suffix),
                     static_cast<QWidget*>(m_filter), static_cast<QWidget*>(m_transform) })
                w->setEnabled(false);
            break;
        default:
            m_decimals->setEnabled(true);
            m_unit1->setEnabled(false);
            m_unit2->setEnabled(false);
            m_formatFlag->setEnabled(false);
            m_transform->setEnabled(false);
            break;
        }
        if (format != 0 && t.m_decimals == 0) {
            t.m_minorUnitSymbol.clear();
            t.m_useMinorUnit = false;
            m_unit2->clear();
            m_formatFlag->setChecked(false);
            m_unit2->setEnabled(false);
            m_formatFlag->setEnabled(false);
        }
    }

    const int lengthMode = m_lengthMode->currentIndex();
    m_lengthCaption->setVisible(lengthMode != 0);
    m_length->setVisible(lengthMode != 0);
    m_lengthCaption->setText(LoadResString(lengthMode == 1 ? 63091 : 63092));
    m_cutSide->setEnabled(!fixed && (lengthMode == 1 || lengthMode == 2));
    m_fillMode->setEnabled(!fixed && (lengthMode == 1 || lengthMode == 3));
    const bool padding = m_fillMode->currentIndex() != 0;
    m_padCaption->setVisible(padding);
    m_pad->setVisible(padding);

    const bool box = t.m_fixedBox;
    for (QWidget* w : { static_cast<QWidget*>(m_fixedSizeCheck), static_cast<QWidget*>(m_boxHeight),
             static_cast<QWidget*>(m_boxWidth), static_cast<QWidget*>(m_vertJustify),
             static_cast<QWidget*>(m_preserveBreaks) })
        w->setEnabled(box);
    m_minSize->setEnabled(box && !t.m_fixedSize);
    m_maxSize->setEnabled(box && !t.m_fixedSize);
    m_lineCount->setEnabled(m_fixedLines->isChecked());

    if (!box && t.m_lines.size() <= 1) {
        m_spacingMode->setEnabled(false);
        m_spacing->setEnabled(false);
    } else {
        m_spacingMode->setEnabled(true);
        const int mode = m_spacingMode->currentIndex();
        m_spacing->setEnabled(mode != 0);
        m_spacingUnit->setText(mode == 2 ? QStringLiteral("lpi") : QStringLiteral("%"));
    }
    m_initialising = wasInitialising;
}

// ---- The form -----------------------------------------------------------------

CTextView::CTextView(QWidget* parent)
    : CTwoPageForm(330, parent)
{
    SetPages(m_page1, tr("Text"), m_page2, tr("Formatting"));
}

void CTextView::RefreshPage(int index)
{
    if (index == 0)
        m_page1->Refresh();
    else
        m_page2->Refresh();
}

void CTextView::UpdatePosition()
{
    m_page1->UpdatePosition();
    m_page2->UpdatePosition();
}

void CTextView::UpdateContents()
{
    m_page1->UpdateContents();
    m_page2->UpdateContents();
}
