/*
 * Holds one run of text with its position and colour, and draws, measures and stores it. A run
 * either owns its font or borrows one, as the lines of a CText do, and that flag decides who may
 * change the font, who deletes it and what goes into the archive. Changes to the text or font made
 * here end in RecomputeWidths, because Draw places glyphs by the stored advances. A borrowed font
 * must outlive the run, and when its owner changes it the run has to be measured again, for
 * instance through SetFont.
 */
#include "model/TextBase.h"

#include <QGlyphRun>
#include <QPainterPath>

#include <new>

#include "model/Helpers.h"
#include "model/LogFont.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/ProgressDialog.h"

QV_IMPLEMENT_SERIAL(CTextBase, CObject)

namespace
{

// The red component sits in the lowest byte: 0x0000FF gives QColor(255, 0, 0).
QColor ColorOf(unsigned colorRef)
{
    return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// Returns null after a message when memory runs out, so even a run that owns its font may have
// none; hence the null checks throughout.
CLogFont* NewFont(const CLogFont* from)
{
    CLogFont* font = from ? new (std::nothrow) CLogFont(*from) : new (std::nothrow) CLogFont();
    if (!font)
        AppMessageBox(63000);
    return font;
}

// The glyphs of a text at the run's stored advances, the first cell's top-left at
// the origin.
QGlyphRun MakeGlyphRun(const QRawFont& raw, const QString& text, const std::vector<int>& advances)
{
    // Each position is the sum of the advances before it: advances 10 and 12 put three glyphs at x
    // 0, 10 and 22. Glyph positions lie on the baseline, so the ascent moves the cell's top to y
    // 0. A character the font lacks becomes glyph 0.
    QList<quint32> glyphs;
    QList<QPointF> positions;
    double x = 0;
    const double baseline = raw.ascent();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QList<quint32> g = raw.glyphIndexesForString(QString(text[i]));
        glyphs.append(g.isEmpty() ? 0 : g.first());
        positions.append(QPointF(x, baseline));
        x += i < qsizetype(advances.size()) ? advances[size_t(i)] : 0;
    }
    QGlyphRun run;
    run.setRawFont(raw);
    run.setGlyphIndexes(glyphs);
    run.setPositions(positions);
    return run;
}

} // namespace

CTextBase::CTextBase()
    : m_ownsFont(true)
    , m_font(NewFont(nullptr))
{
}

// The cast only fits the shared pointer type; the setters for height, point size and rotation
// leave a borrowed font alone.
CTextBase::CTextBase(const CLogFont* font, const QString& text)
    : m_ownsFont(false)
    , m_font(const_cast<CLogFont*>(font))
    , m_text(text)
{
    RecomputeWidths();
}

CTextBase::CTextBase(const CTextBase& other)
    : CObject()
    , m_ownsFont(other.m_ownsFont)
    , m_font(other.m_ownsFont ? (other.m_font ? NewFont(other.m_font) : nullptr) : other.m_font)
    , m_text(other.m_text)
    , m_x(other.m_x)
    , m_y(other.m_y)
    , m_color(other.m_color)
{
    RecomputeWidths();
}

CTextBase& CTextBase::operator=(const CTextBase& other)
{
    // Without this test, self-assignment would delete the font that is about to be copied.
    if (this == &other)
        return *this;
    // Must come before the flag is overwritten, since the old flag tells whether the old font is
    // to be deleted.
    ReleaseOwnFont();
    m_ownsFont = other.m_ownsFont;
    m_font = other.m_ownsFont ? (other.m_font ? NewFont(other.m_font) : nullptr) : other.m_font;
    m_text = other.m_text;
    m_x = other.m_x;
    m_y = other.m_y;
    m_color = other.m_color;
    RecomputeWidths();
    return *this;
}

CTextBase::~CTextBase()
{
    ReleaseOwnFont();
}

void CTextBase::ReleaseOwnFont()
{
    if (m_ownsFont)
        delete m_font;
    m_font = nullptr;
}

int CTextBase::SetText(const QString& text)
{
    if (text != m_text) {
        m_text = text;
        RecomputeWidths();
    }
    return int(m_text.size());
}

void CTextBase::InsertChar(QChar c, int position)
{
    // A position outside the text appends.
    if (position < 0 || position > m_text.size())
        position = int(m_text.size());
    m_text.insert(position, c);
    RecomputeWidths();
}

void CTextBase::DeleteChar(int position)
{
    if (m_text.isEmpty())
        return;
    // A position outside the text removes the last character: in "abc", both -1 and 7 remove the
    // "c".
    if (position < 0 || position >= m_text.size())
        position = int(m_text.size()) - 1;
    m_text.remove(position, 1);
    RecomputeWidths();
}

void CTextBase::RecomputeWidths()
{
    // Cleared first, so a run left without text or font keeps no stale advances.
    m_advances.clear();
    if (m_text.isEmpty() || !m_font)
        return;
    m_font->GetCharWidths(m_text, m_advances);
}

void CTextBase::SetFont(const CLogFont* font)
{
    // An owner copies the description into its own font and ignores null; a borrower just points
    // at the new font, null included. Passing the same borrowed font again still measures the run
    // anew.
    if (m_ownsFont) {
        if (font && m_font)
            *m_font = *font;
        else if (font)
            m_font = NewFont(font);
    } else {
        m_font = const_cast<CLogFont*>(font);
    }
    RecomputeWidths();
}

void CTextBase::SetLogFont(const LOGFONT* lf)
{
    if (!m_ownsFont || !m_font)
        return;
    m_font->SetLogFont(lf);
    RecomputeWidths();
}

int CTextBase::SetHeight(int height)
{
    // A run that cannot change its font hands the requested height back; SetPointSize returns 0
    // instead.
    if (!m_ownsFont || !m_font)
        return height;
    if (height != m_font->m_logFont.lfHeight) {
        m_font->SetHeight(height, true);
        RecomputeWidths();
    }
    return m_font->m_logFont.lfHeight;
}

int CTextBase::SetPointSize(double points)
{
    if (!m_ownsFont || !m_font)
        return 0;
    m_font->SetHeight(m_font->PointsToHeight(points), true);
    RecomputeWidths();
    return m_font->m_logFont.lfHeight;
}

void CTextBase::SetRotation(int degrees)
{
    if (!m_ownsFont || !m_font)
        return;
    m_font->SetRotation(degrees);
    RecomputeWidths();
}

int CTextBase::GetWidth(int count) const
{
    if (!m_font)
        return 0;
    // A negative count measures the whole text.
    return m_font->GetTextWidth(count < 0 ? m_text : m_text.left(count));
}

int CTextBase::GetLeadingUnderhang(int count) const
{
    if (!m_font)
        return 0;
    return m_font->GetLeadingUnderhang(count < 0 ? m_text : m_text.left(count));
}

bool CTextBase::DrawsStretched(bool plain) const
{
    // Plain drawing never stretches, and neither does a width ratio of exactly 1.
    return !plain && m_font && m_font->IsBitmapFont() && m_font->m_size != m_font->m_widthIndex
        && m_font->GetWidthRatio() != 1.0;
}

void CTextBase::Draw(CDC& dc, const CRect&, bool plain) const
{
    QPainter* painter = dc.Painter();
    if (m_text.isEmpty() || !m_font || !painter)
        return;
    const QRawFont raw = m_font->MakeRawFont();
    if (!raw.isValid())
        return;
    painter->save();
    // The run turns about the top-left of its first cell, clockwise on the label.
    painter->translate(m_x, m_y);
    painter->rotate(m_font->GetRotation());
    const QGlyphRun run = MakeGlyphRun(raw, m_text, m_advances);
    if (!DrawsStretched(plain)) {
        painter->setPen(ColorOf(m_color));
        painter->drawGlyphRun(QPointF(0, 0), run);
    } else {
        // The outline of the text, stretched in the direction of writing from
        // its start by the width ratio, then filled.
        QPainterPath path;
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size(); ++i)
            path.addPath(raw.pathForGlyph(glyphs[i]).translated(positions[i]));
        const double ratio = m_font->GetWidthRatio();
        double minX = 0;
        // Makes the first point set the minimum, so an outline lying wholly right of 0 is not
        // anchored at 0.
        bool first = true;
        for (int i = 0; i < path.elementCount(); ++i) {
            const double x = path.elementAt(i).x;
            if (first || x < minX)
                minX = x;
            first = false;
        }
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element e = path.elementAt(i);
            // Curve control points are elements too, so shapes and gaps widen together. With minX
            // 2 and ratio 1.5, x 10 moves to 2 + 1.5 * 8 = 14; the left edge stays put.
            if (e.x > minX)
                path.setElementPositionAt(i, minX + ratio * (e.x - minX), e.y);
        }
        painter->setPen(Qt::NoPen);
        painter->setBrush(ColorOf(m_color));
        painter->drawPath(path);
    }
    painter->restore();
}

void CTextBase::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteInt32(m_ownsFont ? 1 : 0);
        ar.WriteString(m_text);
        ar.WriteInt32(m_x);
        ar.WriteInt32(m_y);
        // Font and colour are stored for owners only; a borrowing run is given its font again by
        // its holder.
        if (m_ownsFont) {
            if (m_font) {
                m_font->Serialize(ar);
            } else {
                // A default font keeps the record's layout the same, so the colour is still found
                // after it.
                CLogFont fallback;
                fallback.Serialize(ar);
            }
            ar.WriteUInt32(m_color);
        }
    } else {
        const bool owns = ar.ReadInt32() != 0;
        m_text = ar.ReadString();
        m_x = ar.ReadLength();
        m_y = ar.ReadLength();
        if (owns) {
            if (!m_ownsFont || !m_font)
                m_font = NewFont(nullptr);
            m_ownsFont = true;
            if (m_font)
                m_font->Serialize(ar);
            else {
                // Reads past the stored font when none could be allocated, so the following fields
                // stay aligned.
                CLogFont scratch;
                scratch.Serialize(ar);
            }
            m_color = ar.ReadUInt32();
        } else if (m_ownsFont) {
            // Leaves the run without font or advances until SetFont lends it one.
            ReleaseOwnFont();
            m_ownsFont = false;
        }
        RecomputeWidths();
    }
    // One step per run, which matches CText counting its lines plus one.
    if (g_ProgressDlg)
        g_ProgressDlg->StepIt();
}
