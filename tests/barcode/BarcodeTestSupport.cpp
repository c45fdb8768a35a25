#include "tests/barcode/BarcodeTestSupport.h"

#include <zbar.h>
#include <zint.h>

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

QString DecodeWithZbar(const QImage& symbol, QString* type)
{
    // A quiet margin around the symbol, as on a label.
    const int margin = 40;
    QImage image(symbol.width() + 2 * margin, symbol.height() + 2 * margin, QImage::Format_Grayscale8);
    image.fill(255);
    {
        QPainter p(&image);
        p.drawImage(margin, margin, symbol.convertToFormat(QImage::Format_Grayscale8));
    }
    QByteArray bytes;
    for (int y = 0; y < image.height(); ++y)
        bytes.append(reinterpret_cast<const char*>(image.constScanLine(y)), image.width());

    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_I25, ZBAR_CFG_MIN_LEN, 2);
    zbar_image_t* img = zbar_image_create();
    zbar_image_set_format(img, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(img, unsigned(image.width()), unsigned(image.height()));
    zbar_image_set_data(img, bytes.constData(), size_t(bytes.size()), nullptr);
    QString text;
    if (zbar_scan_image(scanner, img) > 0) {
        const zbar_symbol_t* sym = zbar_image_first_symbol(img);
        text = QString::fromLatin1(zbar_symbol_get_data(sym));
        if (type)
            *type = QString::fromLatin1(zbar_get_symbol_name(zbar_symbol_get_type(sym)));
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
