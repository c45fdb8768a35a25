/*
 * Makes the widgets that form pages are put together from: numbered combo boxes, grid rows, the
 * editor button, and the translated entry lists of the data-rule combos. The object name carries
 * the control number, so a control can be found by it later. The lists hold no state; the position
 * of an entry is its meaning.
 */
#include "design/FormControls.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

#include "design/FormFields.h"
#include "platform/StringTable.h"

QComboBox* NumberedCombo(QWidget* parent, int id, const QStringList& entries, bool editable)
{
    auto* combo = Numbered(new QComboBox(parent), id);
    combo->setEditable(editable);
    combo->addItems(entries);
    return combo;
}

void AddFormRow(QGridLayout* grid, int& row, const QString& caption, QWidget* field, int unitId)
{
    // The grid must already be installed on its page, or the labels made here start without a
    // parent.
    QWidget* page = grid->parentWidget();
    grid->addWidget(new QLabel(caption, page), row, 0);
    grid->addWidget(field, row, 1);
    if (unitId)
        grid->addWidget(Numbered(new QLabel(CFormFields::UnitCaption(), page), unitId), row, 2);
    // The counter is the caller's, so successive calls stack their rows; a unitId of 0 just leaves
    // column 2 empty.
    ++row;
}

QPushButton* NewEditorButton(QWidget* parent, const QString& toolTip)
{
    auto* button = Numbered(new QPushButton(parent), 1687);
    const QImage editorPicture = LoadResPicture(288);
    if (editorPicture.isNull())
        button->setText(QStringLiteral("..."));
    else
        button->setIcon(QIcon(QPixmap::fromImage(editorPicture)));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    return button;
}

namespace DataRuleEntries
{
namespace
{
QString Tr(const char* text)
{
    // Looked up at each call, so a list is in the language installed when it is built.
    return QCoreApplication::translate("DataRuleEntries", text);
}
}

QStringList Filters()
{
    // Callers work with the index, so inserting or reordering entries would change what an index
    // already in use selects.
    return { Tr("All characters"), Tr("Letters"), Tr("Digits"), Tr("Letters and digits"), Tr("These characters:"),
        Tr("Numbers") };
}

QStringList Transforms()
{
    return { Tr("As typed"), Tr("Upper case"), Tr("Lower case"), Tr("Title Case"), Tr("Sentence case"),
        Tr("Ingredient text") };
}

QStringList LengthRules()
{
    return { Tr("No length rule"), Tr("Exact"), Tr("Maximum"), Tr("Minimum") };
}

QStringList CutSides()
{
    return { Tr("Do not cut"), Tr("Cut on the left"), Tr("Cut on the right") };
}

QStringList PadSides()
{
    return { Tr("Do not pad"), Tr("Pad on the left"), Tr("Pad on the right") };
}
}
