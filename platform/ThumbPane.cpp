#include "platform/ThumbPane.h"

#include <QFontMetrics>
#include <QPainter>

namespace ThumbPane
{
int ScrollTarget(int position, int range, ScrollRequest request, int thumbPosition)
{
    switch (request) {
    case LineUp:
        return std::max(position - LineStep(range), 0);
    case LineDown:
        return std::min(position + LineStep(range), range);
    case PageUp:
        return std::max(position - PageStep(range), 0);
    case PageDown:
        return std::min(position + PageStep(range), range);
    case ThumbPosition:
        return std::clamp(thumbPosition, 0, range);
    case Top:
        return 0;
    case Bottom:
        return range;
    case ThumbTrack:
    case EndScroll:
        break;
    }
    return position;
}

QFont CaptionFont()
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

int BeginPaint(QPainter& painter, const QRect& visible, const QPoint& origin)
{
    painter.fillRect(visible, Qt::white);
    painter.translate(origin);
    const QFont font = CaptionFont();
    painter.setFont(font);
    painter.setPen(Qt::black);
    return QFontMetrics(font).ascent();
}
}
