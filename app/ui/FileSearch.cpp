#include "app/ui/FileSearch.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "model/Helpers.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"

namespace
{
// The file name part of a stored or local path.
QString NamePart(const QString& path)
{
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}
}

CFileSearch::CFileSearch(const QString& missingPath, QWidget* parent)
    : QDialog(parent)
    , m_file(missingPath)
{
    setObjectName(QStringLiteral("248"));
    setWindowTitle(tr("File not found"));
    auto* intro = new QLabel(tr("This file cannot be found:"), this);
    m_name = new QLabel(ShownName(missingPath), this);
    m_name->setObjectName(QStringLiteral("1086"));
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* question = new QLabel(tr("Locate it, or give up to go on without it."), this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* browse = buttons->addButton(tr("&Locate..."), QDialogButtonBox::AcceptRole);
    browse->setObjectName(QStringLiteral("32774"));
    QPushButton* giveUp = buttons->addButton(tr("&Give up"), QDialogButtonBox::RejectRole);
    giveUp->setObjectName(QStringLiteral("3"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(m_name);
    layout->addWidget(question);
    layout->addWidget(buttons);
    connect(browse, &QPushButton::clicked, this, &CFileSearch::OnBrowse);
    connect(giveUp, &QPushButton::clicked, this, &CFileSearch::reject);
}

QString CFileSearch::ShownName(const QString& missingPath)
{
    // Shortened on its folders, whichever separator the path uses.
    const bool stored = missingPath.contains(QLatin1Char('\\'));
    QString shown = AbbreviatePath(stored ? missingPath : QString(missingPath).replace(QLatin1Char('/'), QLatin1Char('\\')), 55);
    return stored ? shown : shown.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QStringList CFileSearch::SearchFilters(const QString& missingPath)
{
    const QString pattern = MakeExtensionWildcard(NamePart(missingPath), QStringLiteral("*.*"));
    return { pattern, QStringLiteral("*.*") };
}

int CFileSearch::DoModal()
{
    return exec() == QDialog::Accepted ? int(IDOK) : int(kGiveUp);
}

void CFileSearch::OnBrowse()
{
    const QString local = MapStoredPath(m_file);
    QFileDialog dialog(this);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ReadOnly);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(SearchFilters(m_file));
    const QFileInfo info(local);
    if (!local.isEmpty() && info.dir().exists())
        dialog.setDirectory(info.absolutePath());
    dialog.selectFile(NamePart(m_file));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        m_file = dialog.selectedFiles().first();
        done(QDialog::Accepted);
        return;
    }
    done(kGiveUp);
}

void CFileSearch::reject()
{
    done(kGiveUp);
}

QString SearchMissingFile(const QString& missingPath)
{
    CFileSearch dialog(missingPath, QApplication::activeWindow());
    return dialog.DoModal() == IDOK ? dialog.GetFile() : QString();
}
