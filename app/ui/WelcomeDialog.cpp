#include "app/ui/WelcomeDialog.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "app/core/RecentFileList.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"

namespace
{
const CRect kAreas[CWelcomeDialog::kAreaCount] = {
    { 290, 10, 591, 92 },
    { 290, 95, 591, 177 },
    { 290, 185, 591, 267 },
    { 290, 275, 591, 357 },
    { 14, 335, 34, 355 },
};
// Normal and hover pictures of the areas; area E is ticked or unticked.
const int kPictures[CWelcomeDialog::kAreaCount][2]
    = { { 478, 481 }, { 480, 483 }, { 479, 482 }, { 236, 237 }, { 484, 485 } };
const CRect kCloseBox(603, 0, 649, 18);
const CRect kFirstRow(16, 67, 225, 83);
const int kRowStep = 24;
// The rows' texts start here; the list column ends where the areas begin.
const int kTextX = 40;
const int kColumnRight = 290;
const QColor kHoverText(245, 132, 31);
const int kToolTipWidth = 400;
const int kUpdateCheckDelay = 500;

// The text broken into lines no wider than the width, after folder separators
// or blanks where it can, else between characters.
QString WrapToWidth(const QString& text, const QFontMetrics& metrics, int width)
{
    QStringList lines;
    QString line;
    int lastBreak = -1;
    for (const QChar c : text) {
        line += c;
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(' '))
            lastBreak = int(line.size());
        if (metrics.horizontalAdvance(line) <= width || line.size() == 1)
            continue;
        const int cut = lastBreak > 0 && lastBreak < line.size() ? lastBreak : int(line.size()) - 1;
        lines << line.left(cut);
        line = line.mid(cut);
        lastBreak = -1;
    }
    if (!line.isEmpty())
        lines << line;
    return lines.join(QLatin1Char('\n'));
}

// What the rows of the recent labels read. Where two would read the same (two
// labels of one name in folders that the shortened path leaves out), each
// shows as many of its last folders as tell it from the others.
QStringList RecentRowTexts(const CRecentFileList& recent)
{
    const QStringList& files = recent.Files();
    QStringList texts;
    for (int i = 0; i < files.size(); ++i)
        texts << recent.GetDisplayName(i);
    QList<QStringList> parts;
    for (const QString& file : files)
        parts << QDir::cleanPath(file).split(QLatin1Char('/'));
    const auto tail = [&parts](int i, qsizetype count) { return parts[i].mid(parts[i].size() - count); };
    QStringList distinct = texts;
    for (int i = 0; i < files.size(); ++i) {
        QList<int> alike;
        for (int j = 0; j < files.size(); ++j)
            if (j != i && !files[j].isEmpty() && texts[j] == texts[i])
                alike << j;
        if (files[i].isEmpty() || alike.isEmpty())
            continue;
        // The root stays in front; the rest is the shortest tail of its own.
        const qsizetype folders = parts[i].size() - 1;
        qsizetype count = 2;
        const auto shared = [&] {
            for (int j : alike)
                if (tail(j, count) == tail(i, count))
                    return true;
            return false;
        };
        while (count < folders && shared())
            ++count;
        distinct[i] = count >= folders
            ? QDir::cleanPath(files[i])
            : parts[i].first() + QStringLiteral("/.../") + tail(i, count).join(QLatin1Char('/'));
    }
    return distinct;
}
}

CWelcomeDialog::CWelcomeDialog(const CRecentFileList& recent, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("476"));
    setWindowTitle(LoadResString(57344));
    setFixedSize(kWidth, kHeight);
    setMouseTracking(true);
    setPalette(QPalette(QColor(27, 37, 49)));

    m_background = LoadResPicture(477);
    for (int i = 0; i < kAreaCount; ++i) {
        m_areas[i].rect = kAreas[i];
        m_areas[i].normal = LoadResPicture(kPictures[i][0]);
        m_areas[i].hover = LoadResPicture(kPictures[i][1]);
    }
    // The box shows the setting as it stands now.
    m_areas[kAreaE].hovered = g_WelcomeDialog == 0;
    m_rowIcon = LoadResPicture(486);
    m_openIcon = LoadResPicture(487);
    m_font = QFont(QStringLiteral("Arial"));
    m_font.setPointSize(9);
    m_openRow.text = QStringLiteral("Open another label...");
    BuildRows(recent);

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("timer541"));
    m_timer->setSingleShot(true);
    m_timer->setInterval(kUpdateCheckDelay);
    connect(m_timer, &QTimer::timeout, this, [this] { g_Printer.StartUpdateCheck(this); });
    m_timer->start();
}

CWelcomeDialog::~CWelcomeDialog() = default;

void CWelcomeDialog::BuildRows(const CRecentFileList& recent)
{
    CRect rect = kFirstRow;
    const auto add = [this, &rect](const QString& text, const QString& path) {
        m_labels.push_back({ text, path, rect, 0 });
        rect.OffsetRect(0, kRowStep);
    };
    const QStringList& files = recent.Files();
    const QStringList texts = RecentRowTexts(recent);
    for (int i = 0; i < files.size(); ++i)
        if (!files[i].isEmpty())
            add(texts[i], files[i]);
    const auto listed = [this](const QString& path) {
        const QString full = QFileInfo(path).absoluteFilePath();
        for (const tagLABELFILE& label : m_labels)
            if (QFileInfo(label.path).absoluteFilePath().compare(full, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!g_SamplesFolder.isEmpty()) {
        const QDir samples(g_SamplesFolder);
        const QStringList names = samples.entryList({ QStringLiteral("*.lab"), QStringLiteral("*.labz") },
            QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase);
        for (const QString& name : names) {
            if (m_labels.size() >= size_t(kMaxRows))
                break;
            const QString path = samples.filePath(name);
            if (!listed(path))
                add(name, path);
        }
    }
    m_openRow.rect = rect;
    m_openRow.rect.OffsetRect(0, 5);
    m_openRow.rect.right = kFirstRow.right;
}

namespace
{
CWelcomeDialog::Runner& WelcomeRunner()
{
    static CWelcomeDialog::Runner runner;
    return runner;
}
}

void CWelcomeDialog::SetRunner(Runner runner)
{
    WelcomeRunner() = std::move(runner);
}

int CWelcomeDialog::DoModal()
{
    if (WelcomeRunner())
        return WelcomeRunner()(*this);
    return exec();
}

void CWelcomeDialog::accept() { }

void CWelcomeDialog::reject()
{
    done(kBlankLabel);
}

CRect CWelcomeDialog::AreaRect(int area)
{
    return kAreas[area];
}

CRect CWelcomeDialog::CloseRect()
{
    return kCloseBox;
}

const QImage& CWelcomeDialog::ShownPicture(int area) const
{
    const HotArea& a = m_areas[area];
    return a.hovered ? a.hover : a.normal;
}

void CWelcomeDialog::Repaint(const CRect& rect)
{
    update(rect.ToQRect());
}

void CWelcomeDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!m_background.isNull())
        painter.drawImage(QRect(0, 0, kWidth, kHeight), m_background);
    for (int i = 0; i < kAreaCount; ++i) {
        const QImage& picture = ShownPicture(i);
        if (!picture.isNull())
            painter.drawImage(m_areas[i].rect.ToQRect(), picture);
    }
    painter.setFont(m_font);
    const int ascent = QFontMetrics(m_font).ascent();
    const auto text = [&painter, ascent](int x, int y, const QString& s, bool hover) {
        painter.setPen(hover ? kHoverText : QColor(Qt::white));
        painter.drawText(QPoint(x, y + ascent), s);
    };
    text(40, 335, QStringLiteral("Show this window at startup"), false);
    for (size_t row = 0; row < m_labels.size(); ++row) {
        const int y = kFirstRow.top + kRowStep * int(row);
        if (!m_rowIcon.isNull())
            painter.drawImage(QRect(kFirstRow.left, y, 16, 16), m_rowIcon);
        text(kTextX, y + 1, m_labels[row].text, m_labels[row].hover != 0);
    }
    if (!m_openIcon.isNull())
        painter.drawImage(QRect(m_openRow.rect.TopLeft(), QSize(16, 16)), m_openIcon);
    text(kTextX, m_openRow.rect.top, m_openRow.text, m_openRow.hover != 0);
}

void CWelcomeDialog::SetToolTip(const QString& text)
{
    m_toolTip = text;
    const QString shown = WrapToWidth(QDir::toNativeSeparators(text), QFontMetrics(QToolTip::font()), kToolTipWidth);
    setToolTip(shown);
    if (shown.isEmpty())
        QToolTip::hideText();
}

void CWelcomeDialog::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    for (int i = kAreaA; i <= kAreaD; ++i) {
        HotArea& area = m_areas[i];
        const bool inside = area.rect.PtInRect(point);
        if (inside == area.hovered)
            continue;
        area.hovered = inside;
        Repaint(area.rect);
        if (inside)
            SetToolTip(QString());
    }
    // A row's text may run on past its rectangle, up to the areas.
    const auto rowBand = [](const CRect& r) { return CRect(r.left, r.top, kColumnRight, r.bottom); };
    for (tagLABELFILE& label : m_labels) {
        const bool inside = label.rect.PtInRect(point);
        if (inside && !label.hover) {
            label.hover = 1;
            Repaint(rowBand(label.rect));
            SetToolTip(label.path);
        } else if (!inside && label.hover) {
            label.hover = 0;
            Repaint(rowBand(label.rect));
        }
    }
    const bool inside = m_openRow.rect.PtInRect(point);
    if (inside != (m_openRow.hover != 0)) {
        m_openRow.hover = inside ? 1 : 0;
        Repaint(rowBand(m_openRow.rect));
        if (inside)
            SetToolTip(QString());
    }
    QDialog::mouseMoveEvent(event);
}

void CWelcomeDialog::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    else
        QDialog::mousePressEvent(event);
}

void CWelcomeDialog::mouseDoubleClickEvent(QMouseEvent* event)
{
    // A double click counts as one click.
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint());
    else
        QDialog::mouseDoubleClickEvent(event);
}

void CWelcomeDialog::OnLButtonDown(QPoint point)
{
    HotArea& tick = m_areas[kAreaE];
    if (tick.rect.PtInRect(point)) {
        g_WelcomeDialog = g_WelcomeDialog ? 0 : 1;
        tick.hovered = g_WelcomeDialog == 0;
        Repaint(tick.rect);
        return;
    }
    if (m_areas[kAreaA].rect.PtInRect(point))
        return done(kWizard);
    if (m_areas[kAreaB].rect.PtInRect(point))
        return done(kVideoTutorials);
    if (m_openRow.rect.PtInRect(point))
        return done(kOpenDialog);
    if (m_areas[kAreaD].rect.PtInRect(point))
        return done(kBrowseLabels);
    if (m_areas[kAreaC].rect.PtInRect(point) || kCloseBox.PtInRect(point))
        return done(kBlankLabel);
    for (const tagLABELFILE& label : m_labels) {
        if (label.rect.PtInRect(point)) {
            m_path = label.path;
            return done(kOpenListedLabel);
        }
    }
}
