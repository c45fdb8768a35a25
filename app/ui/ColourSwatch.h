#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Shows a colour in a control and edits it. The colour is a Windows colour
// value (red in the low byte, then green, then blue) held by the caller.
class CColourSwatch : public QObject
{
    Q_OBJECT
public:
    // The control to paint in, the page that owns it, and the colour.
    void Attach(QWidget* control, QWidget* page, unsigned* colour);
    // Fills the control's whole client area with the colour, outlined with a
    // one-pixel pen of the same colour; called after the control painted.
    void Paint();
    // The colour dialog owned by the page, starting at the colour; OK stores
    // the chosen colour and repaints. False when cancelled, or without a
    // control or a colour.
    bool Choose();

    QWidget* Control() const { return m_control; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> m_control;
    QPointer<QWidget> m_page;
    unsigned* m_colour = nullptr;
    bool m_painting = false;
};

// A Windows colour value as a colour, and back.
class QColor;
QColor ColourFromRef(unsigned colourRef);
unsigned ColourToRef(const QColor& colour);
