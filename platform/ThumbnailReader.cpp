#include "platform/ThumbnailReader.h"

#include <QFileInfo>

#include <algorithm>
#include <memory>

#include "platform/Archive.h"
#include "platform/Bitmap.h"
#include "platform/CheckedFile.h"
#include "platform/LocalPath.h"

QString LabelThumbnailPath(const QString& labelPath)
{
    const qsizetype slash = std::max(labelPath.lastIndexOf(QLatin1Char('/')), labelPath.lastIndexOf(QLatin1Char('\\')));
    const qsizetype dot = labelPath.lastIndexOf(QLatin1Char('.'));
    const QString stem = dot > slash ? labelPath.left(dot) : labelPath;
    return stem + QStringLiteral(".cmp");
}

ThumbnailStamp ReadThumbnailStamp(const QString& labelPath)
{
    ThumbnailStamp stamp;
    const QFileInfo label(labelPath);
    if (label.isFile()) {
        stamp.labelTime = label.lastModified().toMSecsSinceEpoch();
        stamp.labelSize = label.size();
    }
    const QFileInfo thumb(LabelThumbnailPath(labelPath));
    if (thumb.isFile()) {
        stamp.thumbTime = thumb.lastModified().toMSecsSinceEpoch();
        stamp.thumbSize = thumb.size();
    }
    return stamp;
}

bool IsThumbnailStale(const ThumbnailStamp& stamp)
{
    return stamp.labelSize >= 0 && stamp.thumbSize >= 0 && stamp.thumbTime < stamp.labelTime - kThumbnailSlackMs;
}

ThumbnailRead ReadLabelThumbnail(const QString& labelPath, CBitmap& picture, ThumbnailStamp* stampOut)
{
    picture.Free();
    const ThumbnailStamp stamp = ReadThumbnailStamp(labelPath);
    if (stampOut)
        *stampOut = stamp;
    if (stamp.labelSize < 0)
        return ThumbnailRead::NoLabel;
    if (stamp.thumbSize < 0)
        return ThumbnailRead::Missing;
    if (IsThumbnailStale(stamp))
        return ThumbnailRead::Stale;
    // A picture beside a label from anywhere is read only as a regular file
    // of a label's size, opened once: the open of a FIFO would never return.
    auto file = std::make_shared<CCheckedFile>();
    if (file->Open(LabelThumbnailPath(labelPath), kMaxLabelFileSize) != FileRead::Read)
        return ThumbnailRead::Unreadable;
    // The program writes its thumbnails as PNG: a file beside a label is read
    // as one by Qt's reader alone, and anything else is no thumbnail (nor
    // reaches the readers of other formats). Nor is a picture larger than
    // any thumbnail, which is refused before it is decoded.
    if (picture.Load(std::move(file), QByteArrayLiteral("png"), QSize(kLargestThumbnailSide, kLargestThumbnailSide))
        != CBitmap::kLoadOk) {
        picture.Free();
        return ThumbnailRead::Unreadable;
    }
    return ThumbnailRead::Loaded;
}
