#pragma once

class QComboBox;
struct tagPRINTERFONT;

// Fills the size and magnification boxes of a font picker for the current
// printer model: a single disabled "1" for a Windows or scalable font, else
// every size the model's font set has. Either box may be absent.
void FillFontSizeCombos(const tagPRINTERFONT* font, QComboBox* sizeBox, QComboBox* magnificationBox);
