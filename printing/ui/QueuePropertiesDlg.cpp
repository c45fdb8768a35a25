#include "printing/ui/QueuePropertiesDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "app/ui/ListCtrlEx.h"

QString QueueStateText(int state)
{
    switch (state) {
    case 3:
        return QObject::tr("Idle");
    case 4:
        return QObject::tr("Printing");
    case 5:
        return QObject::tr("Stopped");
    default:
        return QObject::tr("Unknown");
    }
}

CQueuePropertiesDlg::CQueuePropertiesDlg(const Spooler::QueueInfo& info, QWidget* parent)
    : QDialog(parent)
    , m_form(new QFormLayout)
    , m_options(new CListCtrlEx(this))
{
    setWindowTitle(tr("Printer Properties: %1").arg(info.name));
    auto add = [this](const QString& label, const QString& text) {
        auto* value = new QLabel(text, this);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setWordWrap(true);
        m_form->addRow(label, value);
    };
    add(tr("Name:"), info.name);
    add(tr("Description:"), info.description);
    add(tr("Location:"), info.location);
    add(tr("Device:"), info.deviceUri);
    add(tr("Make and model:"), info.makeAndModel);
    QString state = QueueStateText(info.state);
    if (!info.acceptingJobs)
        state += tr(", not accepting jobs");
    add(tr("State:"), state);
    add(tr("Message:"), info.stateMessage);
    add(tr("Reasons:"), info.stateReasons.join(QStringLiteral(", ")));

    m_options->InsertColumn(0, tr("Option"));
    m_options->InsertColumn(1, tr("Default"));
    int row = 0;
    for (const auto& [name, value] : info.options) {
        m_options->AddItem(row, 0, name);
        m_options->AddItem(row++, 1, value);
    }
    m_options->AutoSizeColumn(0);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(m_form);
    layout->addWidget(new QLabel(tr("Options:"), this));
    layout->addWidget(m_options, 1);
    layout->addWidget(buttons);
    // Close is the dialog's OK: it changes nothing either way.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::accept);
    resize(480, 420);
}

QString CQueuePropertiesDlg::FieldText(const QString& label) const
{
    for (int row = 0; row < m_form->rowCount(); ++row) {
        auto* name = qobject_cast<QLabel*>(m_form->itemAt(row, QFormLayout::LabelRole)->widget());
        if (name && name->text() == label)
            return qobject_cast<QLabel*>(m_form->itemAt(row, QFormLayout::FieldRole)->widget())->text();
    }
    return QString();
}
