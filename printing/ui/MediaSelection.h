#pragma once

#include <QDialog>

// Whether the printer tracks the gaps between labels (template 321): each of
// the two buttons takes its choice and closes the dialog with OK.
class MediaSelection : public QDialog
{
    Q_OBJECT
public:
    explicit MediaSelection(QWidget* parent = nullptr);

    int m_choice = 0; // 0 continuous media (no tracking), 1 labels with gaps or marks
};
