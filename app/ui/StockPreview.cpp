#include "app/ui/StockPreview.h"

#include <QDialog>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace
{
int PreviewScaled(double value, double k)
{
    return int(std::trunc(value * k + 0.5));
}

ModalDialogRunner& Runner()
{
    static ModalDialogRunner runner;
    return runner;
}
}

void SetModalDialogRunner(ModalDialogRunner runner) { Runner() = std::move(runner); }

int RunModalDialog(QDialog& dialog)
{
    if (Runner())
        return Runner()(dialog);
    return dialog.exec();
}

void DrawStockPreview(QPainter& painter, const QRect& box, const StockPreviewFigures& f, bool wizard,
                      const QImage* picture)
{
    painter.save();
    if (wizard) {
        const QColor frame(196, 207, 210);
        painter.setPen(frame);
        painter.setBrush(frame);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
    }
    const double e = f.gapType == 0 ? f.gapSize : 0;
    const double W = (f.columns - 1) * f.pitch + 2 * f.leftMargin + f.width;
    const double H = 3 * f.height + 4 * e;
    if (W <= 0 || H <= 0) {
        painter.restore();
        return;
    }
    const double k = std::min(0.8 * box.width() / W, 0.8 * box.height() / H);
    const int mw = PreviewScaled(W, k), mh = PreviewScaled(H, k);
    const QRect media(box.left() + (box.width() - mw) / 2, box.top() + (box.height() - mh) / 2, mw, mh);
    const QColor paper = wizard ? QColor(243, 243, 161) : QColor(255, 255, 120);
    painter.setPen(paper);
    painter.setBrush(paper);
    painter.drawRect(media.adjusted(0, 0, -1, -1));

    const QRect first(media.left() + PreviewScaled(f.leftMargin, k), media.top() + PreviewScaled(e, k),
        PreviewScaled(f.width, k), PreviewScaled(f.height, k));
    const int corner = PreviewScaled(f.cornerRadius * 2, k);
    const auto outline = [&](const QRect& r) {
        const QRect inside = r.adjusted(0, 0, -1, -1);
        if (f.shape == 1)
            painter.drawEllipse(inside);
        else
            painter.drawRoundedRect(inside, corner / 2.0, corner / 2.0);
    };
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < f.columns; ++j) {
            const QRect label = first.translated(PreviewScaled(j * f.pitch, k), PreviewScaled(i * (f.height + e), k));
            painter.setPen(Qt::black);
            painter.setBrush(Qt::white);
            outline(label);
            if (picture && !picture->isNull() && !label.isEmpty()) {
                const QSize fitted = picture->size().scaled(label.size(), Qt::KeepAspectRatio);
                const QRect target(label.left() + (label.width() - fitted.width()) / 2,
                                   label.top() + (label.height() - fitted.height()) / 2, fitted.width(),
                                   fitted.height());
                painter.drawImage(target, *picture);
            }
            painter.setBrush(Qt::NoBrush);
            outline(label);
            if (f.gapType == 1) {
                const int F = PreviewScaled(f.gapSize, k);
                const int E = PreviewScaled(f.gapOffset, k);
                int top = 0;
                if (wizard)
                    top = label.top() + E;
                else if (E < 0)
                    top = label.top() - E - F;
                else
                    top = label.top() + label.height() - E - F;
                painter.fillRect(QRect(label.left(), top, label.width(), F), Qt::black);
            }
        }
    }
    painter.restore();
}
