/*
 * Edits a line as start point, length, thickness and rotation, while the element stores two
 * points. UpdatePosition turns the element into display-unit members and fields; Apply goes the
 * other way and works out the end point. Both do nothing when the form's element is not a line.
 */
#include "design/LineView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cmath>

#include "design/FormFields.h"
#include "model/Line.h"

CLineView::CLineView(QWidget* parent)
    : CElementView(328, parent)
    , m_fields(new CFormFields(this))
{
    AddRow(tr("Name:"), AddNameField());
    AddRow(QString(), AddNoPrintField());
    AddRow(tr("X:"), m_fields->AddLength(1024, m_x), 1019);
    AddRow(tr("Y:"), m_fields->AddLength(1025, m_y), 1020);
    AddRow(tr("Length:"), m_fields->AddLength(1028, m_length), 1021);
    AddRow(tr("Thickness:"), m_fields->AddLength(1013, m_thickness, true), 1022);
    AddRow(tr("Rotation:"), m_fields->AddCombo(1012, m_rotation, RotationEntries()));
    m_fields->SetApply([this] { Apply(); });
}

CLine* CLineView::Line() const
{
    return dynamic_cast<CLine*>(GetElement());
}

void CLineView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    CLine* line = Line();
    if (!line)
        return;
    ShowNameFields();
    // Read before UpdatePosition, whose ToControls call also fills the thickness field;
    // UpdatePosition itself does not read the thickness again.
    m_thickness = CFormFields::ToDisplay(line->m_thickness);
    UpdatePosition();
}

void CLineView::UpdatePosition()
{
    CLine* line = Line();
    if (!line)
        return;
    m_x = CFormFields::ToDisplay(line->m_start.x());
    m_y = CFormFields::ToDisplay(line->m_start.y());
    m_length = CFormFields::ToDisplay(int(std::lround(line->GetLength())));
    m_rotation = line->GetRotation() / 90;
    m_fields->ToControls();
}

void CLineView::Apply()
{
    CLine* line = Line();
    if (!line)
        return;
    const int rotation = m_rotation * 90;
    const double angle = rotation / 180.0 * 3.14159265359;
    const QPoint start(CFormFields::ToTenths(m_x), CFormFields::ToTenths(m_y));
    // The end lies the typed length from the start, in whole tenths: summed
    // as decimals first, a line from -20 of length 16.1 would end at -3.8.
    const int length = CFormFields::ToTenths(m_length);
    line->m_start = start;
    line->SetRotationField(rotation);
    // Rounding sine and cosine to whole numbers leaves exactly 1 or -1, so the line stays strictly
    // vertical or horizontal. At 270 the sine is -1: a start y of 100 and a length of 50 end at y
    // 50.
    if (rotation == 90 || rotation == 270)
        line->m_end = QPoint(start.x(), start.y() + int(std::lround(std::sin(angle))) * length);
    else
        line->m_end = QPoint(start.x() + int(std::lround(std::cos(angle))) * length, start.y());
    line->m_thickness = CFormFields::ToTenths(m_thickness);
    line->ApplyProperties();
}
