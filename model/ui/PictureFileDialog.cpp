#include "model/ui/PictureFileDialog.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include "app/core/Quorvane.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "platform/DC.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"

namespace
{
class PreviewArea : public QWidget
{
public:
    explicit PreviewArea(CPictureFileDialog* dialog)
        : QWidget(dialog)
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("preview"));
        setMinimumSize(200, 200);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_dialog->PaintPreview(painter);
    }

private:
    CPictureFileDialog* m_dialog;
};

struct Filter {
    const char* description;
    const char* patterns;
};

const Filter kFilters[] = {
    { "All Graphics Files",
        "*.bmp;*.wmf;*.emf;*.ico;*.cur;*.avi;*.pcx;*.dcx;*.tif;*.tiff;*.wpg;*.jpg;*.jif;*.jpeg;*.eps;*.pcd;*.fpx;*.psd;"
        "*.png;*.tga;*.ras;*.pct;*.msp" },
    { "Adobe PhotoShop 3.0 (*.psd)", "*.psd" },
    { "Encapsulated PostScript (*.eps)", "*.eps" },
    { "JPEG Interchange File (*.jpg;*.jif;*.jpeg)", "*.jpg;*.jif;*.jpeg" },
    { "Kodak FlashPix (*.fpx)", "*.fpx" },
    { "Kodak Photo CD (*.pcd)", "*.pcd" },
    { "Macintosh Pict (*.pct)", "*.pct" },
    { "Microsoft Paint (*.msp)", "*.msp" },
    { "Portable Network Graphics (*.png)", "*.png" },
    { "SUN Raster (*.ras)", "*.ras" },
    { "Tagged Image File Format (*.tif;*.tiff)", "*.tif;*.tiff" },
    { "Truevision TARGA (*.tga)", "*.tga" },
    { "Windows AVI (*.avi)", "*.avi" },
    { "Windows Bitmaps (*.bmp)", "*.bmp" },
    { "Windows Cursors (*.cur)", "*.cur" },
    { "Windows Icons (*.ico)", "*.ico" },
    { "Windows Metafiles (*.wmf;*.emf)", "*.wmf;*.emf" },
    { "WordPerfect Graphics (*.wpg)", "*.wpg" },
    { "ZSoft PCX Files (*.pcx;*.dcx)", "*.pcx;*.dcx" },
};
}

QStringList CPictureFileDialog::FileFilters()
{
    QStringList filters;
    for (const Filter& f : kFilters) {
        // The dialog reads the patterns from the last parentheses, separated
        // by blanks, and hides them from the list it shows.
        const QString patterns = QString::fromLatin1(f.patterns).replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QString::fromLatin1(f.description).leftJustified(44) + QStringLiteral(" (") + patterns
                + QLatin1Char(')');
    }
    return filters;
}

CPictureFileDialog::CPictureFileDialog(QWidget* parent, int titleId)
    : QFileDialog(parent)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::HideNameFilterDetails, true);
    setOption(QFileDialog::ReadOnly, true);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setWindowTitle(LoadResString(titleId));
    setNameFilters(FileFilters());
    if (!g_LastImagePath.isEmpty())
        setDirectory(g_LastImagePath);

    auto* side = new QWidget(this);
    m_side = new QVBoxLayout(side);
    m_side->setContentsMargins(0, 0, 0, 0);
    m_previewWidget = new PreviewArea(this);
    m_side->addWidget(m_previewWidget, 1);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(side, 0, grid->columnCount(), grid->rowCount(), 1);
    else if (layout())
        layout()->addWidget(side);

    connect(this, &QFileDialog::currentChanged, this, &CPictureFileDialog::OnFileNameChange);
    connect(this, &QFileDialog::directoryEntered, this, &CPictureFileDialog::OnFolderChange);
}

QString CPictureFileDialog::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

bool CPictureFileDialog::HasPreview() const
{
    return const_cast<CPictureFileDialog*>(this)->Preview().GetBitmap().IsAllocated();
}

CRect CPictureFileDialog::PreviewRect() const
{
    const QRect r = m_previewWidget->rect().adjusted(10, 10, -10, -10);
    return CRect::FromQRect(r);
}

void CPictureFileDialog::OnFileNameChange(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return;
    m_previewWidget->update();
    if (path.isEmpty() || path.contains(QLatin1Char('*')))
        return;
    CWaitCursor wait;
    // The file is read once here; the preview, each change of its settings
    // and the caller after OK all take this picture.
    m_read.Free();
    m_readResult = m_read.Load(path);
    m_previewPath = path;
    MakePreview();
}

void CPictureFileDialog::MakePreview()
{
    if (m_readResult == CBitmap::kLoadOk && LoadPreview(m_previewPath, m_read)) {
        Preview().FitToRect(nullptr, PreviewRect());
        return;
    }
    Preview().ReleaseResources();
    m_read.Free();
    m_previewPath.clear();
}

void CPictureFileDialog::OnFolderChange()
{
    Preview().ReleaseResources();
    m_read.Free();
    m_previewPath.clear();
    m_previewWidget->update();
}

void CPictureFileDialog::ReloadPreview()
{
    if (m_previewPath.isEmpty()) {
        const QString path = GetPathName();
        if (!path.isEmpty())
            OnFileNameChange(path);
        return;
    }
    m_previewWidget->update();
    CWaitCursor wait;
    MakePreview();
}

void CPictureFileDialog::accept()
{
    const QString path = GetPathName();
    // A folder is opened, not chosen.
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        QFileDialog::accept();
        return;
    }
    // The preview must be of the file chosen, not of one selected before.
    if (!HasPreview() || m_previewPath != path)
        OnFileNameChange(path);
    if (!HasPreview() || m_previewPath != path) {
        // The operator's own Cancel of a slow read is no failure to report; a
        // read stopped by the clock or its processor time says so.
        if (m_readResult == CBitmap::kLoadTimedOut || m_readResult == CBitmap::kLoadOutOfProcessorTime)
            CImage::ReportImagingError(m_readResult, path);
        else if (m_readResult != CBitmap::kLoadCancelled)
            AppMessageBox(63005, MB_OK | MB_ICONWARNING);
        return;
    }
    g_LastImagePath = QFileInfo(path).absolutePath() + QLatin1Char('/');
    QFileDialog::accept();
}

void CPictureFileDialog::PaintPreview(QPainter& painter)
{
    if (!HasPreview())
        return;
    CDC dc(&painter);
    Preview().Draw(dc, PreviewRect());
}
