#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ZXing/BarcodeFormat.h>

#include "barcode/Barcode.h"
#include "printing/Printer.h"

// A 203 dpi printer model, the built-in styles alone and no barcode preferences.
class BarcodeTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void SetResolution(int dpi) { m_model.resolution = dpi; }

    tagPRINTERDATA m_model;
};

// The symbol as a row of modules ('1' dark, '0' light), one character per dot
// of the element's module widths.
QString Modules(const CBarcode& barcode);
// The pattern with one module per narrow element: a style of one dot, ratio given.
QString ModulesAtOneDot(CBarcode& barcode, int ratio, int kind = kStyleTwoWidth);
// What the independent reader finds in the image; empty when it finds nothing.
// The symbology it reports goes to type (a zbar symbol type name); gs1 tells
// whether it read an FNC1 in first position (its GS1 modifier).
QString DecodeWithZbar(const QImage& image, QString* type = nullptr, bool* gs1 = nullptr);
// Every symbol the independent reader finds, as "type data", an add-on
// reported with its main symbol as its own entry.
QStringList DecodeAllWithZbar(const QImage& image);
// What a second independent reader finds (the one that reads UPC-E of number
// system 1); its format name goes to format.
QString DecodeWithZxing(const QImage& image, QString* format = nullptr);
// What zxing-cpp reads in a symbol of the given formats (PDF417, Data Matrix),
// and the symbology identifier it reports ("]d2" for GS1 Data Matrix).
QString ReadWithZxing(const QImage& symbol, ZXing::BarcodeFormat format, QString* identifier = nullptr);
// The element drawn as on the canvas (symbol, add-on and text) at one pixel
// per printer dot, with a white margin, turned back to its unturned frame.
QImage DrawAtPrinterDots(CBarcode& barcode);
// The modules of the independent encoder's symbol, first row.
QString ZintModules(int symbology, const QByteArray& data, int option2 = 0);
// Every row of the independent encoder's symbol, made with its options 1 to 3
// as given (0 its defaults, option 1 -1); empty when it refuses the data.
QStringList ZintRows(int symbology, const QByteArray& data, int option1 = -1, int option2 = 0, int option3 = 0);
