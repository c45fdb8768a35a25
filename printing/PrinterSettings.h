#pragma once

#include <QString>

// The 16 printer settings of the ZPL printer, always copied whole between the
// printer object, the settings page and the label file. Lengths are tenths of
// a millimetre.
struct tagPRINTERSETTINGS {
    int printMethod = 1;    // 0 direct thermal, 1 thermal transfer
    int issueMode = 0;      // 0 tear-off, 1 rewind, 2 peel-off, 3 cutter, 4 applicator (5: no letter)
    int pauseAfterCut = 0;  // non-zero: pause after a cut
    int cutInterval = 0;    // labels (or rows) between cuts
    int backfeedMode = 0;   // 0..4, 3 = a percentage of its own
    int backfeedAdjust = 0; // the percentage of backfeed mode 3
    int tearOffAdjust = 0;
    int printSpeed = 3;     // indices into the model's speed lists
    int slewSpeed = 0;
    int backfeedSpeed = 0;
    int printDensity = 15;
    int densityAbsolute = 1; // 1: absolute darkness (~SD), 0: relative (^MD)
    int printDirection = 0;  // 0 normal, 1 inverted
    int printOffsetX = 0;
    int printOffsetY = 0;
    int mirrorImage = 0;

    bool operator==(const tagPRINTERSETTINGS&) const = default;
};

// The settings in block order with their profile keys.
struct PrinterSettingField {
    const char* key;
    int tagPRINTERSETTINGS::*member;
};
inline constexpr PrinterSettingField kPrinterSettingFields[16] = {
    {"PrintMethod", &tagPRINTERSETTINGS::printMethod},
    {"IssueMode", &tagPRINTERSETTINGS::issueMode},
    {"PauseAfterCut", &tagPRINTERSETTINGS::pauseAfterCut},
    {"CutInterval", &tagPRINTERSETTINGS::cutInterval},
    {"BackfeedMode", &tagPRINTERSETTINGS::backfeedMode},
    {"BackfeedAdjust", &tagPRINTERSETTINGS::backfeedAdjust},
    {"TearOffAdjust", &tagPRINTERSETTINGS::tearOffAdjust},
    {"PrintSpeed", &tagPRINTERSETTINGS::printSpeed},
    {"SlewSpeed", &tagPRINTERSETTINGS::slewSpeed},
    {"BackfeedSpeed", &tagPRINTERSETTINGS::backfeedSpeed},
    {"PrintDensity", &tagPRINTERSETTINGS::printDensity},
    {"DensityAbsolute", &tagPRINTERSETTINGS::densityAbsolute},
    {"PrintDirection", &tagPRINTERSETTINGS::printDirection},
    {"PrintOffsetX", &tagPRINTERSETTINGS::printOffsetX},
    {"PrintOffsetY", &tagPRINTERSETTINGS::printOffsetY},
    {"MirrorImage", &tagPRINTERSETTINGS::mirrorImage},
};

// The ZPL parameter letter of an index into one of the letter lists ("DT",
// "WMN", "TRPCA", "NAB0O", "NI", "NRIB", "NY"); empty outside the list.
QString ZplLetter(const char* letters, int index);
