#include "platform/ResourceIcon.h"

#include <QFile>

QIcon LoadResIcon(int id)
{
    for (const char* suffix : { ".xpm", ".png" }) {
        const QString path = QStringLiteral(":/quorvane/icons/%1%2").arg(id).arg(QLatin1String(suffix));
        if (QFile::exists(path))
            return QIcon(path);
    }
    return QIcon();
}
