#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

// Numbers as people write them: digits with '.' or ',' before the decimals
// and the other one between groups of three digits. Which of the two is the
// decimal separator is not written in the number. Read under a decimal
// separator of the reader's (the session's, or one a file declares), a
// number reads one way where only one form fits it or where the reader's
// own decimal separator is its only separator ("1.250" under '.': one and a
// quarter), and two ways where a single other separator stands before three
// digits ("1,250" under '.': a thousand two hundred and fifty, or one and a
// quarter). The program reads what the operator types, and what a data
// source brings, by this rule, and refuses what reads two ways.
namespace NumberForms
{
// Digits split by separators, each separator followed by a digit: groups[k]
// lies between separators[k - 1] and separators[k]; the first group is
// empty for a number that begins with a separator (".5").
struct Run {
    std::vector<QString> groups;
    QString separators;
    qsizetype end = 0;
    bool HasDigits() const { return groups.size() > 1 || !groups.front().isEmpty(); }
};

bool IsDigit(QChar c);
bool IsSeparator(QChar c);

// The run of digits and separators that starts at from.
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
// decimal separator and the other one between groups of three digits after
// a first group of one to three (no leading zero); empty when it does not.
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
}
