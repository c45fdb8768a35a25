// The main window's right pane with the real forms and print pane: wide
// enough for what it shows, and as wide as the operator made it.
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "database/ui/DbaseCtrl.h"
#include "design/ElementView.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Profile.h"
#include "printing/Printer.h"
#include "printing/ui/DataCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/app/QuietPanes.h"
#include "tests/common/TestSupport.h"

namespace
{
// Moves the handle between the canvas and the right pane as a drag does.
class DraggedSplitter : public QSplitter
{
public:
    using QSplitter::moveSplitter;
};

bool IsField(const QWidget* widget)
{
    return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QTextEdit*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget);
}

// What the pane hides of its fields: a horizontal scroll bar of the pane or
// of an area inside it, and each field whose right edge lies past the edge
// of an area that shows it.
QStringList CutOff(CMainFrame& frame)
{
    QStringList faults;
    QWidget* pane = frame.GetRightPane();
    if (!pane)
        return { QStringLiteral("no pane") };
    auto* host = frame.findChild<QScrollArea*>(QStringLiteral("rightPaneHost"));
    QList<QAbstractScrollArea*> areas = pane->findChildren<QAbstractScrollArea*>();
    areas.prepend(host);
    for (QAbstractScrollArea* area : areas)
        if (area->isVisible() && IsField(area) == false && area->horizontalScrollBar()->isVisible())
            faults << QStringLiteral("horizontal scroll bar in %1").arg(area->objectName());
    for (QWidget* field : pane->findChildren<QWidget*>()) {
        if (!field->isVisible() || !IsField(field) || IsField(field->parentWidget()))
            continue;
        for (QWidget* up = field->parentWidget(); up; up = up->parentWidget()) {
            auto* area = qobject_cast<QAbstractScrollArea*>(up->parentWidget());
            if (!area || area->viewport() != up)
                continue;
            const int right = field->mapTo(up, QPoint(field->width(), 0)).x();
            if (right > up->width())
                faults << QStringLiteral("field %1 cut off by %2 px").arg(field->objectName()).arg(right - up->width());
            if (area == host)
                break;
        }
    }
    return faults;
}

class RightPaneWidthTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLabelState();
        Profile::RemoveSection(QStringLiteral("Frame"));
        ASSERT_TRUE(CQuorvane::InstallDataFiles());
        InstallQuietMainWindowPanes();
    }
    void TearDown() override
    {
        SetRightPaneFactory(nullptr);
        CPrintView::SetDataPanelMaker(nullptr);
        CPrintView::SetNavigatorMaker(nullptr);
        CQuorvane::m_printMode = false;
        g_DatabaseLink.Close();
        g_DatabaseLink.m_mode = -1;
        Profile::RemoveSection(QStringLiteral("Frame"));
        ResetLabelState();
    }
    static void Settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    CSignData m_doc;
};
}

// A maximised window with each sample: the settings pane, every element's
// form and the print pane show their fields whole, without a scroll bar.
TEST_F(RightPaneWidthTest, EachSamplesFormsAndPrintPaneShowTheirFieldsWhole)
{
    MessageRecorder messages;
    CMainFrame frame(&m_doc);
    frame.resize(1600, 1000);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const QDir samples(CQuorvane::GetDataFolder(1) + QStringLiteral("Samples"));
    const QStringList names = samples.entryList({ QStringLiteral("*.labz") });
    ASSERT_FALSE(names.isEmpty());
    QStringList faults;
    const auto look = [&](const QString& what) {
        Settle();
        for (const QString& fault : CutOff(frame))
            faults << what + QStringLiteral(": ") + fault;
    };
    for (const QString& name : names) {
        ASSERT_TRUE(frame.OpenLabel(samples.filePath(name))) << name.toStdString();
        look(name);
        for (const auto& element : g_ElementList) {
            frame.ShowElementView(element.get());
            look(name + QLatin1Char('/') + element->GetName());
        }
        frame.ShowElementView(nullptr);
        frame.SetPrintMode(true);
        look(name + QStringLiteral(" printing"));
        frame.SetPrintMode(false);
    }
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

// The width the operator drags the pane to stays through resizing and new
// forms, is written at close and comes back with the next window.
TEST_F(RightPaneWidthTest, DraggedWidthIsKeptAndComesBack)
{
    int dragged = 0;
    {
        CMainFrame frame(&m_doc);
        frame.resize(1600, 1000);
        frame.show();
        Settle();
        frame.FitRightPane();
        QSplitter* splitter = frame.Splitter();
        const int fitted = splitter->sizes()[1];
        static_cast<DraggedSplitter*>(splitter)->moveSplitter(splitter->sizes()[0] - 200, 1);
        dragged = splitter->sizes()[1];
        EXPECT_GE(dragged, fitted + 150);
        frame.resize(1400, 900);
        Settle();
        EXPECT_EQ(splitter->sizes()[1], dragged);
        frame.close();
        EXPECT_EQ(Profile::GetInt(QStringLiteral("Frame"), QStringLiteral("PaneWidth"), 0), dragged);
    }
    CMainFrame again(&m_doc);
    again.RestorePlacement();
    again.resize(1600, 1000);
    again.show();
    Settle();
    again.FitRightPane();
    EXPECT_EQ(again.Splitter()->sizes()[1], dragged);
}
