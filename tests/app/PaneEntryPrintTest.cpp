// The whole program on a label with a picture whose proportions are kept:
// the sides typed into its pane and taken by Ctrl+S and Ctrl+P, with the
// field still focused, are what the label file holds and the printer prints,
// on the private queue.
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

#include "app/Application.h"
#include "app/MainFrame.h"
#include "design/DesignView.h"
#include "model/Image.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"
#include "tests/printing/PrintJobFixture.h"
#include "tests/printing/ZplGraphicReader.h"

namespace
{
// A wait for a state ends when the state comes; its deadline is for a loaded machine.
constexpr int kPrintWaitMs = 60000;

class PaneEntryPrintTest : public PrintJobTest
{
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        if (IsSkipped())
            return;
        // A black picture twice as wide as high, 40 by 20 mm at (10, 10) mm.
        QImage black(80, 40, QImage::Format_RGB32);
        black.fill(Qt::black);
        const QString file = m_dir.filePath(QStringLiteral("wide.png"));
        ASSERT_TRUE(black.save(file));
        auto* picture = new CImage;
        picture->SetName(QStringLiteral("Picture"));
        ASSERT_TRUE(picture->LoadFromFile(nullptr, file, 0, false));
        picture->m_designPath = picture->m_path;
        picture->m_keepAspect = 1;
        picture->m_origin = { 100, 100 };
        picture->m_rect = CRect(100, 100, 500, 300);
        g_ElementList.AddElement(picture);
        picture->ApplyProperties();
        m_label = m_dir.filePath(QStringLiteral("picture.labz"));
        ASSERT_TRUE(m_doc.DoSave(m_label));
        m_doc.OnNewDocument();
    }
    void TearDown() override
    {
        if (m_app) {
            MessageRecorder quiet;
            m_app->ExitInstance();
            m_app.reset();
        }
        PrintJobTest::TearDown();
    }

    static CImage* Picture() { return dynamic_cast<CImage*>(g_ElementList.FindByName(QStringLiteral("Picture"))); }
    // The operator types over the field of the pane, keystroke by keystroke.
    void TypeInto(const char* id, const char* text)
    {
        auto* field = m_app->GetMainFrame()->GetRightPane()->findChild<QLineEdit*>(QLatin1String(id));
        ASSERT_NE(field, nullptr) << id;
        field->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(QTest::qWaitFor([field] { return field->hasFocus(); }, kPrintWaitMs));
        field->selectAll();
        QTest::keyClicks(field, QLatin1String(text));
    }
    // The printed dots of the job's one graphic: where they are, in dots.
    static QRect PrintedDots(const QByteArray& job)
    {
        const std::vector<ZplReader::Graphic> graphics = ZplReader::ReadGraphics(job);
        if (graphics.size() != 1 || graphics[0].image.isNull())
            return {};
        const QImage& image = graphics[0].image;
        QRect dots;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) == 0)
                    dots |= QRect(x, y, 1, 1);
        return dots;
    }

    QString m_label;
    std::unique_ptr<CQuorvaneApp> m_app;
};
}

TEST_F(PaneEntryPrintTest, TheSidesTypedAreSavedAndPrintedInProportion)
{
    MessageRecorder messages;
    m_app = std::make_unique<CQuorvaneApp>();
    ASSERT_TRUE(m_app->InitInstance({ m_label }, QStringLiteral(QUORVANE_TEST_RCC)));
    CMainFrame* frame = m_app->GetMainFrame();
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame, kPrintWaitMs));
    ASSERT_NE(Picture(), nullptr);

    // The operator clicks the picture on the canvas: its pane shows.
    CDesignView* canvas = frame->GetDesignView();
    ClickThroughWindow(canvas->viewport(), canvas->LogicalToDevice(QPoint(300, 200)));
    ASSERT_TRUE(QTest::qWaitFor([frame] { return frame->GetShownElement() == Picture(); }, kPrintWaitMs));

    // 25 mm wide, left with Tab for the height, then saved: 25 by 12.5 mm in
    // the file.
    TypeInto("1008", "25");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Picture()->m_rect, CRect(100, 100, 350, 225));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);

    // 15 mm high, printed with the field focused: 30 by 15 mm on the label.
    TypeInto("1007", "15");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_P, Qt::ControlModifier);
    auto* pane = qobject_cast<CPrintView*>(frame->GetRightPane());
    ASSERT_NE(pane, nullptr) << "Ctrl+P opens the print pane";
    EXPECT_EQ(Picture()->m_rect, CRect(100, 100, 400, 250));
    pane->GetPrintCtrl()->findChild<QPushButton*>(QStringLiteral("32807"))->click();
    const std::vector<QByteArray> printed = Received(1);
    ASSERT_EQ(printed.size(), 1u);
    // 30 mm and 15 mm at 203 dots an inch.
    const QRect dots = PrintedDots(printed[0]);
    EXPECT_NEAR(dots.width(), 240, 2) << printed[0].left(400).toStdString();
    EXPECT_NEAR(dots.height(), 120, 2);
    ASSERT_TRUE(frame->SendCommand(32809));

    // One Undo takes both sides back to the label as it was opened.
    ASSERT_TRUE(frame->SendCommand(57643));
    EXPECT_EQ(Picture()->m_rect, CRect(100, 100, 500, 300));
    // The label file holds what Ctrl+S saved.
    ASSERT_TRUE(frame->OpenLabel(m_label));
    ASSERT_NE(Picture(), nullptr);
    EXPECT_EQ(Picture()->m_rect, CRect(100, 100, 350, 225));
}
