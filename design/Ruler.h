#pragma once

#include <QCursor>
#include <QFont>
#include <QWidget>

#include "design/core/GuideCtrl.h"
#include "platform/View.h"

class CDesignView;

// One of the three ruler windows of the canvas: the top ruler (kind 0), the
// left ruler (kind 1) or the corner box where they meet (kind 2). The rulers
// are children of the canvas's client area and number the label's length in
// centimetres or inches, with 0 at the label's left or top edge; a press on
// the top or left ruler pulls out a guide, a click on the corner box switches
// the display unit.
class CRuler : public QWidget, public CRulerBase
{
    Q_OBJECT
public:
    CRuler();
    ~CRuler() override;

    // Makes the window on the canvas: font, thicknesses, tick lengths, scale,
    // origin and place. False when the canvas has no client area to hold it.
    bool Create(CDesignView* view, int kind, int units);

    int GetKind() const override { return m_kind; }
    void SetUnits(int units) override;
    void Show(bool hidden) override;
    int GetThickness() const override;
    void SyncScale() override;
    void SyncOrigin() override;
    void Reposition() override;
    void TrackCursor(int x, int y) override;
    void SetGuideCursor(bool guide) override;

    int GetUnits() const { return m_units; }
    int GetHorzThickness() const { return m_horzThickness; }
    int GetVertThickness() const { return m_vertThickness; }
    int GetTicksPerLabel() const { return m_ticksPerLabel; }
    int GetMediumPeriod() const { return m_mediumPeriod; }
    double GetTickStep() const { return m_tickStep; }
    int GetLabelTickLength() const { return m_labelTickLength; }
    int GetShortTickLength() const { return m_shortTickLength; }
    bool IsHidden() const { return m_hidden; }
    int GetMarkPosition() const { return m_markPosition; }
    // The ruler's mapping: its logical unit along its axis is the canvas's
    // tenth of a millimetre, across it one pixel.
    const CView& Mapping() const { return m_map; }
    // The tick scheme for the text size s in label units: numbers every
    // q + 1 units (q = s / unit), ticks per number and the medium period.
    static void TickScheme(int q, int& ticksPerLabel, int& mediumPeriod);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void PaintTicks(QPainter& painter);
    // The widget under a point of the screen among the canvas and its rulers.
    QWidget* TargetAt(const QPointF& globalPos) const;
    void Forward(QMouseEvent* event, QWidget* target);

    int m_units = 0;
    int m_kind = -1;
    int m_horzThickness = 0;
    int m_vertThickness = 0;
    int m_ticksPerLabel = 10;
    int m_mediumPeriod = 5;
    double m_tickStep = 10;
    int m_labelTickLength = 0;
    int m_mediumTickLength = 0;
    int m_shortTickLength = 0;
    QFont m_font;
    bool m_hidden = false;
    int m_markPosition = 0;
    bool m_markShown = false;
    QCursor m_cursor;
    CDesignView* m_view = nullptr;
    CView m_map;
};

// Installs the factory through which g_GuideCtrl makes CRuler windows.
void InstallRulerFactory();
