/*
 * Paints a colour over an existing control and lets the user change it. Attach installs an event
 * filter on the control and keeps a pointer to the caller's colour, which must stay valid while
 * attached; Paint reads through it and Choose writes through it, then asks for a repaint.
 */
#include "app/ui/ColourSwatch.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

QColor ColourFromRef(unsigned colourRef)
{
    // Red is the low byte: 0xFF8000 gives red 0, green 128, blue 255.
    return QColor(int(colourRef & 0xFF), int((colourRef >> 8) & 0xFF), int((colourRef >> 16) & 0xFF));
}

unsigned ColourToRef(const QColor& colour)
{
    return unsigned(colour.red()) | unsigned(colour.green()) << 8 | unsigned(colour.blue()) << 16;
}

void CColourSwatch::Attach(QWidget* control, QWidget* page, unsigned* colour)
{
    if (m_control)
        m_control->removeEventFilter(this);
    m_control = control;
    m_page = page;
    m_colour = colour;
    if (control)
        control->installEventFilter(this);
}

bool CColourSwatch::eventFilter(QObject* watched, QEvent* event)
{
    // sendEvent comes back through this filter; m_painting lets that inner pass reach the control
    // instead of recursing.
    if (watched == m_control && event->type() == QEvent::Paint && !m_painting) {
        // The control paints itself first, the colour goes over it.
        m_painting = true;
        QCoreApplication::sendEvent(m_control, event);
        m_painting = false;
        Paint();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void CColourSwatch::Paint()
{
    if (!m_control || !m_colour)
        return;
    QPainter painter(m_control);
    const QColor colour = ColourFromRef(*m_colour);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour);
    // The 1-pixel outline reaches one pixel past the rectangle's size, so a 40 by 20 control needs
    // 39 by 19.
    painter.drawRect(m_control->rect().adjusted(0, 0, -1, -1));
}

bool CColourSwatch::Choose()
{
    if (!m_control || !m_colour)
        return false;
    QColorDialog dialog(ColourFromRef(*m_colour), m_page);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    *m_colour = ColourToRef(dialog.selectedColor());
    if (m_page)
        m_page->update();
    m_control->update();
    return true;
}
