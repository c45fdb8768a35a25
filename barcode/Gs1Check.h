#pragma once

#include <QString>

struct tagGS1AI;

// What is not as GS1 defines it in an element string: the first AI whose
// field breaks its AI's format, or the place where the string holds no AI
// that GS1 defines.
struct Gs1Fault {
    enum Kind {
        kNone,
        kNoAi,       // ai: what stands where an AI belongs; field: the data from there on
        kForm,       // the field's length or a character is not of the format
        kDate,       // date: the digits of the date that does not exist
        kCheckDigit, // given: the field's check digit; expected: the one GS1 figures
    };
    Kind kind = kNone;
    QString ai;
    QString field;
    QString date;
    QChar given;
    QChar expected;

    explicit operator bool() const { return kind != kNone; }
};

// The field of one AI, written as the element string writes the AI ("00",
// "3103"), held to GS1's table: the AI defined, the field's components of
// their lengths and character sets, then its dates and check digits.
Gs1Fault CheckGs1Field(const QString& ai, const QString& field);
// A whole element string as a scanner reads it: an AI, its field (of its
// predefined length, else up to FNC1, written GS (0x1D), or the end), the
// next AI, each field checked as CheckGs1Field checks it. FNC1 before the
// first AI and between fields is no data. With parentheses, AIs written
// "(01)" mark themselves, as the encoders of the symbols that take them read
// them; without, a "(" is data.
Gs1Fault CheckGs1ElementString(const QString& elementString, bool parentheses);

// What is not as GS1 defines it, in the words of the messages: the AI, the
// field and what breaks it.
QString Gs1FaultText(const Gs1Fault& fault);
// The length of the field of an AI of predefined length.
int Gs1FieldLength(const tagGS1AI& row);

// The form an AI's field takes, in words: "18 digits, the last the check
// digit".
QString Gs1FormText(const tagGS1AI& row);
// The date form of the AI's first date, "YYMMDD" or "YYYYMMDD" with what
// GS1 allows of it; empty for an AI without a date.
QString Gs1DateForm(const tagGS1AI& row);
