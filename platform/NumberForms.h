#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

class CDecimal;

// Numbers as people write them: digits with '.' or ',' before the decimals
// and the other one between groups of three digits. Which of the two is the
// decimal separator is not written in the number. Read under a decimal
// separator of the reader's (the session's, or one a file declares), a
// number reads one way where only one form fits it or where the reader's
// own decimal separator is its only separator ("1.250" under '.': one and a
// quarter), and two ways where a single other separator stands before three
// digits ("1,250" under '.': a thousand two hundred and fifty, or one and a
// quarter). Groups may also be set apart by a blank (a plain, a no-break or
// a narrow no-break one) or an apostrophe, which never stand before
// decimals: "1 250,00" and "1'250.00" are both a thousand two hundred and
// fifty. The program reads what the operator types, and what a data source
// brings, by this rule, and refuses what reads two ways.
namespace NumberForms
{
// Digits split by separators, each separator followed by a digit: groups[k]
// lies between separators[k - 1] and separators[k]; the first group is
// empty for a number that begins with a separator (".5"). The groups are
// views into the text read, which must outlive the run.
struct Run {
    std::vector<QStringView> groups;
    QString separators;
    qsizetype end = 0;
    bool HasDigits() const { return groups.size() > 1 || !groups.front().isEmpty(); }
};

bool IsDigit(QChar c);
// '.' or ',': a decimal separator or a group separator.
bool IsSeparator(QChar c);
// A blank or an apostrophe between digits: a group separator only.
bool IsGroupMark(QChar c);

// The run of digits and separators that starts at from. A group mark
// belongs to it only between two digits.
Run ReadRun(const QString& text, qsizetype from);

// An exponent ("e", "E", then an optional sign and at least one digit) at
// from, as ASCII with a lower-case "e"; empty, with end at from, when none
// stands there.
struct Exponent {
    QByteArray ascii;
    qsizetype end = 0;
};
Exponent ReadExponent(const QString& text, qsizetype from);

// The run's digits with '.' before the fraction when it reads with that
// decimal separator and one other separator (the other of '.' and ',', or a
// group mark) between groups of three digits after a first group of one to
// three (no leading zero); empty when it does not.
QByteArray AsDecimal(const Run& run, QChar decimal);

// Digits with '.' before the fraction as the operator would type them: no
// trailing zeros after the separator, the given decimal separator.
QString PlainForm(const QByteArray& digits, QChar decimal);

struct Reading {
    bool number = false; // false: two readings (both in readings), or none
    QByteArray digits; // with '.' before the fraction
    QChar decimal; // the separator read as the decimal one; none for a whole number
    QStringList readings; // a run that reads two ways: both, in plain form, the own one first
};

// The run read under the decimal separator decimal (the other one may
// separate groups).
Reading Interpret(const Run& run, QChar decimal);

// How a source writes the decimals of its numbers, so that a number it
// brings is read by its own separator, whatever the session's is.
struct NumberSource {
    enum Kind : quint8 {
        // Its numbers are written as the operator of this session types
        // them: read under the session's decimal separator (Interpret).
        kSession,
        // Its numbers have this decimal separator, the other one between groups.
        kWritten,
        // Its numbers show both separators before decimals: none is taken for
        // it, so a number that reads two ways is refused with both readings.
        kUndecided,
        // A data source's texts that show no decimal separator of their
        // own: read as the operator of this session types a number (as
        // kSession), a count among them too, whose decimals must then be
        // zeros ("20.471" where the session writes '.' is no whole count,
        // "1,000" there reads two ways).
        kSourceInSession,
        // The program's own stored numbers (a calculation's fixed operand):
        // '.' before the decimals; older labels stored them in the form of
        // the locale they were written under, so a lone separator, whichever
        // it is, is the decimal one.
        kStored,
    };
    Kind kind = kSession;
    QChar decimal; // kWritten only

    static NumberSource Session() { return {}; }
    static NumberSource Written(QChar decimal) { return { kWritten, decimal }; }
    static NumberSource Undecided() { return { kUndecided, QChar() }; }
    static NumberSource Stored() { return { kStored, QChar() }; }
    static NumberSource SourceInSession() { return { kSourceInSession, QChar() }; }
    bool operator==(const NumberSource& other) const { return kind == other.kind && decimal == other.decimal; }
};

// The decimal separator the operator of this session types, ',' or '.':
// the one set last, else the system locale's.
QChar SessionDecimal();
// A null separator goes back to the system locale's.
void SetSessionDecimal(QChar decimal);

// What a reader wants of a text.
enum class Wanted : quint8 {
    // A number, with any decimals.
    kNumber,
    // A count (of labels, of copies, of days): a whole number, whose groups
    // of three any one separator may set apart where the operator types it,
    // since a count has no decimals ("1.000" and "1,000" are a thousand);
    // from a source, a number read as the source writes numbers whose
    // decimals are all zeros; one written with an exponent, when that makes
    // it whole ("4E+01" is forty).
    kCount,
};

// A number as a text holds it at its start: the one reading of every
// number the program takes from a text, whoever brought it.
struct Number {
    enum Kind : quint8 {
        kNone, // no digit where a number would begin
        kNumber,
        // Digits and separators that read as two numbers (both in readings),
        // or as none; or a number followed by a digit ("2026-07-05").
        kUnclear,
    };
    Kind kind = kNone;
    bool negative = false; // a '-' was written before it
    bool signWritten = false; // a '+' or a '-' was written before it
    // The number's exact digits, '.' before its decimals (none for a whole
    // number), its exponent applied and its leading zeros dropped; no sign.
    QByteArray digits;
    QChar decimal; // the separator read as the decimal one; none for a whole number
    QString separators; // the separators written between its digits
    bool exponent = false; // written with an exponent
    // One that reads two ways: both, in plain form with the session's
    // separator and its sign, the reader's own reading first.
    QStringList readings;
    qsizetype begin = 0; // where the number, its sign or first digit, begins
    qsizetype end = 0; // where it ends (after its exponent)
    // What follows it, blanks around trimmed ("EUR" of "1.000 EUR"); a unit
    // holds no digit, and a text whose number a digit follows is no number.
    QString unit;

    bool IsNumber() const { return kind == kNumber; }
    bool IsZero() const;
    // No decimals but zeros.
    bool IsWhole() const;
    // The number as a double (infinite beyond its range); 0 for none.
    double Value() const;
    // Sign, digits and '.', as the C library reads them.
    QByteArray Ascii() const;
    // A whole number held within the range of a 32-bit int; 0 for none.
    qint64 Count() const;
    // The whole number exactly; false for none, for one with decimals and
    // for one beyond 18 digits.
    bool ToWhole(qint64& value) const;
    // The exact number; false, leaving out untouched, for none.
    bool ToDecimal(CDecimal& out) const;
    // "%.*f" of the exact number with '.' before 0 to 99 decimals, a half
    // rounded away from zero as a shop rounds; a zero has no sign.
    QByteArray Fixed(int decimals) const;
    // The same number (both numbers, signs and digits alike; zero is zero
    // whatever its sign).
    bool SameAs(const Number& other) const;
};

// The number at the start of a text: blanks, a sign, digits with
// separators (each followed by a digit), an exponent, and what follows as
// its unit, which holds no digit ("1\u00c2 250,00" is no number, nor is
// "2026-07-05"); read as its source writes numbers and as the reader wants it.
// A count that is no whole number answers the number it reads as such (not
// whole), so that the reader can name it.
Number Read(const QString& text, const NumberSource& source = NumberSource::Session(), Wanted wanted = Wanted::kNumber);

// A count (of labels, of copies, of days: the quantity and batch fields, a
// record's copies, a date's offset) as its source writes numbers: the one
// reading of every count, whoever brought it. A whole number as a count is
// read (Wanted::kCount), with a unit after it only where that holds no
// digit: a date ("2026-07-05") or a product ("3 x 4") is no count, never
// its first number. One that is no whole count is kUnclear, with nothing
// in its digits, so that whoever refuses it names it as written; a text
// without a digit is kNone.
Number ReadCount(const QString& text, const NumberSource& source = NumberSource::Session());
// A whole count as its exact digits, with its sign ("-3", "89490200001234567890");
// a zero has none. Empty for one that is not.
QString CountText(const Number& count);

// The run read as its source writes numbers; session is the session's
// decimal separator, which orders the readings of one that reads two ways.
Reading ReadAs(const Run& run, const NumberSource& source, QChar session);

// The decimal separator that a text which is a number, alone or with a unit
// after it (blanks, a sign, digits with separators, an exponent, then
// nothing or a unit that holds no digit: "4,20 EUR"), shows by itself: the
// one separator that stands before one, two, or four and more digits, or
// the other one of a separator written twice ("4,20", "0.450", "1.000.000").
// None for a text that is no number (a date "17.12.2026", a phone number)
// and for one that fits either separator ("12", "1.250", "1.000 EUR");
// leading zeros do not make a number none ("000.555" shows '.').
QChar ShownDecimal(const QString& text);
}
