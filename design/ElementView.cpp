/*
 * Builds the right pane's widgets by template number and supplies what the element forms share.
 * InstallDesignForms fills a table of makers and hands CreateRightPane to the frame;
 * CreateRightPane looks a template up, makes its widget and, when that is a CElementView, sets the
 * element before the initial update. From then on, edits in the shared name and no-print fields go
 * straight to the element through signal handlers, while ShowNameFields carries values the other
 * way.
 */
#include "design/ElementView.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QVBoxLayout>

#include <map>

#include "app/MainFrame.h"
#include "design/ArcTextView.h"
#include "design/BarcodeView.h"
#include "design/BoxView.h"
#include "design/DataMatrixView.h"
#include "design/FormFields.h"
#include "design/GS1DataBarView.h"
#include "design/ImageView.h"
#include "design/LineView.h"
#include "design/PDF417View.h"
#include "design/PaneWheel.h"
#include "design/QRCodeView.h"
#include "design/RegionView.h"
#include "design/SettingsView.h"
#include "design/SignProperties.h"
#include "design/SymbolView.h"
#include "design/TextView.h"
#include "design/UccEanView.h"
#include "model/Element.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "platform/StringTable.h"

namespace
{
// The table is a local static, built at the first call, so a registration can come at any point of
// the program's start without finding it unbuilt.
std::map<int, RightPaneMaker>& Makers()
{
    static std::map<int, RightPaneMaker> makers;
    return makers;
}
}

CElementView::CElementView(int templateId, QWidget* parent)
    : QWidget(parent)
    , m_templateId(templateId)
{
    setObjectName(QStringLiteral("pane%1").arg(templateId));
    auto* outer = new QVBoxLayout(this);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("1098"));
    outer->addWidget(m_picture);
    m_grid = new QGridLayout;
    outer->addLayout(m_grid);
    outer->addStretch(1);
}

// The id is copied now because it could not be read from the pointer once the element is gone.
// Without an element it is 0.
void CElementView::SetElement(CElement* element)
{
    m_element = element;
    m_elementId = element ? element->GetObjectId() : 0;
}

// The stored pointer is only compared, not followed, so the question can be asked after the
// element was deleted. Both id and address must agree.
bool CElementView::ElementOnLabel() const
{
    return m_element && g_ElementList.FindById(m_elementId) == m_element;
}

void CElementView::OnInitialUpdate()
{
    m_picture->setPixmap(QPixmap::fromImage(LoadResPicture(363)));
    // Every form's controls are made by now, its pages' too.
    GuardPaneWheel(this);
}

QLabel* CElementView::AddCaption(int controlId, const QString& text)
{
    auto* caption = new QLabel(text, this);
    if (controlId)
        caption->setObjectName(QString::number(controlId));
    return caption;
}

void CElementView::AddRow(const QString& caption, QWidget* field, int unitCaptionId)
{
    // A new QGridLayout already counts one row, so the first call fills row 1, the next row 2; row
    // 0 stays empty and takes no height.
    const int row = m_grid->rowCount();
    m_grid->addWidget(AddCaption(0, caption), row, 0);
    m_grid->addWidget(field, row, 1);
    if (unitCaptionId)
        m_grid->addWidget(AddCaption(unitCaptionId, CFormFields::UnitCaption()), row, 2);
}

QStringList CElementView::RotationEntries()
{
    return { QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"), QStringLiteral("270°") };
}

QLineEdit* CElementView::AddNameField()
{
    m_nameEdit = new QLineEdit(this);
    m_nameEdit->setObjectName(QStringLiteral("1050"));
    // textEdited comes from the operator's typing but not from setText, so ShowNameFields can fill
    // the field without renaming the element. The call is virtual: a derived form's ApplyName runs
    // here.
    connect(m_nameEdit, &QLineEdit::textEdited, this, [this](const QString& text) { ApplyName(text); });
    return m_nameEdit;
}

QCheckBox* CElementView::AddNoPrintField()
{
    m_noPrintCheck = new QCheckBox(tr("Do not print"), this);
    m_noPrintCheck->setObjectName(QStringLiteral("1133"));
    // clicked, unlike toggled, is not sent by setChecked, so showing the flag does not write it
    // back to the element.
    connect(m_noPrintCheck, &QCheckBox::clicked, this, [this](bool checked) {
        if (!m_element)
            return;
        m_element->SetNoPrint(checked);
        m_element->ApplyProperties();
    });
    return m_noPrintCheck;
}

// Either field may be missing, since a form gets only those it asked for with AddNameField and
// AddNoPrintField.
void CElementView::ShowNameFields()
{
    if (!m_element)
        return;
    if (m_nameEdit)
        m_nameEdit->setText(m_element->GetName());
    if (m_noPrintCheck)
        m_noPrintCheck->setChecked(m_element->IsNoPrint());
}

// Runs at each keystroke, so a field emptied on the way to a new name is passed over before the
// name check. False tells an override that the element still has its old name.
bool CElementView::ApplyName(const QString& text)
{
    if (!m_element || text.isEmpty())
        return false;
    // The check trims its own copy; the field keeps what was typed.
    QString name = text;
    if (!g_ElementList.CheckElementName(m_element, name))
        return false;
    m_element->SetName(name);
    return true;
}

void RegisterRightPane(int templateId, RightPaneMaker maker)
{
    Makers()[templateId] = std::move(maker);
}

QWidget* CreateRightPane(int templateId, CElement* element, QWidget* parent)
{
    const auto it = Makers().find(templateId);
    // An empty maker counts as unregistered, because calling an empty std::function throws.
    if (it == Makers().end() || !it->second) {
        auto* pane = new QWidget(parent);
        pane->setObjectName(QStringLiteral("pane%1").arg(templateId));
        pane->setMinimumWidth(templateId == 434 ? 320 : 260);
        return pane;
    }
    QWidget* pane = it->second(parent);
    // A pane that is not a CElementView is returned as its maker left it, and the element is not
    // used. For a form the order matters: its initial update fills the fields from the element set
    // just before.
    if (auto* view = qobject_cast<CElementView*>(pane)) {
        view->SetElement(element);
        view->OnInitialUpdate();
    }
    return pane;
}

// Only makers are stored here; no form is built until the frame asks for its template, and each
// request builds a new one.
void InstallDesignForms()
{
    RegisterRightPane(328, [](QWidget* parent) { return new CLineView(parent); });
    RegisterRightPane(329, [](QWidget* parent) { return new CBoxView(parent); });
    RegisterRightPane(330, [](QWidget* parent) { return new CTextView(parent); });
    RegisterRightPane(335, [](QWidget* parent) { return new CBarcodeView(parent); });
    RegisterRightPane(337, [](QWidget* parent) { return new CImageView(parent); });
    RegisterRightPane(339, [](QWidget* parent) { return new CRegionView(parent); });
    RegisterRightPane(376, [](QWidget* parent) { return new CSymbolView(parent); });
    RegisterRightPane(416, [](QWidget* parent) { return new CSettingsView(parent); });
    RegisterRightPane(441, [](QWidget* parent) { return new CPDF417View(parent); });
    RegisterRightPane(442, [](QWidget* parent) { return new CDataMatrixView(parent); });
    RegisterRightPane(451, [](QWidget* parent) { return new CUccEanView(parent); });
    RegisterRightPane(463, [](QWidget* parent) { return new CGS1DMatrixView(parent); });
    RegisterRightPane(465, [](QWidget* parent) { return new CGS1DataBarView(parent); });
    RegisterRightPane(536, [](QWidget* parent) { return new CQRCodeView(parent); });
    RegisterRightPane(462, [](QWidget* parent) { return new CArcTextView(parent); });
    SetRightPaneFactory(CreateRightPane);
    // The dialog lives only for this call, and the document is lent to it by address. The result
    // is true only when it was accepted.
    SetLabelPropertiesDialog([](CSignData& document) {
        CSignProperties dialog;
        dialog.SetDocument(&document);
        return dialog.exec() == QDialog::Accepted;
    });
}
