#include "design/BoxView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <cstdlib>
#include <utility>

#include "design/FormFields.h"
#include "model/Box.h"

CBoxView::CBoxView(QWidget* parent)
    : CElementView(329, parent)
    , m_fields(new CFormFields(this))
{
    AddRow(tr("Name:"), AddNameField());
    AddRow(QString(), AddNoPrintField());
    AddRow(tr("X:"), m_fields->AddLength(1002, m_x), 1019);
    AddRow(tr("Y:"), m_fields->AddLength(1005, m_y), 1020);
    AddRow(tr("Width:"), m_fields->AddLength(1008, m_width), 1021);
    AddRow(tr("Height:"), m_fields->AddLength(1007, m_height), 1022);
    AddRow(tr("Outline:"), m_fields->AddLength(1013, m_thickness, true), 1030);
    AddRow(tr("Rotation:"), m_fields->AddCombo(1012, m_rotation, RotationEntries()));
    m_filledCheck = new QCheckBox(tr("Filled"), this);
    m_filledCheck->setObjectName(QStringLiteral("1203"));
    AddRow(QString(), m_filledCheck);
    m_fields->SetApply([this] { Apply(); });
    connect(m_filledCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (CBox* box = Box()) {
            box->SetFill(checked);
            box->ApplyProperties();
        }
    });
}

CBox* CBoxView::Box() const
{
    return dynamic_cast<CBox*>(GetElement());
}

void CBoxView::OnInitialUpdate()
{
    CElementView::OnInitialUpdate();
    CBox* box = Box();
    if (!box)
        return;
    ShowNameFields();
    m_thickness = CFormFields::ToDisplay(box->GetLineWidth());
    m_filledCheck->setChecked(box->IsFilled());
    UpdatePosition();
}

void CBoxView::UpdatePosition()
{
    CBox* box = Box();
    if (!box)
        return;
    const QPoint& first = box->Corner(0);
    const QPoint& third = box->Corner(2);
    int width = std::abs(third.x() - first.x());
    int height = std::abs(third.y() - first.y());
    // The box's own sides, whichever way it is turned.
    if (box->GetRotation() == 90 || box->GetRotation() == 270)
        std::swap(width, height);
    m_x = CFormFields::ToDisplay(first.x());
    m_y = CFormFields::ToDisplay(first.y());
    m_width = CFormFields::ToDisplay(width);
    m_height = CFormFields::ToDisplay(height);
    m_rotation = box->GetRotation() / 90;
    m_fields->ToControls();
}

void CBoxView::Apply()
{
    CBox* box = Box();
    if (!box)
        return;
    const int x = CFormFields::ToTenths(m_x), y = CFormFields::ToTenths(m_y);
    box->SetRotationField(m_rotation * 90);
    box->SetRect(nullptr, CRect(x, y, x + CFormFields::ToTenths(m_width), y + CFormFields::ToTenths(m_height)));
    box->m_lineWidth = CFormFields::ToTenths(m_thickness);
    box->SetFill(m_filledCheck->isChecked());
    box->ApplyProperties();
}
