/*
 * Connects the symbol form with the CSymbol being edited. OnInitialUpdate loads name, size,
 * character list and data source and ends in UpdatePosition, which reloads position, rotation and
 * size. Edits travel the other way: each handler changes the symbol or its run and then calls
 * ApplyProperties. List rows and character codes differ by kFirstCode throughout. Because filling
 * the list fires the same signal as a click, m_filling must be set around every selection made by
 * code, or showing a symbol would write to it.
 */
#include "design/SymbolView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "design/DataSourcePanel.h"
#include "design/FieldEntry.h"
#include "design/FormFields.h"
#include "design/LeadingNumber.h"
#include "model/LogFont.h"
#include "model/Symbol.h"
#include "model/ui/FontPicker.h"
#include "model/ui/SymbolSelect.h"
#include "platform/Ansi.h"

namespace
{
// The height the list shows its characters at, in label units.
constexpr int kListHeight = 47;

// The other controls stay at their defaults, so the shared font picker code is handed the size box
// alone.
FontPickerControls SizeOnly(QComboBox* sizeBox)
{
    FontPickerControls c;
    c.sizeBox = sizeBox;
    return c;
}

// The run's rotation as the form's index: a font turned by e tenths of a
// degree counterclockwise is turned 360 - e / 10 degrees clockwise.
int RotationIndex(const CLogFont& font)
{
    // An escapement of 900 gives (360 - 90) / 90 = 3, and 2700 gives 1. The remainder matters for
    // values from 1 to 9, where e / 10 is 0 and the quotient is 4: it becomes index 0.
    const int e = font.m_logFont.lfEscapement;
    return e <= 0 ? 0 : ((360 - e / 10) / 90) % 4;
}
}

CSymbolView::CSymbolView(QWidget* parent)
    : CElementView(376, parent)
    , m_fields(new CFormFields(this))
{
    AddRow(tr("Name:"), AddNameField());
    AddRow(QString(), AddNoPrintField());
    AddRow(tr("X:"), m_fields->AddLength(1002, m_x), 1019);
    AddRow(tr("Y:"), m_fields->AddLength(1005, m_y), 1020);
    AddRow(tr("Rotation:"), m_fields->AddCombo(1012, m_rotation, RotationEntries()));
    m_fields->SetApply([this] { ApplyPosition(); });

    m_sizeBox = new QComboBox(this);
    m_sizeBox->setObjectName(QStringLiteral("1040"));
    m_sizeBox->setEditable(true);
    m_sizeBox->setInsertPolicy(QComboBox::NoInsert);
    AddRow(tr("Size:"), m_sizeBox);

    m_characterList = new QListWidget(this);
    m_characterList->setObjectName(QStringLiteral("1219"));
    m_characterList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_characterList->setFlow(QListView::LeftToRight);
    m_characterList->setWrapping(true);
    m_characterList->setResizeMode(QListView::Adjust);
    m_characterList->setUniformItemSizes(true);
    m_characterList->setFixedHeight(170);
    const int row = Grid()->rowCount();
    Grid()->addWidget(m_characterList, row, 0, 1, 3);

    m_characterCaption = AddCaption(1672, QString());
    m_codeCaption = AddCaption(1673, QString());
    m_pickButton = new QPushButton(tr("Pick a symbol..."), this);
    m_pickButton->setObjectName(QStringLiteral("1747"));
    auto* shown = new QHBoxLayout;
    shown->addWidget(m_characterCaption);
    shown->addWidget(m_codeCaption);
    shown->addStretch(1);
    shown->addWidget(m_pickButton);
    Grid()->addLayout(shown, row + 1, 0, 1, 3);

    m_panel = new CDataSourcePanel(DataSourcePanelOptions::SymbolForm(), this);
    Grid()->addWidget(m_panel, row + 2, 0, 1, 3);

    // activated comes only from the operator; a typed size is read when the
    // operator ends the entry.
    connect(m_sizeBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            ApplySize(m_sizeBox->itemText(index));
    });
    CFieldEntry::Watch(m_sizeBox, [this] {
        ApplySize(m_sizeBox->currentText());
        return true;
    });
    connect(m_characterList, &QListWidget::currentRowChanged, this, &CSymbolView::OnCharacter);
    connect(m_pickButton, &QPushButton::clicked, this, &CSymbolView::OnPick);
}

// Null when the form has no element or one of another class, hence the test in each caller.
CSymbol* CSymbolView::Symbol() const
{
    return dynamic_cast<CSymbol*>(GetElement());
}

// Rebuilds the list in the given font and puts the former selection back. Each code adds one
// entry, 222 in all, even if its text comes out empty; leaving one out would shift the rows after
// it and break the rule that row i is code i + 33.
void CSymbolView::FillCharacters(const QFont& font)
{
    // Both clear and setCurrentRow can emit currentRowChanged; OnCharacter ignores it while this
    // is set.
    m_filling = true;
    const int selected = m_characterList->currentRow();
    m_characterList->clear();
    m_characterList->setFont(font);
    for (int code = kFirstCode; code <= kLastCode; ++code) {
        const char byte = char(code);
        auto* item = new QListWidgetItem(FromAnsi(&byte, 1), m_characterList);
        item->setTextAlignment(Qt::AlignCenter);
    }
    if (selected >= 0)
        m_characterList->setCurrentRow(selected);
    m_filling = false;
}

void CSymbolView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    CSymbol* symbol = Symbol();
    if (!symbol || !symbol->m_run.m_font)
        return;
    ShowNameFields();
    FontPicker::FillControls(*symbol->m_run.m_font, true, SizeOnly(m_sizeBox));

    // The characters in the symbol's face, upright, at the list's height.
    CLogFont face(*symbol->m_run.m_font);
    // Only the copy is turned upright and resized; the symbol's own font keeps its rotation and
    // height.
    face.m_logFont.lfEscapement = 0;
    face.m_logFont.lfOrientation = 0;
    face.SetHeight(kListHeight, true);
    FillCharacters(face.MakeQFont());
    const QString& value = symbol->m_designValue;
    // Only the first character of the value counts. "A" has code 65 and selects row 32; a code
    // outside 33 to 254 selects nothing.
    if (!value.isEmpty()) {
        const int code = FontCharCode(value.front());
        if (code >= kFirstCode && code <= kLastCode) {
            m_filling = true;
            m_characterList->setCurrentRow(code - kFirstCode);
            m_filling = false;
            // OnCharacter returned early because of m_filling, so the captions have to be set
            // here.
            ShowCharacter(code - kFirstCode);
        }
    }
    m_panel->SetElement(symbol);
    UpdatePosition();
}

// Reads the run into the members first and moves them to the controls last. m_rotation set here is
// also what OnPick later uses to turn a newly picked font.
void CSymbolView::UpdatePosition()
{
    CSymbol* symbol = Symbol();
    if (!symbol || !symbol->m_run.m_font)
        return;
    m_x = CFormFields::ToDisplay(symbol->m_run.m_x);
    m_y = CFormFields::ToDisplay(symbol->m_run.m_y);
    m_rotation = RotationIndex(*symbol->m_run.m_font);
    FontPicker::ShowSize(*symbol->m_run.m_font, SizeOnly(m_sizeBox));
    m_fields->ToControls();
}

bool CSymbolView::ApplyName(const QString& text)
{
    if (!CElementView::ApplyName(text))
        return false;
    // The panel hears of the new name only after the base class has accepted it.
    m_panel->ElementRenamed();
    return true;
}

void CSymbolView::ApplyPosition()
{
    CSymbol* symbol = Symbol();
    if (!symbol)
        return;
    symbol->m_run.m_x = CFormFields::ToTenths(m_x);
    symbol->m_run.m_y = CFormFields::ToTenths(m_y);
    // The form's index counts quarter turns, so 3 becomes 270 degrees.
    symbol->m_run.SetRotation(m_rotation * 90);
    symbol->ApplyProperties();
}

void CSymbolView::ApplySize(const QString& text)
{
    CSymbol* symbol = Symbol();
    if (!symbol)
        return;
    // A size of 0 would give the symbol no height, and resizing it on the
    // canvas would then scale by nothing.
    const double points = LeadingNumber(text);
    // The limit is kept in tenths of a point, hence the division. Sizes out of range leave the
    // font alone, but ApplyProperties below still runs, and OnPick depends on that.
    if (points > 0 && points <= kMaxPrinterFontSize / 10.0)
        symbol->m_run.SetPointSize(points);
    symbol->ApplyProperties();
}

// Shows row 32 as its character and the code "65". A row without an item, such as -1, empties both
// captions.
void CSymbolView::ShowCharacter(int row)
{
    QListWidgetItem* item = m_characterList->item(row);
    m_characterCaption->setText(item ? item->text() : QString());
    m_codeCaption->setText(item ? QString::asprintf("%d", row + kFirstCode) : QString());
}

// A cleared selection arrives as row -1 and finds no item, so the symbol keeps its character. An
// entry with empty text is passed over as well, since front() needs at least one character.
void CSymbolView::OnCharacter(int row)
{
    CSymbol* symbol = Symbol();
    QListWidgetItem* item = m_characterList->item(row);
    if (!symbol || m_filling || !item || item->text().isEmpty())
        return;
    symbol->SetCharacter(item->text().front());
    symbol->ApplyProperties();
    ShowCharacter(row);
}

void CSymbolView::OnPick()
{
    CSymbol* symbol = Symbol();
    if (!symbol)
        return;
    CSymbolSelect picker(this);
    if (picker.exec() != QDialog::Accepted)
        return;
    // The list shows the chosen face as the picker does.
    FillCharacters(picker.GetFont().MakeQFont());
    symbol->m_run.SetFont(&picker.GetFont());
    // The picker's font is upright: the symbol keeps the turn the form shows.
    symbol->m_run.SetRotation(m_rotation * 90);
    // No ApplyProperties follows here directly: the one inside ApplySize takes over font, rotation
    // and character together, so these must be set before that call.
    symbol->SetCharacter(picker.GetCharacter());
    // The picker's font has the picker's height: the size of the form again.
    ApplySize(m_sizeBox->currentText());
    // A null character becomes -1, which fails the range test and leaves the row that
    // FillCharacters restored.
    const int code = picker.GetCharacter().isNull() ? -1 : FontCharCode(picker.GetCharacter());
    if (code >= kFirstCode && code <= kLastCode) {
        m_filling = true;
        m_characterList->setCurrentRow(code - kFirstCode);
        m_filling = false;
        ShowCharacter(code - kFirstCode);
    }
}
