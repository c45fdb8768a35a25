#include "model/Text.h"

#include <algorithm>
#include <new>

#include "app/core/Preferences.h"
#include "design/core/DesignWnd.h"
#include "model/Helpers.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/NumberForms.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "variables/Calculation.h"
#include "variables/DataTree.h"
#include "variables/LocaleNumber.h"

QV_IMPLEMENT_SERIAL(CText, CElement)

namespace
{

bool IsBreakChar(QChar c)
{
    return c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('\v') || c == QLatin1Char('\f');
}

// The amount of a non-negative number in the minor unit of a number format
// with that many decimals, as the format counts it: the number times ten to
// the decimals, plus 0.49, truncated; in its exact digits, so that an amount
// no int holds keeps them all.
QByteArray MinorAmount(const NumberForms::Number& number, int decimals)
{
    const NumberForms::NumberSource stored = NumberForms::NumberSource::Stored();
    const NumberForms::Number scaled
        = NumberForms::Read(QString::fromLatin1(number.IsNumber() ? number.digits : QByteArray("0")) + QLatin1Char('e')
              + QString::number(decimals),
            stored);
    const qsizetype point = scaled.digits.indexOf('.');
    const QByteArray whole = point < 0 ? scaled.digits : scaled.digits.left(point);
    const QByteArray remainder = point < 0 ? QByteArray() : scaled.digits.mid(point + 1);
    // 0.49 more carries into the units from a remainder of 0.51 on: one
    // more, as a half more rounds.
    if ((remainder + "00").left(2) >= "51")
        return NumberForms::Read(QString::fromLatin1(whole) + QStringLiteral(".5"), stored).Fixed(0);
    return whole;
}

// Whether a face is there to draw with: installed under its own name, or one
// of the common Windows faces that the program maps onto an installed face
// with the same metrics.
bool IsFaceInstalled(const QString& face)
{
    LOGFONT found;
    if (IsFontInstalledProc(face, found))
        return true;
    // The font system keeps substitutes in lower case.
    const QStringList substitutes = QFont::substitutes(face);
    const QStringList& families = g_FontMetricsCache.Families();
    for (const QString& substitute : substitutes)
        for (const QString& family : families)
            if (family.compare(substitute, Qt::CaseInsensitive) == 0 && IsFontInstalledProc(family, found))
                return true;
    return false;
}

} // namespace

CText::CText()
    : m_text(LoadResString(63322))
    , m_designText(m_text)
{
    if (g_LastTextFont.kind == 0) {
        m_font.SetPrinterFont(g_LastTextFont.name, g_LastTextFont.size, -1);
    } else if (g_LastTextFont.kind == 1) {
        m_font.SetLogFont(&g_LastTextFont.logFont);
    } else if (g_TextFontType != 0) {
        m_font.SetLogFont(&g_TextLogFont);
    } else {
        m_font.SetPrinterFont(g_DefaultFontName, g_DefaultFontSize, -1);
    }
    RecreateScreenFont();
    InsertLine(0, QString());
    m_horzJustify = g_HorzJustify;
    m_vertJustify = g_VertJustify;
    m_minHeight = Snap(g_MinPointSize);
    m_maxHeight = Snap(g_MaxPointSize);
    m_preserveLineBreaks = g_PreserveLineBreaks != 0;
}

CText::CText(const CText& other)
    : CElement(other)
    , m_origin(other.m_origin)
    , m_text(other.m_text)
    , m_textRect(other.m_textRect)
    , m_font(other.m_font)
    , m_box(other.m_box)
    , m_horzJustify(other.m_horzJustify)
    , m_vertJustify(other.m_vertJustify)
    , m_fixedBox(other.m_fixedBox)
    , m_fixedSize(other.m_fixedSize)
    , m_minHeight(other.m_minHeight)
    , m_maxHeight(other.m_maxHeight)
    , m_lineSpacingMode(other.m_lineSpacingMode)
    , m_lineSpacing(other.m_lineSpacing)
    , m_preserveLineBreaks(other.m_preserveLineBreaks)
    , m_maxLines(other.m_maxLines)
    , m_numberFormat(other.m_numberFormat)
    , m_decimals(other.m_decimals)
    , m_unitSymbol(other.m_unitSymbol)
    , m_minorUnitSymbol(other.m_minorUnitSymbol)
    , m_useMinorUnit(other.m_useMinorUnit)
    , m_designText(other.m_designText)
{
    RecreateScreenFont();
    CopyLines(other.m_lines);
}

CText::~CText()
{
    DeleteLines();
}

// ---- Runs -------------------------------------------------------------------

bool CText::InsertLine(int index, const QString& text)
{
    CTextBase* run = new (std::nothrow) CTextBase(&m_font, text);
    if (!run) {
        AppMessageBox(63000);
        return false;
    }
    if (index < 0 || index > int(m_lines.size()))
        index = int(m_lines.size());
    m_lines.insert(m_lines.begin() + index, std::unique_ptr<CTextBase>(run));
    return true;
}

void CText::DeleteLines()
{
    m_lines.clear();
}

bool CText::CopyLines(const std::vector<std::unique_ptr<CTextBase>>& lines)
{
    DeleteLines();
    for (const auto& line : lines) {
        if (!InsertLine(-1, line->m_text))
            return false;
        CTextBase& copy = *m_lines.back();
        copy.m_x = line->m_x;
        copy.m_y = line->m_y;
        copy.m_color = line->m_color;
    }
    return true;
}

void CText::RefontLines()
{
    for (auto& line : m_lines)
        line->SetFont(&m_font);
}

void CText::RecreateScreenFont()
{
    m_screenFont = m_font.MakeQFont();
}

int CText::GetCell() const
{
    return m_font.m_textMetric.tmHeight + m_font.m_textMetric.tmExternalLeading;
}

int CText::Snap(int height) const
{
    int out = height;
    m_font.SnapHeight(height, &out);
    return out;
}

bool CText::IsRotated() const
{
    const int orientation = m_font.m_logFont.lfOrientation;
    return orientation > 0 && orientation / 10 < 360;
}

// ---- Simple overrides -------------------------------------------------------

bool CText::IsIngredientText() const
{
    return m_textTransform == 5
        || m_font.m_logFont.lfFaceName.compare(QStringLiteral("Quorvane Ingred EV"), Qt::CaseInsensitive) == 0;
}

bool CText::IsEmpty() const
{
    return !m_fixedBox && m_bounds.IsRectEmpty();
}

bool CText::HasHandle(int handle) const
{
    if (handle % 2 == 0)
        return true;
    return m_fixedBox || m_font.IsBitmapFont();
}

bool CText::KeepsAspectRatio() const
{
    return !m_font.IsBitmapFont();
}

bool CText::GetFont(LOGFONT& font) const
{
    font = m_font.m_logFont;
    return true;
}

bool CText::GetFont(CLogFont& font) const
{
    font = m_font;
    return true;
}

QString CText::GetValue() const
{
    return m_numberFormat != 0 ? m_rawValue : m_text;
}

QString CText::GetBareValue() const
{
    QString value = CElement::GetBareValue();
    if (m_numberFormat == 0)
        return value;
    // The digits keep the separator the number format reads as the decimal
    // one (the locale's where the number has none): under ',' the cents of
    // "16,13" stay, and so do those of a "12.90" written under '.'. A number
    // that reads two ways keeps both separators, and with them its doubt.
    const NumberForms::Number number = NumberForms::Read(value, m_valueNumbers);
    QString kept = number.decimal.isNull() ? QString(NumberForms::SessionDecimal()) : QString(number.decimal);
    if (number.kind == NumberForms::Number::kUnclear)
        kept = QStringLiteral(".,");
    QString digits;
    for (QChar c : value)
        if (c.isDigit() || kept.contains(c))
            digits += c;
    return digits;
}

// ---- Values -----------------------------------------------------------------

void CText::SetText(CView* view, const QString& text)
{
    m_designText = text;
    ApplyValue(m_designText);
    Layout(view, false);
}

void CText::ApplyValue(const QString& text, const NumberForms::NumberSource& numbers, bool input)
{
    m_valueBeforeRules = input ? text : QString();
    m_valueNumbers = numbers;
    m_text = text;
    if (HasDataSource()) {
        FilterData(m_text);
        // A filter drops the blanks and apostrophes between groups, which
        // tell the decimal separator ("1 250.000"): the value read before
        // the rules keeps telling it.
        if (m_charFilter != 0) {
            const NumberForms::Number before = NumberForms::Read(text, numbers);
            if (before.IsNumber() && !before.decimal.isNull())
                m_valueNumbers = NumberForms::NumberSource::Written(before.decimal);
        }
    } else if (m_textTransform != 0) {
        ApplyTextTransform(m_text);
    }
    FormatNumber(m_text);
    SplitLines(m_text);
    QStringList lines;
    for (const auto& line : m_lines)
        lines << line->m_text;
    m_text = lines.join(QLatin1Char('\n'));
}

QString CText::NumberPart(const QString& value) const
{
    // The prefix the data rules put before a value is no part of the number.
    QString number = value;
    if (HasDataSource() && !m_prefix.isEmpty() && number.startsWith(m_prefix))
        number.remove(0, m_prefix.size());
    return number;
}

bool CText::HoldsNumber() const
{
    return m_numberFormat != 0 || (m_sourceKind == kSourceKeyboard && m_charFilter == 5);
}

QString CText::NumberText() const
{
    // A value that came in is read as it came, before the character filter,
    // which may drop its sign or a separator and so make another number of
    // it ("-1,25" under the filter of numbers would be 1,25, "12,50" under
    // one of digits 1250), or a number of what was none ("abc").
    if (HasDataSource() && m_charFilter != 0 && !m_valueBeforeRules.trimmed().isEmpty())
        return m_valueBeforeRules;
    return NumberPart(m_rawValue);
}

bool CText::PrepareLabel()
{
    if (!CElement::PrepareLabel())
        return false;
    int id = 0;
    const QString refusal = NumberRefusal(&id);
    if (refusal.isEmpty())
        return true;
    ShowMessage({ id, refusal, MB_OK | MB_ICONERROR, id });
    return false;
}

QString CText::NumberRefusal(int* idOut) const
{
    if (m_numberFormat == 0 || IsNoPrint())
        return QString();
    const QString number = NumberText();
    // No value prints nothing (or, as the design text, no amount).
    if (number.trimmed().isEmpty())
        return QString();
    const NumberForms::Number read = NumberForms::Read(number, m_valueNumbers);
    if (read.IsNumber())
        return QString();
    // A calculation's or a script's failure, handed on, is told by the
    // variable itself, which knows its cause.
    if (read.kind == NumberForms::Number::kNone && number.startsWith(CLocaleNumber::ErrorText())
        && m_sourceKind != kSourceFixed && m_sourceKind != kSourceKeyboard && m_sourceKind != kSourceDatabase)
        return QString();
    int id = 64209;
    QStringList args { number, NameForMessages() };
    if (read.readings.size() == 2) {
        id = 64208;
        const QStringList& r = read.readings;
        args << r[0] << r[1] << r[0] << r[1];
    }
    // A value from the data source is put right there, not typed at print.
    if (m_sourceKind == kSourceDatabase)
        id = id == 64208 ? 65321 : 65322;
    if (idOut)
        *idOut = id;
    return FormatResString(id, args);
}

void CText::FormatNumber(QString& text)
{
    if (m_numberFormat == 0)
        return;
    m_rawValue = text;
    const QString number = NumberText();
    const NumberForms::Number read = NumberForms::Read(number, m_valueNumbers);
    // A value that came from a source and is refused shows as it came, so
    // that the operator sees what was typed or read, not a made-up amount
    // nor a bare error; the label itself is refused when it is prepared.
    const QString refused = m_valueBeforeRules.isEmpty() ? CLocaleNumber::ErrorText() : m_valueBeforeRules;
    // A number that reads as two (written under the other decimal separator),
    // a value that is no number ("abc") and the error a calculation hands on
    // are refused: a price must not print as another number, nor a failed one
    // as nothing to pay. A design text shows as the error. No value at all
    // (an empty design text) is no amount.
    if (read.kind == NumberForms::Number::kUnclear
        || (read.kind == NumberForms::Number::kNone && !number.trimmed().isEmpty())) {
        text = refused;
        return;
    }
    // A stored count outside what a number can show is held to that range.
    const int d = std::clamp(m_decimals, 0, 99);
    // The number's own digits, rounded as a shop rounds (-2.5 is -3, as 2.5
    // is 3), with the session's separator: a long article number keeps
    // every digit, which a double would not.
    const QString shown = QString::fromLatin1(read.Fixed(d)).replace(QLatin1Char('.'), NumberForms::SessionDecimal());
    // Below one unit (the number plus 0.49 of the minor unit) the amount is
    // written in the minor unit. An amount below nothing is no amount of
    // the minor unit: it keeps the unit of its sign.
    QString minor;
    if (d != 0 && m_useMinorUnit && (!read.negative || read.IsZero())) {
        const QByteArray amount = MinorAmount(read, d);
        if (amount.size() <= d)
            minor = QString::fromLatin1(amount) + m_minorUnitSymbol;
    }
    switch (m_numberFormat) {
    case 1:
        text = !minor.isEmpty() ? minor : m_unitSymbol + shown;
        break;
    case 2:
        text = !minor.isEmpty() ? minor : shown + m_unitSymbol;
        break;
    case 3:
        text = shown + m_unitSymbol;
        break;
    default:
        text = shown;
        break;
    }
}

void CText::SplitLines(const QString& text)
{
    DeleteLines();
    const bool joinLines = m_fixedBox && !m_preserveLineBreaks;
    QString joined;
    qsizetype start = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    for (;;) {
        if (i < n && !IsBreakChar(text[i])) {
            ++i;
            continue;
        }
        const QString piece = text.mid(start, i - start);
        if (joinLines) {
            if (!joined.isEmpty())
                joined += QLatin1Char(' ');
            joined += piece;
            if (m_lines.empty()) {
                if (!InsertLine(0, joined))
                    return;
            } else {
                m_lines.front()->SetText(joined);
            }
        } else if (!InsertLine(-1, piece)) {
            return;
        }
        if (i >= n)
            return;
        if (!m_fixedBox && int(m_lines.size()) == m_maxLines)
            return;
        const QChar c = text[i];
        const bool pair = i + 1 < n
            && ((c == QLatin1Char('\r') && text[i + 1] == QLatin1Char('\n'))
                || (c == QLatin1Char('\n') && text[i + 1] == QLatin1Char('\r')));
        i += pair ? 2 : 1;
        start = i;
    }
}

void CText::SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int fit)
{
    if (!AcceptsInputNow())
        return;
    InvalidateBounds(g_DesignWnd, true);
    // An empty value shows nothing, and a number format takes blanks for
    // none; what reads the element's value then reads no value, not the one
    // before it.
    if (value.isEmpty() || (m_numberFormat != 0 && value.trimmed().isEmpty())) {
        NoteInput(QString(), sourceKind, sourceName);
        m_text.clear();
        m_rawValue.clear();
        return;
    }
    ApplyValue(value, NumbersOf(sourceKind, sourceName), true);
    if (m_fixedBox && fit == 0) {
        WrapToWidth();
        Layout(g_DesignWnd, true);
    } else {
        Layout(g_DesignWnd, false);
    }
    InvalidateBounds(g_DesignWnd, false);
}

void CText::EnterPrintMode()
{
    if (m_sourceKind == kSourceKeyboard || m_sourceKind == kSourceDatabase) {
        SetInputValue(GetSourceValue(0), m_sourceKind, m_sourceName, 1);
        g_DataTree.PropagateElement(this);
    }
    CElement::EnterPrintMode();
}

void CText::LeavePrintMode()
{
    if (HasDataSource()) {
        ApplyValue(m_designText);
        Layout(g_DesignWnd, false);
    }
    CElement::LeavePrintMode();
}

void CText::Refresh()
{
    Layout(g_DesignWnd, false);
}

// ---- Fonts ------------------------------------------------------------------

void CText::SetFont(CView* view, const CLogFont& font)
{
    if (view)
        InvalidateBounds(view, true);
    m_font = font;
    RecreateScreenFont();
    RefontLines();
    m_minHeight = Snap(m_minHeight);
    m_maxHeight = Snap(m_maxHeight);
    if (view) {
        Layout(view, false);
        InvalidateBounds(view, false);
    }
}

void CText::SetFont(CView* view, const LOGFONT& font)
{
    CLogFont windowsFont(m_font);
    windowsFont.SetLogFont(&font);
    SetFont(view, windowsFont);
}

void CText::RenderForPrinter(CView* view)
{
    const int degrees = m_font.GetRotation();
    if (m_font.IsPrinterFont())
        m_font.SetPrinterFont(m_font.m_printerFont->name, m_font.m_size, m_font.m_widthIndex);
    m_font.SetRotation(degrees);
    if (m_fixedBox) {
        RefontLines();
        Layout(view, false);
        return;
    }
    InvalidateBounds(view, true);
    m_font.BuildSizeList();
    m_font.SetHeight(m_font.m_logFont.lfHeight, false);
    RecreateScreenFont();
    RefontLines();
    Layout(view, false);
    RecalcRects(view);
    InvalidateBounds(view, false);
}

void CText::ApplyProperties()
{
    InvalidateBounds(g_DesignWnd, true);
    RecreateScreenFont();
    if (m_fixedSize) {
        m_minHeight = m_font.m_logFont.lfHeight;
        m_maxHeight = m_font.m_logFont.lfHeight;
    } else {
        m_minHeight = Snap(m_minHeight);
        m_maxHeight = Snap(m_maxHeight);
    }
    if (m_fixedBox && m_box.IsRectEmpty())
        m_box = m_textRect;
    ApplyValue(m_designText);
    RefontLines();
    Layout(g_DesignWnd, false);
    InvalidateBounds(g_DesignWnd, false);

    if (m_font.IsPrinterFont()) {
        g_LastTextFont.kind = 0;
        g_LastTextFont.name = m_font.m_printerFont->name;
        g_LastTextFont.size = m_font.m_size;
    } else {
        g_LastTextFont.kind = 1;
        g_LastTextFont.logFont = m_textTransform == 5 ? g_TextLogFont : m_font.m_logFont;
    }
    // What reads the element's value shows the new value at once.
    CCalculation::ElementChanged(this);
}

// ---- Rotation ---------------------------------------------------------------

void CText::Rotate(CView* view)
{
    m_font.SetRotation((m_font.GetRotation() + g_RotationAngle) % 360);
    RecreateScreenFont();
    RefontLines();
    Layout(view, false);
}

void CText::RotateAbout(CView* view, int x, int y)
{
    m_font.SetRotation((m_font.GetRotation() + g_RotationAngle) % 360);
    RotatePoint(m_origin, x, y, g_RotationAngle);
    RefontLines();
    if (m_fixedBox) {
        m_box.OffsetRect(m_origin.x() - m_box.left, m_origin.y() - m_box.top);
    } else {
        RecreateScreenFont();
        SplitLines(m_text);
    }
    Layout(view, false);
}

// ---- Label file -------------------------------------------------------------

namespace
{

void WriteTextRect(CArchive& ar, const CRect& r)
{
    ar.WriteInt32(r.left);
    ar.WriteInt32(r.top);
    ar.WriteInt32(r.right);
    ar.WriteInt32(r.bottom);
}

CRect ReadTextRect(CArchive& ar)
{
    CRect r;
    r.left = ar.ReadLength();
    r.top = ar.ReadLength();
    r.right = ar.ReadLength();
    r.bottom = ar.ReadLength();
    return r;
}

} // namespace

void CText::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_origin.x());
        ar.WriteInt32(m_origin.y());
        ar.WriteString(m_text);
        WriteTextRect(ar, m_textRect);
        WriteTextRect(ar, m_box);
        ar.WriteInt32(m_horzJustify);
        ar.WriteInt32(m_vertJustify);
        ar.WriteInt32(m_fixedBox);
        ar.WriteInt32(m_fixedSize);
        ar.WriteInt32(m_minHeight);
        ar.WriteInt32(m_maxHeight);
        ar.WriteInt32(m_preserveLineBreaks);
        ar.WriteInt32(m_maxLines);
        ar.WriteInt32(m_lineSpacingMode);
        ar.WriteInt32(m_lineSpacing);
        ar.WriteInt32(m_numberFormat);
        ar.WriteInt32(m_decimals);
        ar.WriteString(m_unitSymbol);
        ar.WriteString(m_minorUnitSymbol);
        ar.WriteInt32(m_useMinorUnit);
        m_font.Serialize(ar);
        ar.WriteInt32(int(m_lines.size()));
        for (const auto& line : m_lines)
            line->Serialize(ar);
        ar.WriteString(HoldsNumber() ? CLocaleNumber::ToStoredForm(m_designText) : m_designText);
        return;
    }

    const int x = ar.ReadLength();
    const int y = ar.ReadLength();
    m_origin = QPoint(x, y);
    m_text = ar.ReadString();
    m_textRect = ReadTextRect(ar);
    m_box = ReadTextRect(ar);
    m_horzJustify = ar.ReadInt32();
    m_vertJustify = ar.ReadInt32();
    m_fixedBox = ar.ReadInt32() != 0;
    if (g_FileVersion >= 410)
        m_fixedSize = ar.ReadInt32() != 0;
    m_minHeight = ar.ReadLength();
    m_maxHeight = ar.ReadLength();
    m_preserveLineBreaks = ar.ReadInt32() != 0;
    m_maxLines = ar.ReadInt32();
    m_lineSpacingMode = ar.ReadInt32();
    m_lineSpacing = ar.ReadInt32In(-kMaxLineSpacing, kMaxLineSpacing);
    if (g_FileVersion >= 110) {
        m_numberFormat = ar.ReadInt32();
        m_decimals = ar.ReadInt32();
        m_unitSymbol = ar.ReadString();
        m_minorUnitSymbol = ar.ReadString();
        m_useMinorUnit = ar.ReadInt32() != 0;
    }
    m_font.Serialize(ar);
    RecreateScreenFont();
    if (!IsFaceInstalled(m_font.m_logFont.lfFaceName)) {
        g_LoadState = 6;
        g_LoadState.FontMissing(m_font.m_logFont.lfFaceName, GetName());
    }

    DeleteLines();
    // Each line takes at least 13 bytes of the file.
    const int count = ar.ReadInt32In(INT32_MIN, int(std::min<qsizetype>(ar.BytesLeft() / 13, INT32_MAX)));
    for (int i = 0; i < count; ++i) {
        if (!InsertLine(-1, QString()))
            CArchive::Fail(CArchiveException::BadValue, QStringLiteral("text line"));
        m_lines.back()->Serialize(ar);
    }
    m_designText = ar.ReadString();
    // A number is shown in the locale's form, its number format's text too.
    if (HoldsNumber())
        m_designText = CLocaleNumber::StoredToLocaleForm(m_designText);
    // The transform is applied again so that allergen emphasis follows the
    // allergen list in force now. It starts from the design text the shown text
    // was made from: applying the data rules to their own result would add the
    // prefix and suffix twice and read a formatted number as none.
    if (m_textTransform != 0 || HoldsNumber())
        ApplyValue(m_designText);
    Layout(nullptr, false);
}

bool CText::Print(int pass, int option)
{
    return g_Printer.PrintText(*this, pass, option);
}
