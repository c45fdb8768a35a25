#pragma once

// Style kinds, shared by symbologies and barcode styles.
enum StyleKind {
    kStyleNone = -1,
    kStylePostal = 0,
    kStyleTwoWidth = 1,
    kStyleModule = 2,
    kStyleEanUpc = 3,
};

// One row of the symbology table; a row's id equals its index.
struct tagSYMBOLOGYINFO {
    int id;
    const char* name;
    int listed;          // offered in the symbology picker
    int styleKind;       // StyleKind
    const char* defaultStyle; // none for kStyleNone
    int defaultHeight;   // 0.1 mm, -1 = none
    int heightAdjustable;
    int checkDigitOptional;
    int checkDigitFixed; // the check-digit flag when it is not optional
    int textSupported;
    int defaultAlign;    // 0 left, 1 centre, 2 right
    const char* zplLetter; // after "^B"; "" = no native printer command
};

inline constexpr int kSymbologyCount = 33;
extern const tagSYMBOLOGYINFO g_SymbologyTable[kSymbologyCount];

// Symbology ids that the code refers to by number.
enum SymbologyId {
    kSymCode39 = 0,
    kSymCode39Ascii = 1,
    kSymCode93 = 2,
    kSymInterleaved2of5 = 3,
    kSymCode128A = 4,
    kSymCode128B = 5,
    kSymCode128C = 6,
    kSymCode128Auto = 7,
    kSymEan8 = 8,
    kSymEan13 = 9,
    kSymUpcA = 10,
    kSymUpcE = 11,
    kSymPostnet = 12,
    kSymCodabar = 14,
    kSymEan128 = 15,
    kSymEan128A = 16,
    kSymEan128B = 17,
    kSymEan128C = 18,
    kSymPlessey = 19,
    kSymMsi = 20,
    kSymTelepen = 21,
    kSymTelepenNumeric = 22,
    kSymRoyalMail = 23,
    kSymMS7 = 25,
    kSymUpcESys1 = 26,
    kSymGS1_128 = 28,
    kSymITF14 = 29,
};
