#pragma once

#include <QDialog>

#include <array>

class QRadioButton;

// The GS1 DataBar variant of a new DataBar element (template 466): one radio
// button per variant, 1633 onwards, in the order of CGS1DataBar's variants.
// The chosen variant is kept as an index from 0, the index that
// CGS1DataBar::SetDataBarType takes; OK stores the checked button's index.
class CGS1DataBarSelect : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 466, IDC_FIRST = 1633 };
    static constexpr int kVariantCount = 6;
    static constexpr int kHelpContext = 98378;

    explicit CGS1DataBarSelect(QWidget* parent = nullptr);

    int GetIndex() const { return m_index; }
    // The button of an index (1633 + index).
    QRadioButton* Button(int index) const { return m_buttons[size_t(index)]; }
    void accept() override;
    // The help request; the dialog's own context when the request has none.
    int OnHelpInfo(int contextId);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::array<QRadioButton*, kVariantCount> m_buttons {};
    int m_index = 0;
};
