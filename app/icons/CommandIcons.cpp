#include "app/icons/CommandIcons.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>
#include <vector>

namespace
{
struct IconName {
    int id;
    const char* name;
};

// The designer's commands: toolbar buttons in the order of the three toolbars.
constexpr IconName kDesignerIcons[] = {
    { 57600, "new" },
    { 57601, "open" },
    { 57603, "save" },
    { 32911, "zip-export" },
    { 32912, "zip-import" },
    { 32847, "print-mode" },
    { 32933, "database" },
    { 57635, "cut" },
    { 57634, "copy" },
    { 57637, "paste" },
    { 57643, "undo" },
    { 57644, "redo" },
    { 32783, "zoom-fit" },
    { 32782, "zoom-actual" },
    { 32780, "zoom-in" },
    { 32781, "zoom-out" },
    { 32842, "stock" },
    { 32877, "rotate-label" },
    { 32784, "delete" },
    { 32785, "rotate" },
    { 32795, "duplicate" },
    { 32801, "to-front" },
    { 32800, "to-back" },
    { 32942, "font-tool" },
    { 57667, "help" },
    // Tools.
    { 32775, "select" },
    { 32776, "line" },
    { 32777, "box" },
    { 32789, "text" },
    { 435, "text-box" },
    { 32848, "barcode" },
    { 32799, "picture" },
    { 32930, "symbol" },
    { 32922, "region" },
    { 461, "arc-text" },
    // Alignment.
    { 32818, "align-left" },
    { 32819, "align-right" },
    { 32820, "align-top" },
    { 32821, "align-bottom" },
    { 32824, "align-centre-horizontal" },
    { 32823, "align-centre-vertical" },
    { 32813, "centre-across" },
    { 32814, "centre-down" },
    { 32825, "same-width" },
    { 32826, "same-height" },
    { 32827, "same-size" },
    { 32828, "space-across" },
    { 32829, "space-down" },
    { 32854, "same-font" },
    { 32855, "same-thickness" },
};

// The browser's toolbar commands and the menu items that carry them.
constexpr IconName kBrowserIcons[] = {
    { 101, "up-one-level" },
    { 102, "program-folder" },
    { 103, "find" },
    { 104, "view-thumbnails" },
    { 105, "view-small-icons" },
    { 106, "view-list" },
    { 107, "view-details" },
    { 32772, "zip-import" },
    { 57667, "help" },
};

// The sizes each drawing is kept at in the resource file: the command
// pictures of a size side by side in "commands-<size>.png" (their order in
// "commands.txt"), the program icons as "<name>-<size>.png", also at the
// sizes a desktop shows in its switchers.
constexpr int kCommandSizes[] = { 16, 20, 24, 32, 48, 64 };
constexpr int kProgramSizes[] = { 16, 20, 24, 32, 48, 64, 128, 256 };

QString PicturePath(const QString& name, int size)
{
    return QStringLiteral(":/quorvane/icons/%1-%2.png").arg(name).arg(size);
}

// Where each command picture stands in the pictures of all of them.
const QHash<QString, int>& CommandPlaces()
{
    static const QHash<QString, int> places = [] {
        QHash<QString, int> read;
        QFile file(QStringLiteral(":/quorvane/icons/commands.txt"));
        if (file.open(QIODevice::ReadOnly))
            for (const QByteArray& line : file.readAll().split('\n'))
                if (!line.isEmpty())
                    read.insert(QString::fromUtf8(line), int(read.size()));
        return read;
    }();
    return places;
}

// The command pictures of one size, read once.
QImage CommandSheet(int size)
{
    static QHash<int, QImage> sheets;
    const auto found = sheets.constFind(size);
    if (found != sheets.constEnd())
        return *found;
    const QImage sheet(PicturePath(QStringLiteral("commands"), size), "PNG");
    sheets.insert(size, sheet);
    return sheet;
}

// Reads a drawing only when it is first shown, at the kept size nearest above
// the one asked for; a disabled or selected state is made from it by the
// style, as for any icon of pictures.
class PictureIconEngine : public QIconEngine
{
public:
    // place: where a command picture stands among all of them, or -1 for a
    // picture of its own.
    PictureIconEngine(const QString& name, int place, std::vector<int> sizes)
        : m_name(name)
        , m_place(place)
        , m_sizes(std::move(sizes))
    {
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        Q_UNUSED(state);
        if (size.isEmpty())
            return QPixmap();
        const quint64 key
            = (quint64(quint32(size.width())) << 36) | (quint64(quint32(size.height())) << 8) | quint64(mode);
        const auto found = m_cache.constFind(key);
        if (found != m_cache.constEnd())
            return *found;
        QPixmap pixmap = Normal(size);
        if (mode != QIcon::Normal && !pixmap.isNull())
            if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
                QStyleOption option;
                option.palette = QGuiApplication::palette();
                pixmap = app->style()->generatedIconPixmap(mode, pixmap, &option);
            }
        m_cache.insert(key, pixmap);
        return pixmap;
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap((QSizeF(rect.size()) * ratio).toSize(), mode, state);
        picture.setDevicePixelRatio(ratio);
        painter->drawPixmap(rect, picture);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override
    {
        // Square drawings: the largest square that fits.
        const int side = std::min(size.width(), size.height());
        return QSize(side, side);
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (int size : m_sizes)
            sizes.append(QSize(size, size));
        return sizes;
    }

    QIconEngine* clone() const override { return new PictureIconEngine(m_name, m_place, m_sizes); }
    QString key() const override { return QStringLiteral("QuorvanePicture"); }
    QString iconName() override { return m_name; }

private:
    QPixmap Normal(const QSize& size)
    {
        const int side = std::max(size.width(), size.height());
        const auto above = std::find_if(m_sizes.begin(), m_sizes.end(), [side](int kept) { return kept >= side; });
        const int kept = above == m_sizes.end() ? m_sizes.back() : *above;
        QImage picture = m_place < 0 ? QImage(PicturePath(m_name, kept), "PNG")
                                     : CommandSheet(kept).copy(m_place * kept, 0, kept, kept);
        if (picture.isNull())
            return QPixmap();
        if (picture.size() != size)
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return QPixmap::fromImage(std::move(picture));
    }

    QString m_name;
    int m_place;
    std::vector<int> m_sizes;
    QHash<quint64, QPixmap> m_cache;
};

QIcon NamedIcon(const char* name)
{
    const auto place = CommandPlaces().constFind(QLatin1String(name));
    if (place == CommandPlaces().constEnd())
        return QIcon();
    return QIcon(new PictureIconEngine(
        QLatin1String(name), *place, std::vector<int>(std::begin(kCommandSizes), std::end(kCommandSizes))));
}

QIcon ProgramPicture(const QString& name)
{
    // An icon of a missing drawing would not be null, only empty when drawn.
    if (!QFile::exists(PicturePath(name, kProgramSizes[0])))
        return QIcon();
    return QIcon(new PictureIconEngine(name, -1, std::vector<int>(std::begin(kProgramSizes), std::end(kProgramSizes))));
}

template <size_t N> QIcon Lookup(const IconName (&table)[N], int commandId)
{
    for (const IconName& entry : table)
        if (entry.id == commandId)
            return NamedIcon(entry.name);
    return QIcon();
}
}

QIcon CommandIcon(int commandId)
{
    return Lookup(kDesignerIcons, commandId);
}

QIcon BrowserCommandIcon(int commandId)
{
    return Lookup(kBrowserIcons, commandId);
}

QIcon ProgramIcon()
{
    return ProgramPicture(QStringLiteral("quorvane"));
}

QIcon BrowserProgramIcon()
{
    return ProgramPicture(QStringLiteral("halvane"));
}

QStyle::StandardPixmap PlacePixmap(ShellPlace place, bool network, bool removable)
{
    switch (place) {
    case ShellPlace::Desktop:
        return QStyle::SP_DesktopIcon;
    case ShellPlace::Home:
        return QStyle::SP_DirHomeIcon;
    case ShellPlace::Computer:
        return QStyle::SP_ComputerIcon;
    case ShellPlace::Network:
        return QStyle::SP_DriveNetIcon;
    case ShellPlace::Volume:
        return network ? QStyle::SP_DriveNetIcon : removable ? QStyle::SP_DriveFDIcon : QStyle::SP_DriveHDIcon;
    case ShellPlace::Folder:
        break;
    }
    return QStyle::SP_DirIcon;
}
