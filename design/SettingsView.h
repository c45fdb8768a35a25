#pragma once

#include <QImage>
#include <QSize>

#include "design/ElementView.h"
#include "platform/Bitmap.h"
#include "platform/Geometry.h"

class QLabel;
class QPushButton;

// The settings pane (template 416), shown when nothing is selected: the
// figures of the stock and of the printer setup, a preview of the label as
// the printer will print it inside a diagram of the media passing the print
// head, and the buttons of the stock, printer and new-label commands.
//
// The preview is rendered once per refresh (initial update and
// UpdateLabelSettings); painting only copies it into each label of the
// diagram. Without a printer model the diagram is left out and the preview
// stands alone.
class CSettingsView : public CElementView
{
    Q_OBJECT
public:
    explicit CSettingsView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void UpdateLabelSettings() override;

    // The preview as rendered: 500 pixels wide before it is turned. It is
    // drawn when first wanted (a paint, or this), not each time the pane
    // is made or told the settings changed.
    const CBitmap& GetPreview()
    {
        RenderPreview();
        return m_preview;
    }
    // The diagram, in pixels from the top left corner of control 1638.
    bool HasDiagram() const { return m_hasDiagram; }
    const CRect& GetMediaRect() const { return m_media; }
    const CRect& GetLabelRect() const { return m_label; }
    int GetPitch() const { return m_pitch; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The label's extent as printed, in tenths: the stock's, or for a
    // variable length the printed elements plus the additional feed along
    // the feed.
    void PrintedExtent(int& width, int& height) const;
    void FillFields();
    void RenderPreview();
    void LayoutDiagram();
    QLabel* AddField(int controlId, const QString& caption, int unitCaptionId = 0);
    QPushButton* AddButton(int controlId, const QString& text, int command, bool post);

    QLabel* m_stockName;
    QLabel* m_width;
    QLabel* m_height;
    QLabel* m_gapType;
    QLabel* m_printer;
    QLabel* m_printerAgain;
    QLabel* m_printMethod;
    QLabel* m_speed;
    QLabel* m_density;
    QLabel* m_issueMode;
    QWidget* m_placeholder;

    QImage m_background;
    CBitmap m_preview;
    bool m_previewCurrent = false;
    // The label's extent as rendered into the preview, in tenths.
    QSize m_extent;
    bool m_hasDiagram = false;
    CRect m_media;
    CRect m_label;
    int m_pitch = 0;
};
