#include "app/ui/LabelSelect.h"

#include <QApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QPainter>

#include <cmath>

#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/MessageBox.h"
#include "platform/ThumbListLoader.h"
#include "platform/ThumbnailReader.h"

CLabelPreview::CLabelPreview(QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("1178"));
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(200, 200);
}

QRect CLabelPreview::PreviewRect() const
{
    return rect().adjusted(10, 10, -10, -10);
}

QRect CLabelPreview::PictureRect() const
{
    const QRect area = PreviewRect();
    if (m_picture.isNull() || area.isEmpty())
        return QRect();
    const double scale
        = std::min(double(area.width()) / m_picture.width(), double(area.height()) / m_picture.height());
    const int width = std::max(1, int(std::lround(m_picture.width() * scale)));
    const int height = std::max(1, int(std::lround(m_picture.height() * scale)));
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

void CLabelPreview::SetPicture(const QImage& picture)
{
    m_picture = picture;
    update();
}

void CLabelPreview::Clear()
{
    m_picture = QImage();
    update();
}

void CLabelPreview::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(PictureRect(), m_picture);
}

QStringList LabelFileFilters()
{
    // The descriptions as they stand; the dialog reads the patterns in brackets.
    return { QStringLiteral("Quorvane for ZPL Files (*.labz)         "), QStringLiteral("Quorvane Files (*.lab)         "),
        QStringLiteral("Quorvane v4.1x Files (*.lab)\t"), QStringLiteral("All Files (*.*)                   ") };
}

CLabelSelect::CLabelSelect(QWidget* parent, bool open, const QString& fileName, bool multiSelect)
    : QFileDialog(parent)
    , m_loader(std::make_unique<CThumbListLoader>([this](tagTHUMBPICTURE&& read) { OnPreviewRead(std::move(read)); }))
{
    setObjectName(QStringLiteral("455"));
    setOption(QFileDialog::DontUseNativeDialog);
    // The save mode asks through the program's message box instead.
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setFileMode(!open ? QFileDialog::AnyFile
                      : multiSelect ? QFileDialog::ExistingFiles
                                    : QFileDialog::ExistingFile);
    setNameFilters(LabelFileFilters());
    setDefaultSuffix(QStringLiteral("labz"));
    setSizeGripEnabled(true);

    const QFileInfo given(fileName);
    if (!fileName.isEmpty() && given.isFile()) {
        setDirectory(given.absolutePath());
        selectFile(given.fileName());
    } else {
        setDirectory(g_LastTemplatePath);
        if (!fileName.isEmpty())
            selectFile(given.fileName());
    }

    m_preview = new CLabelPreview(this);
    if (auto* grid = qobject_cast<QGridLayout*>(layout()))
        grid->addWidget(m_preview, 0, grid->columnCount(), grid->rowCount(), 1);

    connect(this, &QFileDialog::currentChanged, this, &CLabelSelect::UpdatePreview);
    connect(this, &QFileDialog::directoryEntered, this, &CLabelSelect::ClearPreview);
}

CLabelSelect::~CLabelSelect() = default;

int CLabelSelect::DoModal()
{
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

QString CLabelSelect::GetPathName() const
{
    const QStringList files = selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

QString CLabelSelect::GetFileTitle() const
{
    return QFileInfo(GetPathName()).fileName();
}

int CLabelSelect::GetFilterIndex() const
{
    const int index = int(nameFilters().indexOf(selectedNameFilter()));
    return index < 0 ? 1 : index + 1;
}

void CLabelSelect::UpdatePreview(const QString& path)
{
    ClearPreview();
    const QFileInfo info(path);
    if (path.isEmpty() || path.contains(QLatin1Char('*')) || !info.exists() || info.isDir())
        return;
    m_previewPath = path;
    // A read of it on its way shows when it comes.
    if (m_loader->IsReading(path))
        return;
    const auto failed = m_failed.constFind(path);
    if (failed != m_failed.constEnd() && *failed == ReadThumbnailStamp(path))
        return;
    m_loader->Start({ { 0, path } }, {});
}

void CLabelSelect::ClearPreview()
{
    m_previewPath.clear();
    m_preview->Clear();
}

void CLabelSelect::OnPreviewRead(tagTHUMBPICTURE&& read)
{
    if (read.result != ThumbnailRead::Loaded || read.picture.isNull()) {
        m_failed.insert(read.path, read.stamp);
        return;
    }
    m_failed.remove(read.path);
    if (read.path == m_previewPath)
        m_preview->SetPicture(read.picture);
}

void CLabelSelect::accept()
{
    // A name typed without an extension takes the chosen type's.
    const int filter = GetFilterIndex();
    setDefaultSuffix(filter == 2 || filter == 3 ? QStringLiteral("lab") : QStringLiteral("labz"));
    if (acceptMode() == QFileDialog::AcceptSave) {
        const QFileInfo chosen(GetPathName());
        if (chosen.isFile()
            && ShowMessage({ 64825, FormatResString(64825, { chosen.fileName() }), MB_YESNO | MB_ICONWARNING, 64825 })
                != IDYES)
            return;
    }
    QFileDialog::accept();
}

bool AskLabelSavePath(const QString& proposed, LabelSaveChoice& choice)
{
    CLabelSelect dialog(QApplication::activeWindow(), false, proposed);
    if (dialog.DoModal() != IDOK)
        return false;
    choice.path = dialog.GetPathName();
    choice.fileType = dialog.GetFilterIndex();
    return !choice.path.isEmpty();
}
