#include "app/ui/MessageText.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>

#include <algorithm>

int MessageTextWidth(const QLabel* label)
{
    const QScreen* screen = label->screen() ? label->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->availableGeometry().width() : 1024;
    return std::min(screenWidth / 2, 500);
}

void SetMessageText(QLabel* label, const QString& text)
{
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(text);
    // A wrapping label asks for little width, and its dialog then gives it
    // little: it gets the width of its longest line, up to a message box's.
    int longest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        longest = std::max(longest, label->fontMetrics().horizontalAdvance(line));
    const QMargins margins = label->contentsMargins();
    const int frame = 2 * label->margin() + margins.left() + margins.right();
    label->setMinimumWidth(std::min(longest + frame + 1, MessageTextWidth(label)));
}
