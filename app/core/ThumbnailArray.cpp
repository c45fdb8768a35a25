#include "app/core/ThumbnailArray.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

#include "platform/ThumbListLoader.h"

CThumbnailArray g_ThumbnailArray;
int g_cxThumb = 128;
int g_cyThumb = 128;

tagTHUMBNAIL* CThumbnailArray::GetAt(int index) const
{
    return index >= 0 && index < GetSize() ? m_entries[size_t(index)].get() : nullptr;
}

QStringList CThumbnailArray::Paths() const
{
    QStringList paths;
    paths.reserve(GetSize());
    for (const auto& entry : m_entries)
        paths << entry->path;
    return paths;
}

void FreeThumbnailArray(CThumbnailArray& array)
{
    array.RemoveAll();
}

QStringList FindLabelFiles(const QString& folder)
{
    QStringList paths;
    if (folder.isEmpty())
        return paths;
    QDir dir(folder);
    // Labels only: a backup beside them ("rec.labz.bak") is no label to
    // open or print.
    dir.setNameFilters({ QStringLiteral("*.lab"), QStringLiteral("*.labz") });
    // Listed in name order, as the designer's file systems list a folder.
    const QFileInfoList files
        = dir.entryInfoList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& file : files)
        paths << file.absoluteFilePath();
    return paths;
}

bool ThumbnailArrayNeedsRebuild(
    const CThumbnailArray& array, const QString& folder, const QStringList& paths, int cellWidth, int cellHeight)
{
    return array.m_folder.isEmpty() || array.m_folder.compare(folder, Qt::CaseInsensitive) != 0
        || array.GetSize() != paths.size() || array.IsEmpty() || array.m_cellWidth != cellWidth
        || array.m_cellHeight != cellHeight || array.Paths() != paths;
}

bool FillThumbnailArray(CThumbnailArray& array, const QString& folder, int cellWidth, int cellHeight)
{
    const QStringList paths = FindLabelFiles(folder);
    if (!ThumbnailArrayNeedsRebuild(array, folder, paths, cellWidth, cellHeight)) {
        for (int i = 0; i < array.GetSize(); ++i) {
            tagTHUMBNAIL* entry = array.GetAt(i);
            if (entry->picture.IsAllocated() && ReadThumbnailStamp(entry->path) != entry->stamp) {
                entry->picture.Free();
                entry->pictureRect.SetRectEmpty();
            }
        }
        return false;
    }
    FreeThumbnailArray(array);
    for (const QString& path : paths) {
        auto entry = std::make_unique<tagTHUMBNAIL>();
        entry->path = path;
        entry->caption = QFileInfo(path).fileName();
        array.Add(std::move(entry));
    }
    array.m_folder = folder;
    array.m_cellWidth = cellWidth;
    array.m_cellHeight = cellHeight;
    return true;
}

CRect FitThumbnail(const CRect& cell, int pictureWidth, int pictureHeight)
{
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return CRect();
    const CRect inner(cell.left + 5, cell.top + 5, cell.right - 5, cell.bottom - 25);
    const int innerWidth = inner.Width();
    const int innerHeight = inner.Height();
    int width = innerWidth;
    int height = std::max(1, int(std::lround(double(innerWidth) * pictureHeight / pictureWidth)));
    if (height > innerHeight) {
        height = innerHeight;
        width = std::max(1, int(std::lround(double(innerHeight) * pictureWidth / pictureHeight)));
    }
    const int left = inner.left + (innerWidth - width) / 2;
    const int top = inner.top + (innerHeight - height) / 2;
    return CRect(left, top, left + width, top + height);
}

bool ThumbnailReadWanted(const tagTHUMBNAIL& entry)
{
    return !entry.picture.IsAllocated() && !entry.reading
        && (!entry.failed || *entry.failed != ReadThumbnailStamp(entry.path));
}

void FitThumbnailPicture(tagTHUMBNAIL& entry)
{
    const CRect fitted = entry.picture.IsAllocated()
        ? FitThumbnail(entry.cell, entry.picture.Width(), entry.picture.Height())
        : CRect();
    if (fitted.IsRectEmpty()) {
        entry.pictureRect.SetRectEmpty();
        return;
    }
    // Resized once to its shown size; painting then copies it unscaled.
    if (fitted.Width() != entry.picture.Width() || fitted.Height() != entry.picture.Height())
        entry.picture.Resize(fitted.Width(), fitted.Height());
    entry.pictureRect = fitted;
}

void TakeThumbnailRead(tagTHUMBNAIL& entry, tagTHUMBPICTURE&& read)
{
    entry.reading = false;
    entry.picture.Free();
    if (read.result != ThumbnailRead::Loaded || read.picture.isNull()) {
        entry.failed = read.stamp;
        entry.pictureRect.SetRectEmpty();
        return;
    }
    entry.picture.Image() = std::move(read.picture);
    entry.stamp = read.stamp;
    entry.failed.reset();
    FitThumbnailPicture(entry);
}
