#pragma once

#include <QString>
#include <QStringList>

class QLineEdit;

// Exchange of dialog values with edit fields, with the range checks that
// pages and forms share: a value that does not read or lies outside its range
// shows the standard message (through the message seam), puts the focus back
// into the edit with its text selected, and answers false, so that the page
// cannot be left. Numbers show and are typed with the decimal separator of
// the operator's locale (CLocaleNumber); one that reads as two numbers is
// refused with a message that shows how to type either.
namespace DataExchange
{
// A floating-point value as edits show it: up to 15 significant digits.
QString FormatDouble(double value);
void SetDouble(QLineEdit* edit, double value);
bool GetDouble(QLineEdit* edit, double& value, double minimum, double maximum);
// A number typed into a field that is to hold nothing else; false, without a
// message, when it does not read as one number.
bool ReadDouble(const QString& text, double& value);
bool GetInt(QLineEdit* edit, int& value, int minimum, int maximum);
// A whole number of 0 or more.
bool GetUnsigned(QLineEdit* edit, long& value);
// Numeric edits that begin with a decimal separator get a "0" in front while
// typing; the text stays the operator's (QLineEdit::isModified).
void AddLeadingZero(QLineEdit* edit);
// Shows the message for a value that does not read or is out of range.
void Fail(QLineEdit* edit, int messageId, const QStringList& args = {});
// Shows the message for a number typed so that it reads two ways: both
// readings, as the operator may type either.
void ShowTwoReadings(const QString& typed, const QStringList& readings);
// The same for the edit's text, and the focus back on the edit.
void FailTwoReadings(QLineEdit* edit, const QStringList& readings);
}

// A length of the label in tenths of a millimetre as a page shows it: in
// millimetres, or in inches (MmToInches) when inches is set.
double LengthToDisplay(int tenths, bool inches);
// A length typed on a page back to tenths of a millimetre: InchesToMm when it
// was shown in inches, then times 10 with the fraction cut off.
int LengthFromDisplay(double value, bool inches);
