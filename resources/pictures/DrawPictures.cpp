// Draws the program's pictures at build time: the splash screen ("Splash.dib",
// a Windows bitmap read beside the program) and the welcome dialog's
// background, buttons and icons, the print pane's print icon and the record
// navigator's buttons (PNG files that go into the resource file as
// pictures/<number>.png).
//
// usage: quorvane_draw_pictures PICTURE_FOLDER SPLASH_FILE
//        quorvane_draw_pictures --repack FOLDER PNG_FILE...
//   writes the committed pictures again into FOLDER as the drawn ones are
//   written: same pixels, rows stored unfiltered.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include "platform/png/UnfilteredPng.h"

#include <cstdio>
#include <functional>

namespace
{
const QColor kNight(27, 37, 49); // the dialog's and splash's ground
const QColor kPanel(41, 55, 71);
const QColor kPanelHover(50, 68, 88);
const QColor kEdge(63, 81, 101);
const QColor kOrange(245, 132, 31); // the program's accent, also the hover text of the welcome rows
const QColor kMist(176, 190, 204); // quiet text
const QColor kPaper(250, 250, 247);

QString g_family = QStringLiteral("Liberation Sans");

QFont Face(int pixels, bool bold = false)
{
    QFont font(g_family);
    font.setPixelSize(pixels);
    font.setBold(bold);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QImage Canvas(int width, int height, const QColor& fill = Qt::transparent)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(fill);
    return image;
}

bool Save(const QImage& image, const QString& path, const char* format)
{
    QString why;
    if (qstrcmp(format, "PNG") == 0 ? WriteUnfilteredPng(image, path, &why) : image.save(path, format))
        return true;
    std::fprintf(stderr, "cannot write %s %s\n", qPrintable(path), qPrintable(why));
    return false;
}

// The committed pictures are written again as the drawn ones are, into the
// build's picture folder, with the same pixels.
int Repack(const QDir& folder, const QStringList& files)
{
    if (!QDir().mkpath(folder.path()))
        return 1;
    for (const QString& file : files) {
        const QImage picture(file, "PNG");
        if (picture.isNull()) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file));
            return 1;
        }
        if (!Save(picture, folder.filePath(QFileInfo(file).fileName()), "PNG"))
            return 1;
    }
    return 0;
}

// A label with a barcode: the program's mark.
void DrawLabelMark(QPainter& p, const QRectF& r, const QColor& ink)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    const qreal radius = r.width() / 10;
    p.drawRoundedRect(r, radius, radius);
    // the punched hole of a hanging tag
    p.setBrush(ink);
    const qreal hole = r.width() / 12;
    p.drawEllipse(QPointF(r.left() + r.width() * 0.14, r.top() + r.height() * 0.2), hole, hole);
    // two text lines
    const qreal left = r.left() + r.width() * 0.28;
    const qreal line = r.height() / 14;
    p.drawRect(QRectF(left, r.top() + r.height() * 0.14, r.width() * 0.6, line));
    p.drawRect(QRectF(left, r.top() + r.height() * 0.30, r.width() * 0.42, line));
    // bars of a barcode: widths in modules
    const int bars[] = { 2, 1, 1, 3, 1, 2, 2, 1, 1, 1, 3, 2, 1, 1, 2, 1, 1, 3, 2, 1 };
    int modules = 0;
    for (int b : bars)
        modules += b;
    const qreal module = r.width() * 0.76 / modules;
    qreal x = r.left() + r.width() * 0.12;
    for (size_t i = 0; i < std::size(bars); ++i) {
        if (i % 2 == 0)
            p.drawRect(QRectF(x, r.top() + r.height() * 0.48, bars[i] * module, r.height() * 0.38));
        x += bars[i] * module;
    }
    p.restore();
}

// Background of the welcome dialog (bitmap 477), 650 x 367: the rows, the
// buttons and the start-up box are painted over it by the dialog.
QImage Background()
{
    QImage image = Canvas(650, 367, kNight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 0, 367);
    shade.setColorAt(0, QColor(33, 46, 61));
    shade.setColorAt(1, kNight);
    p.fillRect(image.rect(), shade);
    // the program's mark and name above the list of labels
    DrawLabelMark(p, QRectF(16, 14, 30, 22), kNight);
    p.setPen(Qt::white);
    p.setFont(Face(20, true));
    p.drawText(QPointF(54, 33), QStringLiteral("Quorvane"));
    p.setPen(kMist);
    p.setFont(Face(11));
    p.drawText(QPointF(16, 58), QStringLiteral("Recent and sample labels"));
    p.setPen(QPen(kEdge, 1));
    p.drawLine(QPointF(16, 62.5), QPointF(266, 62.5));
    p.drawLine(QPointF(276.5, 14), QPointF(276.5, 343));
    p.drawLine(QPointF(16, 326.5), QPointF(266, 326.5));
    // the close box in the top right corner (603, 0, 649, 18)
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 64, 48));
    p.drawRect(QRectF(603, 0, 46, 18));
    p.setPen(QPen(Qt::white, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(622, 5), QPointF(630, 13));
    p.drawLine(QPointF(630, 5), QPointF(622, 13));
    return image;
}

// One of the four choices (301 x 82): a panel with a sign, a title and a line
// of explanation; the hover picture lights the panel and draws it in orange.
QImage Choice(const QString& title, const QString& line, const std::function<void(QPainter&, const QColor&)>& sign,
    bool hover)
{
    QImage image = Canvas(301, 82);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(hover ? kOrange : kEdge, hover ? 2 : 1));
    p.setBrush(hover ? kPanelHover : kPanel);
    p.drawRoundedRect(QRectF(1, 1, 299, 80), 7, 7);
    p.save();
    p.translate(16, 17);
    sign(p, hover ? kOrange : Qt::white);
    p.restore();
    p.setPen(hover ? kOrange : Qt::white);
    p.setFont(Face(16, true));
    p.drawText(QPointF(84, 36), title);
    p.setPen(kMist);
    p.setFont(Face(12));
    p.drawText(QPointF(84, 57), line);
    return image;
}

// The signs of the choices, each in a 48 x 48 square.
void WizardSign(QPainter& p, const QColor& ink)
{
    DrawLabelMark(p, QRectF(0, 10, 38, 30), kPanel);
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(26, 34), QPointF(44, 6));
    p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
    for (const QLineF& ray : { QLineF(44, 0, 44, 3), QLineF(48, 6, 46, 6), QLineF(38, 3, 40, 4) })
        p.drawLine(ray);
}

void VideoSign(QPainter& p, const QColor& ink)
{
    p.setPen(QPen(ink, 3));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(3, 3, 42, 42));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    QPainterPath play;
    play.moveTo(19, 14);
    play.lineTo(35, 24);
    play.lineTo(19, 34);
    play.closeSubpath();
    p.drawPath(play);
}

void BlankSign(QPainter& p, const QColor& ink)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(2, 6, 40, 32), 4, 4);
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(40, 32), QPointF(40, 46));
    p.drawLine(QPointF(33, 39), QPointF(47, 39));
}

void BrowseSign(QPainter& p, const QColor& ink)
{
    // a label standing in an open folder
    p.setPen(Qt::NoPen);
    p.setBrush(ink.darker(150));
    QPainterPath back;
    back.moveTo(2, 8);
    back.lineTo(16, 8);
    back.lineTo(20, 13);
    back.lineTo(44, 13);
    back.lineTo(44, 40);
    back.lineTo(2, 40);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kPanel);
    p.drawRect(QRectF(5, 16, 36, 21));
    DrawLabelMark(p, QRectF(9, 12, 28, 20), kNight);
    p.setBrush(ink);
    QPainterPath front;
    front.moveTo(2, 24);
    front.lineTo(44, 24);
    front.lineTo(44, 40);
    front.lineTo(2, 40);
    front.closeSubpath();
    p.drawPath(front);
}

// The show-at-start-up box (20 x 20), ticked or not.
QImage TickBox(bool ticked)
{
    QImage image = Canvas(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(ticked ? kOrange : kPanel);
    p.drawRoundedRect(QRectF(2.75, 2.75, 14.5, 14.5), 3, 3);
    if (ticked) {
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({ QPointF(6, 10), QPointF(9, 13.5), QPointF(14.5, 6.5) }));
    }
    return image;
}

// The icon of a label row (16 x 16).
QImage RowIcon()
{
    QImage image = Canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    DrawLabelMark(p, QRectF(0.5, 2.5, 15, 11), kNight);
    return image;
}

// The icon of "Open another label..." (16 x 16): an open folder.
QImage OpenIcon()
{
    QImage image = Canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 104, 22));
    QPainterPath back;
    back.moveTo(1, 3);
    back.lineTo(6, 3);
    back.lineTo(7.5, 5);
    back.lineTo(14, 5);
    back.lineTo(14, 13);
    back.lineTo(1, 13);
    back.closeSubpath();
    p.drawPath(back);
    p.setBrush(kOrange);
    QPainterPath front;
    front.moveTo(3.5, 7);
    front.lineTo(15.5, 7);
    front.lineTo(13, 13);
    front.lineTo(1, 13);
    front.closeSubpath();
    p.drawPath(front);
    return image;
}

// The print buttons' icon, 20 x 20: a label printer with a label coming out.
QImage PrintIcon()
{
    QImage image = Canvas(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kNight, 1));
    p.setBrush(kEdge);
    p.drawRoundedRect(QRectF(1.5, 4.5, 17, 9), 2, 2);
    p.setBrush(kPaper);
    p.drawRect(QRectF(4.5, 11.5, 11, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(kNight);
    for (const qreal x : { 6.0, 8.0, 9.0, 11.0, 13.0 })
        p.drawRect(QRectF(x, 13, 1, 4));
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(15.5, 7.5), 1.3, 1.3);
    p.end();
    return image;
}

// The splash screen, 400 x 240.
QImage Splash()
{
    QImage image = Canvas(400, 240, kNight);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient shade(0, 0, 400, 240);
    shade.setColorAt(0, QColor(36, 50, 66));
    shade.setColorAt(1, kNight);
    p.fillRect(image.rect(), shade);
    p.save();
    p.translate(268, 58);
    p.rotate(-8);
    DrawLabelMark(p, QRectF(0, 0, 104, 76), kNight);
    p.restore();
    p.setPen(Qt::white);
    p.setFont(Face(40, true));
    p.drawText(QPointF(26, 96), QStringLiteral("Quorvane"));
    p.setPen(kOrange);
    p.setFont(Face(17));
    p.drawText(QPointF(28, 126), QStringLiteral("Label design for ZPL printers"));
    p.setPen(kMist);
    p.setFont(Face(12));
    p.drawText(QPointF(28, 212), QStringLiteral("Version 6.02"));
    p.fillRect(QRectF(0, 232, 400, 8), kOrange);
    p.end();
    // A Windows bitmap without an alpha channel, as the splash reads it.
    return image.convertToFormat(QImage::Format_RGB888);
}

// The new-label wizard's pictures: the page header, the media kinds, the
// margin, gap and column diagrams, the orientations and media handling.
QImage WizardHeader()
{
    QImage image = Canvas(660, 480, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 660, 0);
    band.setColorAt(0, QColor(232, 238, 240));
    band.setColorAt(1, Qt::white);
    p.fillRect(QRectF(0, 0, 660, 95), band);
    p.fillRect(QRectF(0, 95, 660, 2), kOrange);
    DrawLabelMark(p, QRectF(580, 18, 56, 56), kEdge);
    p.fillRect(QRectF(0, 425, 660, 1), QColor(210, 214, 218));
    p.end();
    return image;
}

// A strip of media running down: kind 0 labels with gaps, 1 black marks, 2 continuous.
QImage MediaKind(int kind)
{
    QImage image = Canvas(150, 150, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF liner(35, 0, 80, 150);
    p.fillRect(liner, kind == 0 ? QColor(235, 225, 190) : kPaper);
    p.setPen(QPen(kEdge, 1.5));
    p.drawLine(liner.topLeft(), liner.bottomLeft());
    p.drawLine(liner.topRight(), liner.bottomRight());
    if (kind != 2) {
        for (int i = 0; i < 3; ++i) {
            const QRectF label(kind == 0 ? 41 : 35, 8 + i * 50, kind == 0 ? 68 : 80, 42);
            p.setBrush(kPaper);
            p.drawRoundedRect(label, kind == 0 ? 5 : 0, kind == 0 ? 5 : 0);
            if (kind == 1)
                p.fillRect(QRectF(35, label.bottom() + 1, 16, 7), Qt::black);
        }
    } else {
        p.setPen(QPen(kMist, 1, Qt::DashLine));
        for (int y = 50; y < 150; y += 50)
            p.drawLine(QPointF(38, y), QPointF(112, y));
    }
    p.end();
    return image;
}

// A diagram of two labels with the length of one kind marked in orange:
// 0 left margin, 1 gap, 2 space between columns.
QImage LengthDiagram(int kind)
{
    QImage image = Canvas(180, 180, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(10, 10, 160, 160), QColor(243, 243, 161));
    p.setPen(QPen(Qt::black, 1.5));
    p.setBrush(Qt::white);
    QRectF a, b;
    if (kind == 2) {
        a = QRectF(20, 40, 65, 100);
        b = QRectF(97, 40, 65, 100);
    } else {
        a = QRectF(kind == 0 ? 50 : 30, 20, 110, 60);
        b = a.translated(0, kind == 1 ? 80 : 70);
    }
    p.drawRoundedRect(a, 6, 6);
    p.drawRoundedRect(b, 6, 6);
    p.setPen(QPen(kOrange, 2.5));
    if (kind == 0)
        p.drawLine(QPointF(12, 50), QPointF(48, 50));
    else if (kind == 1)
        p.drawLine(QPointF(95, 82), QPointF(95, 98));
    else
        p.drawLine(QPointF(87, 90), QPointF(95, 90));
    p.end();
    return image;
}

// A label with a letter on it, turned by quarter turns, on a feed arrow.
QImage Orientation(int quarterTurns, int size)
{
    QImage image = Canvas(size, size, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const double s = size / 105.0;
    p.setPen(QPen(kMist, 2 * s));
    p.drawLine(QPointF(size / 2.0, 4 * s), QPointF(size / 2.0, size - 4 * s));
    p.drawLine(QPointF(size / 2.0, size - 4 * s), QPointF(size / 2.0 - 5 * s, size - 11 * s));
    p.drawLine(QPointF(size / 2.0, size - 4 * s), QPointF(size / 2.0 + 5 * s, size - 11 * s));
    p.translate(size / 2.0, size / 2.0);
    p.rotate(90.0 * quarterTurns);
    p.setPen(QPen(Qt::black, 1.5 * s));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(-35 * s, -25 * s, 70 * s, 50 * s), 5 * s, 5 * s);
    p.setFont(Face(int(30 * s), true));
    p.setPen(kOrange);
    p.drawText(QRectF(-35 * s, -25 * s, 70 * s, 50 * s), Qt::AlignCenter, QStringLiteral("AB"));
    p.end();
    return image;
}

// How labels leave the printer: 0 tear-off, 1 cutter, 2 peel-off.
QImage MediaHandling(int kind)
{
    QImage image = Canvas(150, 150, Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kEdge, 2));
    p.setBrush(QColor(200, 208, 214));
    p.drawRoundedRect(QRectF(15, 40, 80, 70), 6, 6);
    p.setBrush(kPaper);
    p.setPen(QPen(Qt::black, 1.5));
    if (kind == 2) {
        p.drawRect(QRectF(95, 70, 40, 5));
        p.drawRect(QRectF(100, 40, 30, 25));
    } else {
        p.drawRect(QRectF(95, 70, 40, 5));
        p.drawRect(QRectF(100, 60, 30, 15));
    }
    p.setPen(QPen(kOrange, 3));
    if (kind == 0)
        p.drawLine(QPointF(95, 62), QPointF(95, 85));
    else if (kind == 1)
        p.drawLine(QPointF(98, 55), QPointF(98, 90));
    else
        p.drawArc(QRectF(100, 20, 30, 30), 0, 180 * 16);
    p.end();
    return image;
}

// The stock selection's new-label button.
QImage NewLabelIcon()
{
    QImage image = Canvas(32, 32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kEdge, 1.5));
    p.setBrush(kPaper);
    p.drawRoundedRect(QRectF(3, 7, 22, 18), 3, 3);
    p.setPen(QPen(kOrange, 3));
    p.drawLine(QPointF(24, 3), QPointF(24, 15));
    p.drawLine(QPointF(18, 9), QPointF(30, 9));
    p.end();
    return image;
}
}

// The record navigator's buttons, 16 x 16: first, previous, next and last
// record (direction -1 or 1, with or without the end bar).
QImage RecordArrow(int direction, bool toEnd)
{
    QImage image = Canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kNight);
    if (direction < 0)
        p.translate(16, 0), p.scale(-1, 1);
    const qreal left = toEnd ? 3.5 : 5;
    QPainterPath arrow;
    arrow.moveTo(left, 3);
    arrow.lineTo(left + 7.5, 8);
    arrow.lineTo(left, 13);
    arrow.closeSubpath();
    p.drawPath(arrow);
    if (toEnd)
        p.drawRect(QRectF(11.5, 3, 2, 10));
    p.end();
    return image;
}

// The filter dialog's buttons that move fields between its two lists
// (16 x 16): an arrow with its shaft, to the right (453) or to the left (452).
QImage ListArrow(int direction)
{
    QImage image = Canvas(16, 16);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(kNight);
    if (direction < 0)
        p.translate(16, 0), p.scale(-1, 1);
    QPainterPath arrow;
    arrow.moveTo(2, 6.5);
    arrow.lineTo(8, 6.5);
    arrow.lineTo(8, 3);
    arrow.lineTo(14, 8);
    arrow.lineTo(8, 13);
    arrow.lineTo(8, 9.5);
    arrow.lineTo(2, 9.5);
    arrow.closeSubpath();
    p.drawPath(arrow);
    p.end();
    return image;
}

// One label per record: three labels of a roll, the front one with its barcode.
QImage RecordsIcon()
{
    QImage image = Canvas(20, 20);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kNight, 1));
    for (int i = 2; i >= 0; --i) {
        p.setBrush(i == 0 ? kPaper : kMist);
        p.drawRoundedRect(QRectF(1.5 + 2.5 * i, 7.5 - 2.5 * i, 12, 10), 1.5, 1.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(kNight);
    for (const qreal x : { 3.5, 5.5, 6.5, 8.5, 10.5 })
        p.drawRect(QRectF(x, 10, 1, 5));
    p.setBrush(kOrange);
    p.drawEllipse(QPointF(16.5, 16.5), 2.2, 2.2);
    p.end();
    return image;
}

int main(int argc, char* argv[])
{
    // Text needs the font database, which needs an application; no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a runtime folder; without the session's, one of this run's,
    // removed at its end, so that a build leaves nothing in /tmp.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    if (argc >= 3 && qstrcmp(argv[1], "--repack") == 0) {
        QStringList files;
        for (int i = 3; i < argc; ++i)
            files << QString::fromLocal8Bit(argv[i]);
        return Repack(QDir(QString::fromLocal8Bit(argv[2])), files);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PICTURE_FOLDER SPLASH_FILE\n       %s --repack FOLDER PNG_FILE...\n",
            argv[0], argv[0]);
        return 2;
    }
    // The metric twin of the dialogs' sans face, so that every build draws alike.
    for (const char* file : { "LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf" }) {
        const int id
            = QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/liberation2/") + file);
        if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
            g_family = QFontDatabase::applicationFontFamilies(id).first();
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(folder.path()))
        return 1;
    const auto png = [&folder](int number, const QImage& image) {
        return Save(image, folder.filePath(QStringLiteral("%1.png").arg(number)), "PNG");
    };
    bool ok = png(477, Background());
    const struct {
        int normal, hover;
        const char* title;
        const char* line;
        void (*sign)(QPainter&, const QColor&);
    } choices[] = {
        { 478, 481, "New label wizard", "Step by step to a label on your stock", WizardSign },
        { 480, 483, "Video tutorials", "Watch how labels are made", VideoSign },
        { 479, 482, "Blank label", "Start on an empty label", BlankSign },
        { 236, 237, "Browse labels", "Find a label in your folders", BrowseSign },
    };
    for (const auto& c : choices) {
        ok = png(c.normal, Choice(QString::fromLatin1(c.title), QString::fromLatin1(c.line), c.sign, false)) && ok;
        ok = png(c.hover, Choice(QString::fromLatin1(c.title), QString::fromLatin1(c.line), c.sign, true)) && ok;
    }
    ok = png(484, TickBox(true)) && ok;
    ok = png(485, TickBox(false)) && ok;
    ok = png(486, RowIcon()) && ok;
    ok = png(487, OpenIcon()) && ok;
    ok = png(429, PrintIcon()) && ok;
    ok = png(489, WizardHeader()) && ok;
    for (int i = 0; i < 3; ++i)
        ok = png(492 + i, MediaKind(i)) && ok;
    ok = png(499, LengthDiagram(0)) && ok;
    ok = png(501, LengthDiagram(1)) && ok;
    ok = png(503, LengthDiagram(2)) && ok;
    for (int i = 0; i < 4; ++i) {
        ok = png(311 + i, Orientation(i, 150)) && ok;
        ok = png(319 + i, Orientation(i, 105)) && ok;
    }
    ok = png(515, MediaHandling(0)) && ok;
    ok = png(516, MediaHandling(1)) && ok;
    ok = png(517, MediaHandling(2)) && ok;
    ok = png(519, NewLabelIcon()) && ok;
    ok = png(420, RecordArrow(-1, true)) && ok;
    ok = png(421, RecordArrow(-1, false)) && ok;
    ok = png(423, RecordArrow(1, false)) && ok;
    ok = png(424, RecordArrow(1, true)) && ok;
    ok = png(428, RecordsIcon()) && ok;
    ok = png(452, ListArrow(-1)) && ok;
    ok = png(453, ListArrow(1)) && ok;
    ok = Save(Splash(), QString::fromLocal8Bit(argv[2]), "BMP") && ok;
    return ok ? 0 : 1;
}
