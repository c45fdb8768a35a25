#pragma once

// One GS1 application identifier as the editor offers it.
struct tagUCCAPPID {
    int appId; // 0 to 8102, shown with at least two digits
    const char* title; // the picker's text
    const char* shortTitle; // the editor's list text
    int fixedLength; // 1: the field has a predefined length
    int fnc1; // 1: FNC1 follows the field although its length is fixed
    int decimalPoint; // 1: a decimal-point digit (0 to 6) completes the AI
    int defaultDecimals; // that digit of a new entry
    int checkDigit; // 1: the editor offers a GS1 modulo-10 check digit
    const char* example; // the value of a new entry
    const char* format; // shown beside the value
};

inline constexpr int kUccAppIdCount = 131;
// In the order of the picker.
extern const tagUCCAPPID g_UccAppIdTable[kUccAppIdCount];

// The first row with that AI number, or none.
const tagUCCAPPID* FindUccAppId(int appId);

class QString;

// Whether a field has the form its AI's format text asks for where that form
// is one of digits alone: "18 numeric digits" takes exactly 18 digits, "1..8
// numeric digits" one to eight. A field of any other AI fits: its form leaves
// the characters open. AIs 400 and 401 say digits but give a new entry
// "ABC123" (an order or consignment number holds letters), so their example
// decides: a form whose own example does not fit it asks nothing.
bool UccFieldFits(const tagUCCAPPID& row, const QString& field);
// The row of an AI as an element string writes it: two to four digits, the
// three of an AI with a decimal-point digit followed by that digit ("3103").
const tagUCCAPPID* FindUccAppIdOfText(const QString& aiText);
