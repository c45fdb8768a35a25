#pragma once

#include <QtGlobal>

// The label of a typical production run, on the process-wide label: two fixed
// texts, a lot number counting up from 100000 and a packing date (both in a
// printer font), and a barcode of the given symbology fed by the lot number,
// 12 mm high at (10 mm, 45 mm) with its text below (none for a symbology below
// 0). The stock and the printer model are the caller's.
void BuildProductionLabel(int symbology);

// The time the production label's date is taken at: noon (UTC) on
// 15 November 2023, the same day in every time zone of a working machine.
inline constexpr qint64 kProductionLabelTime = 1700049600;
