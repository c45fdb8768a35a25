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
