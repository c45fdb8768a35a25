#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
class QGridLayout;
class QPushButton;
class QWidget;

// Small makers shared by the element forms' pages.

// The control with its number as its object name.
template <class W> W* Numbered(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}

// A combo box numbered id holding the entries; an editable one keeps the
// default insert policy.
QComboBox* NumberedCombo(QWidget* parent, int id, const QStringList& entries, bool editable = false);

// A row of a page's grid: the caption, the field and, for a length, the
// unit caption numbered unitId; row moves on to the next.
void AddFormRow(QGridLayout* grid, int& row, const QString& caption, QWidget* field, int unitId = 0);

// The button 1687 beside a data or text edit that opens the larger editor:
// picture 288, or "..." where the picture is missing.
QPushButton* NewEditorButton(QWidget* parent, const QString& toolTip);

// The entries of the data-rule combos that the text form and the barcode
// forms share, by index.
namespace DataRuleEntries
{
// Which characters the data keeps (1076).
QStringList Filters();
// How the data's letters are cased (1078).
QStringList Transforms();
// The length rule (1277).
QStringList LengthRules();
// Where data over the length is cut (1279).
QStringList CutSides();
// Where data under the length is padded (1280).
QStringList PadSides();
}
