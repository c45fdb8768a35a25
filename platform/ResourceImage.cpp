#include "platform/ResourceImage.h"

#include <QString>

QImage LoadResImage(int id)
{
    return QImage(QStringLiteral(":/quorvane/pictures/%1.png").arg(id));
}
