#include "design/BarcodeStyleBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "barcode/Barcode.h"
#include "barcode/BarcodeStyle.h"
#include "barcode/ui/BarcodeStyleDlg.h"
#include "model/ElementList.h"

namespace
{
template <class W> W* StyleNumbered(W* widget, int id)
{
    widget->setObjectName(QString::number(id));
    return widget;
}
}

CBarcodeStyleBox::CBarcodeStyleBox(StyleApply apply, QWidget* parent)
    : QGroupBox(tr("Style"), parent)
    , m_apply(apply)
{
    setObjectName(QStringLiteral("BarcodeStyleBox"));
    m_styleList = StyleNumbered(new QComboBox(this), 1039);
    m_description = StyleNumbered(new QLabel(this), 1200);
    m_description->setWordWrap(true);
    m_newButton = StyleNumbered(new QPushButton(tr("New style..."), this), 1138);
    m_editButton = StyleNumbered(new QPushButton(tr("Edit style..."), this), 1006);

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_styleList, 0, 0, 1, 2);
    grid->addWidget(m_description, 1, 0, 1, 2);
    grid->addWidget(m_newButton, 2, 0);
    grid->addWidget(m_editButton, 2, 1);

    connect(m_styleList, &QComboBox::activated, this, &CBarcodeStyleBox::ChooseStyle);
    connect(m_newButton, &QPushButton::clicked, this, &CBarcodeStyleBox::NewStyle);
    connect(m_editButton, &QPushButton::clicked, this, &CBarcodeStyleBox::EditStyle);
}

int CBarcodeStyleBox::StyleKind() const
{
    if (!m_barcode)
        return kStyleNone;
    if (m_barcode->m_style)
        return m_barcode->m_style->kind;
    const tagSYMBOLOGYINFO* row = m_barcode->GetSymbology();
    return row ? row->styleKind : kStyleNone;
}

void CBarcodeStyleBox::SetElement(CBarcode* barcode)
{
    m_barcode = barcode;
    if (!barcode)
        return;
    m_styleList->clear();
    const int kind = StyleKind();
    if (kind != kStyleNone)
        m_styleList->addItems(g_BarcodeStyleList.GetNames(kind));
    int index = m_styleList->findText(barcode->m_styleName, Qt::MatchFixedString);
    if (index < 0 && !barcode->m_styleName.isEmpty())
        index = m_styleList->findText(barcode->m_styleName, Qt::MatchStartsWith);
    m_styleList->setCurrentIndex(index);
    Refresh();
}

void CBarcodeStyleBox::Refresh()
{
    const tagBARCODESTYLE* style = m_barcode ? m_barcode->m_style : nullptr;
    m_description->setText(style ? style->description : QString());
    m_styleList->setEnabled(StyleKind() != kStyleNone);
    // Postal symbols have one fixed size: nothing to copy.
    m_newButton->setEnabled(style && style->kind != kStylePostal);
    // Built-in styles stay as shipped.
    m_editButton->setEnabled(style && style->userDefined);
}

void CBarcodeStyleBox::Take()
{
    if (m_apply == StyleApply::Rebuild)
        m_barcode->Rebuild();
    else
        m_barcode->ApplyProperties();
    Refresh();
    emit StyleChanged();
}

void CBarcodeStyleBox::ChooseStyle(int index)
{
    if (!m_barcode || index < 0)
        return;
    const int kind = StyleKind();
    m_barcode->m_styleName = m_styleList->itemText(index);
    m_barcode->m_style = g_BarcodeStyleList.Find(m_barcode->m_styleName, kind);
    Take();
}

bool CBarcodeStyleBox::NewStyle()
{
    if (!m_barcode || !m_barcode->m_style || m_barcode->m_style->kind == kStylePostal)
        return false;
    // A copy of the element's style without name and description: the dialog
    // then asks for a name, and OK marks the record as the operator's.
    tagBARCODESTYLE style = *m_barcode->m_style;
    style.name.clear();
    style.description.clear();
    CBarcodeStyleDlg dialog(this);
    dialog.SetStyle(&style);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    tagBARCODESTYLE* added = g_BarcodeStyleList.Add(style);
    if (!added)
        return false; // the list said why; the element keeps its style
    m_barcode->m_style = added;
    m_barcode->m_styleName = added->name;
    m_styleList->addItem(added->name);
    m_styleList->setCurrentIndex(m_styleList->count() - 1);
    Take();
    return true;
}

bool CBarcodeStyleBox::EditStyle()
{
    if (!m_barcode || !m_barcode->m_style || !m_barcode->m_style->userDefined)
        return false;
    CBarcodeStyleDlg dialog(this);
    dialog.SetStyle(m_barcode->m_style);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    g_ElementList.RebuildBarcodesWithStyle(m_barcode->m_style->name);
    Refresh();
    emit StyleChanged();
    return true;
}
