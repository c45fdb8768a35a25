#include "printing/ui/SendZPLCommand.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "model/Helpers.h"
#include "platform/MessageBox.h"

SendZPLCommand::SendZPLCommand(QWidget* parent)
    : QDialog(parent)
    , m_commandEdit(new QLineEdit(this))
    , m_fileEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("320"));
    setWindowTitle(tr("Send ZPL Command"));
    m_commandEdit->setObjectName(QStringLiteral("1009"));
    m_fileEdit->setObjectName(QStringLiteral("1011"));
    m_commandEdit->setMinimumWidth(320);
    auto* browse = new QPushButton(tr("&Browse..."), this);
    browse->setObjectName(QStringLiteral("1015"));
    browse->setAutoDefault(false);
    auto* sendFile = new QPushButton(tr("Send &File"), this);
    sendFile->setObjectName(QStringLiteral("1016"));
    sendFile->setAutoDefault(false);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Send Command"));

    auto* layout = new QGridLayout(this);
    layout->addWidget(new QLabel(tr("ZPL &command:"), this), 0, 0);
    layout->addWidget(m_commandEdit, 0, 1, 1, 2);
    layout->addWidget(new QLabel(tr("Command f&ile:"), this), 1, 0);
    layout->addWidget(m_fileEdit, 1, 1);
    layout->addWidget(browse, 1, 2);
    layout->addWidget(sendFile, 2, 2);
    layout->addWidget(buttons, 3, 0, 1, 3);
    connect(browse, &QPushButton::clicked, this, &SendZPLCommand::OnBrowse);
    connect(sendFile, &QPushButton::clicked, this, &SendZPLCommand::OnSendFile);
    connect(buttons, &QDialogButtonBox::accepted, this, &SendZPLCommand::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SendZPLCommand::ReadControls()
{
    m_command = m_commandEdit->text();
    m_file = m_fileEdit->text();
}

void SendZPLCommand::OnBrowse()
{
    QFileDialog dialog(this, tr("Select a ZPL command file"), QString(), tr("All Files (*)"));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    m_fileEdit->setText(QDir::toNativeSeparators(dialog.selectedFiles().first()));
}

void SendZPLCommand::OnSendFile()
{
    ReadControls();
    if (!QFileInfo(m_file).isFile()) {
        AppMessageBox(63452, MB_OK | MB_ICONWARNING);
        return;
    }
    m_command.clear();
    QDialog::accept();
}

void SendZPLCommand::accept()
{
    ReadControls();
    if (m_command.isEmpty()) {
        AppMessageBox(63453, MB_OK | MB_ICONWARNING);
        return;
    }
    m_file.clear();
    QDialog::accept();
}
