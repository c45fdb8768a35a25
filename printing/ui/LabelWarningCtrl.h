#pragma once

#include <QFont>

#include "printing/ui/PrintPanel.h"

class QLabel;

// The label warning (template 1806): a panel of the print pane, right under
// the print control, for labels with ingredient texts; its text (control
// 1804) is shown bold.
class CLabelWarningCtrl : public CPrintPanel
{
    Q_OBJECT
public:
    explicit CLabelWarningCtrl(QWidget* parent);

    bool Create(CPrintView* pane) override;
    void OnInitDialog();

    QLabel* Text() const { return m_text; }
    const QFont& BoldFont() const { return m_boldFont; }

private:
    QLabel* m_text = nullptr;
    QFont m_boldFont;
};
