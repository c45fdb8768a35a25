/*
 * Lets the operator pick one of nine pivot points from a three by three grid of buttons, keeping
 * the index and its "X" mark in step.
 */
#include "design/RotateDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/StringTable.h"

int CRotateDlg::ButtonId(int index)
{
    // The index runs row by row, but the control numbers run clockwise from the top left with the
    // centre last: index 5, the right middle, is 1454.
    static const int ids[9] = { 1451, 1452, 1453, 1458, 1459, 1454, 1457, 1456, 1455 };
    return index >= 0 && index < 9 ? ids[index] : 0;
}

CRotateDlg::CRotateDlg(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("306"));
    setWindowTitle(LoadResString(64450));
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setBold(true);
    auto* grid = new QGridLayout;
    for (int i = 0; i < 9; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(ButtonId(i)));
        button->setFont(font);
        button->setFixedSize(32, 32);
        button->setAutoDefault(false);
        connect(button, &QPushButton::clicked, this, [this, i] { Choose(i); });
        grid->addWidget(button, i / 3, i % 3);
        m_buttons[size_t(i)] = button;
    }
    // Matches the initial m_pivot of 0.
    m_buttons[0]->setText(QStringLiteral("X"));
    m_buttons[0]->setDefault(true);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

void CRotateDlg::Choose(int index)
{
    // The old mark goes first, so that choosing the same button twice still leaves its "X".
    m_buttons[size_t(m_pivot)]->setText(QString());
    m_buttons[size_t(index)]->setText(QStringLiteral("X"));
    m_pivot = index;
}
