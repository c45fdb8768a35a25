/*
 * Edits the data rules of one element through a group of linked controls. SetElement loads them,
 * and each edit goes into the element, mostly followed by Apply, which re-applies the element and
 * then emits Applied. UpdateRuleControls decides what is enabled and visible from the source kind
 * and from what the lists show, not from the element's stored rules, so a list must stand at its
 * new entry before it is called. The two may differ on purpose: for fixed text the controls go
 * blank while the element keeps its rules.
 */
#include "design/BarcodeRules.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "app/ui/DataExchange.h"
#include "design/FieldEntry.h"
#include "design/FormControls.h"
#include "model/Element.h"
#include "platform/StringTable.h"

CBarcodeRules::CBarcodeRules(LengthRuleSources lengthRule, QWidget* parent)
    : QGroupBox(tr("Data rules"), parent)
    , m_lengthRuleSources(lengthRule)
{
    setObjectName(QStringLiteral("BarcodeRules"));
    m_filter = NumberedCombo(this, 1076, DataRuleEntries::Filters());
    m_allowedCaption = Numbered(new QLabel(tr("Allowed:"), this), 1275);
    m_allowed = Numbered(new QLineEdit(this), 1271);
    m_transform = NumberedCombo(this, 1078, DataRuleEntries::Transforms());
    m_prefix = Numbered(new QLineEdit(this), 1214);
    m_suffix = Numbered(new QLineEdit(this), 1215);
    m_lengthRule = NumberedCombo(this, 1277, DataRuleEntries::LengthRules());
    m_lengthCaption = Numbered(new QLabel(LoadResString(63091), this), 1281);
    m_length = Numbered(new QLineEdit(this), 1278);
    m_cutSide = NumberedCombo(this, 1279, DataRuleEntries::CutSides());
    m_padSide = NumberedCombo(this, 1280, DataRuleEntries::PadSides());
    m_padCaption = Numbered(new QLabel(tr("Pad with:"), this), 1276);
    m_pad = Numbered(new QLineEdit(this), 1272);

    auto* grid = new QGridLayout(this);
    int row = 0;
    auto addRow = [&](QWidget* caption, QWidget* field) {
        grid->addWidget(caption, row, 0);
        grid->addWidget(field, row, 1);
        ++row;
    };
    addRow(new QLabel(tr("Characters:"), this), m_filter);
    addRow(m_allowedCaption, m_allowed);
    addRow(new QLabel(tr("Transform:"), this), m_transform);
    addRow(new QLabel(tr("Prefix:"), this), m_prefix);
    addRow(new QLabel(tr("Suffix:"), this), m_suffix);
    addRow(new QLabel(tr("Length rule:"), this), m_lengthRule);
    addRow(m_lengthCaption, m_length);
    addRow(new QLabel(tr("Too long:"), this), m_cutSide);
    addRow(new QLabel(tr("Too short:"), this), m_padSide);
    addRow(m_padCaption, m_pad);

    // activated, like textEdited below, comes only from the operator. Filling the controls in code
    // therefore never writes back into the element, and no guard flag is needed.
    connect(m_filter, &QComboBox::activated, this, &CBarcodeRules::ChooseFilter);
    connect(m_transform, &QComboBox::activated, this, &CBarcodeRules::ChooseTransform);
    connect(m_lengthRule, &QComboBox::activated, this, &CBarcodeRules::ChooseLengthRule);
    connect(m_cutSide, &QComboBox::activated, this, &CBarcodeRules::ChooseCutSide);
    connect(m_padSide, &QComboBox::activated, this, &CBarcodeRules::ChoosePadSide);
    connect(m_allowed, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_element)
            return;
        m_element->m_allowedChars = text;
        Apply();
    });
    connect(m_prefix, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_element)
            return;
        m_element->m_prefix = text;
        Apply();
    });
    connect(m_suffix, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_element)
            return;
        m_element->m_suffix = text;
        Apply();
    });
    CFieldEntry::Watch(m_length, [this] {
        // An emptied field keeps the length.
        if (!m_element || m_length->text().trimmed().isEmpty())
            return true;
        int length = 0;
        // A number outside 0 to kMaxRuleLength is refused, and the element keeps its previous
        // length.
        if (!DataExchange::GetInt(m_length, length, 0, kMaxRuleLength))
            return false;
        // The new length shows with the next edit that re-applies.
        m_element->m_length = length;
        return true;
    });
    connect(m_pad, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!m_element)
            return;
        // Only the first character is stored, so "ab" pads with "a". An emptied field stores the
        // null character, which ShowElementRules shows as empty again.
        m_element->m_padChar = text.isEmpty() ? QChar(0) : text.front();
        Apply();
    });
}

void CBarcodeRules::SetElement(CElement* element)
{
    // The pointer is kept but not owned. With null the controls keep their contents, and the edit
    // handlers do nothing until an element is set.
    m_element = element;
    if (!element)
        return;
    ShowElementRules();
    UpdateRuleControls();
}

// Needs an element: m_element is dereferenced unchecked, and both callers test it first.
void CBarcodeRules::ShowElementRules()
{
    const CElement& e = *m_element;
    m_filter->setCurrentIndex(e.m_charFilter);
    m_allowed->setText(e.m_allowedChars);
    m_transform->setCurrentIndex(e.m_textTransform);
    m_prefix->setText(e.m_prefix);
    m_suffix->setText(e.m_suffix);
    m_lengthRule->setCurrentIndex(e.m_lengthRule);
    // Without a length rule the field is filled with the size of the present value, ready for a
    // rule to be chosen. An 8-character value puts 8 here, and ChooseLengthRule then takes that 8
    // as the element's length.
    m_length->setText(QString::number(e.m_lengthRule != 0 ? e.m_length : int(e.GetBareValue().size())));
    m_cutSide->setCurrentIndex(e.m_cutSide);
    m_padSide->setCurrentIndex(e.m_padSide);
    m_pad->setText(e.m_padChar.isNull() ? QString() : QString(e.m_padChar));
    m_showingFixed = false;
}

// A kind source given by the form wins over the element's own kind. With neither, the answer is
// fixed text, the kind that takes no rules.
int CBarcodeRules::Kind() const
{
    if (m_kindSource)
        return m_kindSource();
    return m_element ? m_element->m_sourceKind : kSourceFixed;
}

void CBarcodeRules::UpdateRuleControls()
{
    if (!m_element)
        return;
    const int kind = Kind();
    const bool fixed = kind == kSourceFixed;
    if (fixed) {
        // Fixed text takes no rules: the controls show none while the element
        // keeps its own.
        m_filter->setCurrentIndex(0);
        m_transform->setCurrentIndex(0);
        m_prefix->clear();
        m_suffix->clear();
        m_lengthRule->setCurrentIndex(0);
        m_cutSide->setCurrentIndex(0);
        m_padSide->setCurrentIndex(0);
        // Remembers that the controls are blank, so that the rules are loaded again only on the
        // change back to a source. Loading them at every call would undo the side lists that
        // ChooseLengthRule resets in the controls alone.
        m_showingFixed = true;
    } else if (m_showingFixed) {
        // A source again: its rules apply, so the controls show them.
        ShowElementRules();
    }
    // Enables the whole group first; the length rule part below then narrows it. In the other
    // order, sides the rule does not use would be enabled again.
    for (QWidget* w : { static_cast<QWidget*>(m_filter), static_cast<QWidget*>(m_transform),
             static_cast<QWidget*>(m_prefix), static_cast<QWidget*>(m_suffix), static_cast<QWidget*>(m_lengthRule),
             static_cast<QWidget*>(m_cutSide), static_cast<QWidget*>(m_padSide) })
        w->setEnabled(!fixed);

    // Entry 4 is the filter with its own list of allowed characters. Fixed text has just set the
    // filter to 0, so this hides the field for it as well.
    const bool allowed = m_filter->currentIndex() == 4;
    m_allowedCaption->setVisible(allowed);
    m_allowed->setVisible(allowed);

    if (m_lengthRuleSources == LengthRuleSources::KeyboardOnly && !fixed && kind != kSourceKeyboard) {
        // Only typed data has a length rule; the cut and pad sides stay.
        m_lengthRule->setEnabled(false);
        m_lengthCaption->setVisible(false);
        m_length->setVisible(false);
    } else {
        // An exact length (1) can both cut and pad, a maximum (2) only cut, a minimum (3) only
        // pad. With rule 2 the length shows under caption 63092, the cut side is enabled and the
        // pad side disabled; with rule 0 the length is hidden and both sides are disabled.
        const int rule = m_lengthRule->currentIndex();
        m_lengthCaption->setVisible(rule != 0);
        m_length->setVisible(rule != 0);
        m_lengthCaption->setText(LoadResString(rule == 1 ? 63091 : 63092));
        m_cutSide->setEnabled(!fixed && (rule == 1 || rule == 2));
        m_padSide->setEnabled(!fixed && (rule == 1 || rule == 3));
    }

    // Read last, because the pad side may have been reset or reloaded above.
    const bool padding = m_padSide->currentIndex() != 0;
    m_padCaption->setVisible(padding);
    m_pad->setVisible(padding);
}

void CBarcodeRules::Apply()
{
    if (!m_element)
        return;
    m_element->ApplyProperties();
    // Emitted after the element has been re-applied, so a listener finds it up to date.
    emit Applied();
}

void CBarcodeRules::ChooseFilter(int index)
{
    if (!m_element || index < 0)
        return;
    m_element->m_charFilter = index;
    Apply();
    // Must come before the focus is set: the field for the allowed characters stays hidden until
    // this call shows it.
    UpdateRuleControls();
    if (index == 4) {
        m_allowed->selectAll();
        m_allowed->setFocus();
    }
}

// No other control depends on the transform, so the controls need no recomputing.
void CBarcodeRules::ChooseTransform(int index)
{
    if (!m_element || index < 0)
        return;
    m_element->m_textTransform = index;
    Apply();
}

void CBarcodeRules::ChooseLengthRule(int index)
{
    if (!m_element || index < 0)
        return;
    m_element->m_lengthRule = index;
    // Only the controls lose the sides the rule has no use for; the element
    // keeps its own and applies those of its rule.
    if (index == 0) {
        m_cutSide->setCurrentIndex(0);
        m_padSide->setCurrentIndex(0);
    } else if (index == 2) {
        m_padSide->setCurrentIndex(0);
    } else if (index == 3) {
        m_cutSide->setCurrentIndex(0);
    }
    // The side lists are reset before this call, so the pad character disappears along with a pad
    // side that was dropped.
    UpdateRuleControls();
    if (index != 0) {
        bool ok = false;
        // Takes over the number already in the field, so the new rule has a length even if the
        // operator types none. Text that is no number, or is out of range, leaves the element's
        // length unchanged and gives no message.
        const int length = m_length->text().trimmed().toInt(&ok);
        if (ok && length >= 0 && length <= kMaxRuleLength)
            m_element->m_length = length;
        m_length->selectAll();
        m_length->setFocus();
    }
    // Not re-applied: the rule shows with the next edit that applies.
}

void CBarcodeRules::ChooseCutSide(int index)
{
    if (!m_element || index < 0)
        return;
    m_element->m_cutSide = index;
    Apply();
    UpdateRuleControls();
}

void CBarcodeRules::ChoosePadSide(int index)
{
    if (!m_element || index < 0)
        return;
    m_element->m_padSide = index;
    Apply();
    // Shows the pad character field, which has to be visible before it can take the focus below.
    UpdateRuleControls();
    if (index != 0) {
        m_pad->selectAll();
        m_pad->setFocus();
    }
}
