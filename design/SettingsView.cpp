/*
 * Shows the current stock and printer settings as captioned rows, together with a small painted
 * diagram of labels on a media strip and buttons that send commands to the main frame.
 * OnInitialUpdate and UpdateLabelSettings refill the rows, measure the printed extent, lay out the
 * diagram and mark the preview stale. The first paintEvent after that renders the preview bitmap,
 * and later paints reuse it. The extent has to be measured before the layout, which reads it for
 * variable-length stock. Diagram rectangles are relative to the placeholder widget's top-left
 * corner.
 */
#include "design/SettingsView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <cmath>

#include "app/MainFrame.h"
#include "design/DesignView.h"
#include "design/core/DesignWnd.h"
#include "model/ElementList.h"
#include "model/Paper.h"
#include "platform/DC.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"

namespace
{
// The band of the diagram that the media strip is centred in, and where it
// lies on the picture under it.
constexpr int kBandWidth = 187;
constexpr int kBandLeft = 65;
constexpr int kBandTop = 14;
constexpr int kPreviewWidth = 500;
const QColor kMediaColour(255, 255, 120);

int Scaled(int length, double scale)
{
    return int(std::trunc(length * scale + 0.5));
}

// The index picks from the listed string numbers, starting at 0. A setting outside the list gives
// an empty text, so its field goes blank and nothing is read past the end.
QString NumberedText(int index, std::initializer_list<int> strings)
{
    if (index < 0 || index >= int(strings.size()))
        return QString();
    return LoadResString(*(strings.begin() + index));
}
}

CSettingsView::CSettingsView(QWidget* parent)
    : CElementView(416, parent)
{
    m_stockName = AddField(1611, tr("Stock:"));
    m_width = AddField(1144, tr("Width:"), 1019);
    m_height = AddField(1145, tr("Height:"), 1020);
    m_gapType = AddField(1507, tr("Media:"));
    m_printer = AddField(1612, tr("Printer:"));

    // The diagram is painted where this stand-in lies; it keeps its room
    // in the layout while hidden.
    m_placeholder = new QWidget(this);
    m_placeholder->setObjectName(QStringLiteral("1638"));
    // The band plus an equal margin on each side: 65 + 187 + 65 = 317 pixels wide. The fixed size
    // matters because the diagram's rectangles are computed from the same constants and not from
    // the layout.
    m_placeholder->setFixedSize(kBandLeft * 2 + kBandWidth, 220);
    QSizePolicy policy = m_placeholder->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    m_placeholder->setSizePolicy(policy);
    // Taken once before either widget is added, so that the printer name lands in the row directly
    // under the diagram.
    const int row = Grid()->rowCount();
    Grid()->addWidget(m_placeholder, row, 0, 1, 3, Qt::AlignHCenter);
    m_printerAgain = new QLabel(this);
    m_printerAgain->setObjectName(QStringLiteral("1760"));
    m_printerAgain->setAlignment(Qt::AlignHCenter);
    Grid()->addWidget(m_printerAgain, row + 1, 0, 1, 3);

    m_printMethod = AddField(1604, tr("Print method:"));
    m_speed = AddField(1504, tr("Print speed:"));
    m_density = AddField(1505, tr("Darkness:"));
    m_issueMode = AddField(1503, tr("Issue mode:"));

    AddButton(1613, tr("Choose Stock..."), 32842, false);
    AddButton(1616, tr("Design Stock..."), 32846, false);
    AddButton(1614, tr("Printer..."), 32925, false);
    // Posted, so that the wizard runs after the click has been handled.
    AddButton(1615, tr("New Label Wizard..."), 32948, true);
}

QLabel* CSettingsView::AddField(int controlId, const QString& caption, int unitCaptionId)
{
    auto* field = new QLabel(this);
    field->setObjectName(QString::number(controlId));
    AddRow(caption, field, unitCaptionId);
    return field;
}

QPushButton* CSettingsView::AddButton(int controlId, const QString& text, int command, bool post)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(QString::number(controlId));
    Grid()->addWidget(button, Grid()->rowCount(), 0, 1, 3);
    connect(button, &QPushButton::clicked, this, [this, command, post] {
        if (auto* frame = qobject_cast<CMainFrame*>(window())) {
            // The queued call captures the frame and not this pane, so it does not need the pane
            // to exist when it runs. With the frame as its context object, Qt drops the call if
            // the frame is destroyed first.
            if (post)
                QMetaObject::invokeMethod(
                    frame, [frame, command] { frame->SendCommand(command); }, Qt::QueuedConnection);
            else
                frame->SendCommand(command);
        }
        // After a direct command this shows what the command changed. A posted command has not run
        // yet at this point.
        FillFields();
    });
    return button;
}

void CSettingsView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    // The picture is loaded once and kept for later calls. Hiding the placeholder keeps its
    // geometry, which paintEvent uses to position and clip the diagram.
    if (m_background.isNull()) {
        m_placeholder->hide();
        m_background = LoadResPicture(437);
    }
    FillFields();
    // The pane is made again for every new or opened label, often twice
    // before it shows: the preview waits for the paint.
    m_previewCurrent = false;
    // rwidth and rheight return references, so the call writes straight into m_extent.
    // LayoutDiagram and RenderPreview both read it.
    PrintedExtent(m_extent.rwidth(), m_extent.rheight());
    LayoutDiagram();
}

void CSettingsView::UpdateLabelSettings()
{
    m_previewCurrent = false;
    FillFields();
    PrintedExtent(m_extent.rwidth(), m_extent.rheight());
    LayoutDiagram();
    update();
}

void CSettingsView::FillFields()
{
    const tagPAPERINFO& stock = g_Paper.m_current;
    const tagPRINTERSETTINGS& settings = g_Printer.GetSettings();
    const tagPRINTERDATA* model = g_Printer.GetModel();
    m_stockName->setText(stock.name);
    m_width->setText(g_Paper.FormatWidth());
    m_height->setText(g_Paper.FormatHeight());
    m_gapType->setText(NumberedText(stock.gapType, { 63284, 63285, 63280 }));
    const QString printer = g_Printer.GetPrinterName();
    m_printer->setText(printer);
    m_printer->setToolTip(printer);
    m_printerAgain->setText(printer);
    m_printMethod->setText(NumberedText(settings.printMethod, { 63278, 63279 }));
    const int speed = settings.printSpeed;
    // The speed is an index into the current model's own list, so it may not fit after a change of
    // model. With no model or an index out of range the field is left blank.
    m_speed->setText(model && speed >= 0 && speed < model->speedNames.size() ? model->speedNames[speed] : QString());
    m_density->setText(QString::number(settings.printDensity));
    m_issueMode->setText(NumberedText(settings.issueMode, { 63283, 63289, 63281, 63282, 63472 }));
}

// Starts from the oriented label size. For variable-length stock with elements, the side along the
// length becomes the printed bounds plus the additional feed: with orientation 1, bounds 300 high
// and a feed of 20 give a height of 320. In the other orientations the width is replaced instead.
void CSettingsView::PrintedExtent(int& width, int& height) const
{
    width = g_Paper.GetOrientedWidth();
    height = g_Paper.GetOrientedHeight();
    const tagPAPERINFO& stock = g_Paper.m_current;
    if (!stock.variableLength || g_ElementList.IsEmpty())
        return;
    // The element rectangles are brought up to date first, because the bounds are taken from them
    // on the next line.
    g_ElementList.RecalcRects(g_DesignWnd);
    const CRect printed = g_ElementList.GetPrintedBounds();
    if (g_Printer.GetOrientation() == 1)
        height = printed.Height() + stock.additionalFeed;
    else
        width = printed.Width() + stock.additionalFeed;
}

// Does nothing while the preview is current. An empty extent or a failed bitmap creation returns
// with the flag still false, so the next paint tries again.
void CSettingsView::RenderPreview()
{
    if (m_previewCurrent)
        return;
    const int w = m_extent.width(), h = m_extent.height();
    m_preview.Free();
    if (w <= 0 || h <= 0)
        return;
    // Keeps the label's proportions at a fixed width: an extent of 800 by 400 gives 250 rows. A
    // very flat label would round to 0 rows, so at least 1 is kept.
    const int pixelsHigh = std::max(int(std::trunc(double(h) / w * kPreviewWidth + 0.5)), 1);
    if (!m_preview.Create(kPreviewWidth, pixelsHigh, 24))
        return;
    {
        // The painter lives only in this block: it must have finished with the image before the
        // bitmap is rotated or mirrored below.
        QPainter painter(&m_preview.Image());
        // One scale for both directions, as an isotropic mapping keeps it.
        const double scale = std::min(double(kPreviewWidth) / w, double(pixelsHigh) / h);
        // Window and viewport let the elements draw in label units, while the painter maps them to
        // the bitmap's pixels.
        painter.setWindow(0, 0, w, h);
        painter.setViewport(0, 0, int(std::lround(w * scale)), int(std::lround(h * scale)));
        const CRect label(0, 0, w, h);
        painter.fillRect(label.ToQRect(), Qt::white);
        if (auto* canvas = dynamic_cast<CDesignView*>(g_DesignWnd))
            canvas->DrawBackground(painter);
        // The canvas may be showing the print appearance itself: it is given back.
        const bool wasPrintAppearance = g_ElementList.GetPrintAppearance();
        g_ElementList.SetPrintAppearance(g_DesignWnd, true);
        CDC dc(&painter);
        // Later drawing covers earlier drawing, so the regions drawn with 1 lie beneath the
        // elements and those drawn with 0 on top of them.
        g_ElementList.DrawRegions(dc, label, 1);
        g_ElementList.DrawElements(dc, label);
        g_ElementList.DrawRegions(dc, label, 0);
        g_ElementList.SetPrintAppearance(g_DesignWnd, wasPrintAppearance);
    }
    // The turns for orientation and print direction add up, and mirroring comes last. The order
    // matters, since mirroring before a quarter turn gives a different picture.
    if (g_Printer.GetOrientation() == 2)
        m_preview.Rotate(9000);
    if (g_Printer.GetSettings().printDirection == 1)
        m_preview.Rotate(18000);
    if (g_Printer.GetSettings().mirrorImage)
        m_preview.Mirror();
    m_previewCurrent = true;
}

// Computes the rectangles that paintEvent draws when a model with a print width is known.
// Otherwise it only clears m_hasDiagram, and paintEvent falls back to the fitted preview.
void CSettingsView::LayoutDiagram()
{
    const tagPRINTERDATA* model = g_Printer.GetModel();
    // The scale follows the model's head; without one there is nothing to
    // scale the media to.
    m_hasDiagram = model && model->maxPrintWidth > 0;
    if (!m_hasDiagram)
        return;
    const tagPAPERINFO& stock = g_Paper.m_current;
    int length = stock.height;
    // For variable-length stock the length comes from m_extent, on the side that PrintedExtent
    // replaced for this orientation.
    if (stock.variableLength && !g_ElementList.IsEmpty())
        length = g_Printer.GetOrientation() == 1 ? m_extent.height() : m_extent.width();
    // The maximum print width is taken as the model holds it, in dots.
    const double sx = kBandWidth / (model->maxPrintWidth * 1.2);
    // If either resolution is not positive, the horizontal scale serves for both directions, which
    // also avoids dividing by zero.
    const double sy = g_PixelsPerMmX > 0 && g_PixelsPerMmY > 0 ? sx * (g_PixelsPerMmX / g_PixelsPerMmY) : sx;
    // The factor 1.2 leaves room beside the strip. With a maximum print width of 832, media 800
    // wide scale to 150 pixels, the offset is 18 and the strip starts at 83. Media wider than the
    // band give a negative offset and overhang it on both sides.
    const int media = Scaled(g_Paper.GetMediaWidth(), sx);
    const int offset = (kBandWidth - media) / 2;
    m_media.left = kBandLeft + offset;
    m_media.top = kBandTop;
    m_media.right = m_media.left + media;
    // The strip shows one label length with a gap above and below it. The label rectangle
    // therefore starts one gap down.
    m_media.bottom = m_media.top + Scaled(length + 2 * stock.gapSize, sy);
    m_label.left = m_media.left + Scaled(stock.leftMargin, sx);
    m_label.top = m_media.top + Scaled(stock.gapSize, sy);
    m_label.right = m_label.left + Scaled(stock.width, sx);
    m_label.bottom = m_label.top + Scaled(length, sy);
    m_pitch = Scaled(stock.horizontalPitch, sx);
}

void CSettingsView::paintEvent(QPaintEvent*)
{
    RenderPreview();
    QPainter painter(this);
    const QRect place = m_placeholder->geometry();
    // The clip is set before the translation, while coordinates are still those of the pane. From
    // the translation on, the placeholder's corner is the origin, as LayoutDiagram assumes.
    painter.setClipRect(place);
    painter.translate(place.topLeft());
    if (!m_hasDiagram) {
        // The preview alone, fitted into the band.
        if (!m_preview.IsAllocated())
            return;
        // The smaller ratio makes the preview fit both ways. A preview of 500 by 250 in the
        // 220-pixel placeholder gives 0.374 across and 0.768 down, so 0.374 is used and it is
        // drawn 93 pixels high.
        const double scale = std::min(
            double(kBandWidth) / m_preview.Width(), double(place.height() - 2 * kBandTop) / m_preview.Height());
        const int w = int(m_preview.Width() * scale), h = int(m_preview.Height() * scale);
        const int left = kBandLeft + (kBandWidth - w) / 2;
        m_preview.Paint(painter, CRect(left, kBandTop, left + w, kBandTop + h));
        return;
    }
    if (!m_background.isNull())
        painter.drawImage(QRect(QPoint(0, 0), place.size()), m_background,
            QRect(0, 0, m_background.width() - 1, m_background.height() - 1));
    painter.setPen(QPen(kMediaColour, 1));
    painter.setBrush(kMediaColour);
    // A one-pixel pen makes drawRect cover one pixel more than the size it is given, hence the 1
    // taken off each side.
    painter.drawRect(m_media.left, m_media.top, m_media.Width() - 1, m_media.Height() - 1);
    // A copy is shifted from column to column, so m_label keeps its place for the next paint. At
    // least one label is drawn even when the stock states no columns.
    CRect label = m_label;
    for (int column = 0; column < std::max(g_Paper.m_current.columns, 1); ++column) {
        m_preview.Paint(painter, label);
        label.OffsetRect(m_pitch, 0);
    }
}
