/*
 * Measures how long the design canvas takes to paint in full and to follow a drag of 20 selected
 * elements. Both benchmarks build a CanvasFixture before their timed loop, which fills the global
 * element list, paper and guides and shows a view on them. As that state is global, only one
 * fixture may exist at a time, and it empties the state both before and after use.
 */
#include <QApplication>
#include <QImage>
#include <QMouseEvent>

#include <benchmark/benchmark.h>

#include "design/DesignView.h"
#include "design/core/GuideCtrl.h"
#include "model/Box.h"
#include "model/ElementList.h"
#include "model/Line.h"
#include "model/Paper.h"
#include "model/Text.h"
#include "model/UndoCtrl.h"
#include "tests/common/LabelStock.h"

namespace
{
void EmptyLabel()
{
    g_UndoCtrl.Clear();
    g_ElementList.DeleteAll();
    g_Paper.RemoveAll();
    g_GuideCtrl = CGuideCtrl();
}

// A 100 x 80 mm label of 200 elements (boxes, lines and texts in rows), with
// the grid and four guides shown, on a canvas of 1000 x 700 pixels.
class CanvasFixture
{
public:
    CanvasFixture()
    {
        EmptyLabel();
        SelectTestStock();
        m_view.resize(1000, 700);
        m_view.show();
        m_view.OnInitialUpdate();
        for (int i = 0; i < 200; ++i) {
            // Twenty elements to a row, 48 apart, with rows 76 apart. Element 25 lands at x = 20 +
            // 5 * 48 = 260, y = 20 + 1 * 76 = 96.
            const int x = 20 + (i % 20) * 48, y = 20 + (i / 20) * 76;
            switch (i % 3) {
            case 0: {
                auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
                box->SetRect(&m_view, { x, y, x + 40, y + 60 });
                break;
            }
            case 1: {
                CElement* line = g_ElementList.CreateElement(QStringLiteral("CLine"));
                line->BeginCreate(&m_view, x, y);
                line->TrackCreate(&m_view, x + 40, y, false);
                line->EndCreate(&m_view);
                break;
            }
            default: {
                auto* text = static_cast<CText*>(g_ElementList.CreateElement(QStringLiteral("CText")));
                text->BeginCreate(&m_view, x, y);
                text->SetText(&m_view, QStringLiteral("A%1").arg(i));
                break;
            }
            }
        }
        g_GuideCtrl.m_showGrid = true;
        for (int i = 0; i < 4; ++i) {
            // i % 2 alternates between the two guide directions. MoveGuide gets both coordinates
            // each time, from (100, 100) for the first to (700, 550) for the fourth.
            g_GuideCtrl.AddGuide(&m_view, i % 2);
            g_GuideCtrl.MoveGuide(&m_view, 100 + i * 200, 100 + i * 150);
            g_GuideCtrl.EndGuideDrag(&m_view);
        }
        m_view.ZoomToFit();
        // Handles the events queued by showing and zooming, so they do not fall into the timed
        // loop.
        QApplication::processEvents();
    }
    ~CanvasFixture()
    {
        // The selection is cleared while the elements it refers to still exist.
        m_view.GetSelection().Clear();
        EmptyLabel();
    }
    CDesignView m_view;
};

// Sends the event straight to the viewport, so it is handled before this returns. A move has no
// button of its own; the pressed ones go in held.
void Move(CDesignView& view, QPoint logical, Qt::MouseButtons held)
{
    const QPointF local = view.LogicalToDevice(logical);
    QMouseEvent event(QEvent::MouseMove, local, view.viewport()->mapToGlobal(local), Qt::NoButton, held, {});
    QApplication::sendEvent(view.viewport(), &event);
}

// The whole canvas painted at fit: label, grid, 200 elements, guides.
void RepaintAtFit(benchmark::State& state)
{
    CanvasFixture canvas;
    QImage image(canvas.m_view.viewport()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        canvas.m_view.viewport()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(RepaintAtFit)->Unit(benchmark::kMillisecond);

// One mouse move while 20 selected elements are dragged, with the repaint
// of the area it invalidated.
void MoveTwentySelected(benchmark::State& state)
{
    CanvasFixture canvas;
    CDesignView& view = canvas.m_view;
    // Steps of 3 from 0 to 57 give 20 elements, all of them boxes, since the fixture makes a box
    // where i % 3 is 0.
    for (int i = 0; i < 60; i += 3)
        view.GetSelection().Select(&view, g_ElementList.GetAt(i));
    // (40, 50) lies inside the first box, which spans (20, 20) to (60, 80) and is selected, so the
    // press grabs the selection.
    const QPoint device = view.LogicalToDevice(QPoint(40, 50));
    // Converted back from the device point, so the moves start from where the press really lands
    // after rounding.
    const QPoint press = view.DeviceToLogical(device);
    QMouseEvent down(QEvent::MouseButtonPress, device, view.viewport()->mapToGlobal(device), Qt::LeftButton,
        Qt::LeftButton, {});
    QApplication::sendEvent(view.viewport(), &down);
    int step = 0;
    for (auto _ : state) {
        // Alternates between the press point and 30, 20 beyond it, so the elements swing to and
        // fro and never drift off the label.
        Move(view, press + QPoint((step % 2) ? 30 : 0, (step % 2) ? 20 : 0), Qt::LeftButton);
        // Delivers the pending repaint inside the timed loop; without it only the mouse handling
        // would be measured.
        QApplication::processEvents();
        ++step;
    }
    // Checked before the release, which ends the drag.
    if (view.GetMouseMode() != CDesignView::kModeMove)
        state.SkipWithError("the press did not start a move");
    QMouseEvent up(QEvent::MouseButtonRelease, device, view.viewport()->mapToGlobal(device), Qt::LeftButton,
        Qt::NoButton, {});
    QApplication::sendEvent(view.viewport(), &up);
}
BENCHMARK(MoveTwentySelected)->Unit(benchmark::kMillisecond);
}
