#include "app/ui/WarnSettingDlg.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

#include "platform/MessageBox.h"
#include "platform/StringTable.h"

QString FormatMessageText(const QString& text)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != QLatin1Char('%') || i + 1 >= text.size()) {
            out += c;
            continue;
        }
        const QChar next = text[++i];
        switch (next.unicode()) {
        case '0':
            return out;
        case 'n':
            out += QLatin1Char('\n');
            break;
        case 'r':
            out += QLatin1Char('\r');
            break;
        case 't':
            out += QLatin1Char('\t');
            break;
        case 'b':
        case ' ':
            out += QLatin1Char(' ');
            break;
        case '%':
        case '.':
        case '!':
            out += next;
            break;
        default:
            out += c;
            out += next;
            break;
        }
    }
    return out;
}

CWarnSettingDlg::CWarnSettingDlg()
    : CWarnSettingDlg(Template { 557 }, nullptr)
{
}

CWarnSettingDlg::CWarnSettingDlg(int messageId, const QString& valueName, QWidget* parent)
    : CWarnSettingDlg(Template { 557 }, parent)
{
    m_message = messageId;
    m_valueName = valueName;
}

CWarnSettingDlg::CWarnSettingDlg(const QString& text, const QString& valueName, QWidget* parent)
    : CWarnSettingDlg(Template { 557 }, parent)
{
    m_text = text;
    m_valueName = valueName;
}

CWarnSettingDlg::CWarnSettingDlg(Template dialogTemplate, QWidget* parent)
    : QDialog(parent)
    , m_templateId(dialogTemplate.id)
{
    Build();
}

void CWarnSettingDlg::Build()
{
    setWindowTitle(LoadResString(57344));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("1124"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setWordWrap(true);
    m_label->setMinimumWidth(320);
    m_check = new QCheckBox(tr("&Do not show this message again"), this);
    m_check->setObjectName(QStringLiteral("1462"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* text = new QHBoxLayout;
    text->addWidget(icon, 0, Qt::AlignTop);
    text->addWidget(m_label, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(text);
    layout->addWidget(m_check);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CWarnSettingDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CWarnSettingDlg::reject);
}

void CWarnSettingDlg::OnInitDialog()
{
    if (m_message)
        m_text = FormatMessageText(LoadResString(m_message));
    if (!m_text.isEmpty())
        m_label->setText(m_text);
    m_check->setChecked(m_doNotShowAgain);
    m_initialised = true;
}

void CWarnSettingDlg::setVisible(bool visible)
{
    // The text is in place before the dialog takes its size from its
    // contents, so that every wrapped line of it has room.
    if (visible && !m_initialised)
        OnInitDialog();
    QDialog::setVisible(visible);
}

int CWarnSettingDlg::DoModal()
{
    m_initialised = false;
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CWarnSettingDlg::ReadControls()
{
    m_doNotShowAgain = m_check->isChecked();
}

void CWarnSettingDlg::accept()
{
    ReadControls();
    QDialog::accept();
}

void CWarnSettingDlg::reject()
{
    ReadControls();
    QDialog::reject();
}

CWarnSettingExDlg::CWarnSettingExDlg()
    : CWarnSettingDlg(Template { 570 }, nullptr)
{
}

CWarnSettingExDlg::CWarnSettingExDlg(int messageId, const QString& valueName, QWidget* parent)
    : CWarnSettingDlg(Template { 570 }, parent)
{
    m_message = messageId;
    m_valueName = valueName;
}

CWarnSettingExDlg::CWarnSettingExDlg(const QString& text, const QString& valueName, QWidget* parent)
    : CWarnSettingDlg(Template { 570 }, parent)
{
    m_text = text;
    m_valueName = valueName;
}
