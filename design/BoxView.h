#pragma once

#include "design/ElementView.h"

class CBox;
class CFormFields;

// The box form (template 329): name, no-print, position, the box's own
// unturned width and height, outline thickness, rotation and fill.
class CBoxView : public CElementView
{
    Q_OBJECT
public:
    explicit CBoxView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void UpdatePosition() override;

private:
    CBox* Box() const;
    void Apply();

    CFormFields* m_fields;
    QCheckBox* m_filledCheck;
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
    double m_thickness = 0;
    int m_rotation = 0;
};
