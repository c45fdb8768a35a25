#pragma once

#include <QDialog>

#include "platform/Spooler.h"

class CListCtrlEx;
class QFormLayout;

// What the scheduler says of a printer queue, read-only: it stands where a
// printer driver would show its own settings.
class CQueuePropertiesDlg : public QDialog
{
    Q_OBJECT
public:
    CQueuePropertiesDlg(const Spooler::QueueInfo& info, QWidget* parent = nullptr);

    // The text shown for a field ("Device" ...); empty when there is none.
    QString FieldText(const QString& label) const;
    CListCtrlEx* Options() const { return m_options; }

private:
    QFormLayout* m_form;
    CListCtrlEx* m_options;
};

// The queue's state as the dialog names it.
QString QueueStateText(int state);
