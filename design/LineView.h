#pragma once

#include "design/ElementView.h"

class CFormFields;
class CLine;

// The line form (template 328): name, no-print, start point, length,
// thickness and rotation; the end follows from the start, the length and
// the rotation.
class CLineView : public CElementView
{
    Q_OBJECT
public:
    explicit CLineView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void UpdatePosition() override;

private:
    CLine* Line() const;
    void Apply();

    CFormFields* m_fields;
    double m_x = 0;
    double m_y = 0;
    double m_length = 0;
    double m_thickness = 0;
    int m_rotation = 0;
};
