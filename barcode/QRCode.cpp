#include "barcode/QRCode.h"

#include <new>

#include "barcode/TwoDSymbol.h"
#include "design/core/DesignWnd.h"
#include "model/Helpers.h"
#include "platform/Ansi.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "variables/Calculation.h"

QV_IMPLEMENT_SERIAL(CQRCode, CBarcode)

CQRCode::CQRCode() : m_encoder(std::make_unique<CQrEncoder>())
{
    m_symbology = &g_SymbologyTable[32];
    ConfigureEncoder();
    m_moduleWidth = float(SnapToDots(15.0));
    m_mask = -1;
    m_level = 0;
    m_data = m_designValue = QStringLiteral("Quorvane QR-Code");
    HandSettings();
    MarkStale();
}

CQRCode::CQRCode(const CQRCode& other)
    : CBarcode(other), m_moduleWidth(other.m_moduleWidth), m_mask(other.m_mask), m_level(other.m_level),
      m_encoder(std::make_unique<CQrEncoder>())
{
    // The copied bitmap stands; the copy's own encoder is set up alike.
    ConfigureEncoder();
    HandSettings();
}

CQRCode& CQRCode::operator=(const CQRCode& other)
{
    if (this != &other) {
        CBarcode::operator=(other);
        m_moduleWidth = other.m_moduleWidth;
        m_mask = other.m_mask;
        m_level = other.m_level;
        HandSettings();
    }
    return *this;
}

CQRCode::~CQRCode() = default;

void CQRCode::ConfigureEncoder()
{
    const int r = GetPrinterDpiOrFallback();
    m_encoder->SetDpi(r, r);
    m_encoder->SetTranslateEsc(true);
}

void CQRCode::HandSettings()
{
    m_encoder->SetModWidthN(int(double(m_moduleWidth) * 25.4 + 0.5));
    m_encoder->SetMask(m_mask);
    m_encoder->SetECLevel(m_level);
    m_encoder->SetText(ToAnsi(m_data));
}

QString CQRCode::TranslateEscapes(const QString& data)
{
    if (!data.contains(QLatin1Char('%')) && !data.contains(QLatin1Char('\\')))
        return data;
    auto isHex = [](QChar c) {
        const QChar l = c.toLower();
        return c.isDigit() || (l >= QLatin1Char('a') && l <= QLatin1Char('f'));
    };
    QString out;
    const int n = int(data.size());
    for (int i = 0; i < n; ++i) {
        const QChar c = data[i];
        if (c == QLatin1Char('\\')) {
            out += QStringLiteral("\\\\");
            continue;
        }
        if (c != QLatin1Char('%') || i + 1 >= n) {
            out += c;
            continue;
        }
        const QChar k = data[i + 1];
        if (k == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
        } else if ((k == QLatin1Char('D') || k == QLatin1Char('d')) && i + 4 < n) {
            if (data[i + 2].isDigit() && data[i + 3].isDigit() && data[i + 4].isDigit()) {
                out += QStringLiteral("\\%1").arg(data.mid(i + 2, 3).toInt(), 3, 10, QLatin1Char('0'));
                i += 4;
            } else {
                // The percent sign's own code; the letter and the rest follow.
                out += QStringLiteral("\\037");
            }
        } else if ((k == QLatin1Char('H') || k == QLatin1Char('h')) && i + 3 < n) {
            if (isHex(data[i + 2]) && isHex(data[i + 3])) {
                out += QStringLiteral("\\x%1").arg(data.mid(i + 2, 2).toInt(nullptr, 16), 2, 16, QLatin1Char('0'));
                i += 3;
            } else {
                out += QStringLiteral("\\x25");
            }
        } else {
            out += c;
        }
    }
    return out;
}

void CQRCode::RenderInvalidData()
{
    SetInvalid(true);
    Render2DPlaceholder(LoadResString(63165));
}

void CQRCode::Build()
{
    BeginBuild();
    m_bitmap.Free();
    try {
        m_encoder->SetText(ToAnsi(TranslateEscapes(m_data)));
        double width = 0, height = 0;
        if (!m_encoder->Create() || m_encoder->GetBarcodeSize(&width, &height) != 0) {
            RenderInvalidData();
            return;
        }
        if (!m_bitmap.Create(int(width + 0.5), int(height + 0.5), 8))
            throw std::bad_alloc();
        const SymbolGrid& grid = m_encoder->Grid();
        const int m = m_encoder->ModuleDots();
        PaintModuleGrid(m_bitmap.Image(), grid, m, std::vector<int>(size_t(grid.rows), m), m_noPrint ? 0xBF : 0);
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000, MB_OK);
        RenderInvalidData();
        return;
    }
    SetInvalid(false);
    RotateAddOnAndBitmap();
    CalcBitmapRect();
}

void CQRCode::RenderPrintBitmap(CBitmap& bitmap)
{
    bitmap.Free();
    if (m_data.isEmpty() || IsInvalid() || !m_bitmap.IsAllocated())
        return;
    MakeSymbolPrintPicture(m_bitmap, bitmap);
}

void CQRCode::RenderForPrinter(CView* view)
{
    RebuildOnView(*this, view, [this] {
        m_moduleWidth = float(SnapToDots(m_moduleWidth));
        const int r = GetPrinterDpiOrFallback();
        m_encoder->SetDpi(r, r);
        HandSettings();
    });
}

void CQRCode::ApplyProperties()
{
    RebuildOnView(*this, g_DesignWnd, [this] {
        m_data = m_designValue;
        FilterData(m_data);
        HandSettings();
    });
    // What reads the element's value shows the new value at once.
    CCalculation::ElementChanged(this);
}

void CQRCode::Serialize(CArchive& ar)
{
    CElement::Serialize(ar);
    if (ar.IsStoring()) {
        ar.WriteInt32(m_level);
        ar.WriteInt32(m_mask);
        ar.WriteFloat(m_moduleWidth);
        SerializeSymbolTail(ar, *this);
        return;
    }
    m_level = ar.ReadInt32();
    m_mask = ar.ReadInt32();
    m_moduleWidth = ar.ReadFloatIn(0.0f, float(kMaxModuleMils));
    SerializeSymbolTail(ar, *this);
    m_symbology = &g_SymbologyTable[32];
    m_moduleWidth = float(SnapToDots(m_moduleWidth));
    HandSettings();
    MarkStale();
}
