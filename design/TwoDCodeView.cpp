/*
 * Builds and runs the property form shared by the 2D code symbols, binding its controls to members
 * and carrying changes over to a CBarcode. Typed entries go through Exchange or the bound field
 * sets into members, then ApplyPosition or ApplySymbolSettings takes over; the data text goes
 * straight from its edit into the element. The constructor lays out the common rows, and
 * AddSymbolRow, AddModuleSizeBox and AddWholeNumber add those of a particular symbol.
 * OnInitialUpdate then fills everything from the element. Until it clears m_initialising, the
 * handlers leave the element alone, so filling controls does not count as an edit.
 */
#include "design/TwoDCodeView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

#include "app/ui/DataExchange.h"
#include "barcode/Barcode.h"
#include "design/BarcodeRules.h"
#include "design/DataSourcePanel.h"
#include "design/EditDialog.h"
#include "design/FieldEntry.h"
#include "design/FormControls.h"
#include "design/FormFields.h"
#include "platform/Help.h"
#include "variables/DataTree.h"
#include "variables/LocaleNumber.h"
#include "variables/VariableList.h"

// Without withData the data edit, source panel and rules are not created, which is why the other
// methods test those pointers before using them.
CTwoDCodeView::CTwoDCodeView(int templateId, bool withData, QWidget* parent)
    : CElementView(templateId, parent)
    , m_withData(withData)
    , m_fields(new CFormFields(this))
    , m_symbolFields(new CFormFields(this))
{
    // The form scrolls when the pane is lower than its page.
    auto* page = new QWidget;
    m_pageGrid = new QGridLayout(page);
    m_scroll = new QScrollArea(this);
    QScrollArea* scroll = m_scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);
    Grid()->addWidget(scroll, 0, 0);
    // The grid with the scroll area takes the spare height and the last item of the outer layout
    // takes none, so the page gets all the room there is before it needs to scroll.
    if (auto* outer = qobject_cast<QVBoxLayout*>(layout())) {
        outer->setStretchFactor(Grid(), 1);
        outer->setStretch(outer->count() - 1, 0);
    }

    auto addRow = [this](const QString& caption, QWidget* field, int unitCaptionId = 0) {
        // The row is read once, because adding the caption already raises rowCount and the field
        // would otherwise land one row lower. An empty QGridLayout reports one row, so the first
        // entry goes into row 1.
        const int row = m_pageGrid->rowCount();
        m_pageGrid->addWidget(AddCaption(0, caption), row, 0);
        m_pageGrid->addWidget(field, row, 1);
        if (unitCaptionId)
            m_pageGrid->addWidget(AddCaption(unitCaptionId, CFormFields::UnitCaption()), row, 2);
    };
    addRow(tr("Name:"), AddNameField());
    m_pageGrid->addWidget(AddNoPrintField(), m_pageGrid->rowCount(), 1);

    // A position typed as ".5" stays as typed; it reads as 0.5 all the same.
    m_fields->SetLeadingZero(false);
    // The edits and the combo are bound to m_x, m_y and m_rotation, so UpdatePosition and
    // ApplyPosition work on these members and not on the controls.
    m_xEdit = m_fields->AddLength(1002, m_x);
    m_yEdit = m_fields->AddLength(1005, m_y);
    m_rotationList = m_fields->AddCombo(1012, m_rotation, RotationEntries());
    m_fields->SetApply([this] { ApplyPosition(); });
    addRow(tr("X:"), m_xEdit, 1019);
    addRow(tr("Y:"), m_yEdit, 1020);
    addRow(tr("Rotation:"), m_rotationList);

    if (m_withData) {
        m_dataEdit = Numbered(new QPlainTextEdit(this), 1049);
        m_dataEdit->setFixedHeight(60);
        // Enter makes a line of the data; Tab goes on to the next field.
        m_dataEdit->setTabChangesFocus(true);
        m_editorButton = NewEditorButton(this, tr("Open the larger data editor"));
        auto* dataRow = new QHBoxLayout;
        dataRow->addWidget(m_dataEdit, 1);
        dataRow->addWidget(m_editorButton, 0, Qt::AlignTop);
        const int row = m_pageGrid->rowCount();
        m_pageGrid->addWidget(AddCaption(0, tr("Data:")), row, 0, Qt::AlignTop);
        m_pageGrid->addLayout(dataRow, row, 1, 1, 2);

        auto options = DataSourcePanelOptions::TwoDimensionalForm();
        options.variableText = [this](const QString& value) { PutData(value); };
        m_panel = new CDataSourcePanel(std::move(options), this);
        m_pageGrid->addWidget(m_panel, m_pageGrid->rowCount(), 0, 1, 3);
        m_rules = new CBarcodeRules(LengthRuleSources::KeyboardOnly, this);
        // The rules ask the panel for the kind whenever they need it and keep no copy that could
        // lag behind the panel's selection.
        m_rules->SetKindSource([this] { return m_panel->SelectedKind(); });
        m_pageGrid->addWidget(m_rules, m_pageGrid->rowCount(), 0, 1, 3);

        connect(m_dataEdit, &QPlainTextEdit::textChanged, this, &CTwoDCodeView::OnDataChanged);
        connect(m_editorButton, &QPushButton::clicked, this, &CTwoDCodeView::OpenEditor);
        // StateUpdated only resets the rule controls, while KindApplied makes the barcode apply
        // its properties again.
        connect(m_panel, &CDataSourcePanel::StateUpdated, this, &CTwoDCodeView::UpdateRuleControls);
        connect(m_panel, &CDataSourcePanel::KindApplied, this, &CTwoDCodeView::OnKindApplied);
    }

    m_sourceGrid = new QGridLayout;
    m_pageGrid->addLayout(m_sourceGrid, m_pageGrid->rowCount(), 0, 1, 3);
    // Stays empty here; AddSymbolRow fills it later, and its place above the stretch row is
    // already fixed.
    m_symbolGrid = new QGridLayout;
    m_pageGrid->addLayout(m_symbolGrid, m_pageGrid->rowCount(), 0, 1, 3);
    // The stretch goes to the row after the last one used, so spare height gathers below the
    // controls and does not spread the rows apart.
    m_pageGrid->setRowStretch(m_pageGrid->rowCount(), 1);
    m_symbolFields->SetApply([this] {
        if (!m_initialising)
            ApplySymbolSettings();
    });
}

// Gives null when there is no element or it is not a barcode, so callers check the result before
// they touch it.
CBarcode* CTwoDCodeView::Barcode() const
{
    return dynamic_cast<CBarcode*>(GetElement());
}

void CTwoDCodeView::AddSymbolRow(const QString& caption, QWidget* field, QWidget* extra)
{
    const int row = m_symbolGrid->rowCount();
    m_symbolGrid->addWidget(AddCaption(0, caption), row, 0);
    m_symbolGrid->addWidget(field, row, 1);
    if (extra)
        m_symbolGrid->addWidget(extra, row, 2);
}

// Lists the widths of 1 to count printer dots in thousandths of an inch, so that each choice is a
// whole number of dots. At 300 dpi, count 3 gives 3.33, 6.67 and 10.00.
QStringList CTwoDCodeView::DotSizeEntries(int count)
{
    const int dpi = CBarcode::GetPrinterDpiOrFallback();
    QStringList entries;
    for (int i = 1; i <= count; ++i)
        entries << CLocaleNumber::FormatFixed(i * 1000.0 / dpi, 2);
    return entries;
}

QComboBox* CTwoDCodeView::AddModuleSizeBox(double& member, double low, double high)
{
    auto* box = Numbered(new QComboBox(this), 1126);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // The bound edit becomes the list's own: an entry typed into it runs the
    // exchange and ApplySymbolSettings, choosing an entry the form's own handler.
    QLineEdit* edit = m_symbolFields->AddNumber(1126, member, low, high, 2);
    // The box and its edit would otherwise both carry the name 1126; clearing the edit's leaves
    // the box as the one found under that number.
    edit->setObjectName(QString());
    box->setLineEdit(edit);
    CFieldEntry::KeepTyped(box);
    return box;
}

QLineEdit* CTwoDCodeView::AddWholeNumber(int editId, int spinId, int& member, int low, int high)
{
    auto* edit = Numbered(new QLineEdit(this), editId);
    auto* spin = Numbered(new QSpinBox(this), spinId);
    // Only the arrows of the spin show; the edit beside it holds the number.
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setFixedWidth(22);
    spin->setRange(low, high);
    // The record keeps a pointer to the member, so the member must live at the same address for as
    // long as the form does. Exchange, ShowWholeNumbers and SetSpinRange all work from this list.
    m_wholeFields.push_back({ edit, spin, &member, low, high });
    // The arrows follow the typing; the number is read when the operator
    // ends the entry.
    connect(edit, &QLineEdit::textEdited, this, [spin](const QString& text) {
        bool ok = false;
        const int value = text.trimmed().toInt(&ok);
        if (ok) {
            // The spin clamps what it is given, and unblocked it would write that back into the
            // edit. With a range of 10 to 40, the first digit of "25" sets the spin to 10, which
            // would replace the "2" while the operator is still typing.
            const QSignalBlocker block(spin);
            spin->setValue(value);
        }
    });
    CFieldEntry::Watch(edit, [this] {
        if (m_initialising)
            return true;
        if (!Exchange())
            return false;
        ApplySymbolSettings();
        return true;
    });
    // An arrow click writes its number into the edit. setText does not emit textEdited, so this
    // does not loop back to the spin.
    connect(spin, &QSpinBox::valueChanged, this, [this, edit](int value) {
        edit->setText(QString::number(value));
        if (!m_initialising)
            ApplySymbolSettings();
    });
    return edit;
}

// Changes the range of the arrows only; Exchange goes on checking typed numbers against the limits
// given to AddWholeNumber. A spin at 5 given a new low of 10 moves to 10, but its signal is
// blocked, so the edit still shows 5.
void CTwoDCodeView::SetSpinRange(int spinId, int low, int high)
{
    for (const WholeField& f : m_wholeFields) {
        if (f.spin->objectName() == QString::number(spinId)) {
            const QSignalBlocker block(f.spin);
            f.spin->setRange(low, high);
        }
    }
}

void CTwoDCodeView::ShowWholeNumbers()
{
    for (const WholeField& f : m_wholeFields) {
        f.edit->setText(QString::number(*f.member));
        // Blocked so that showing a member neither applies the symbol settings nor lets a clamped
        // spin value overwrite the number just put into the edit.
        const QSignalBlocker block(f.spin);
        f.spin->setValue(*f.member);
    }
}

// Returns false at the first entry that cannot be read. The whole numbers are collected first and
// stored only when all of them are good, so a bad one leaves none of their members half updated.
// An empty edit is no error: its member keeps the value it had.
bool CTwoDCodeView::Exchange()
{
    if (!m_fields->FromControls() || !m_symbolFields->FromControls())
        return false;
    std::vector<int> values;
    for (const WholeField& f : m_wholeFields) {
        int value = *f.member;
        if (!f.edit->text().trimmed().isEmpty() && !DataExchange::GetInt(f.edit, value, f.low, f.high))
            return false;
        values.push_back(value);
    }
    // The loop above pushed one value per field, so the same index fits both lists.
    for (size_t i = 0; i < m_wholeFields.size(); ++i)
        *m_wholeFields[i].member = values[i];
    return true;
}

void CTwoDCodeView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    // The page never scrolls sideways: the pane is as wide as its widest row.
    m_scroll->setMinimumWidth(
        m_scroll->widget()->sizeHint().width() + style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2);
    CBarcode* barcode = Barcode();
    if (!barcode)
        return;
    // Has to run before ToControls and ShowWholeNumbers, which copy the bound members into the
    // controls.
    FillSymbolSettings();
    ShowNameFields();
    m_previousName = barcode->m_name;
    if (m_dataEdit) {
        m_settingData = true;
        m_dataEdit->setPlainText(barcode->m_designValue);
        m_settingData = false;
    }
    // The panel sets its controls for the element's kind, then the rules
    // show the element's and take their state for that kind.
    if (m_panel)
        m_panel->SetElement(barcode);
    if (m_rules)
        m_rules->SetElement(barcode);
    m_symbolFields->ToControls();
    ShowWholeNumbers();
    // From here on changes to the controls reach the element. With no barcode this point is not
    // reached and the handlers stay idle.
    m_initialising = false;
    UpdatePosition();
    EndInitialUpdate();
}

void CTwoDCodeView::UpdatePosition()
{
    CBarcode* barcode = Barcode();
    if (!barcode)
        return;
    m_x = CFormFields::ToDisplay(barcode->m_barOrigin.x());
    m_y = CFormFields::ToDisplay(barcode->m_barOrigin.y());
    // The combo index counts quarter turns: 270 degrees selects entry 3, and ApplyPosition
    // multiplies by 90 to get back to 270.
    m_rotation = barcode->m_rotation / 90;
    m_fields->ToControls();
}

void CTwoDCodeView::ApplyPosition()
{
    CBarcode* barcode = Barcode();
    if (!barcode || m_initialising)
        return;
    barcode->m_barOrigin = QPoint(CFormFields::ToTenths(m_x), CFormFields::ToTenths(m_y));
    barcode->m_rotation = m_rotation * 90;
    barcode->ApplyProperties();
}

// A name refused by the base class ends here, before the panel or the data tree hears of it.
bool CTwoDCodeView::ApplyName(const QString& text)
{
    if (!CElementView::ApplyName(text))
        return false;
    if (m_panel) {
        m_panel->ElementRenamed();
    } else {
        // GS1 data have no element-store column to rename.
        g_DataTree.UpdateElement(GetElement(), m_previousName);
    }
    // Updated last, because the data tree needs the old name to be told of the change, and the
    // next rename starts from this one.
    m_previousName = GetElement()->m_name;
    return true;
}

void CTwoDCodeView::OnDataChanged()
{
    CBarcode* barcode = Barcode();
    if (!barcode || m_initialising || m_settingData)
        return;
    barcode->m_designValue = m_dataEdit->toPlainText();
    barcode->ApplyProperties();
}

// The flag silences the textChanged signal and OnDataChanged is then called once by hand, so the
// barcode applies its properties once for the whole text. During initialisation only the edit
// changes.
void CTwoDCodeView::PutData(const QString& text)
{
    m_settingData = true;
    m_dataEdit->setPlainText(text);
    m_settingData = false;
    OnDataChanged();
}

void CTwoDCodeView::OpenEditor()
{
    CBarcode* barcode = Barcode();
    if (!barcode || !m_dataEdit)
        return;
    // Takes entries still being typed in other fields into their members before the dialog opens.
    Exchange();
    CEditDialog dialog(this);
    dialog.SetText(m_dataEdit->toPlainText());
    dialog.exec();
    // Cancel gives the text back as it was set.
    m_settingData = true;
    m_dataEdit->setPlainText(dialog.GetText());
    m_settingData = false;
    m_dataEdit->setFocus();
    barcode->m_designValue = dialog.GetText();
    barcode->ApplyProperties();
}

// The kind passed by the signal is not needed, since the rules fetch it through the source set in
// the constructor.
void CTwoDCodeView::UpdateRuleControls(int)
{
    if (m_rules)
        m_rules->UpdateRuleControls();
}

void CTwoDCodeView::OnKindApplied(int)
{
    // The rules apply only to data from a source: the symbol shows the data
    // of the new kind.
    if (CBarcode* barcode = Barcode())
        barcode->ApplyProperties();
}

void CTwoDCodeView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        // The help topic is the template id plus 0x10000, so template 400 opens topic 65936. Other
        // keys go on to the base class.
        ShowHelp(0x10000 + GetTemplateId());
        return;
    }
    CElementView::keyPressEvent(event);
}
