#include "platform/FramePlacement.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>

#include "platform/Profile.h"

std::optional<FramePlacement> ReadFramePlacement(const QString& section, int iconSize)
{
    int values[5];
    const char* keys[] = { "Status", "Top", "Left", "Bottom", "Right" };
    for (int i = 0; i < 5; ++i) {
        values[i] = Profile::GetInt(section, QLatin1String(keys[i]), -1);
        // One value missing: the default placement stays.
        if (values[i] == -1)
            return std::nullopt;
    }
    const int top = values[1], left = values[2], bottom = values[3], right = values[4];
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect whole = screen ? screen->geometry() : work;
    const int x = std::min(left + work.left(), whole.width() - iconSize);
    const int y = std::min(top + work.top(), whole.height() - iconSize);
    return FramePlacement { values[0], QRect(x, y, right - left, bottom - top) };
}

void WriteFramePlacement(const QString& section, int status, const QRect& normal)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPoint work = screen ? screen->availableGeometry().topLeft() : QPoint();
    Profile::WriteInt(section, QStringLiteral("Status"), status);
    Profile::WriteInt(section, QStringLiteral("Top"), normal.top() - work.y());
    Profile::WriteInt(section, QStringLiteral("Left"), normal.left() - work.x());
    Profile::WriteInt(section, QStringLiteral("Bottom"), normal.top() + normal.height() - work.y());
    Profile::WriteInt(section, QStringLiteral("Right"), normal.left() + normal.width() - work.x());
}
