#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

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
    };
    Kind kind = kSession;
    QChar decimal; // kWritten only

    static NumberSource Session() { return {}; }
    static NumberSource Written(QChar decimal) { return { kWritten, decimal }; }
    static NumberSource Undecided() { return { kUndecided, QChar() }; }
    bool operator==(const NumberSource& other) const { return kind == other.kind && decimal == other.decimal; }
};

// The run read as its source writes numbers; session is the session's
// decimal separator, which orders the readings of one that reads two ways.
Reading ReadAs(const Run& run, const NumberSource& source, QChar session);

// The count (of labels, of copies) at the start of a text, after blanks and
// a sign: its digits, whose groups of three one separator may set apart
// ('.', ',', a blank or an apostrophe: a count has no decimals, so "1.000"
// and "1,000" are both a thousand); from a source that writes its decimals
// with a separator of its own, a number of that source whose decimals are
// all zeros. *whole is false, and the count 0, for a number that is no whole
// count ("1,5", "1.000,5", "12 50"); a text without digits counts 0. Held
// within the range of a 32-bit int.
qint64 ReadCount(const QString& text, const NumberSource& source, bool* whole);

// The decimal separator that a text which is a number and nothing else
// (blanks, a sign, digits with separators, an exponent, blanks) shows by
// itself: the one separator that stands before one, two, or four and more
// digits, or the other one of a separator written twice ("4,20", "0.450",
// "1.000.000"). None for a text that is no number (a date "17.12.2026", a
// code with a leading zero, a phone number) and for one that fits either
// separator ("12", "1.250").
QChar ShownDecimal(const QString& text);
}
