#include "app/ui/DataExchange.h"

#include <QLineEdit>

#include <climits>
#include <cmath>

#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "variables/LocaleNumber.h"

namespace DataExchange
{

QString FormatDouble(double value)
{
    return CLocaleNumber::FormatShortest(value);
}

void SetDouble(QLineEdit* edit, double value)
{
    edit->setText(FormatDouble(value));
}

namespace
{
void ShowFormatted(int messageId, const QStringList& args)
{
    ShowMessage({ messageId, FormatResString(messageId, args), MB_OK | MB_ICONWARNING, -1 });
}
}

void Fail(QLineEdit* edit, int messageId, const QStringList& args)
{
    ShowFormatted(messageId, args);
    edit->setFocus();
    edit->selectAll();
}

void ShowTwoReadings(const QString& typed, const QStringList& readings)
{
    const QString a = readings.value(0);
    const QString b = readings.value(1);
    ShowFormatted(61717, { typed.trimmed(), a, b, a, b });
}

void FailTwoReadings(QLineEdit* edit, const QStringList& readings)
{
    ShowTwoReadings(edit->text(), readings);
    edit->setFocus();
    edit->selectAll();
}

bool GetDouble(QLineEdit* edit, double& value, double minimum, double maximum)
{
    const CLocaleNumber::Leading number = CLocaleNumber::Read(edit->text());
    if (number.readings.size() == 2) {
        FailTwoReadings(edit, number.readings);
        return false;
    }
    const double v = number.value;
    if (number.reading != CLocaleNumber::kNumber || !std::isfinite(v)) {
        Fail(edit, 61713);
        return false;
    }
    if (v < minimum || v > maximum) {
        Fail(edit, 61715, { FormatDouble(minimum), FormatDouble(maximum) });
        return false;
    }
    value = v;
    return true;
}

bool ReadDouble(const QString& text, double& value)
{
    const CLocaleNumber::Leading number = CLocaleNumber::Read(text);
    if (number.reading != CLocaleNumber::kNumber || !std::isfinite(number.value))
        return false;
    value = number.value;
    return true;
}

bool GetInt(QLineEdit* edit, int& value, int minimum, int maximum)
{
    bool ok = false;
    const int v = edit->text().trimmed().toInt(&ok);
    if (!ok) {
        Fail(edit, 61712);
        return false;
    }
    if (v < minimum || v > maximum) {
        Fail(edit, 61714, { QString::number(minimum), QString::number(maximum) });
        return false;
    }
    value = v;
    return true;
}

bool GetUnsigned(QLineEdit* edit, long& value)
{
    bool ok = false;
    const qlonglong v = edit->text().trimmed().toLongLong(&ok);
    if (!ok || v < 0 || v > INT_MAX) {
        Fail(edit, 61716);
        return false;
    }
    value = long(v);
    return true;
}

void AddLeadingZero(QLineEdit* edit)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (!text.startsWith(QLatin1Char('.')) && !text.startsWith(QLatin1Char(',')))
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(QLatin1Char('0') + text);
        edit->setModified(true);
        edit->setCursorPosition(cursor + 1);
    });
}

} // namespace DataExchange

double LengthToDisplay(int tenths, bool inches)
{
    double value = tenths / 10.0;
    if (inches)
        MmToInches(value);
    return value;
}

int LengthFromDisplay(double value, bool inches)
{
    if (inches)
        InchesToMm(value);
    // Cut off the fraction of the tenths as typed: 2.3 mm is 23 tenths, although
    // 2.3 x 10 comes out a hair below 23 in binary floating point.
    return int(std::trunc(std::round(value * 10 * 1e6) / 1e6));
}
