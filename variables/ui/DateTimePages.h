#pragma once

#include "variables/ui/VariableSheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QRadioButton;
class CDateTime;

// The date-and-time variable's pages: the format and the offset.
std::vector<CVariablePage*> MakeDateTimePages(CVariable& variable);

// The format as it is stored: a single "%" at the end means nothing and is
// left out ("%%" stays).
QString StripTrailingPercent(const QString& format);

class CDateTimePage1 : public CVariablePage {
    Q_OBJECT
public:
    enum { IDD = 224 };
    explicit CDateTimePage1(CDateTime& variable);
    void OnSetActive() override;
    bool OnKillActive() override;

    void OnOrder(int style);
    void OnCustom();
    void OnPreset();

    QListWidget* m_presets;
    QCheckBox* m_custom;
    QLineEdit* m_format;
    QLabel* m_preview;
    QRadioButton* m_dayFirst;
    QRadioButton* m_monthFirst;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillPresets();
    void UpdatePreview();

    CDateTime& m_variable;
    qint64 m_time = 0;
};

class CDateTimePage2 : public CVariablePage {
    Q_OBJECT
public:
    enum { IDD = 225 };
    explicit CDateTimePage2(CDateTime& variable);
    void OnSetActive() override;
    bool OnKillActive() override;

    void OnOffsetRadio();
    void OnInputCheck();
    void OnUnit();
    void OnKind();

    QRadioButton* m_noOffset;
    QRadioButton* m_offset;
    QLineEdit* m_amount;
    QComboBox* m_unit;
    QCheckBox* m_input;
    QLabel* m_kindLabel;
    QComboBox* m_kind;
    QLabel* m_promptLabel;
    QLineEdit* m_prompt;
    QLabel* m_fieldLabel;
    QComboBox* m_fields;

private:
    void Enable();
    void ClearInput();
    void FillFields();

    CDateTime& m_variable;
    int m_lastKind = 0; // index of the kind list last shown
    QString m_promptText; // the keyboard prompt while a field is shown
};
