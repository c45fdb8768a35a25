/*
 * Shows one arc text element in a form and writes the operator's edits back into it.
 * OnInitialUpdate fills the controls, and each handler later changes the element's fields and
 * calls its ApplyProperties. Text takes a slower path: an edit only marks it pending and starts a
 * timer, and ApplyText runs when the timer ends, the box loses the focus or a command asks for
 * pending entries to end. Two flags, m_settingText and m_filling, keep the form's own changes to
 * the text box and the face list from being taken for edits.
 */
#include "design/ArcTextView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "app/ui/DataExchange.h"
#include "design/DataSourcePanel.h"
#include "design/FieldEntry.h"
#include "design/FormFields.h"
#include "design/LeadingNumber.h"
#include "model/ArcText.h"
#include "model/Helpers.h"
#include "model/LogFont.h"
#include "variables/LocaleNumber.h"

namespace
{
// A length typed for the arc in whole tenths, rounded rather than cut: the
// circle is drawn about its centre, where a tenth lost would show.
int RoundedTenths(double value)
{
    // InchesToMm changes its argument in place; value is a copy, so the caller's displayed number
    // stays in inches. 1.5 inches becomes 38.1 mm and is returned as 381.
    if (CFormFields::Inches())
        InchesToMm(value);
    // Adding a half before the cut does the rounding: 12.36 gives 124.1 and so 124, where a plain
    // cut would give 123.
    return int(std::trunc(value * 10 + 0.5));
}
}

CArcTextView::CArcTextView(QWidget* parent)
    : CElementView(462, parent)
    , m_fields(new CFormFields(this))
    , m_textTimer(new QTimer(this))
{
    // The timer and the text box below share this object name, so a lookup by name must also give
    // the type.
    m_textTimer->setObjectName(QStringLiteral("1049"));
    m_textTimer->setSingleShot(true);
    m_textTimer->setInterval(kTextDelay);

    AddRow(tr("Name:"), AddNameField());
    AddRow(QString(), AddNoPrintField());

    // The options are built in a lambda that is called on the spot, because variableText has to be
    // set before the panel gets them. PutText works on m_textEdit, which is created further down,
    // so the callback can be used only after that.
    m_panel = new CDataSourcePanel(
        [this] {
            auto options = DataSourcePanelOptions::ArcTextForm();
            options.variableText = [this](const QString& value) { PutText(value); };
            return options;
        }(),
        this);
    Grid()->addWidget(m_panel, Grid()->rowCount(), 0, 1, 3);

    m_textEdit = new QPlainTextEdit(this);
    m_textEdit->setObjectName(QStringLiteral("1049"));
    m_textEdit->setFixedHeight(60);
    // Tab leaves the box instead of entering a tab character, and the focus loss then applies
    // pending text at once.
    m_textEdit->setTabChangesFocus(true);
    AddRow(tr("Text:"), m_textEdit);

    // The centre fields are bound to m_x and m_y, in display units; ApplyCentre reads those two
    // members and not the edits.
    AddRow(tr("Centre X:"), m_fields->AddLength(1002, m_x), 1019);
    AddRow(tr("Centre Y:"), m_fields->AddLength(1005, m_y), 1020);
    m_fields->SetApply([this] { ApplyCentre(); });
    // The radius is not one of the m_fields lengths. It has its own check in ReadRadius, and
    // UpdatePosition must write its text separately.
    m_radiusEdit = new QLineEdit(this);
    m_radiusEdit->setObjectName(QStringLiteral("1110"));
    DataExchange::AddLeadingZero(m_radiusEdit);
    AddRow(tr("Radius:"), m_radiusEdit, 1021);
    m_angleEdit = new QLineEdit(this);
    m_angleEdit->setObjectName(QStringLiteral("1029"));
    AddRow(tr("Angle:"), m_angleEdit);

    m_alignment = new QComboBox(this);
    m_alignment->setObjectName(QStringLiteral("1177"));
    m_alignment->addItems({ tr("Begins at the angle"), tr("Centred on the angle"), tr("Ends at the angle") });
    AddRow(tr("Alignment:"), m_alignment);
    m_direction = new QComboBox(this);
    m_direction->setObjectName(QStringLiteral("1558"));
    m_direction->addItems({ tr("Clockwise, tops outward"), tr("Counterclockwise, tops inward") });
    AddRow(tr("Direction:"), m_direction);

    m_faceList = new QListWidget(this);
    m_faceList->setObjectName(QStringLiteral("1164"));
    m_faceList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_faceList->setFixedHeight(110);
    Grid()->addWidget(m_faceList, Grid()->rowCount(), 0, 1, 3);
    m_sizeBox = new QComboBox(this);
    m_sizeBox->setObjectName(QStringLiteral("1040"));
    m_sizeBox->setEditable(true);
    // A typed size is used for the element but does not become a new entry of the list.
    m_sizeBox->setInsertPolicy(QComboBox::NoInsert);
    AddRow(tr("Size:"), m_sizeBox);
    m_styleCombo = new QComboBox(this);
    m_styleCombo->setObjectName(QStringLiteral("1039"));
    m_styleCombo->addItems({ tr("Regular"), tr("Italic"), tr("Bold"), tr("Bold italic") });
    AddRow(tr("Style:"), m_styleCombo);
    m_underline = new QCheckBox(tr("Underline"), this);
    m_underline->setObjectName(QStringLiteral("1038"));
    m_strikeOut = new QCheckBox(tr("Strike-out"), this);
    m_strikeOut->setObjectName(QStringLiteral("1037"));
    auto* effects = new QHBoxLayout;
    effects->addWidget(m_underline);
    effects->addWidget(m_strikeOut);
    Grid()->addLayout(effects, Grid()->rowCount(), 1, 1, 2);

    // activated comes only from the operator; the fields are read when the
    // operator ends the entry into them.
    CFieldEntry::Watch(m_radiusEdit, [this] { return ReadRadius(); });
    CFieldEntry::Watch(m_angleEdit, [this] { return ReadAngle(); });
    connect(m_alignment, &QComboBox::activated, this, &CArcTextView::OnArrangement);
    connect(m_direction, &QComboBox::activated, this, &CArcTextView::OnArrangement);
    // Unlike activated, textChanged also comes when the program sets the text, so setPlainText
    // calls in this class are wrapped in m_settingText.
    connect(m_textEdit, &QPlainTextEdit::textChanged, this, &CArcTextView::OnTextChanged);
    connect(m_textTimer, &QTimer::timeout, this, &CArcTextView::ApplyText);
    m_textEdit->installEventFilter(this);
    // This signal also comes from selections made in code, which is why OnFaceSelected checks
    // m_filling.
    connect(m_faceList, &QListWidget::itemSelectionChanged, this, &CArcTextView::OnFaceSelected);
    connect(m_sizeBox, &QComboBox::activated, this, [this](int index) {
        if (index >= 0)
            OnSizeTyped(m_sizeBox->itemText(index));
    });
    // Covers a size typed by hand, where the handler above covers one picked from the list. It
    // returns true even for an unusable size, so the entry is never refused; OnSizeTyped just
    // ignores it.
    CFieldEntry::Watch(m_sizeBox, [this] {
        OnSizeTyped(m_sizeBox->currentText());
        return true;
    });
    connect(m_styleCombo, &QComboBox::activated, this, &CArcTextView::OnStyle);
    connect(m_underline, &QCheckBox::clicked, this, &CArcTextView::OnStyle);
    connect(m_strikeOut, &QCheckBox::clicked, this, &CArcTextView::OnStyle);
}

// Null when there is no element or it is not an arc text; callers check for this before they touch
// it.
CArcText* CArcTextView::Arc() const
{
    return dynamic_cast<CArcText*>(GetElement());
}

// Collects the controls the font picker is to work on. Without withStyle, the style list and the
// two effect boxes are left unset in the result.
FontPickerControls CArcTextView::Controls(bool withStyle) const
{
    FontPickerControls c;
    c.list = m_faceList;
    c.sizeBox = m_sizeBox;
    if (withStyle) {
        c.styleCombo = m_styleCombo;
        c.underline = m_underline;
        c.strikeOut = m_strikeOut;
    }
    return c;
}

void CArcTextView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    CArcText* arc = Arc();
    if (!arc)
        return;
    ShowNameFields();
    m_angleEdit->setText(QString::number(arc->m_startAngle));
    // The stored value is forced into the three entries of the list, so a 5 would show as entry 2.
    // The element itself keeps its value until the operator changes the alignment or the
    // direction.
    m_alignment->setCurrentIndex(std::clamp(arc->m_alignment, 0, 2));
    m_direction->setCurrentIndex(arc->m_direction == 0 ? 0 : 1);
    // Filling the list can change its selection; without the flag, OnFaceSelected would write the
    // face back and apply the element while the form is still loading.
    m_filling = true;
    FontPicker::FillControls(arc->m_font, true, Controls(true));
    m_filling = false;
    // OnFaceSelected returned early during the fill, so the face to fall back on has to be noted
    // here.
    if (QListWidgetItem* item = m_faceList->currentItem())
        m_rememberedFace = item->text();
    // Loading the text must not count as an edit, or opening the form would start the timer and
    // apply the element.
    m_settingText = true;
    m_textEdit->setPlainText(LfToCrLf(arc->m_designText));
    m_settingText = false;
    m_panel->SetElement(arc);
    UpdatePosition();
}

// Refreshes the centre, the radius and the size from the element. The face, style, angle and text
// are left alone, so a pending text edit survives the call.
void CArcTextView::UpdatePosition()
{
    CArcText* arc = Arc();
    if (!arc)
        return;
    m_x = CFormFields::ToDisplay(arc->m_centre.x());
    m_y = CFormFields::ToDisplay(arc->m_centre.y());
    m_radius = CFormFields::ToDisplay(arc->m_radius);
    // Only the size box is handed over, so the picker has no face list or style controls to refill
    // here.
    FontPickerControls sizes;
    sizes.sizeBox = m_sizeBox;
    FontPicker::FillControls(arc->m_font, true, sizes);
    // The members must be set first, since this copies m_x and m_y into their edits.
    m_fields->ToControls();
    m_radiusEdit->setText(CLocaleNumber::FormatFixed(m_radius, CFormFields::Inches() ? 2 : 1));
}

// The panel is told only after the base class has accepted the name; a refused name leaves it
// untouched.
bool CArcTextView::ApplyName(const QString& text)
{
    if (!CElementView::ApplyName(text))
        return false;
    m_panel->ElementRenamed();
    return true;
}

void CArcTextView::ApplyCentre()
{
    CArcText* arc = Arc();
    if (!arc)
        return;
    // The element keeps its centre in tenths of a millimetre, whichever unit the form shows.
    arc->m_centre = QPoint(RoundedTenths(m_x), RoundedTenths(m_y));
    arc->ApplyProperties();
}

bool CArcTextView::ReadRadius()
{
    CArcText* arc = Arc();
    // An emptied field, or one that reads 0, keeps the radius: a circle
    // without one has no room for the text. One that reads as two numbers
    // gets the message that shows how to type either.
    const QString text = m_radiusEdit->text();
    if (!arc || (LeadingNumber(text) == 0 && CLocaleNumber::ReadLeading(text).readings.isEmpty()))
        return true;
    double value = 0;
    // The limits are in the displayed unit. Even the smallest radius accepted is stored above
    // zero: 0.1 mm gives 1 tenth, and 0.01 inch gives 0.254 mm, rounded to 3 tenths.
    if (!DataExchange::GetDouble(m_radiusEdit, value, CFormFields::Inches() ? 0.01 : 0.1, CFormFields::LengthLimit()))
        return false;
    m_radius = value;
    arc->m_radius = RoundedTenths(value);
    arc->ApplyProperties();
    return true;
}

bool CArcTextView::ReadAngle()
{
    CArcText* arc = Arc();
    // An emptied field counts as a finished entry and keeps the old angle; false is returned only
    // for a number GetInt refuses.
    if (!arc || m_angleEdit->text().trimmed().isEmpty())
        return true;
    int angle = 0;
    // Whole degrees from 0 to 359; a full turn has to be entered as 0.
    if (!DataExchange::GetInt(m_angleEdit, angle, 0, 359))
        return false;
    m_angle = angle;
    arc->m_startAngle = angle;
    arc->ApplyProperties();
    return true;
}

// Serves both lists and writes both values, so a choice in one also stores what the other shows.
void CArcTextView::OnArrangement()
{
    CArcText* arc = Arc();
    if (!arc)
        return;
    arc->m_alignment = m_alignment->currentIndex();
    arc->m_direction = m_direction->currentIndex();
    arc->ApplyProperties();
}

void CArcTextView::OnTextChanged()
{
    if (!Arc() || m_settingText)
        return;
    m_textPending = true;
    // Starting a running timer begins its interval again, so the wait counts from the last change.
    m_textTimer->start();
}

void CArcTextView::ApplyText()
{
    // ApplyText may run before the timer ends, on focus loss or a command; stopping it prevents a
    // second, needless update.
    m_textTimer->stop();
    m_textPending = false;
    CArcText* arc = Arc();
    if (!arc)
        return;
    // Brings the line breaks back to the form the element stores, the counterpart of LfToCrLf used
    // when the box is filled.
    arc->m_designText = NormalizeLineBreaks(m_textEdit->toPlainText());
    arc->ApplyProperties();
}

bool CArcTextView::eventFilter(QObject* watched, QEvent* event)
{
    // The event is not consumed: it goes on to the base class, so the text box still handles its
    // focus loss.
    if (watched == m_textEdit && event->type() == QEvent::FocusOut && m_textPending)
        ApplyText();
    // A command while the text is still waiting for its update (a save, a
    // print) takes it as leaving the box would.
    if (watched == m_textEdit && event->type() == CFieldEntry::EndEvent()) {
        if (m_textPending)
            ApplyText();
        // The end request is answered here even when nothing is pending, and goes no further.
        event->accept();
        return true;
    }
    return CElementView::eventFilter(watched, event);
}

void CArcTextView::PutText(const QString& text)
{
    // The flag silences OnTextChanged, so the pending mark and the timer are set by hand below.
    // Text from the panel thus waits and is applied just like typed text.
    m_settingText = true;
    m_textEdit->setPlainText(LfToCrLf(NormalizeLineBreaks(text)));
    m_settingText = false;
    m_textPending = true;
    m_textTimer->start();
}

void CArcTextView::OnFaceSelected()
{
    CArcText* arc = Arc();
    if (!arc || m_filling)
        return;
    if (m_faceList->selectedItems().isEmpty()) {
        // A face is always chosen: a click beside the items keeps the last one.
        const QList<QListWidgetItem*> found = m_faceList->findItems(m_rememberedFace, Qt::MatchExactly);
        if (!found.isEmpty()) {
            // Restoring the selection raises the same signal again; the flag stops this method
            // from re-entering and applying an unchanged face.
            m_filling = true;
            m_faceList->setCurrentItem(found.first(), QItemSelectionModel::ClearAndSelect);
            m_filling = false;
        }
        return;
    }
    m_rememberedFace = m_faceList->currentItem() ? m_faceList->currentItem()->text() : QString();
    m_filling = true;
    // The style controls are withheld, so a change of face gives the picker only the list and the
    // size box to work with.
    FontPicker::ApplyFaceSelection(arc->m_font, Controls(false));
    m_filling = false;
    arc->ApplyProperties();
}

void CArcTextView::OnSizeTyped(const QString& text)
{
    CArcText* arc = Arc();
    if (!arc || m_filling)
        return;
    // A size of 0 would render no text at all, as the symbol form also holds.
    const double points = LeadingNumber(text);
    // The maximum is held in tenths of a point, hence the division. A size outside the range is
    // ignored without a message and the font stays as it was.
    if (points <= 0 || points > kMaxPrinterFontSize / 10.0)
        return;
    arc->m_font.SetHeight(arc->m_font.PointsToHeight(points), true);
    arc->ApplyProperties();
}

void CArcTextView::OnStyle()
{
    CArcText* arc = Arc();
    if (!arc)
        return;
    LOGFONT& lf = arc->m_font.m_logFont;
    const int style = m_styleCombo->currentIndex();
    // The list runs regular, italic, bold, bold italic: entries 2 and 3 are bold, 1 and 3 italic.
    // Entry 3 therefore gives weight 700 with italic 1, and entry 1 gives weight 0 with italic 1.
    lf.lfWeight = style >= 2 ? 700 : 0;
    lf.lfItalic = (style == 1 || style == 3) ? 1 : 0;
    lf.lfUnderline = m_underline->isChecked() ? 1 : 0;
    lf.lfStrikeOut = m_strikeOut->isChecked() ? 1 : 0;
    // The fields of m_logFont were written directly, so the font's metrics must be computed again
    // before the element is applied.
    arc->m_font.ComputeMetrics();
    arc->ApplyProperties();
}
