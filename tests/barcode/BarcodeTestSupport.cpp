#include "tests/barcode/BarcodeTestSupport.h"

#include <zbar.h>
#include <zint.h>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QPainter>

#include "tests/common/TestSupport.h"

void BarcodeTest::SetUp()
{
    ResetLabelState();
    g_BarcodeStyleList.Reset();
    m_model.resolution = 203;
    g_Printer.SetModel(&m_model);
}

void BarcodeTest::TearDown()
{
    g_Printer.SetModel(nullptr);
    g_BarcodeStyleList.Reset();
}

QString Modules(const CBarcode& barcode)
{
    QString out;
    for (size_t i = 0; i < barcode.m_pattern.size(); ++i)
        out += QString(barcode.m_moduleWidths[barcode.m_pattern[i]], i % 2 == 0 ? QLatin1Char('1') : QLatin1Char('0'));
    return out;
}

QString ModulesAtOneDot(CBarcode& barcode, int ratio, int kind)
{
    static tagBARCODESTYLE style;
    style = tagBARCODESTYLE{QStringLiteral("One dot"), QString(), kind, 1.0f / 203, ratio, 0.0f, 0};
    barcode.m_style = &style;
    barcode.Rebuild();
    const QString modules = Modules(barcode);
    barcode.m_style = nullptr;
    return modules;
}

using namespace zbar;

namespace {

// The symbol in 8-bit grey with a quiet margin around it, as on a label.
QByteArray GreyBytes(const QImage& symbol, int margin, QSize* size)
{
    QImage image(symbol.width() + 2 * margin, symbol.height() + 2 * margin, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter p(&image);
        p.drawImage(margin, margin, symbol.convertToFormat(QImage::Format_Grayscale8));
    }
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());
    *size = image.size();
    return bytes;
}

} // namespace

QString DecodeWithZbar(const QImage& symbol, QString* type, bool* gs1)
{
    // A quiet margin around the symbol, as on a label.
    QSize size;
    const QByteArray bytes = GreyBytes(symbol, 40, &size);
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_I25, ZBAR_CFG_MIN_LEN, 2);
    zbar_image_t* img = zbar_image_create();
    zbar_image_set_format(img, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(img, unsigned(size.width()), unsigned(size.height()));
    zbar_image_set_data(img, bytes.constData(), size_t(bytes.size()), nullptr);
    QString text;
    if (gs1)
        *gs1 = false;
    if (zbar_scan_image(scanner, img) > 0) {
        const zbar_symbol_t* sym = zbar_image_first_symbol(img);
        text = QString::fromLatin1(zbar_symbol_get_data(sym), int(zbar_symbol_get_data_length(sym)));
        if (type)
            *type = QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(sym)));
        if (gs1)
            *gs1 = (zbar_symbol_get_modifiers(sym) >> ZBAR_MOD_GS1) & 1;
    }
    zbar_image_destroy(img);
    zbar_image_scanner_destroy(scanner);
    return text;
}

QString ZintModules(int symbology, const QByteArray& data, int option2)
{
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    symbol->option_2 = option2;
    QString out;
    if (ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) < 5)
        for (int x = 0; x < symbol->width; ++x)
            out += ((symbol->encoded_data[0][x >> 3] >> (x & 7)) & 1) ? QLatin1Char('1') : QLatin1Char('0');
    ZBarcode_Delete(symbol);
    return out;
}

QStringList ZintRows(int symbology, const QByteArray& data, int option1, int option2, int option3)
{
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    symbol->option_1 = option1;
    symbol->option_2 = option2;
    symbol->option_3 = option3;
    QStringList rows;
    if (ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size())) < 5)
        for (int y = 0; y < symbol->rows; ++y) {
            QString row;
            for (int x = 0; x < symbol->width; ++x)
                row += ((symbol->encoded_data[y][x >> 3] >> (x & 7)) & 1) ? QLatin1Char('1') : QLatin1Char('0');
            rows << row;
        }
    ZBarcode_Delete(symbol);
    return rows;
}

QStringList DecodeAllWithZbar(const QImage& symbol)
{
    QSize size;
    const QByteArray bytes = GreyBytes(symbol, 40, &size);
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* img = zbar_image_create();
    zbar_image_set_format(img, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(img, unsigned(size.width()), unsigned(size.height()));
    zbar_image_set_data(img, bytes.constData(), size_t(bytes.size()), nullptr);
    QStringList found;
    if (zbar_scan_image(scanner, img) > 0) {
        for (const zbar_symbol_t* sym = zbar_image_first_symbol(img); sym; sym = zbar_symbol_next(sym)) {
            found << QStringLiteral("%1 %2").arg(QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(sym))),
                                                 QString::fromLatin1(zbar_symbol_get_data(sym)));
            const zbar_symbol_set_t* parts = zbar_symbol_get_components(sym);
            for (const zbar_symbol_t* part = parts ? zbar_symbol_set_first_symbol(parts) : nullptr; part;
                 part = zbar_symbol_next(part))
                found << QStringLiteral("  %1 %2").arg(
                    QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(part))),
                    QString::fromLatin1(zbar_symbol_get_data(part)));
        }
    }
    zbar_image_destroy(img);
    zbar_image_scanner_destroy(scanner);
    return found;
}

QString DecodeWithZxing(const QImage& symbol, QString* format)
{
    QSize size;
    const QByteArray bytes = GreyBytes(symbol, 40, &size);
    const ZXing::ImageView view(reinterpret_cast<const uint8_t*>(bytes.constData()), size.width(), size.height(),
                                ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::UPCE | ZXing::BarcodeFormat::UPCA | ZXing::BarcodeFormat::EAN8 |
                     ZXing::BarcodeFormat::EAN13);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return QString();
    if (format)
        *format = QString::fromStdString(ZXing::ToString(result.format()));
    return QString::fromStdString(result.text());
}

QString ReadWithZxing(const QImage& symbol, ZXing::BarcodeFormat format, QString* identifier)
{
    QSize size;
    const QByteArray bytes = GreyBytes(symbol, 40, &size);
    const ZXing::ImageView view(reinterpret_cast<const uint8_t*>(bytes.constData()), size.width(), size.height(),
                                ZXing::ImageFormat::Lum);
    ZXing::DecodeHints hints;
    hints.setFormats(format);
    const ZXing::Result result = ZXing::ReadBarcode(view, hints);
    if (!result.isValid())
        return QString();
    if (identifier)
        *identifier = QString::fromStdString(result.symbologyIdentifier());
    return QString::fromStdString(result.text());
}

QImage DrawAtPrinterDots(CBarcode& barcode)
{
    barcode.RecalcBounds(nullptr);
    const CRect& b = barcode.m_bounds;
    const double scale = CBarcode::GetPrinterDpiOrFallback() / 254.0;
    const int margin = 20;
    QImage page(int(b.Width() * scale) + 2 * margin, int(b.Height() * scale) + 2 * margin, QImage::Format_RGB32);
    page.fill(Qt::white);
    {
        QPainter p(&page);
        p.translate(margin, margin);
        p.scale(scale, scale);
        p.translate(-b.left, -b.top);
        CDC dc(&p);
        barcode.Draw(dc, b);
    }
    return page.transformed(QTransform().rotate(-barcode.m_rotation));
}
