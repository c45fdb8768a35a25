#include "barcode/UccAppIdTable.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>

// clang-format off
const tagUCCAPPID g_UccAppIdTable[kUccAppIdCount] = {
    {0, "Serial Shipping Container Code (SSCC)", "SSCC", 1, 0, 0, 0, 1, "012345678123456788", "18 numeric digits"},
    {1, "Global Trade Item Number (GTIN)", "GTIN", 1, 0, 0, 0, 1, "01234567812342", "14 numeric digits"},
    {2, "GTIN of Items Contained Within Logistics Unit", "Content", 1, 0, 0, 0, 1, "01234567812342", "14 numeric digits"},
    {10, "Batch or Lot Number", "Batch or Lot Number", 0, 0, 0, 0, 0, "ABC123", "1..20 alphanumeric characters"},
    {11, "Production Date (YYMMDD)", "Production Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"},
    {12, "Due Date (YYMMDD)", "Due Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"},
    {13, "Packaging Date (YYMMDD)", "Packaging Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"},
    {15, "Best Before Date (YYMMDD)", "Best Before Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"},
    {17, "Expiration Date (YYMMDD)", "Expiration Date", 1, 0, 0, 0, 0, "051024", "6 numeric digits (YYMMDD)"},
    {20, "Product Variant", "Product Variant", 1, 0, 0, 0, 0, "12", "2 numeric digits"},
    {21, "Serial Number", "Serial Number", 0, 0, 0, 0, 0, "ABC123", "1..20 alphanumeric characters"},
    {22, "Secondary Data for Specific Health Industry Products", "Quantity/Date/Batch", 0, 0, 0, 0, 0, "2209953C0013", "1..29 alphanumeric characters"},
    {240, "Additional Product Identification", "Additional Product ID", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"},
    {241, "Customer Part Number", "Customer Part Number", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"},
    {242, "Made-to-Order Variation Number", "Variation Number", 0, 0, 0, 0, 0, "123456", "1..6 numeric digits"},
    {250, "Secondary Serial Number", "Secondary Serial Number", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"},
    {251, "Reference to Source Entity", "Reference to Source", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"},
    {253, "Global Document Type identifier (GDTI)", "GDTI", 0, 0, 0, 0, 1, "1234567890128123", "13..30 numeric digits"},
    {254, "GLN Extension Component", "GLN Extension", 0, 0, 0, 0, 0, "ABC123", "1..20 alphanumeric characters"},
    {30, "Variable Count", "Variable Count", 0, 0, 0, 0, 0, "12345678", "1..8 numeric digits"},
    {310, "Net Weight (Kg)", "Net Weight (Kg)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {311, "Length or 1st Dimension (Metres)", "Length (Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {312, "Width, Diameter or 2nd Dimension (Metres)", "Width (Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {313, "Depth, Thickness, Height or 3rd Dimension (Metres)", "Depth (Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {314, "Area (Square Metres)", "Area (Square Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {315, "Net Volume (Litres)", "Net Volume (Litres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {316, "Net Volume (Cubic Metres)", "Net Volume (Cubic Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {320, "Net Weight (Pounds)", "Net Weight (Pounds)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {321, "Length or 1st Dimension (Inches)", "Length (Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {322, "Length or 1st Dimension (Feet)", "Length (Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {323, "Length or 1st Dimension (Yards)", "Length (Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {324, "Width, Diameter or 2nd Dimension (Inches)", "Width (Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {325, "Width, Diameter or 2nd Dimension (Feet)", "Width (Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {326, "Width, Diameter or 2nd Dimension (Yards)", "Width (Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {327, "Depth, Thickness, Height or 3rd Dimension (Inches)", "Depth (Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {328, "Depth, Thickness, Height or 3rd Dimension (Feet)", "Depth (Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {329, "Depth, Thickness, Height or 3rd Dimension (Yards)", "Depth (Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {330, "Weight (Logistic) (Kg)", "Weight (Log) (Kg)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {331, "Length or 1st Dimension (Logistic)(Metres)", "Length (Log)(Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {332, "Width, Diameter or 2nd Dimension (Logistic)(Metres)", "Width (Log)(Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {333, "Depth, Thickness, Height or 3rd Dimension (Logistic)(Metres)", "Depth (Log)(Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {334, "Area (Logistic)(Square Metres)", "Area (Log)(Square Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {335, "Volume (Logistic)(Litres)", "Volume (Log)(Litres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {336, "Volume (Logistic)(Cubic Metres)", "Volume (Log)(Cubic Metres)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {337, "Kilograms Per Square Metre", "Kilograms Per Square Metre", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {340, "Weight (Logistic) (Pounds)", "Weight (Log) (Pounds)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {341, "Length or 1st Dimension (Logistics)(Inches)", "Length (Log)(Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {342, "Length or 1st Dimension (Logistics(Feet)", "Length (Log)(Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {343, "Length or 1st Dimension (Logistic)(Yards)", "Length (Log)(Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {344, "Width, Diameter or 2nd Dimension (Logistic)(Inches)", "Width (Log)(Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {345, "Width, Diameter or 2nd Dimension (Logistic)(Feet)", "Width (Log)(Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {346, "Width, Diameter or 2nd Dimension (Logistic)(Yards)", "Width (Log)(Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {347, "Depth, Thickness, Height or 3rd Dimension (Logistic)(Inches)", "Depth (Log)(Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {348, "Depth, Thickness, Height or 3rd Dimension (Logistic)(Feet)", "Depth (Log)(Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {349, "Depth, Thickness, Height or 3rd Dimension (Logistic)(Yards)", "Depth (Log)(Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {350, "Area (Square Inches)", "Area (Square Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {351, "Area (Square Feet)", "Area (Square Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {352, "Area (Square Yards)", "Area (Square Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {353, "Area (Logistic)(Square Inches)", "Area (Log)(Square Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {354, "Area (Logistic)(Square Feet)", "Area (Log)(Square Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {355, "Area (Logistic)(Square Yards)", "Area (Log)(Square Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {356, "Net Weight (Troy Ounces)", "Net Weight (Troy Ounces)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {357, "Net Weight (Ounces)", "Net Weight (Ounces)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {360, "Net Volume (Quarts)", "Net Volume (Quarts)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {361, "Net Volume (Gallons)", "Net Volume (Gallons)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {362, "Volume (Logistic) (Quarts)", "Volume (Log) (Quarts)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {363, "Volume (Log) (Gallons)", "Volume (Log) (Gallons)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {364, "Net Volume (Cubic Inches)", "Net Volume (Cubic Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {365, "Net Volume (Cubic Feet)", "Net Volume (Cubic Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {366, "Net Volume (Cubic Yards)", "Net Volume (Cubic Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {367, "Volume (Logistic) (Cubic Inches)", "Volume (Log) (Cubic Inches)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {368, "Volume (Logistic) (Cubic Feet)", "Volume (Log) (Cubic Feet)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {369, "Volume (Cubic Yards)", "Volume (Log)(Cubic Yards)", 1, 0, 1, 3, 0, "123456", "6 numeric digits"},
    {37, "Number of Items Contained in Unit", "Item Contained", 0, 0, 0, 0, 0, "1", "1..8 numeric digits"},
    {390, "Amount Payable (Single Monetary Area)", "Amount Payable", 0, 0, 1, 2, 0, "123456", "1.15 numeric digits"},
    {391, "Amount Payable and ISO Currency Code", "Amount Payable", 0, 0, 1, 2, 0, "123456", "4..18 numeric digits"},
    {392, "Amount Payable for a Variable Measure Trade Item (Single Monetary Area)", "Amount Payable", 0, 0, 1, 2, 0, "123456", "1.15 numeric digits"},
    {393, "Amount Payable for a Variable Measure Trade Item and ISO Currency Code", "Amount Payable", 0, 0, 1, 2, 0, "123456", "4..18 numeric digits"},
    {400, "Customer's Purchase Order Number", "Purchase Order", 0, 0, 0, 0, 0, "ABC123", "1..30 numeric digits"},
    {401, "Consignment Number", "Consignment Number", 0, 0, 0, 0, 0, "ABC123", "1..30 numeric digits"},
    {402, "Shipment Identification Number", "Shipment ID Number", 1, 1, 0, 0, 1, "12345678901234560", "17 numeric digits"},
    {403, "Routing Code", "Routing Code", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"},
    {410, "Ship To/Deliver To Location Code", "Ship/Deliver Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"},
    {411, "Bill To/Invoice Location Code", "Bill/Invoice Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"},
    {412, "Purchase From Location Code", "Purchase Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"},
    {413, "Ship for - Deliver for - Forward to Location Code", "Ship/Deliver/Forward Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"},
    {414, "Identification of a Physical Location", "Physical Location ID", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"},
    {415, "Invoicing Party Location Code", "Invoicing Party Location", 1, 0, 0, 0, 1, "0123456789012", "13 numeric digits"},
    {420, "Ship To/Deliver To Postal Code (Single Postal Authority)", "Ship/Deliver SPA", 0, 0, 0, 0, 0, "0123456789012", "1..20 alphanumeric characters"},
    {421, "Ship To/Deliver To Postal Code (Multiple Postal Authority)", "Ship/Deliver MPA", 0, 0, 0, 0, 0, "0123456789012", "4..12 alphanumeric characters"},
    {422, "Country of Origin of a Trade Item", "Country of Origin", 1, 1, 0, 0, 0, "123", "3 numeric digits"},
    {423, "Country of Initial Processing", "Initial Processing Country", 0, 0, 0, 0, 0, "123456", "3..15 numeric digits"},
    {424, "Country of Processing", "Country of Processing", 1, 1, 0, 0, 0, "123", "3 numeric digits"},
    {425, "Country of Disassembly", "Country of Disassembly", 1, 1, 0, 0, 0, "123", "3 numeric digits"},
    {426, "Country Covering Full Process Chain", "Full Process Country", 1, 1, 0, 0, 0, "123", "3 numeric digits"},
    {7001, "NATO Stock Number (NSN)", "Nato Stock Number", 1, 1, 0, 0, 0, "1234567890123", "13 numeric digits"},
    {7002, "UN/ECE Meat Carcasses and Cuts Classification", "Meat Carcasses and Cuts", 0, 0, 0, 0, 0, "ABC123", "1..30 alphanumeric characters"},
    {7003, "Expiration Date and Time", "Expiration Date and Time", 1, 1, 0, 0, 0, "1234567890", "10 numeric digits"},
    {7030, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {7031, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {7032, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {7033, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {7034, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {7035, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {7036, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {7037, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {7038, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {7039, "Approval Number of Processor with ISO Country Code", "Approval Number of Processor", 0, 0, 0, 0, 0, "123ABC123", "4..30 alphanumeric characters"},
    {8001, "Roll Products - Width/Length/Core Diameter", "Roll Products", 1, 1, 0, 0, 0, "01234567890123", "14 numeric digits"},
    {8002, "Electronic Serial Number for Cellular Phone", "ESN for Cell Phone", 0, 0, 0, 0, 0, "ABC123", "1..20 alphanumeric characters"},
    {8003, "Global Returnable Asset Identifier (GRAI)", "GRAI", 0, 0, 0, 0, 1, "12345678901238ABC", "14..30 alphanumeric characters"},
    {8004, "Global Individual Asset Identifier (GIAI)", "GIAI", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {8005, "Price Per Unit of Measure", "Price Per Unit of Measure", 1, 1, 0, 0, 0, "123456", "6 numeric digits"},
    {8006, "Identification of the Components of a Trade Item", "GCTIN", 1, 1, 0, 0, 0, "123456789012345678", "18 numeric digits"},
    {8007, "International Bank Account Number (IBAN)", "IBAN", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {8008, "Date and Time of Production", "Production Date/Time", 0, 0, 0, 0, 0, "123456789012", "8..12 numeric digits"},
    {8018, "Global Service Relation Number (GSRN)", "GSRN", 1, 1, 0, 0, 1, "123456789012345675", "18 numeric digits"},
    {8020, "Payment Slip Reference Number", "Reference Number", 0, 0, 0, 0, 0, "123456ABC", "1..25 alphanumeric characters"},
    {8100, "GS1-128 Coupon Extended Code", "Coupon Extended Code", 1, 1, 0, 0, 0, "123456", "6 numeric digits"},
    {8101, "GS1-128 Coupon Extended Code", "Coupon Extended Code", 1, 1, 0, 0, 0, "1234567890", "10 numeric digits"},
    {8102, "GS1-128 Coupon Extended Code", "Coupon Extended Code", 1, 1, 0, 0, 0, "12", "2 numeric digits"},
    {90, "Information Mutually Agreed Between Trading Partners", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {91, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {92, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {93, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {94, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {95, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {96, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {97, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {98, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
    {99, "Company Internal Information", "Internal", 0, 0, 0, 0, 0, "123456ABC", "1..30 alphanumeric characters"},
};
// clang-format on

const tagUCCAPPID* FindUccAppId(int appId)
{
    for (const tagUCCAPPID& row : g_UccAppIdTable)
        if (row.appId == appId)
            return &row;
    return nullptr;
}

namespace
{
bool IsUccDigits(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// The digit counts of a "numeric digits" form: "18", "1..8", and "1.15" as
// the table writes 1 to 15. False for any other form.
bool UccDigitsForm(const tagUCCAPPID& row, int& fewest, int& most)
{
    static const QRegularExpression form(QStringLiteral("^(\\d+)(?:\\.+(\\d+))? numeric digits"));
    const QRegularExpressionMatch match = form.match(QLatin1String(row.format));
    if (!match.hasMatch())
        return false;
    fewest = match.captured(1).toInt();
    most = match.captured(2).isEmpty() ? fewest : match.captured(2).toInt();
    return true;
}

bool HasUccDigitsForm(const QString& field, int fewest, int most)
{
    return field.size() >= fewest && field.size() <= most && IsUccDigits(field);
}
} // namespace

bool UccFieldFits(const tagUCCAPPID& row, const QString& field)
{
    int fewest = 0, most = 0;
    if (!UccDigitsForm(row, fewest, most) || !HasUccDigitsForm(QLatin1String(row.example), fewest, most))
        return true;
    return HasUccDigitsForm(field, fewest, most);
}

const tagUCCAPPID* FindUccAppIdOfText(const QString& aiText)
{
    if (aiText.size() < 2 || aiText.size() > 4 || !IsUccDigits(aiText))
        return nullptr;
    if (aiText.size() == 4)
        if (const tagUCCAPPID* row = FindUccAppId(aiText.left(3).toInt()); row && row->decimalPoint)
            return row;
    return FindUccAppId(aiText.toInt());
}
