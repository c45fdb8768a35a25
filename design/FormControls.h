#pragma once

#include <QString>
#include <QStringList>

class QComboBox;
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

// The button 1687 beside a data or text edit that opens the larger editor:
// picture 288, or "..." where the picture is missing.
QPushButton* NewEditorButton(QWidget* parent, const QString& toolTip);
