#pragma once

#include <QString>

#include "design/ElementView.h"
#include "model/ui/FontPicker.h"

class CArcText;
class CDataSourcePanel;
class CFormFields;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QTimer;

// The arc-text form (template 462): name, no-print, the circle's centre,
// radius and start angle, the text, its face, size, style and effects, the
// alignment on the angle, the direction, and the data-source panel. The text
// is applied 750 ms after the last keystroke, or at once when the text box
// loses the focus, so that the arc is not rendered again at every key.
class CArcTextView : public CElementView
{
    Q_OBJECT
public:
    explicit CArcTextView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void UpdatePosition() override;

    CDataSourcePanel* Panel() const { return m_panel; }
    // The deferred text update: whether one waits, and its timer.
    bool IsTextPending() const { return m_textPending; }
    QTimer* TextTimer() const { return m_textTimer; }

    QLineEdit* m_radiusEdit; // 1110
    QLineEdit* m_angleEdit; // 1029
    QPlainTextEdit* m_textEdit; // 1049
    QListWidget* m_faceList; // 1164
    QComboBox* m_sizeBox; // 1040
    QComboBox* m_styleCombo; // 1039
    QCheckBox* m_underline; // 1038
    QCheckBox* m_strikeOut; // 1037
    QComboBox* m_alignment; // 1177
    QComboBox* m_direction; // 1558

    // The time the text waits after the last keystroke.
    static constexpr int kTextDelay = 750;

protected:
    bool ApplyName(const QString& text) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CArcText* Arc() const;
    FontPickerControls Controls(bool withStyle) const;
    void ApplyCentre();
    // The radius and the angle typed, at the end of the entry; false when refused.
    bool ReadRadius();
    bool ReadAngle();
    void OnArrangement();
    void OnTextChanged();
    void ApplyText();
    void OnFaceSelected();
    void OnSizeTyped(const QString& text);
    void OnStyle();
    // A date put into the text by the data-source panel.
    void PutText(const QString& text);

    CFormFields* m_fields;
    CDataSourcePanel* m_panel;
    QTimer* m_textTimer;
    double m_x = 0;
    double m_y = 0;
    double m_radius = 0;
    int m_angle = 0;
    bool m_textPending = false;
    bool m_settingText = false;
    bool m_filling = false;
    QString m_rememberedFace;
};
