#pragma once

#include <QColor>
#include <QRect>

#include <functional>

class QDialog;
class QImage;
class QPainter;

// The figures a stock preview draws, in one length unit.
struct StockPreviewFigures {
    int shape = 0; // 0 rounded rectangle, 1 ellipse
    double cornerRadius = 0;
    double width = 0;
    double height = 0;
    double leftMargin = 0;
    int columns = 1;
    double pitch = 0;
    int gapType = 0;
    double gapSize = 0;
    double gapOffset = 0;
};

// Three rows of labels across the media, scaled into box. The wizard frames
// the box in its own colour and hangs a black mark from the label's top by
// the offset; the stock dialogs place it by the offset's sign and fit the
// picture (when one is given) into every label.
void DrawStockPreview(QPainter& painter, const QRect& box, const StockPreviewFigures& figures, bool wizard,
                      const QImage* picture = nullptr);

// Runs a modal dialog and answers its end code. Tests install a runner that
// drives the dialog instead of a blocking event loop.
using ModalDialogRunner = std::function<int(QDialog& dialog)>;
void SetModalDialogRunner(ModalDialogRunner runner);
int RunModalDialog(QDialog& dialog);
