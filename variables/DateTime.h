#pragma once

#include <functional>

#include "platform/NumberForms.h"
#include "variables/Variable.h"

// The preset formats of the date-and-time pages, 18 for each date order
// (0 day first, 1 month first).
constexpr int kDateTimePresetCount = 18;
extern const char* const g_DateTimePresets[2][kDateTimePresetCount];

// A date and time: now, moved by a fixed offset in minutes, hours, days or
// weeks and optionally by an amount typed or read from a database field, in a
// C library date format whose "%U" and "%W" print the program's week number.
// The value is taken anew before every label.
class CDateTime : public CVariable {
    QV_DECLARE_SERIAL(CDateTime)
public:
    enum Unit { kMinutes = 0, kHours = 1, kDays = 2, kWeeks = 3 };

    // The format follows the date-order preference.
    CDateTime();

    int GetType() const override { return kTypeDateTime; }
    QString GetTypeName() const override { return QStringLiteral("Date/Time Stamp"); }
    void Serialize(CArchive& ar) override;
    bool RunWizard(QWidget* parent) override;
    bool EditProperties(QWidget* parent) override;
    int GetInputSources(std::vector<int>& kinds, QStringList& names) const override;
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    QString GetValue() override { return m_currentValue; }

    void BeginPrint() override;
    bool PrepareLabel() override;

    bool IsKeyboardInput() const override { return m_offsetInput != 0 && m_inputKind == 1; }
    bool IsDatabaseInput() const override { return m_offsetInput != 0 && m_inputKind == 2; }
    QString GetDatabaseField() const override { return m_inputName; }
    QString GetSourceValue(int flag) const override;
    void DropDatabaseInput() override;

    // Now, moved by the offsets, formatted; pushed to the dependants.
    void UpdateValue();
    // The format applied to the local date and time of the time (seconds since
    // 1970), "%U" and "%W" first replaced by the week number: empty when the
    // result is longer than 127 bytes or the time has no local date.
    static QString FormatDateTime(const QString& format, qint64 time);

    // The property sheet of the pages, which the widget library installs:
    // title empty for the new-variable wizard; true on OK or Finish. Without it
    // the sheets answer Cancel.
    using PropertySheet = std::function<bool(QWidget* parent, CDateTime& variable, const QString& title)>;
    static void SetPropertySheet(PropertySheet sheet);

    QString m_format;
    int m_offsetUnit = kDays;
    int m_fixedOffset = 0; // in the unit; for weeks in days
    int m_offsetInput = 0; // the offset also comes from an input
    int m_inputOffset = 0; // the amount the input delivered last, in the unit
    QString m_inputText; // the text it came as
    // How that text writes numbers: a field's own form, else the session's.
    NumberForms::NumberSource m_inputNumbers;
    int m_inputKind = 1;   // 1 keyboard, 2 database field
    QString m_inputName;   // the field of a database input
    QString m_currentValue;
};
