#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The finest resolution a printer model can have, in dots per inch.
inline constexpr int kMaxModelResolution = 2400;

// One printer model of the printer definition file "Printers.def".
struct tagPRINTERDATA {
    QString name;
    int resolution = 0;        // dots per inch; the queue's own value replaces it on opening
    int fontSet = 0;           // 0 = 203 dpi, 1 = 300 dpi, 2 = 600 dpi column of the font size tables
    int maxPrintWidth = 0;     // dots
    int maxPrintLength = 0;    // dots
    int directThermalOnly = 0; // non-zero: the print method is forced to direct thermal
    bool alignment = false;    // media left aligned: the printable area starts at the left end of the head
    int reserved = 0;          // read and kept
    int symbologyFlags[33] = {}; // non-zero: the model prints that symbology id
    int fontFlags[9] = {};     // non-zero: the model has that built-in printer font
    QStringList speedNames;    // display names of the print speeds
    QStringList speedCodes;    // the code sent for the speed of the same position
};

// The models of one definition file, in file order, each under its name as read.
using PrinterModelMap = std::vector<std::pair<QString, std::unique_ptr<tagPRINTERDATA>>>;

// Reads a definition file. Returns the number of models the file announces on
// its first line (0 when the file cannot be opened or announces none); with
// countOnly the models are not read. Otherwise the models read go to models
// (the first of a name wins) and ok tells whether every announced model was
// complete: on the first broken model reading stops and the models before it stay.
int ReadPrinterDefinitions(const QString& path, bool countOnly, PrinterModelMap& models, bool& ok);
