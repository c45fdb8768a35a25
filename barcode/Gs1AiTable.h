#pragma once

#include <QStringView>

// One application identifier as GS1 defines it: its digits, whether its
// length is predefined (no FNC1 needs to follow its field, which ends at that
// length whatever comes after it) and the format of its field.
//
// The format is a row of components, blank between them, each a character
// set and a length: "N" digits, "X" GS1's AI encodable character set 82, "Y"
// its set 39, "Z" its set 64 (base64 safe for files and URIs); "N13" exactly
// 13, "X..20" 1 to 20 (only the last component varies). A component in square
// brackets may be left out once the field has ended. After a comma, what its
// content must be besides: "csum" its last digit is the GS1 check digit of
// the others, "yymmdd" a date that exists, "yymmd0" such a date or a month
// with DD 00, "yyyymmdd" a date with its four-digit year.
struct tagGS1AI {
    const char* ai;
    int predefinedLength;
    const char* format;
};

// Every AI that GS1 defines, in the order of their digits.
extern const tagGS1AI g_Gs1AiTable[];
extern const int kGs1AiCount;

// The row of the AI written as these digits, or none.
const tagGS1AI* FindGs1Ai(QStringView ai);
// How many digits the AI has that begins these two digits (GS1 gives all the
// AIs that begin alike one length); 0 when GS1 defines none that begins so.
int Gs1AiDigits(QStringView firstTwo);
