#pragma once

class CBarcode;

// A new barcode element of the symbology id with its class's defaults and
// sample data; none for the ids that have no class of their own here
// (1, 13, 22, 23, 25 and 26) or lie outside the table.
CBarcode* NewBarcodeOfSymbology(int id);
