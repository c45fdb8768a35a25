#include "model/Image.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/core/Preferences.h"
#include "design/core/DesignWnd.h"
#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "model/MissingFile.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/PictureReader.h"
#include "platform/ProcessTimes.h"
#include "platform/ReadBounds.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "printing/Printer.h"
#include "variables/DataTree.h"

QV_IMPLEMENT_SERIAL(CImage, CElement)

namespace
{
// The resolution pictures are sized at before any printer model is chosen.
constexpr int kImageFallbackDpi = 203;
// The finest resolution of the printer models the program ships, for when
// none is known.
constexpr int kImageFallbackHighestDpi = 600;

// The finest resolution a label may print at: the highest of the printer
// models the program knows and of the current printer's own. A picture kept
// for it prints as well on any of them without being read again.
int HighestPrinterDpi()
{
    int dpi = g_Printer.GetDpiX();
    for (const auto& model : g_Printer.GetModels())
        if (model.second)
            dpi = std::max(dpi, model.second->resolution);
    return dpi > 0 ? dpi : kImageFallbackHighestDpi;
}

// The dots a length of the label (0.1 mm) prints at that resolution: at
// least one, whatever a label file holds.
int DotsAt(qint64 tenths, int dpi)
{
    const double dots = std::ceil(double(std::abs(tenths)) * dpi / 254.0);
    return int(std::clamp(dots, 1.0, double(kMaxBitmapSide) * 1000));
}

// The form of a message that names several files: the same message, its
// text in the plural.
int PluralOfFileMessage(int id)
{
    switch (id) {
    case 63002: return 63930;
    case 63003: return 63931;
    case 63004: return 63932;
    case 63006: return 63933;
    case 63007: return 63934;
    case 63008: return 63935;
    case 63009: return 63936;
    case 63010: return 63937;
    case 63011: return 63938;
    case 63015: return 63939;
    case 65370: return 65371;
    default: return id;
    }
}

// The messages of imaging results: the numbered string (0: a text of its
// own) and its text for the names given, several of them (a count above
// one) in the plural. A file the reader program refused gets the reason it
// gave (plain text, never a format) on a line of its own; a file that was not
// read at all (unread: the program could not open it, or its reader could
// not be started) is said to be unreadable for that reason alone, nothing
// being known of its format or content.
MessageRequest ImagingMessage(int result, const QString& names, const QString& reason = QString(), bool unread = false,
    qsizetype count = 1)
{
    const auto text = [count](int id, const QStringList& args) {
        return FormatResString(count > 1 ? PluralOfFileMessage(id) : id, args);
    };
    const auto named = [&names, &text](int id, const QStringList& more = {}) {
        return MessageRequest { id, text(id, QStringList { names } + more), MB_OK, id };
    };
    const auto seconds = [](qint64 ms) { return QString::number(std::max<qint64>(1, ms / 1000)); };
    switch (result) {
    case CBitmap::kLoadTimedOut:
        return named(63006, { seconds(PictureReadClockMs()) });
    case CBitmap::kLoadOutOfProcessorTime:
        // It ran at least as long as the processor time it used up.
        return named(63006, { seconds(PictureReadProcessorMs()) });
    case CBitmap::kLoadWorkTimedOut:
        return named(63007, { seconds(CPictureWork::ClockMs()) });
    case CBitmap::kLoadWorkOutOfProcessorTime:
        return named(63008);
    case CBitmap::kLoadWorkOutOfPixels:
        return named(63009, { QString::number(CPictureWork::KeptPixels() / 1000000) });
    case CBitmap::kLoadWorkOutOfDecodedPixels:
        return named(63010, { QString::number(CPictureWork::DecodedPixels() / 1000000) });
    case CBitmap::kLoadCancelled:
        return named(63002);
    case CBitmap::kLoadWorkStopped:
        return named(63003);
    case 2:
    case -6:
        return named(63011);
    case 50:
    case -15:
    case -14:
    case -12:
    case -9:
    case -7:
    case -4: {
        MessageRequest message = named(unread && !reason.isEmpty() ? 65370 : 63004);
        if (!reason.isEmpty())
            message.text += QLatin1Char('\n') + text(63015, { reason });
        return message;
    }
    case -3:
    case -1:
        return { 63000, LoadResString(63000), MB_OK, 63000 };
    default:
        return { 0, LoadResString(63012) + QLatin1Char(' ') + QString::number(std::abs(result)), MB_OK, -1 };
    }
}

int ImageRoundTrunc(double v)
{
    return int(std::trunc(v + 0.5));
}

void WriteRect(CArchive& ar, const CRect& r)
{
    for (int v : { r.left, r.top, r.right, r.bottom })
        ar.WriteInt32(v);
}

CRect ReadRect(CArchive& ar)
{
    CRect r;
    for (int* v : { &r.left, &r.top, &r.right, &r.bottom })
        *v = ar.ReadLength();
    return r;
}

bool IsQuarterTurn(int degrees) { return degrees == 0 || degrees == 90 || degrees == 180 || degrees == 270; }

// A picture of that many pixels on the label at the origin: one pixel per
// dot of the current printer model.
CRect NaturalRect(QPoint origin, QSize pixels)
{
    int dpi = g_Printer.GetDpiX();
    if (dpi <= 0)
        dpi = kImageFallbackDpi;
    const int w = std::max(1, ImageRoundTrunc(pixels.width() * 254.0 / dpi));
    const int h = std::max(1, ImageRoundTrunc(pixels.height() * 254.0 / dpi));
    return CRect(origin.x(), origin.y(), origin.x() + w, origin.y() + h);
}
}

CImage::CImage()
    : m_keepAspect(g_ConstrainStretching)
{
}

CImage::CImage(const CImage& other)
    : CElement(other)
{
    *this = other;
}

CImage& CImage::operator=(const CImage& other)
{
    if (this == &other)
        return *this;
    CElement::operator=(other);
    m_path = other.m_path;
    m_designPath = other.m_designPath;
    m_bitmap.Free();
    if (other.m_bitmap.IsAllocated() && !m_bitmap.Copy(other.m_bitmap))
        ReportImagingError(CBitmap::kLoadNoMemory, m_path);
    m_origin = other.m_origin;
    m_rect = other.m_rect;
    m_ditherMethod = other.m_ditherMethod;
    m_invert = other.m_invert;
    m_transparentWhite = other.m_transparentWhite;
    m_designRect = other.m_designRect;
    m_fitMode = other.m_fitMode;
    m_horzAlign = other.m_horzAlign;
    m_vertAlign = other.m_vertAlign;
    m_keepAspect = other.m_keepAspect;
    m_failedPath = other.m_failedPath;
    m_keptFewer = other.m_keptFewer;
    return *this;
}

void CImage::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteString(StoredLabelPath(m_path));
        ar.WriteInt32(m_origin.x());
        ar.WriteInt32(m_origin.y());
        WriteRect(ar, m_rect);
        ar.WriteInt32(m_ditherMethod);
        ar.WriteInt32(m_invert);
        ar.WriteString(StoredLabelPath(m_designPath));
        ar.WriteInt32(m_fitMode);
        ar.WriteInt32(m_keepAspect);
        ar.WriteInt32(m_horzAlign);
        ar.WriteInt32(m_vertAlign);
        ar.WriteInt32(m_keepAspect);
        ar.WriteInt32(m_transparentWhite);
        return;
    }
    const QString path = ar.ReadString();
    const int ox = ar.ReadLength();
    const int oy = ar.ReadLength();
    const CRect rect = ReadRect(ar);
    const int dither = ar.ReadInt32();
    const int invert = ar.ReadInt32();
    const QString designPath = ar.ReadString();
    const int fitMode = ar.ReadInt32();
    ar.ReadInt32(); // the keep-aspect flag is stored twice; the second one counts
    const int horzAlign = ar.ReadInt32();
    const int vertAlign = ar.ReadInt32();
    const int keepAspect = ar.ReadInt32();
    const int transparentWhite = ar.ReadInt32();
    // Values that no turn or reduction can work with end the read.
    if (dither < kDitherNone || dither > kDitherLast || !IsQuarterTurn(m_rotation))
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("picture record out of range"));
    m_path = ResolveLabelRelativePath(path);
    m_designPath = ResolveLabelRelativePath(designPath);
    m_origin = QPoint(ox, oy);
    m_rect = rect;
    m_ditherMethod = dither;
    m_invert = invert;
    m_fitMode = fitMode;
    m_horzAlign = horzAlign;
    m_vertAlign = vertAlign;
    m_keepAspect = keepAspect;
    m_transparentWhite = transparentWhite;

    m_designRect = m_rect;
    m_bitmap.Free();
    RecalcRects(nullptr);
    // A picture without a file (one named only by data) has nothing to look
    // for; in a label whose open is given up already, nothing is asked or
    // read for it.
    if (m_path.isEmpty() || g_LoadState == CLoadState::kAbandoned)
        return;
    if (!FileExists(m_path)) {
        const QString located = LocateMissingFile(m_path, GivingUp::kOpenFails);
        if (located.isEmpty()) {
            g_LoadState.Abandon(FormatResString(63991, { ShownFilePath(m_path) }));
            return;
        }
        // The designed picture is the one found, when it was the one missing.
        if (m_designPath.compare(m_path, Qt::CaseInsensitive) == 0)
            m_designPath = located;
        m_path = located;
        g_LoadState = 3;
    }
    const int result = LoadBitmap(m_path, nullptr, [this](QSize) { return m_rect; });
    if (result != CBitmap::kLoadOk) {
        // The label opens without it, as it shows a picture whose file went
        // missing: the element keeps its path and shows nothing, and does
        // not print (PrepareLabel). The read's work names it in its message.
        ReportImagingError(result, m_path);
        return;
    }
    if (!PostLoad())
        return;
    if (m_invert) {
        CWaitCursor wait;
        if (!m_bitmap.Invert())
            ReportImagingError(CBitmap::kLoadNoMemory, m_path);
        m_invert = 1;
    }
    if (m_rotation > 0 && !m_bitmap.Rotate(m_rotation * 100))
        ReportImagingError(CBitmap::kLoadNoMemory, m_path);
    UpdateTransparency();
}

namespace
{
CChosenPicture* g_chosenPicture = nullptr;
}

CChosenPicture::CChosenPicture(const QString& localPath, const CBitmap& picture)
    : m_path(QDir::cleanPath(localPath))
    , m_picture(picture)
    , m_outer(g_chosenPicture)
{
    g_chosenPicture = this;
}

CChosenPicture::~CChosenPicture() { g_chosenPicture = m_outer; }

const CBitmap* CChosenPicture::For(const QString& localPath)
{
    const QString path = QDir::cleanPath(localPath);
    for (const CChosenPicture* offer = g_chosenPicture; offer; offer = offer->m_outer)
        if (offer->m_path == path)
            return &offer->m_picture;
    return nullptr;
}

int CImage::LoadBitmap(const QString& path, const CBitmap* read, const RectFor& rectFor, QSize* natural)
{
    const CBitmap::KeepSize keep
        = rectFor ? CBitmap::KeepSize([this, &rectFor](QSize own) { return PixelsFor(rectFor(own)); }) : nullptr;
    if (!read)
        read = CChosenPicture::For(MapStoredPath(path));
    QSize own;
    if (read && read->IsAllocated()) {
        if (!m_bitmap.Copy(*read))
            return CBitmap::kLoadNoMemory;
        own = QSize(m_bitmap.Width(), m_bitmap.Height());
        // Kept smaller as a read of the file keeps it.
        const QSize kept = keep ? CBitmap::CoverSize(own, keep(own)) : own;
        if (kept != own && (m_bitmap.Image() = CBitmap::KeptImage(m_bitmap.Image(), kept)).isNull())
            return CBitmap::kLoadNoMemory;
    } else {
        CWaitCursor wait;
        const int result = m_bitmap.LoadKept(MapStoredPath(path), keep, &own);
        if (result != CBitmap::kLoadOk)
            return result;
    }
    m_keptFewer = own != QSize(m_bitmap.Width(), m_bitmap.Height());
    if (natural)
        *natural = own;
    // The pictures a label keeps at what they print hold no more pixels
    // together than its work allows.
    CPictureWork* work = CPictureWork::Current();
    if (rectFor && work && !work->Keep(this, qint64(m_bitmap.Width()) * m_bitmap.Height())) {
        m_bitmap.Free();
        return CBitmap::kLoadWorkOutOfPixels;
    }
    return CBitmap::kLoadOk;
}

QSize CImage::PixelsFor(const CRect& rect) const
{
    const int dpi = HighestPrinterDpi();
    const int across = DotsAt(qint64(rect.right) - rect.left, dpi);
    const int down = DotsAt(qint64(rect.bottom) - rect.top, dpi);
    // The rectangle lies on the label; the picture is turned into it.
    return m_rotation == 90 || m_rotation == 270 ? QSize(down, across) : QSize(across, down);
}

CRect CImage::NaturalRectOf(QSize natural) const
{
    return NaturalRect(m_origin, m_rotation == 90 || m_rotation == 270 ? natural.transposed() : natural);
}

bool CImage::LoadReducedForPrintMode(const QString& path, const RectFor& rectFor, int& result, QSize& natural)
{
    // Opening and closing the print pane takes a data picture and the design
    // picture again each time: a slow file is read once while it stays the same.
    const QFileInfo file(MapStoredPath(path));
    const QString key = file.absoluteFilePath();
    const bool exists = file.isFile();
    const qint64 size = exists ? file.size() : -1;
    const QDateTime modified = exists ? file.lastModified() : QDateTime();
    for (const CReducedRead& read : std::as_const(m_reducedReads)) {
        if (!exists || read.path != key || read.size != size || read.modified != modified
            || read.ditherMethod != m_ditherMethod || read.noPrint != m_noPrint)
            continue;
        // Kept at the pixels the rectangle it takes now prints.
        const QSize kept(read.bitmap.Width(), read.bitmap.Height());
        if (CBitmap::CoverSize(read.natural, PixelsFor(rectFor(read.natural))) != kept)
            continue;
        CPictureWork* work = CPictureWork::Current();
        if (work && !work->Keep(this, qint64(kept.width()) * kept.height()))
            result = CBitmap::kLoadWorkOutOfPixels;
        else
            result = m_bitmap.Copy(read.bitmap) ? CBitmap::kLoadOk : CBitmap::kLoadNoMemory;
        m_keptFewer = kept != read.natural;
        natural = read.natural;
        return result == CBitmap::kLoadOk;
    }
    result = LoadBitmap(path, nullptr, rectFor, &natural);
    if (result != CBitmap::kLoadOk || !PostLoad())
        return false;
    m_reducedReads.removeIf([&key](const CReducedRead& read) { return read.path == key; });
    if (exists) {
        m_reducedReads.prepend({ key, size, modified, m_ditherMethod, m_noPrint, natural, CBitmap() });
        m_reducedReads.front().bitmap.Copy(m_bitmap);
        constexpr qsizetype kKept = 2;
        while (m_reducedReads.size() > kKept)
            m_reducedReads.removeLast();
    }
    return true;
}

bool CImage::PostLoad()
{
    // Reduced with the ink of the element: black, or grey when it does not
    // print, so that it shows grey on the canvas. The reduction is part of
    // what the picture costs its work: the process's processor time while it
    // runs, since Qt converts large pictures on threads of its own.
    CPictureWork* work = CPictureWork::Current();
    const qint64 before = ProcessProcessorMs();
    const CThreadClock clock;
    const bool reduced = m_bitmap.Reduce(m_ditherMethod, m_noPrint ? kNoPrintGrey : 0);
    if (work)
        work->Charge(ProcessProcessorMs() - before, clock.Ms());
    if (!reduced) {
        m_bitmap.Free();
        ReportImagingError(CBitmap::kLoadNoMemory, m_path);
        return false;
    }
    return true;
}

void CImage::ReportImagingError(int result, const QString& name)
{
    // Within a work (a label's open, a print run) the pictures its Cancel
    // left unread are named with the others, since what opens or prints
    // lacks them; the Cancel of one picture's read needs no message.
    if (CPictureWork* work = CPictureWork::Current()) {
        work->AddUnreadable(name, result);
        return;
    }
    if (result == CBitmap::kLoadCancelled)
        return;
    const QString local = MapStoredPath(name);
    ShowMessage(ImagingMessage(result, name, ReaderRefusalReason(local), ReaderLeftUnread(local)));
}

void CImage::ReportUnreadablePictures(const QList<CPictureWork::Unreadable>& files)
{
    // The files of each kind of failure, in the order they failed; a kind is
    // the message it gives, with the reader's reason where it gave one.
    QStringList kinds;
    QStringList reasons;
    QList<bool> unread;
    QList<QList<const CPictureWork::Unreadable*>> byKind;
    for (const CPictureWork::Unreadable& file : files) {
        const QString local = MapStoredPath(file.name);
        const QString reason = ReaderRefusalReason(local);
        const bool left = ReaderLeftUnread(local);
        const QString kind = ImagingMessage(file.code, QString(), reason, left).text;
        qsizetype at = kinds.indexOf(kind);
        if (at < 0) {
            at = kinds.size();
            kinds.append(kind);
            reasons.append(reason);
            unread.append(left);
            byKind.append(QList<const CPictureWork::Unreadable*>());
        }
        byKind[at].append(&file);
    }
    if (byKind.isEmpty())
        return;
    MessageRequest message;
    QStringList texts;
    for (qsizetype k = 0; k < byKind.size(); ++k) {
        const auto& kind = byKind[k];
        QStringList names;
        for (const CPictureWork::Unreadable* file : kind.mid(0, CPictureWork::kNamedInMessage))
            names.append(file->name);
        if (kind.size() > CPictureWork::kNamedInMessage)
            names.append(QStringLiteral("\u2026"));
        const MessageRequest part
            = ImagingMessage(kind.front()->code, names.join(QLatin1String(", ")), reasons[k], unread[k], kind.size());
        if (texts.isEmpty())
            message = part;
        texts.append(part.text);
    }
    message.text = texts.join(QLatin1String("\n\n"));
    ShowMessage(message);
}

CRect CImage::GetNaturalRect() const
{
    return NaturalRect(m_origin, QSize(m_bitmap.Width(), m_bitmap.Height()));
}

void CImage::PlaceByRotation(CRect& rect) const
{
    switch (m_rotation) {
    case 90:
        rect.OffsetRect(-rect.Width(), 0);
        break;
    case 180:
        rect.OffsetRect(-rect.Width(), -rect.Height());
        break;
    case 270:
        rect.OffsetRect(0, -rect.Height());
        break;
    default:
        break;
    }
}

void CImage::ClampToLabel(CRect& rect) const
{
    const int lw = g_Paper.GetOrientedWidth();
    const int lh = g_Paper.GetOrientedHeight();
    if (rect.right <= lw && rect.bottom <= lh)
        return;
    int w = rect.Width(), h = rect.Height();
    if (rect.left > lw || rect.top > lh) {
        w = std::min(w, lw);
        h = std::min(h, lh);
    } else if (w > 0) {
        const double q = double(h) / w;
        w = lw - rect.left;
        h = ImageRoundTrunc(w * q);
        if (rect.top + h > lh && q > 0) {
            h = lh - rect.top;
            w = ImageRoundTrunc(h / q);
        }
    }
    rect.right = rect.left + w;
    rect.bottom = rect.top + h;
}

CRect CImage::CalcPrintRect(const CRect& natural) const
{
    const CRect& d = m_designRect;
    const CRect& n = natural;
    CRect r = n;
    const auto rebuild = [this](int w, int h) {
        CRect out(m_origin.x(), m_origin.y(), m_origin.x() + w, m_origin.y() + h);
        PlaceByRotation(out);
        return out;
    };
    switch (m_fitMode) {
    case 1:
        r = d;
        break;
    case 2: {
        int w = n.Width(), h = n.Height();
        if (w > d.Width()) {
            h = ImageRoundTrunc(double(d.Width()) / w * h);
            w = d.Width();
        }
        if (h > d.Height()) {
            w = ImageRoundTrunc(double(d.Height()) / h * w);
            h = d.Height();
        }
        r = rebuild(w, h);
        break;
    }
    case 3: {
        const double g = double(d.Width()) / n.Width();
        const double k = double(d.Height()) / n.Height();
        if (g < k)
            r = rebuild(d.Width(), ImageRoundTrunc(g * n.Height()));
        else
            r = rebuild(ImageRoundTrunc(n.Width() * k), d.Height());
        break;
    }
    default:
        r = rebuild(n.Width(), n.Height());
        break;
    }
    if (m_horzAlign != 0 || m_vertAlign != 0) {
        const int dw = d.Width() - r.Width();
        const int dh = d.Height() - r.Height();
        const int across = m_horzAlign == 1 ? ImageRoundTrunc(dw * 0.5) : m_horzAlign == 2 ? dw : 0;
        const int down = m_vertAlign == 1 ? ImageRoundTrunc(dh * 0.5) : m_vertAlign == 2 ? dh : 0;
        r.OffsetRect(m_rotation == 0 || m_rotation == 270 ? across : -across,
                     m_rotation == 0 || m_rotation == 90 ? down : -down);
    }
    return r;
}

void CImage::BeginCreate(CView* view, int x, int y)
{
    m_origin = g_GuideCtrl.SnapToGrid(x, y);
    CRect r = GetNaturalRect();
    ClampToLabel(r);
    m_rect = r;
    UpdateTransparency();
    RecalcRects(view);
    InvalidateBounds(view, false);
    m_designPath = m_path;
}

void CImage::RecalcBounds(CView*)
{
    m_bounds = m_rect;
}

void CImage::Draw(CDC& dc, const CRect& clip)
{
    if (!IsVisibleIn(dc, clip))
        return;
    QPainter* painter = dc.Painter();
    if (painter && !IsTracking(dc) && !m_path.isEmpty() && m_bitmap.IsAllocated())
        m_bitmap.Paint(*painter, m_rect, m_transparentWhite && m_bitmap.HasTransparentRegion());
    DrawSelectionMarks(dc);
}

bool CImage::Print(int pass, int option)
{
    return g_Printer.PrintImage(*this, pass, option);
}

void CImage::ApplyTrackRect(CView*)
{
    m_rect = m_track;
    switch (m_rotation) {
    case 90:
        m_origin = QPoint(m_rect.right, m_rect.top);
        break;
    case 180:
        m_origin = QPoint(m_rect.right, m_rect.bottom);
        break;
    case 270:
        m_origin = QPoint(m_rect.left, m_rect.bottom);
        break;
    default:
        m_origin = QPoint(m_rect.left, m_rect.top);
        break;
    }
    KeepPixelsForRect();
}

void CImage::ApplyProperties()
{
    KeepPixelsForRect();
    CElement::ApplyProperties();
}

void CImage::KeepPixelsForRect()
{
    if (!m_keptFewer || m_path.isEmpty() || !m_bitmap.IsAllocated())
        return;
    const QSize need = PixelsFor(m_rect);
    const QSize upright = m_rotation == 90 || m_rotation == 270 ? QSize(m_bitmap.Height(), m_bitmap.Width())
                                                                : QSize(m_bitmap.Width(), m_bitmap.Height());
    if (upright.width() >= need.width() && upright.height() >= need.height())
        return;
    const CBitmap kept = m_bitmap;
    const auto keepAsItWas = [this, &kept] {
        m_bitmap = kept;
        m_keptFewer = true;
    };
    if (LoadBitmap(m_path, nullptr, [this](QSize) { return m_rect; }) != CBitmap::kLoadOk
        || !m_bitmap.Reduce(m_ditherMethod, m_noPrint ? kNoPrintGrey : 0)) {
        keepAsItWas();
        return;
    }
    if ((m_invert && !m_bitmap.Invert()) || (m_rotation > 0 && !m_bitmap.Rotate(m_rotation * 100))) {
        keepAsItWas();
        return;
    }
    UpdateTransparency();
}

void CImage::Rotate(CView* view)
{
    InvalidateBounds(view, true);
    m_rotation = (m_rotation + g_RotationAngle) % 360;
    RotateAndResize(view, g_RotationAngle * 100);
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CImage::RotateAbout(CView* view, int x, int y)
{
    InvalidateBounds(view, true);
    m_rotation = (m_rotation + g_RotationAngle) % 360;
    RotatePoint(m_origin, x, y, g_RotationAngle);
    RotateAndResize(view, g_RotationAngle * 100);
    RecalcRects(view);
    InvalidateBounds(view, false);
}

bool CImage::RotateAndResize(CView*, int hundredths)
{
    bool turned = true;
    {
        CWaitCursor wait;
        turned = m_bitmap.Rotate(hundredths);
    }
    if (!turned)
        ReportImagingError(CBitmap::kLoadNoMemory, m_path);
    const int angle = ((hundredths % 36000) + 36000) % 36000;
    int w = m_rect.Width(), h = m_rect.Height();
    if (angle == 9000 || angle == 27000)
        std::swap(w, h);
    CRect r(m_origin.x(), m_origin.y(), m_origin.x() + w, m_origin.y() + h);
    PlaceByRotation(r);
    m_rect = r;
    return turned;
}

bool CImage::HasHandle(int handle) const
{
    return !m_keepAspect || handle % 2 == 0;
}

void CImage::SetInputValue(const QString& value, int sourceKind, const QString&, int)
{
    if (!AcceptsInputNow())
        return;
    InvalidateBounds(g_DesignWnd, true);
    m_failedPath.clear();
    if (value.isEmpty()) {
        m_path.clear();
        InvalidateBounds(g_DesignWnd, false);
        return;
    }
    const QString file = sourceKind > kSourceKeyboard ? m_prefix + value + m_suffix : value;
    m_bitmap.Free();
    // The design picture keeps its rectangle; any other is fitted into it by
    // its own size.
    const bool design = file.compare(m_designPath, Qt::CaseInsensitive) == 0;
    const RectFor rectFor
        = [this, design](QSize natural) { return design ? m_designRect : CalcPrintRect(NaturalRectOf(natural)); };
    int result = CBitmap::kLoadOk;
    QSize natural;
    if (!LoadReducedForPrintMode(file, rectFor, result, natural)) {
        if (result != CBitmap::kLoadOk)
            ReportImagingError(result, file);
        else
            m_path = file;
        m_failedPath = file;
        return;
    }
    m_path = file;
    UpdateTransparency();
    if (m_rotation > 0 && !m_bitmap.Rotate(m_rotation * 100)) {
        ReportImagingError(CBitmap::kLoadNoMemory, m_path);
        return;
    }
    m_rect = rectFor(natural);
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
}

void CImage::EnterPrintMode()
{
    if (HasDataSource()) {
        m_designRect = m_rect;
        if (m_sourceKind == kSourceKeyboard || m_sourceKind == kSourceDatabase) {
            SetInputValue(GetSourceValue(0), m_sourceKind, m_sourceName, 1);
            g_DataTree.PropagateElement(this);
        }
    }
    CElement::EnterPrintMode();
}

bool CImage::PrepareLabel()
{
    // A picture named by data that did not load would leave the label
    // without it, and so would a printing picture whose file did not load.
    const QString failed = !m_failedPath.isEmpty()                   ? m_failedPath
        : !m_noPrint && !m_path.isEmpty() && !m_bitmap.IsAllocated() ? m_path
                                                                     : QString();
    if (!failed.isEmpty()) {
        const int id = 63013;
        ShowMessage({ id, FormatResString(id, { NameForMessages(), failed }), MB_OK | MB_ICONERROR, id });
        return false;
    }
    return CElement::PrepareLabel();
}

void CImage::LeavePrintMode()
{
    m_failedPath.clear();
    if (HasDataSource()) {
        m_bitmap.Free();
        // The design path returns whatever the reload gives, so that a save
        // never stores the last data value.
        m_path = m_designPath;
        if (!m_designPath.isEmpty()) {
            int result = CBitmap::kLoadOk;
            QSize natural;
            if (LoadReducedForPrintMode(
                    m_designPath, [this](QSize) { return m_designRect; }, result, natural)) {
                if (m_invert)
                    m_bitmap.Invert();
            } else if (result != CBitmap::kLoadOk) {
                ReportImagingError(result, m_designPath);
            }
        }
        m_rect = m_designRect;
        UpdateTransparency();
        if (m_rotation > 0 && !m_bitmap.Rotate(m_rotation * 100)) {
            ReportImagingError(CBitmap::kLoadNoMemory, m_path);
            return;
        }
    }
    CElement::LeavePrintMode();
}

void CImage::ReleaseResources()
{
    m_bitmap.Free();
}

void CImage::RestoreResources(CView* view)
{
    if (!m_path.isEmpty()) {
        m_bitmap.Free();
        const int result = LoadBitmap(m_path, nullptr, [this](QSize) { return m_rect; });
        if (result != CBitmap::kLoadOk) {
            ReportImagingError(result, m_path);
        } else if (PostLoad()) {
            if (m_invert)
                m_bitmap.Invert();
            if (m_rotation > 0 && !m_bitmap.Rotate(m_rotation * 100))
                ReportImagingError(CBitmap::kLoadNoMemory, m_path);
            UpdateTransparency();
        }
    }
    CElement::RestoreResources(view);
}

bool CImage::LoadFromFile(CView*, const QString& path, int ditherMethod, bool raw, bool report, const CBitmap* read)
{
    m_bitmap.Free();
    if (ditherMethod != -1)
        m_ditherMethod = ditherMethod;
    const int result = LoadBitmap(path, read);
    if (result != CBitmap::kLoadOk) {
        if (report)
            ReportImagingError(result, path);
        return false;
    }
    m_path = path;
    if (!raw)
        return PostLoad();
    return true;
}

void CImage::ReloadFromFile(const CBitmap* read)
{
    InvalidateBounds(g_DesignWnd, true);
    m_bitmap.Free();
    const int result = LoadBitmap(m_path, read);
    if (result == CBitmap::kLoadOk)
        PostLoad();
    else
        ReportImagingError(result, m_path);
    m_rotation = 0;
    m_invert = 0;
    CRect r = GetNaturalRect();
    ClampToLabel(r);
    m_rect = r;
    UpdateTransparency();
    m_designPath = m_path;
    m_designRect = m_rect;
    RecalcRects(g_DesignWnd);
    InvalidateBounds(g_DesignWnd, false);
}

void CImage::FitToRect(CView* view, const CRect& rect)
{
    const int bw = m_bitmap.Width(), bh = m_bitmap.Height();
    if (bw <= 0 || bh <= 0 || rect.IsRectEmpty()) {
        m_rect = rect;
    } else {
        int w = rect.Width(), h = rect.Height();
        if (qint64(w) * bh <= qint64(h) * bw)
            h = std::max(1, ImageRoundTrunc(double(w) * bh / bw));
        else
            w = std::max(1, ImageRoundTrunc(double(h) * bw / bh));
        const int left = rect.left + (rect.Width() - w) / 2;
        const int top = rect.top + (rect.Height() - h) / 2;
        m_rect = CRect(left, top, left + w, top + h);
    }
    RecalcRects(view);
}

void CImage::UpdateTransparency()
{
    if (m_transparentWhite)
        m_bitmap.SetTransparentRegion(true);
}

bool CImage::SetDitherMethod(int method)
{
    const bool changed = method != m_ditherMethod;
    m_ditherMethod = method;
    return changed;
}

void CImage::SetNonPrintingPalette(bool noPrint)
{
    m_bitmap.SetPalette(noPrint ? kNoPrintGrey : 0, 0xFFFFFF);
    InvalidateBounds(g_DesignWnd, false);
}
