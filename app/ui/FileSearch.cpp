#include "app/ui/FileSearch.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/ProgressWindow.h"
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

CFileSearch::CFileSearch(const QString& missingPath, GivingUp givingUp, QWidget* parent)
    : QDialog(parent)
    , m_file(missingPath)
{
    setObjectName(QStringLiteral("248"));
    setWindowTitle(tr("File not found"));
    auto* intro = new QLabel(tr("This file cannot be found:"), this);
    const QString shown = ShownName(missingPath);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("1086"));
    // The name as the file system holds it: an "&" or a "<" in it is the name's.
    m_name->setTextFormat(Qt::PlainText);
    m_name->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The whole path where the screen has room for it; else its middle
    // gives way, marked so that no one reads the mark as a folder.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? std::max(screen->availableGeometry().width() * 2 / 3, 320) : 640;
    m_name->setText(m_name->fontMetrics().elidedText(shown, Qt::ElideMiddle, room));
    if (m_name->text() != shown)
        m_name->setToolTip(shown);
    auto* question = new QLabel(GivingUpText(givingUp), this);
    question->setObjectName(QStringLiteral("givingUp"));
    question->setWordWrap(true);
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
    return ShownFilePath(missingPath);
}

QString CFileSearch::GivingUpText(GivingUp givingUp)
{
    return givingUp == GivingUp::kOpenFails ? tr("Locate it, or give up: the label is then not opened.")
                                            : tr("Locate it, or give up to go on without it.");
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

QString SearchMissingFile(const QString& missingPath, GivingUp givingUp)
{
    CFileSearch dialog(missingPath, givingUp, PromptParent());
    // A window of its own takes input where its owner, under the work that
    // asks, does not.
    dialog.setEnabled(true);
    return dialog.DoModal() == IDOK ? dialog.GetFile() : QString();
}
