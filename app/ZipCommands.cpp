#include "app/ZipCommands.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include "app/MainFrame.h"
#include "app/ui/ZipExportEx.h"
#include "app/zipimport/ZipImport.h"
#include "design/DesignView.h"
#include "model/SignData.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

namespace
{
std::function<QString(QWidget*)>& Chooser()
{
    static std::function<QString(QWidget*)> chooser;
    return chooser;
}

QWidget* Owner(CMainFrame* frame)
{
    if (QWidget* view = frame->GetDesignView())
        return view;
    return frame;
}
}

void SetZipArchiveChooser(std::function<QString(QWidget*)> chooser)
{
    Chooser() = std::move(chooser);
}

QString ChooseZipArchive(QWidget* owner)
{
    if (Chooser())
        return Chooser()(owner);
    QFileDialog dialog(owner, LoadResString(63184));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // The archive and its folder must exist; there is no read-only box.
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(CZipExportEx::DialogFilters(LoadResString(63185)));
    if (!g_LastTemplatePath.isEmpty())
        dialog.setDirectory(g_LastTemplatePath);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().first();
}

void RunZipImportCommand(QWidget* owner, const OpenLabelCall& openLabel)
{
    const QString archive = ChooseZipArchive(owner);
    if (archive.isEmpty())
        return;
    CZipImport dialog(owner);
    dialog.SetArchivePath(archive);
    if (dialog.DoModal() != IDOK)
        return;
    // Only a label that the import really unpacked is opened.
    const QString label = dialog.GetFirstFile();
    if (label.isEmpty())
        return;
    QDir::setCurrent(QFileInfo(label).absolutePath());
    if (openLabel)
        openLabel(label);
}

void InstallZipCommands(CMainFrame* frame, OpenLabelCall openLabel)
{
    if (!frame)
        return;
    frame->SetCommandHandler(32911, [frame] {
        CZipExportEx dialog(Owner(frame));
        dialog.DoModal();
    });
    frame->SetCommandHandler(
        32912, [frame, openLabel = std::move(openLabel)] { RunZipImportCommand(Owner(frame), openLabel); });
}
