#pragma once

#include <QString>

// A variable or label of a macro script. A symbol that the script never
// assigns keeps its input flag and is one of the script's parameters.
class CScriptSymbol {
public:
    CScriptSymbol(const QString& name, int type) : m_type(type), m_name(name) {}

    const QString& GetName() const { return m_name; }
    int GetType() const { return m_type; }
    bool IsInput() const { return m_input; }
    void ClearInput() { m_input = false; }
    // Integer 0, empty string, float 0.0.
    void ResetValue();

    int GetIntValue() const { return m_intValue; }
    void SetIntValue(int value) { m_intValue = value; }
    double GetFloatValue() const { return m_floatValue; }
    void SetFloatValue(double value) { m_floatValue = value; }
    const QString& GetStringValue() const { return m_stringValue; }
    void SetStringValue(const QString& value) { m_stringValue = value; }

private:
    double m_floatValue = 0.0;
    bool m_input = true;
    int m_type;
    QString m_name; // upper case; "$" or "#" ends string and float names
    QString m_stringValue;
    int m_intValue = 0; // for a label, the index of the statement after it
};
