/*
 * Binds the edits and combo boxes of a form to the caller's member variables and carries values
 * both ways. ToControls shows the members; an ended entry or a combo choice goes through
 * FromControls into the members and on to Apply, which runs the form's own routine. Members hold
 * display units, and ToDisplay and ToTenths convert where a form meets its element.
 */
#include "design/FormFields.h"

#include <QComboBox>
#include <QLineEdit>

#include "app/MainFrame.h"
#include "app/ui/DataExchange.h"
#include "design/ElementView.h"
#include "design/FieldEntry.h"
#include "design/core/GuideCtrl.h"
#include "model/Element.h"
#include "variables/LocaleNumber.h"

CFormFields::CFormFields(QWidget* form)
    : QObject(form)
    , m_form(form)
{
}

bool CFormFields::Inches()
{
    return g_GuideCtrl.m_displayUnit == 1;
}

double CFormFields::LengthLimit()
{
    // Not converted: 60 inches is the inch limit, not 1500 mm.
    return Inches() ? 60 : 1500;
}

QString CFormFields::UnitCaption()
{
    return Inches() ? QStringLiteral("inches") : QStringLiteral("mm");
}

double CFormFields::ToDisplay(int tenths)
{
    return LengthToDisplay(tenths, Inches());
}

int CFormFields::ToTenths(double value)
{
    return LengthFromDisplay(value, Inches());
}

QLineEdit* CFormFields::AddNumber(int controlId, double& member, double low, double high, int decimals)
{
    auto* edit = new QLineEdit(m_form);
    edit->setObjectName(QString::number(controlId));
    // The address of the member is kept, so the member has to live as long as the fields are used.
    m_numbers.push_back({ edit, &member, low, high, decimals, {} });
    // ".5" becomes "0.5" while it is typed.
    if (m_leadingZero)
        DataExchange::AddLeadingZero(edit);
    CFieldEntry::Watch(edit, [this, edit] { return ReadEntry(edit); });
    return edit;
}

QLineEdit* CFormFields::AddLength(int controlId, double& member, bool thickness)
{
    // The unit is asked once, when the field is made: in inches a length takes -60 to 60 with two
    // decimals and a thickness 0 to 60. A later change of unit does not alter this field's range.
    const double limit = LengthLimit();
    return AddNumber(controlId, member, thickness ? 0 : -limit, limit, Inches() ? 2 : 1);
}

QComboBox* CFormFields::AddCombo(int controlId, int& member, const QStringList& entries)
{
    auto* combo = new QComboBox(m_form);
    combo->setObjectName(QString::number(controlId));
    combo->addItems(entries);
    m_combos.push_back({ combo, &member });
    // activated comes only from the operator's choice.
    connect(combo, &QComboBox::activated, this, [this] {
        // One choice reads all bound fields, so a number that is refused also keeps the choice
        // from being applied.
        if (FromControls())
            Apply();
    });
    return combo;
}

void CFormFields::ToControls()
{
    for (const NumberField& f : m_numbers)
        f.edit->setText(CLocaleNumber::FormatFixed(*f.member, f.decimals));
    // setCurrentIndex does not emit activated, so showing a value does not come back as a choice.
    for (const ComboField& f : m_combos)
        f.combo->setCurrentIndex(*f.member);
}

bool CFormFields::FromControls()
{
    // Two passes keep the read all or nothing: with a valid X and "abc" in Y, the loop returns
    // before X's member is written.
    std::vector<double> values;
    values.reserve(m_numbers.size());
    for (const NumberField& f : m_numbers) {
        // Starting from the member lets an empty field put its old value into the list, which
        // keeps the positions of values and m_numbers in step.
        double value = *f.member;
        if (!f.edit->text().trimmed().isEmpty() && !DataExchange::GetDouble(f.edit, value, f.low, f.high))
            return false;
        values.push_back(value);
    }
    for (size_t i = 0; i < m_numbers.size(); ++i)
        *m_numbers[i].member = values[i];
    for (const ComboField& f : m_combos)
        *f.member = f.combo->currentIndex();
    return true;
}

void CFormFields::Tie(QLineEdit* field, std::function<void()> follow)
{
    // The field must have come from AddNumber before; for another edit nothing matches and follow
    // is dropped.
    for (NumberField& f : m_numbers)
        if (f.edit == field)
            f.follow = std::move(follow);
}

bool CFormFields::ReadEntry(QLineEdit* edit)
{
    if (!FromControls())
        return false;
    // An empty field has kept its old member, so there is nothing new for the tied field to
    // follow.
    for (const NumberField& f : m_numbers)
        if (f.edit == edit && f.follow && !edit->text().trimmed().isEmpty())
            f.follow();
    Apply();
    // A number taken in another form shows in the operator's, as the form
    // shows it when it opens: "1.250,5" or "1250.5" typed in a German
    // session shows "1250,5"; "70" stays as typed.
    for (const NumberField& f : m_numbers) {
        // All number fields are looked at, not just the one that ended, because FromControls has
        // read them all.
        if (f.edit->text().trimmed().isEmpty() || !f.edit->text().contains(CLocaleNumber::GroupSeparator()))
            continue;
        const QString shown = CLocaleNumber::FormatFixed(*f.member, f.decimals);
        if (f.edit->text() != shown)
            f.edit->setText(shown);
    }
    return true;
}

void CFormFields::Apply()
{
    if (!m_apply)
        return;
    m_apply();
    // The status bar shows where the typed figures put the element, as it
    // does while the element is dragged.
    if (auto* view = qobject_cast<CElementView*>(m_form))
        if (const CElement* element = view->GetElement())
            if (auto* frame = qobject_cast<CMainFrame*>(m_form->window()))
                frame->ShowCursorPosition(element->GetBounds().left, element->GetBounds().top);
}
