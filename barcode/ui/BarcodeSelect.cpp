#include "barcode/ui/BarcodeSelect.h"

#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "barcode/Barcode.h"
#include "barcode/BarcodeFactory.h"
#include "platform/DC.h"
#include "platform/Help.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"

namespace {

constexpr int kITF14 = 29;

// The frame the preview is drawn in, 10 pixels inside its edges.
class CPreviewFrame : public QWidget {
public:
    explicit CPreviewFrame(CBarcodeSelect* owner) : QWidget(owner), m_owner(owner)
    {
        setMinimumSize(320, 180);
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_owner->PaintPreview(painter);
    }

private:
    CBarcodeSelect* m_owner;
};

} // namespace

CBarcodeSelect::CBarcodeSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(LoadResString(64252));
    m_list = new QListWidget(this);
    m_list->setObjectName(QString::number(IDC_LIST));
    m_previewFrame = new CPreviewFrame(this);
    m_previewFrame->setObjectName(QString::number(IDC_PREVIEW));
    m_notice = new QLabel(LoadResString(64251), this);
    m_notice->setObjectName(QString::number(IDC_NOTICE));
    m_notice->setWordWrap(true);
    m_notice->hide();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(m_list, 1);
    row->addWidget(m_previewFrame, 2);
    layout->addLayout(row);
    layout->addWidget(m_notice);
    layout->addWidget(buttons);

    const tagPRINTERDATA* model = g_Printer.GetModel();
    for (int id = 0; id < kSymbologyCount; ++id) {
        const tagSYMBOLOGYINFO& info = g_SymbologyTable[id];
        if (!info.listed || (model && !model->symbologyFlags[id]))
            continue;
        auto* item = new QListWidgetItem(QString::fromLatin1(info.name), m_list);
        item->setData(Qt::UserRole, id);
    }
    // Code 39 first when the model prints it, else the first row offered:
    // the preview always shows a symbology that can be chosen.
    const auto code39 = m_list->findItems(QStringLiteral("Code39"), Qt::MatchExactly);
    QListWidgetItem* first = !code39.isEmpty() ? code39.front() : m_list->item(0);
    m_selectedId = 0;
    if (first) {
        m_list->setCurrentItem(first);
        OnSelectionChanged();
    } else {
        m_ok->setEnabled(false);
    }
    connect(m_list, &QListWidget::currentItemChanged, this, [this] { OnSelectionChanged(); });
    connect(m_list, &QListWidget::itemDoubleClicked, this, &CBarcodeSelect::OnDoubleClick);
}

CBarcodeSelect::~CBarcodeSelect() = default;

void CBarcodeSelect::CreatePreview()
{
    m_preview.reset();
    m_preview.reset(NewBarcodeOfSymbology(m_selectedId));
}

void CBarcodeSelect::OnSelectionChanged()
{
    const QListWidgetItem* item = m_list->currentItem();
    if (!item)
        return;
    m_selectedId = item->data(Qt::UserRole).toInt();
    CreatePreview();
    m_previewFrame->update();
    m_ok->setEnabled(m_selectedId != kITF14);
    m_notice->setVisible(m_selectedId == kITF14);
}

void CBarcodeSelect::OnDoubleClick(QListWidgetItem* item)
{
    // A double click is OK, and OK is not offered for every row.
    if (item && item == m_list->currentItem() && m_ok->isEnabled())
        accept();
}

void CBarcodeSelect::PaintPreview(QPainter& painter)
{
    if (!m_preview)
        return;
    const QRect r = m_previewFrame->rect().adjusted(10, 10, -10, -10);
    CDC dc(&painter);
    m_preview->DrawPreview(dc, CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
}

int CBarcodeSelect::OnHelpInfo(int contextId)
{
    const int context = contextId ? contextId : kHelpContext;
    ShowHelp(context);
    return context;
}

void CBarcodeSelect::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        OnHelpInfo(0);
        return;
    }
    QDialog::keyPressEvent(event);
}
