#include "database/ui/DatabaseDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ui/MessageText.h"
#include "app/ui/ProgressWindow.h"
#include "database/DatabaseLink.h"
#include "database/ui/DataSourceWizard.h"
#include "database/ui/DataStoreDlg.h"
#include "model/Helpers.h"
#include "platform/DbConnectionString.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

ACEWarning::ACEWarning(const QString& provider, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Quorvane"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(this);
    SetMessageText(text, FormatResString(63470, {provider}));
    layout->addWidget(text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

CMDACErrorDlg::CMDACErrorDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Quorvane"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(this);
    SetMessageText(intro, LoadResString(63471));
    layout->addWidget(intro);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("1256"));
    SetMessageText(m_text, QString());
    m_text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_text);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

void CMDACErrorDlg::SetText(const QString& text) { SetMessageText(m_text, text); }
QString CMDACErrorDlg::Text() const { return m_text->text(); }

CMDACTextWarnDlg::CMDACTextWarnDlg(const QString& file, const QString& fields, bool choice, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Quorvane"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(this);
    SetMessageText(intro, LoadResString(63499));
    layout->addWidget(intro);
    auto* fileLabel = new QLabel(this);
    fileLabel->setObjectName(QStringLiteral("1086"));
    SetMessageText(fileLabel, file);
    layout->addWidget(fileLabel);
    auto* fieldsLabel = new QLabel(this);
    fieldsLabel->setObjectName(QStringLiteral("1256"));
    SetMessageText(fieldsLabel, fields);
    layout->addWidget(fieldsLabel);
    auto* question = new QLabel(this);
    question->setObjectName(QStringLiteral("1618"));
    SetMessageText(question, LoadResString(63473));
    layout->addWidget(question);
    auto* buttons = new QDialogButtonBox(this);
    m_yes = buttons->addButton(QDialogButtonBox::Yes);
    m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
    m_ok = buttons->addButton(QDialogButtonBox::Ok);
    connect(m_yes, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_ok, &QPushButton::clicked, this, [this] { done(IDOK); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { done(IDCANCEL); });
    m_yes->setVisible(choice);
    m_cancel->setVisible(choice);
    question->setVisible(choice);
    m_ok->setVisible(!choice);
    layout->addWidget(buttons);
}

CConnectionPasswordDlg::CConnectionPasswordDlg(const QString& connection, QWidget* parent, bool refusedBefore)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Quorvane"));
    auto* layout = new QVBoxLayout(this);
    if (refusedBefore) {
        auto* refused = new QLabel(this);
        refused->setObjectName(QStringLiteral("refused"));
        SetMessageText(refused, LoadResString(64540));
        layout->addWidget(refused);
    }
    // What is left of a password that the string split in pieces stays hidden too.
    auto* intro = new QLabel(this);
    SetMessageText(intro, FormatResString(63474, { MaskConnectionPasswords(connection, connection) }));
    layout->addWidget(intro);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    layout->addWidget(m_password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString CConnectionPasswordDlg::Password() const { return m_password->text(); }

void InstallDatabaseDialogs()
{
    SetDatabaseErrorDialog([](const QString& text) {
        CMDACErrorDlg dlg;
        dlg.SetText(text);
        return dlg.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    });
    SetTextDriverWarningDialog([](const QString& file, const QString& fields, int flag) {
        CMDACTextWarnDlg dlg(file, fields, flag != 0);
        const int result = dlg.exec();
        return result == IDOK ? IDOK : IDCANCEL;
    });
    CDatabaseLink::SetProviderWarning([](const QString& provider) {
        ACEWarning dlg(provider);
        dlg.exec();
    });
    CDatabaseLink::SetPasswordPrompt([](const QString& connection, bool refusedBefore, QString& password) {
        CConnectionPasswordDlg dlg(connection, PromptParent(), refusedBefore);
        // A window of its own takes input where its owner, under the work
        // that asks, does not.
        dlg.setEnabled(true);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        password = dlg.Password();
        return true;
    });
    InstallOverwriteRecordDialog();
    InstallDataSourceDialogs();
}

void FillKindList(const CDatabaseLink& link, QListWidget* list)
{
    list->clear();
    list->addItems(link.GetKindDescriptions());
    list->setCurrentRow(link.GetKind().code);
}
