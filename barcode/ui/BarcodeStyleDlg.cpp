#include "barcode/ui/BarcodeStyleDlg.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include <cmath>

#include "barcode/Barcode.h"
#include "barcode/BarcodeStyle.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "variables/LocaleNumber.h"

namespace {

constexpr int kXDimensionEntries = 20;

int Resolution()
{
    const int r = CBarcode::GetPrinterDpi();
    return r > 0 ? r : 203;
}

} // namespace

CBarcodeStyleDlg::CBarcodeStyleDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Barcode Style"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1050"));
    m_description = new QLineEdit(this);
    m_description->setObjectName(QStringLiteral("1200"));
    m_xDimension = new QComboBox(this);
    m_xDimension->setObjectName(QStringLiteral("1126"));
    m_ratio = new QLineEdit(this);
    m_ratio->setObjectName(QStringLiteral("1375"));

    auto* form = new QFormLayout(this);
    form->addRow(tr("&Name:"), m_name);
    form->addRow(tr("&Description:"), m_description);
    form->addRow(tr("&X dimension (mil):"), m_xDimension);
    form->addRow(tr("&Ratio:"), m_ratio);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &CBarcodeStyleDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CBarcodeStyleDlg::reject);
}

void CBarcodeStyleDlg::SetStyle(tagBARCODESTYLE* style)
{
    m_style = style;
    const int r = Resolution();
    m_xDimension->clear();
    for (int i = 1; i <= kXDimensionEntries; ++i)
        m_xDimension->addItem(CLocaleNumber::FormatFixed(i * 1000.0 / r, 2));
    m_name->setText(style->name);
    m_description->setText(style->description);
    m_xDimension->setCurrentIndex(CBarcode::XDimensionDots(style->xDimension, r) - 1);
    if (style->kind == kStyleTwoWidth) {
        m_ratio->setText(CLocaleNumber::FormatFixed(style->ratio / 100.0, 2));
        m_ratio->setEnabled(true);
    } else {
        m_ratio->setEnabled(false);
    }
    m_nameEditable = style->name.isEmpty();
    m_name->setEnabled(m_nameEditable);
}

int CBarcodeStyleDlg::RatioFromText(const QString& text)
{
    const CLocaleNumber::Leading typed = CLocaleNumber::Read(text);
    const double value = typed.value;
    // A ratio beyond the largest a style holds would overflow the module widths.
    if (typed.reading != CLocaleNumber::kNumber || !(value > 0) || value > kMaxStyleRatio / 100.0)
        return -1;
    // The text has two decimals; truncating value x 100 would turn 2.55 into 254.
    return int(std::lround(value * 100));
}

void CBarcodeStyleDlg::accept()
{
    if (!m_style) {
        QDialog::reject();
        return;
    }
    QString name = m_style->name;
    if (m_nameEditable) {
        name = m_name->text().trimmed();
        const tagBARCODESTYLE* taken = g_BarcodeStyleList.Find(name, m_style->kind);
        if (name.isEmpty() || (taken && taken->name == name)) {
            AppMessageBox(63158, MB_OK);
            return;
        }
    }
    int ratio = m_style->ratio;
    if (m_style->kind == kStyleTwoWidth) {
        ratio = RatioFromText(m_ratio->text());
        if (ratio < 0) {
            ShowMessage({ 63163, FormatResString(63163, { CLocaleNumber::FormatFixed(2.5, 2) }), MB_OK, 63163 });
            return;
        }
    }
    m_style->name = name;
    m_style->description = m_description->text();
    // With no entry selected (a width outside the list at this resolution)
    // the style keeps its X dimension.
    if (m_xDimension->currentIndex() >= 0)
        m_style->xDimension = float(CLocaleNumber::ReadLeading(m_xDimension->currentText()).value / 1000.0);
    m_style->ratio = ratio;
    m_style->adjustment = 0.0f;
    m_style->userDefined = 1;
    QDialog::accept();
}
