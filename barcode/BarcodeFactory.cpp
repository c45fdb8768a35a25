#include "barcode/BarcodeFactory.h"

#include "barcode/Codabar.h"
#include "barcode/Code128A.h"
#include "barcode/Code128Auto.h"
#include "barcode/Code128B.h"
#include "barcode/Code128C.h"
#include "barcode/Code39.h"
#include "barcode/Code93.h"
#include "barcode/DataMatrix.h"
#include "barcode/Ean128.h"
#include "barcode/Ean128A.h"
#include "barcode/Ean128B.h"
#include "barcode/Ean128C.h"
#include "barcode/Ean13.h"
#include "barcode/Ean8.h"
#include "barcode/GS1DMatrix.h"
#include "barcode/GS1DataBar.h"
#include "barcode/ITF14.h"
#include "barcode/Interleaved2of5.h"
#include "barcode/Msi.h"
#include "barcode/PDF417.h"
#include "barcode/Plessey.h"
#include "barcode/Postnet.h"
#include "barcode/QRCode.h"
#include "barcode/Telepen.h"
#include "barcode/UccEan128.h"
#include "barcode/UpcA.h"
#include "barcode/UpcE.h"

CBarcode* NewBarcodeOfSymbology(int id)
{
    switch (id) {
    case 0: return new CCode39;
    case 2: return new CCode93;
    case 3: return new CInterleaved2of5;
    case 4: return new CCode128A;
    case 5: return new CCode128B;
    case 6: return new CCode128C;
    case 7: return new CCode128Auto;
    case 8: return new CEan8;
    case 9: return new CEan13;
    case 10: return new CUpcA;
    case 11: return new CUpcE;
    case 12: return new CPostnet;
    case 14: return new CCodabar;
    case 15: return new CEan128;
    case 16: return new CEan128A;
    case 17: return new CEan128B;
    case 18: return new CEan128C;
    case 19: return new CPlessey;
    case 20: return new CMsi;
    case 21: return new CTelepen;
    case 24: return new CPDF417;
    case 27: return new CDataMatrix;
    case 28: return new CUccEan128;
    case 29: return new CITF14;
    case 30: return new CGS1DMatrix;
    case 31: return new CGS1DataBar;
    case 32: return new CQRCode;
    default: return nullptr;
    }
}
