/*
 * Shows a region's position, size and rotation and writes edits back. UpdatePosition converts the
 * element's tenths to display values, and Apply does the reverse when the fields report a change.
 * The region stores its rectangle as it lies on the label, so both directions exchange width and
 * height at 90 and 270 degrees.
 */
#include "design/RegionView.h"

#include <QComboBox>
#include <QLineEdit>

#include <utility>

#include "design/FormFields.h"
#include "model/Region.h"

CRegionView::CRegionView(QWidget* parent)
    : CElementView(339, parent)
    , m_fields(new CFormFields(this))
{
    AddRow(tr("X:"), m_fields->AddLength(1002, m_x), 1019);
    AddRow(tr("Y:"), m_fields->AddLength(1005, m_y), 1020);
    AddRow(tr("Width:"), m_fields->AddLength(1008, m_width), 1021);
    AddRow(tr("Height:"), m_fields->AddLength(1007, m_height), 1022);
    AddRow(tr("Rotation:"), m_fields->AddCombo(1012, m_rotation, RotationEntries()));
    m_fields->SetApply([this] { Apply(); });
}

CRegion* CRegionView::Region() const
{
    return dynamic_cast<CRegion*>(GetElement());
}

void CRegionView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    if (Region())
        UpdatePosition();
}

void CRegionView::UpdatePosition()
{
    CRegion* region = Region();
    if (!region)
        return;
    int width = region->m_rect.Width();
    int height = region->m_rect.Height();
    if (region->m_rotation == 90 || region->m_rotation == 270)
        std::swap(width, height);
    m_x = CFormFields::ToDisplay(region->m_origin.x());
    m_y = CFormFields::ToDisplay(region->m_origin.y());
    m_width = CFormFields::ToDisplay(width);
    m_height = CFormFields::ToDisplay(height);
    // The combo index counts quarter turns: 270 degrees is entry 3.
    m_rotation = region->m_rotation / 90;
    m_fields->ToControls();
}

void CRegionView::Apply()
{
    CRegion* region = Region();
    if (!region)
        return;
    const int x = CFormFields::ToTenths(m_x), y = CFormFields::ToTenths(m_y);
    const int width = CFormFields::ToTenths(m_width), height = CFormFields::ToTenths(m_height);
    const bool turned = m_rotation == 1 || m_rotation == 3;
    const int across = turned ? height : width;
    const int down = turned ? width : height;
    region->m_origin = QPoint(x, y);
    region->m_rotation = m_rotation * 90;
    // A region 300 wide and 200 high at origin (100, 100), turned by 90, has across 200 and down
    // 300. The rectangle (100, 100, 300, 400) then moves left by 200 to (-100, 100, 100, 400),
    // which puts the origin at its top right corner. At 180 the origin is the bottom right corner,
    // at 270 the bottom left.
    CRect rect(x, y, x + across, y + down);
    // The origin becomes the corner that the rotation puts there.
    switch (region->m_rotation) {
    case 90:
        rect.OffsetRect(-across, 0);
        break;
    case 180:
        rect.OffsetRect(-across, -down);
        break;
    case 270:
        rect.OffsetRect(0, -down);
        break;
    default:
        break;
    }
    region->m_rect = rect;
    region->ApplyProperties();
}
