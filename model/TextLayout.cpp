// Layout of the text element: line height, wrapping and fitting in a box,
// justification, rotation, bounds, drawing, and creating and resizing it with
// the mouse.
#include "model/Text.h"

#include <QPolygon>

#include <algorithm>
#include <cmath>

#include "app/core/Preferences.h"
#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "platform/Archive.h"

namespace
{

// Lengths of a layout stay within a thousand label extents, however many
// lines of however tall a font, so that sums of them still fit an int.
int LayoutTrunc(double v)
{
    constexpr double kLimit = 1000.0 * kMaxLabelExtent;
    // Clamped while still a double, because converting a double outside the int range is
    // undefined. The cut is toward zero, so callers add 0.5 first to round a positive length to
    // the nearest unit.
    return int(std::clamp(std::trunc(v), -kLimit, kLimit));
}

// A run's width in label units from its width in hundredths.
int RunWidth(const CTextBase& run)
{
    // Ten hundredths make one label unit, and the 5 rounds to the nearest: 1234 gives 123, 1235
    // gives 124.
    return (run.GetWidth() + 5) / 10;
}

// Most rounds the bisection can take: each round halves a step, so a search
// over heights of label size ends long before; this only stops a font whose
// snapping does not settle from turning for ever.
constexpr int kMaxFitRounds = 64;

} // namespace

// The pitch from the top of one line to the top of the next. Layout and WrapToBox both take it
// from here, so what was found to fit is also what gets placed.
int CText::GetLineHeight() const
{
    const int cell = GetCell();
    // A spacing value below the smallest the modes accept (1) is taken as that
    // smallest value, so that a stored 0 cannot divide by zero.
    const int v = std::max(1, m_lineSpacing);
    switch (m_lineSpacingMode) {
    case 1:
        // The spacing is a percentage of the cell: a cell of 40 at 150 gives 60.
        return LayoutTrunc(cell / 100.0 * v + 0.5);
    case 2:
        // The spacing is a number of lines per inch, an inch being 254 label units: 6 gives 42.33,
        // hence 42. The cell plays no part, so lines may overlap.
        return LayoutTrunc(1.0 / v * 254.0 + 0.5);
    default:
        return cell;
    }
}

void CText::Layout(CView* view, bool skipFit)
{
    // The old bounds have to be invalidated before anything below moves them, or the text's former
    // place would not be repainted.
    if (view)
        InvalidateBounds(view, true);
    // Fitting changes the font height and rebuilds m_lines, so it must come before the line
    // height, cell and line count are read. With skipFit the present font and lines are kept and
    // just placed anew.
    if (m_fixedBox && !skipFit)
        FitFontToBox();

    const int lineHeight = GetLineHeight();
    const int cell = GetCell();
    const int runs = int(m_lines.size());
    const double descent = g_AddDescent ? 1.1 : 1.0;
    m_textRect.left = m_origin.x();
    m_textRect.top = m_origin.y();
    // The last line takes a cell, not a full pitch: three lines with pitch 50 and cell 40 from top
    // 100 end at 240, or at 244 with the descent allowance. The sum is made in double so that it
    // cannot overflow before LayoutTrunc limits it.
    m_textRect.bottom = LayoutTrunc((double(lineHeight) * (runs - 1) + m_textRect.top) + cell * descent);

    const double stretch = m_font.GetWidthRatio();
    int width = 0;
    for (const auto& line : m_lines)
        width = std::max(width, LayoutTrunc(stretch * RunWidth(*line) + 0.5));
    m_textRect.right = m_textRect.left + width;

    if (m_fixedBox) {
        // Text taller than the box is reported as ending at the box's bottom edge, and the
        // vertical justification below works with that reduced height.
        m_textRect.bottom = std::min(m_textRect.bottom, m_box.bottom);
        if (m_horzJustify != 0 || m_vertJustify != 0) {
            // Modes 1 and 3 both centre the block of text in the box: a block 300 wide in a box of
            // 500 moves right by 100. They part in the loop below, where 1 also centres each line
            // within the block while 3 leaves the lines flush left in it.
            if (m_horzJustify == 1 || m_horzJustify == 3)
                m_textRect.OffsetRect(LayoutTrunc((m_box.Width() - m_textRect.Width()) * 0.5 + 0.5), 0);
            else if (m_horzJustify == 2)
                m_textRect.OffsetRect(m_box.Width() - m_textRect.Width(), 0);
            if (m_vertJustify == 1)
                m_textRect.OffsetRect(0, LayoutTrunc((m_box.Height() - m_textRect.Height()) * 0.5 + 0.5));
            else if (m_vertJustify == 2)
                m_textRect.OffsetRect(0, m_box.Height() - m_textRect.Height());
        }
    }

    int y = m_textRect.top;
    // Lines are aligned against the width of the text block, not of the box, since the block
    // itself has already been moved inside the box. With mode 1, a line of 200 in a block of 300
    // starts 50 in from the block's left edge.
    const int textWidth = m_textRect.Width();
    for (auto& line : m_lines) {
        int x = m_textRect.left;
        if (g_HandleUnderhang)
            x += (line->GetLeadingUnderhang() + 5) / 10;
        const int lw = RunWidth(*line);
        if (m_horzJustify == 1)
            x += LayoutTrunc((textWidth - lw) * 0.5 + 0.5);
        else if (m_horzJustify == 2)
            x += textWidth - lw;
        line->m_x = x;
        line->m_y = y;
        y += lineHeight;
    }

    // Lines are placed as if upright, then each starting point is turned about m_origin.
    // m_textRect stays upright; RecalcBounds does the turning for the bounds.
    if (IsRotated()) {
        const int degrees = m_font.GetRotation();
        for (auto& line : m_lines) {
            QPoint p(line->m_x, line->m_y);
            RotatePoint(p, m_origin.x(), m_origin.y(), degrees);
            line->m_x = p.x();
            line->m_y = p.y();
        }
    }

    // Stored with the label: held to what the reader takes.
    for (int* edge : { &m_textRect.left, &m_textRect.top, &m_textRect.right, &m_textRect.bottom })
        *edge = HoldToLabelExtent(*edge);
    for (auto& line : m_lines) {
        line->m_x = HoldToLabelExtent(line->m_x);
        line->m_y = HoldToLabelExtent(line->m_y);
    }

    // The bounds follow the layout also without a window, so that a label
    // read or filled headless has the right extents.
    RecalcRects(view);
    if (view)
        InvalidateBounds(view, false);
}

// The next height above the given one that the font can take. Getting the same height back means
// there is none, which FitFontToBox reads as the end of its stepping.
int CText::NextSnappedHeight(int height) const
{
    // The first larger entry is the next size only as long as m_sizeList is in ascending order.
    for (int h : m_font.m_sizeList)
        if (h > height)
            return h;
    if (!m_font.m_sizeList.empty())
        return height;
    // Half points are a few label units apart at most.
    for (int h = height + 1; h <= height + 20; ++h) {
        const int snapped = Snap(h);
        if (snapped > height)
            return snapped;
    }
    return height;
}

// Searches for the largest height between m_minHeight and m_maxHeight at which WrapToBox succeeds,
// trying each height on m_font itself. It leaves m_font at the height found and m_lines wrapped
// for it; an empty text ends with no lines and the font untouched.
void CText::FitFontToBox()
{
    DeleteLines();
    if (m_text.isEmpty())
        return;
    const int minHeight = m_minHeight;
    const int maxHeight = m_maxHeight;
    int cur = std::max(minHeight, std::min(m_box.Height(), maxHeight));
    // other is the height of the previous round. Starting at twice cur makes a first success step
    // up by half of cur: 200 that fits is followed by 300, if m_maxHeight allows.
    int other = 2 * cur;
    int best = minHeight;
    bool prevFits = false;
    for (int round = 0; round < kMaxFitRounds; ++round) {
        cur = Snap(cur);
        m_font.SetHeight(cur, true);
        RecreateScreenFont();
        const bool fits = WrapToBox(m_box);
        int next = cur;
        bool stop = false;
        // Each round steps half the distance to the previous height, up after a fit and down after
        // a failure. With a minimum of 20 and a snap that changes nothing: 200 fails, 110 fits,
        // 155 fails, 132 fits, then 143 is tried.
        if (prevFits && fits) {
            next = Snap(std::min(cur + (cur - other) / 2, maxHeight));
            best = std::max(best, cur);
            stop = next == cur;
        } else if (prevFits) {
            // The previous height fitted and this one does not, so the answer lies between them.
            // When the midpoint snaps onto either end nothing is left to try, and the previous
            // height is the best.
            next = Snap(std::min(other + (cur - other) / 2, maxHeight));
            if (next == other || next == cur) {
                best = other;
                stop = true;
            }
        } else if (fits) {
            next = Snap(std::min(cur + (other - cur) / 2, maxHeight));
            best = std::max(best, cur);
            stop = next == cur;
        } else {
            // Two failures in a row, or a failure in the first round: go halfway down to the best
            // height known, which is the minimum until something has fitted.
            next = Snap(std::max(best + (cur - best) / 2, minHeight));
            if (next == minHeight || next == cur) {
                best = std::max(best, minHeight);
                stop = true;
            }
        }
        if (stop)
            break;
        other = cur;
        cur = next;
        prevFits = fits;
    }

    // The halving stops once half a step snaps back to where it is, which can
    // be one snapped height short of the largest that fits: step up while the
    // next one fits too.
    for (int round = 0; round < kMaxFitRounds; ++round) {
        const int up = NextSnappedHeight(best);
        if (up <= best || up > maxHeight)
            break;
        m_font.SetHeight(up, true);
        if (!WrapToBox(m_box))
            break;
        best = up;
    }

    // The last height tried may be one that failed, so the font goes back to the best one and the
    // lines are wrapped again to match it.
    m_font.SetHeight(best, true);
    RecreateScreenFont();
    // On failure WrapToBox leaves the lines it had made so far, and the trimming below works on
    // those. The text past that point has no line.
    if (WrapToBox(m_box))
        return;
    // Too long even at the smallest height: trim rather than refuse.
    if (!m_lines.empty()
        && qint64(m_lines.size()) * m_lines.front()->GetFont()->m_logFont.lfHeight > m_box.Height())
        m_lines.pop_back();
    // When WrapToBox gives up on a line that is too wide, the character that made it so is still
    // in the run, so one character is taken off.
    for (auto& line : m_lines)
        if (RunWidth(*line) > m_box.Width())
            line->DeleteChar(-1);
}

// Rebuilds m_lines by filling each line as far as the width allows, and tells whether the text
// fits the box at the present font height. A false result leaves a partial set of lines.
bool CText::WrapToBox(const CRect& box)
{
    DeleteLines();
    InsertLine(0, QString());
    int line = 0;
    int used = 0;
    qsizetype position = 0;
    const int lineHeight = GetLineHeight();
    const qsizetype length = m_text.size();
    bool stopped = false;
    while (position < length && !stopped && !m_lines.empty()) {
        const QChar c = m_text[position++];
        const bool lf = c == QLatin1Char('\n');
        CTextBase& run = *m_lines.back();
        if (!lf) {
            run.InsertChar(c, -1);
            if (RunWidth(run) <= box.Width())
                continue;
        }
        // On the last permitted line a line feed ends the text without failing it, so with a limit
        // of 1 "AB\nCD" can fit as "AB". Running out of width there does fail. A limit of -1 means
        // none.
        if (m_maxLines != -1 && line + 1 >= m_maxLines) {
            if (lf) {
                stopped = true;
                continue;
            }
            return false;
        }
        if (!lf) {
            const QString& t = run.m_text;
            const qsizetype blank = t.lastIndexOf(QLatin1Char(' '));
            const qsizetype comma = t.lastIndexOf(QLatin1Char(','));
            // Break at the last blank or comma, whichever is later; a word with neither cannot be
            // split and fails the fit. A comma stays on its line while a blank does not:
            // "red,blue" keeps 4 characters and "red blue" keeps 3.
            const qsizetype cut = std::max(blank, comma);
            if (cut < 0)
                return false;
            const qsizetype kept = cut == blank ? cut : cut + 1;
            // Steps back so that the characters cut off are read again for the next line. After
            // "red blue" that is 5 characters, blank included, and the loop below skips the blank.
            position -= t.size() - kept;
            run.SetText(t.left(kept));
        }
        used += lineHeight;
        if (used > box.Height())
            return false;
        ++line;
        if (!InsertLine(-1, QString()))
            return false;
        while (position < length && m_text[position] == QLatin1Char(' '))
            ++position;
    }
    // As in Layout, the last line needs a cell and the others a full pitch. The product is 64-bit
    // because many lines of a tall font could exceed an int.
    return qint64(lineHeight) * (qint64(m_lines.size()) - 1) + GetCell() <= box.Height();
}

// Wraps by the box width alone, whatever the height or m_maxLines. Unlike WrapToBox it splits a
// word that has no blank instead of failing.
void CText::WrapToWidth()
{
    DeleteLines();
    if (!InsertLine(0, QString()))
        return;
    for (QChar c : m_text) {
        if (c == QLatin1Char('\n')) {
            if (!InsertLine(-1, QString()))
                return;
            continue;
        }
        CTextBase& run = *m_lines.back();
        run.InsertChar(c, -1);
        if (RunWidth(run) <= m_box.Width())
            continue;
        // A copy, because SetText changes the run's text while the tail is still needed for the
        // next line.
        const QString t = run.m_text;
        const qsizetype blank = t.lastIndexOf(QLatin1Char(' '));
        // The blank stays at the end of its line: "red blue" becomes "red " and "blue". With no
        // blank after the first character, just the overflowing character moves on.
        const qsizetype keep = blank >= 1 ? blank + 1 : t.size() - 1;
        run.SetText(t.left(keep));
        if (!InsertLine(-1, t.mid(keep)))
            return;
    }
}

// Makes the box at least one character wide and one cell high. It grows to the right and
// downwards, so the top-left corner stays put.
void CText::GrowBoxToMinimum()
{
    int h = 0;
    int w = 0;
    if (!m_lines.empty() && !m_text.isEmpty()) {
        h = GetCell();
        const CTextBase& first = *m_lines.front();
        w = first.m_advances.empty() ? 0 : first.m_advances.front();
        if (w == 0)
            w = m_font.m_textMetric.tmAveCharWidth;
    } else if (m_fixedBox) {
        // An empty fixed box is measured with the smallest permitted font, since the fit may go
        // down to that height. A copy is used so that m_font keeps its own height.
        CLogFont smallest(m_font);
        smallest.SetHeight(m_minHeight, true);
        h = smallest.m_textMetric.tmHeight + smallest.m_textMetric.tmExternalLeading;
        w = smallest.m_textMetric.tmAveCharWidth;
    } else {
        h = GetCell();
        w = m_font.m_textMetric.tmAveCharWidth;
    }
    if (m_box.Height() < h)
        m_box.bottom = m_box.top + h;
    if (m_box.Width() < w)
        m_box.right = m_box.left + w;
}

void CText::RecalcBounds(CView*)
{
    // A fixed box bounds the element even where the text fills less of it.
    CRect r = m_fixedBox ? m_box : m_textRect;
    if (IsRotated())
        RotateRect(r, m_font.GetRotation());
    m_bounds = r;
}

void CText::Draw(CDC& dc, const CRect& clip)
{
    if (!IsVisibleIn(dc, clip))
        return;
    QPainter* painter = dc.Painter();
    if (!painter || IsTracking(dc) || m_text.isEmpty()) {
        DrawSelectionMarks(dc);
        return;
    }
    // The dotted frame is a design aid, so it is left out when printing or when the print
    // appearance is shown. Its cosmetic pen of width 0 stays one pixel wide at any zoom.
    if (m_fixedBox && !dc.IsPrinting() && !(m_state & kStatePrintAppearance)) {
        QPoint corners[4];
        GetRotatedCorners(m_box.left, m_box.top, m_box.right, m_box.bottom, corners, m_font.GetRotation());
        painter->save();
        QPen pen(Qt::black, 0, Qt::DotLine);
        pen.setCosmetic(true);
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolygon(QPolygon({ corners[0], corners[1], corners[2], corners[3] }));
        painter->restore();
    }
    painter->save();
    painter->setFont(m_screenFont);
    const unsigned color = m_noPrint ? kNoPrintGrey : 0;
    for (auto& line : m_lines) {
        // The colour is set again at each drawing, so a change of m_noPrint shows without a new
        // layout.
        line->m_color = color;
        line->Draw(dc, clip);
    }
    painter->restore();
    DrawSelectionMarks(dc);
}

// ---- Creation with the mouse ------------------------------------------------

void CText::BeginCreate(CView* view, int x, int y)
{
    m_origin = g_GuideCtrl.SnapToGrid(x, y);
    m_box = CRect(m_origin.x(), m_origin.y(), m_origin.x(), m_origin.y());
    DeleteLines();
    if (InsertLine(0, QString())) {
        m_lines.front()->m_x = m_origin.x();
        m_lines.front()->m_y = m_origin.y();
    }
    m_maxLines = 1;
    ApplyValue(m_designText);
    Layout(view, true);
}

void CText::BeginBox(CView*, int x, int y)
{
    // Until EndCreate, m_origin is the fixed corner of the drag, from which TrackCreate spans the
    // box, and not necessarily its top-left.
    m_origin = g_GuideCtrl.SnapToGrid(x, y);
    m_box = CRect(m_origin.x(), m_origin.y(), m_origin.x(), m_origin.y());
    m_fixedBox = true;
}

void CText::TrackCreate(CView* view, int x, int y, bool)
{
    InvalidateBounds(view, true);
    const QPoint p = g_GuideCtrl.SnapToGrid(x, y);
    // The box always spans from the first point to the mouse, whichever side
    // of the first point the mouse is on now.
    m_box = CRect(std::min(m_origin.x(), p.x()), std::min(m_origin.y(), p.y()), std::max(m_origin.x(), p.x()),
        std::max(m_origin.y(), p.y()));
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CText::EndCreate(CView* view)
{
    InvalidateBounds(view, true);
    // The drag may have gone up or left from the first point, so the origin moves to the real
    // top-left corner, where Layout starts the text.
    m_origin = m_box.TopLeft();
    GrowBoxToMinimum();
    m_font.SetLinePitch(m_box.Height() / 2);
    int h = m_font.m_logFont.lfHeight;
    const int average = m_font.m_textMetric.tmAveCharWidth;
    // If fewer than four average characters fit across the box, the height shrinks in proportion
    // until four do: width 80, average 40 and height 100 give 50.
    if (average > 0 && m_box.Width() < 4 * average)
        h = LayoutTrunc(m_box.Width() * 0.25 / average * h + 0.5);
    m_font.SetHeight(std::min(m_maxHeight, std::max(m_minHeight, h)), true);
    RecreateScreenFont();
    DeleteLines();
    if (InsertLine(0, QString())) {
        m_lines.front()->m_x = m_origin.x();
        m_lines.front()->m_y = m_origin.y();
    }
    ApplyValue(m_designText);
    Layout(view, false);
}

// ---- Resizing ---------------------------------------------------------------

void CText::ApplyTrackRect(CView* view)
{
    const CRect& s = m_trackStart;
    const CRect& t = m_track;
    if (s == t)
        return;
    // A side that had no length has no ratio, so its scale is taken as 1.
    const double sx = s.Width() != 0 ? double(t.Width()) / s.Width() : 1.0;
    const double sy = s.Height() != 0 ? double(t.Height()) / s.Height() : 1.0;
    const CRect r = m_fixedBox ? m_box : m_textRect;
    int newWidth = r.Width();
    int newHeight = r.Height();
    switch (m_font.GetRotation()) {
    case 0:
    case 180:
        // The origin keeps its relative place along the side: origin 150 with the old left edge at
        // 100, the new one at 80 and a scale of 2 gives 180.
        m_origin.setX(LayoutTrunc((m_origin.x() - s.left) * sx + 0.5) + t.left);
        m_origin.setY(m_font.GetRotation() == 0 ? t.top : t.bottom);
        newWidth = LayoutTrunc(r.Width() * sx + 0.5);
        newHeight = LayoutTrunc(r.Height() * sy + 0.5);
        break;
    // At a quarter turn the text's width runs down the label, so the width follows the vertical
    // scale and the height the horizontal one.
    case 90:
    case 270:
        m_origin.setX(m_font.GetRotation() == 90 ? t.right : t.left);
        m_origin.setY(LayoutTrunc((m_origin.y() - s.top) * sy + 0.5) + t.top);
        newWidth = LayoutTrunc(r.Width() * sy + 0.5);
        newHeight = LayoutTrunc(r.Height() * sx + 0.5);
        break;
    default:
        // A text turned by another angle keeps its size: its box cannot be
        // mapped onto the upright tracking rectangle.
        break;
    }
    const int dW = newWidth - r.Width();
    const int dH = newHeight - r.Height();

    if (m_fixedBox) {
        m_box = CRect(m_origin.x(), m_origin.y(), m_origin.x() + newWidth, m_origin.y() + newHeight);
        // A plain move keeps the font and the line breaks; a new size needs a new fit.
        if (dW == 0 && dH == 0) {
            Layout(view, true);
        } else {
            Layout(view, false);
            GrowBoxToMinimum();
        }
        return;
    }

    const bool bitmap = m_font.IsBitmapFont();
    // Usable for bitmap fonts alone, as it reads the printer font's size table; each call below is
    // guarded by the bitmap flag. The index is clamped to the table.
    auto sizeValue
        = [this](int index) { return m_font.m_printerFont->sizeNumbers[size_t(std::clamp(index, 0, kFontSizes - 1))]; };
    if (dH != 0 && r.Height() > 0) {
        const int oldHeight = m_font.m_logFont.lfHeight;
        const int oldSize = bitmap ? sizeValue(m_font.m_size) : 0;
        m_font.SetHeight(LayoutTrunc(double(oldHeight) * newHeight / r.Height() + 0.5), false);
        // SetHeight may settle on the height the font already had; then there is nothing to
        // rebuild.
        if (m_font.m_logFont.lfHeight != oldHeight) {
            // Keeps the proportions of a bitmap font when both sides changed: if its size value
            // goes from 2 to 4, a width value of 3 becomes 6.
            if (bitmap && dW != 0 && oldSize > 0)
                m_font.SetWidthMagnification(
                    LayoutTrunc(double(sizeValue(m_font.m_size)) / oldSize * sizeValue(m_font.m_widthIndex) + 0.5));
            RecreateScreenFont();
            RefontLines();
        }
    } else if (dH == 0 && bitmap && dW != 0 && r.Width() > 0) {
        const int oldIndex = m_font.m_widthIndex;
        m_font.SetWidthMagnification(LayoutTrunc(double(newWidth) / r.Width() * sizeValue(oldIndex) + 0.5));
        if (m_font.m_widthIndex != oldIndex)
            RefontLines();
    }
    // The text rectangle is worked out again from the font size actually reached, so it may differ
    // from the rectangle the mouse drew.
    Layout(view, false);
}
