#pragma once

#include "design/ElementView.h"

class CFormFields;
class CRegion;

// The region form (template 339): origin, the region's own width and height,
// and rotation; a region has no name and no no-print flag.
class CRegionView : public CElementView
{
    Q_OBJECT
public:
    explicit CRegionView(QWidget* parent = nullptr);

    void OnInitialUpdate() override;
    void UpdatePosition() override;

private:
    CRegion* Region() const;
    void Apply();

    CFormFields* m_fields;
    double m_x = 0;
    double m_y = 0;
    double m_width = 0;
    double m_height = 0;
    int m_rotation = 0;
};
