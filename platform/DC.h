#pragma once

#include <QPainter>

// A device context: a painter whose coordinates are label units (tenths of a
// millimetre), and whether it draws for the screen or for the printer.
class CDC {
public:
    explicit CDC(QPainter* painter, bool printing = false) : m_painter(painter), m_printing(printing) {}

    QPainter* Painter() const { return m_painter; }
    bool IsPrinting() const { return m_printing; }

private:
    QPainter* m_painter;
    bool m_printing;
};
