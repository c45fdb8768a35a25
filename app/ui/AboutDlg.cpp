/*
 * Builds the about box in code and fills it from string resources and the OEM text in theApp. The
 * constructor creates and lays out the widgets, then calls OnInitDialog, which needs them to
 * exist; DoModal only runs the finished dialog.
 */
#include "app/ui/AboutDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cstdio>

#include "app/core/Quorvane.h"
#include "platform/StringTable.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("101"));
    setWindowTitle(LoadResString(64800));
    auto* layout = new QVBoxLayout(this);
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("1065"));
    QFont bold = m_version->font();
    bold.setBold(true);
    m_version->setFont(bold);
    m_copyright = new QLabel(this);
    m_copyright->setObjectName(QStringLiteral("1316"));
    layout->addWidget(m_version);
    layout->addWidget(m_copyright);
    m_oemText = new QPlainTextEdit(this);
    m_oemText->setObjectName(QStringLiteral("1460"));
    m_oemText->setReadOnly(true);
    m_oemText->setMinimumSize(360, 120);
    layout->addWidget(m_oemText, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
    OnInitDialog();
}

void CAboutDlg::OnInitDialog()
{
    // The number as the C library writes it in the user's locale.
    char version[32];
    std::snprintf(version, sizeof version, "%.2f", kVersion);
    // 6.02 becomes "6.02", or "6,02" where the locale has a decimal comma; the bytes are in the
    // locale's encoding, hence fromLocal8Bit.
    m_version->setText(LoadResString(63128) + QLatin1Char(' ') + QString::fromLocal8Bit(version));
    m_copyright->setText(LoadResString(63127));
    QString oem = theApp.HelpAboutText;
    oem.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_oemText->setPlainText(oem);
    m_oemText->setVisible(!theApp.HelpAboutText.isEmpty());
}

int CAboutDlg::DoModal()
{
    // Blocks until the box closes: Accepted after OK, Rejected after Escape.
    return exec();
}
