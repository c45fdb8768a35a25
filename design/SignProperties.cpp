/*
 * Fills a dialog with the facts of a label file and lets the operator edit three texts that belong
 * to the document. The constructor builds the rows, SetDocument copies values from the document
 * and the file system into them, and accept copies only the three texts back. Nothing is written
 * to the document before OK, so Cancel needs no undoing. Both directions go through m_document,
 * which the dialog merely points to, so the document must outlive it.
 */
#include "design/SignProperties.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include "model/SignData.h"
#include "platform/StringTable.h"

namespace
{
// A time in the user's locale; empty when the file system does not keep it.
QString FormatTime(const QDateTime& time, const QString& format)
{
    return time.isValid() ? QLocale().toString(time.toLocalTime(), format) : QString();
}
}

CSignProperties::CSignProperties(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialog201"));
    setWindowTitle(tr("Label Properties"));
    auto* form = new QFormLayout(this);
    m_name = AddFact(1050, tr("Name:"));
    m_folder = AddFact(1228, tr("Folder:"));
    m_size = AddFact(1229, tr("Size:"));
    m_created = AddFact(1225, tr("Created:"));
    m_written = AddFact(1226, tr("Modified:"));
    m_accessed = AddFact(1227, tr("Accessed:"));
    m_version = AddFact(1231, tr("File version:"));
    // addRow made the caption label itself, so it has to be looked up from its field. It is kept
    // because SetDocument hides and shows caption and value together.
    m_versionCaption = qobject_cast<QLabel*>(form->labelForField(m_version));
    m_versionCaption->setObjectName(QStringLiteral("1234"));

    m_text1 = new QLineEdit(this);
    m_text1->setObjectName(QStringLiteral("1107"));
    m_text2 = new QLineEdit(this);
    m_text2->setObjectName(QStringLiteral("1230"));
    m_text3 = new QLineEdit(this);
    m_text3->setObjectName(QStringLiteral("1200"));
    form->addRow(tr("Title:"), m_text1);
    form->addRow(tr("Subject:"), m_text2);
    form->addRow(tr("Comments:"), m_text3);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CSignProperties::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CSignProperties::reject);
    form->addRow(buttons);
}

QLabel* CSignProperties::AddFact(int controlId, const QString& caption)
{
    auto* fact = new QLabel(this);
    fact->setObjectName(QString::number(controlId));
    fact->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The cast relies on the constructor having given this dialog a QFormLayout before the first
    // fact is added.
    static_cast<QFormLayout*>(layout())->addRow(caption, fact);
    return fact;
}

void CSignProperties::SetDocument(CSignData* document)
{
    m_document = document;
    if (!document)
        return;
    const QString path = document->GetPathName();
    // Cleared first because neither an unsaved label nor a vanished file fills every row, and
    // facts of an earlier document would otherwise remain.
    for (QLabel* fact : { m_name, m_folder, m_size, m_created, m_written, m_accessed })
        fact->clear();
    if (path.isEmpty()) {
        m_name->setText(LoadResString(63025));
        m_versionCaption->hide();
        m_version->hide();
    } else {
        // A file that has gone since it was read still has its name and
        // folder; its facts stay empty.
        const QFileInfo file(path);
        m_name->setText(file.fileName());
        m_folder->setText(QDir::toNativeSeparators(file.absolutePath()));
        if (file.exists()) {
            m_size->setText(tr("%1 bytes").arg(file.size()));
            const QString full = QStringLiteral("dd MMMM yyyy HH:mm:ss");
            m_created->setText(FormatTime(file.birthTime(), full));
            m_written->setText(FormatTime(file.lastModified(), full));
            m_accessed->setText(FormatTime(file.lastRead(), QStringLiteral("dd MMMM yyyy")));
        }
        // The version comes from a global in hundredths, not from the file on disk, so it shows
        // even when the file is gone: 250 gives "2.50".
        m_version->setText(QString::asprintf("%.2f", g_FileVersion / 100.0));
        m_versionCaption->show();
        m_version->show();
    }
    m_text1->setText(document->m_propertyText1);
    m_text2->setText(document->m_propertyText2);
    m_text3->setText(document->m_propertyText3);
}

void CSignProperties::accept()
{
    // Without a document OK just closes the dialog. The texts are stored exactly as typed.
    if (m_document) {
        m_document->m_propertyText1 = m_text1->text();
        m_document->m_propertyText2 = m_text2->text();
        m_document->m_propertyText3 = m_text3->text();
    }
    QDialog::accept();
}
