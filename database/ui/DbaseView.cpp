#include "database/ui/DbaseView.h"

#include <QKeyEvent>
#include <QPushButton>

#include "app/core/Quorvane.h"
#include "database/DatabaseLink.h"
#include "database/ui/RecordGrid.h"

namespace {
constexpr int kDbaseViewHelpContext = 98378;
constexpr int kMargin = 7;
}

CDbaseView::CDbaseView(QWidget* parent, CDatabaseLink* link)
    : QDialog(parent), m_link(link ? *link : g_DatabaseLink)
{
    setObjectName(QStringLiteral("415"));
    setWindowTitle(tr("Database View"));
    m_grid = new CRecordGrid(this);
    m_grid->setObjectName(QStringLiteral("1354"));
    m_grid->SetLink(&m_link);
    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setObjectName(QStringLiteral("1"));
    m_ok->setDefault(true);
    m_ok->resize(75, 23);
    m_grid->setGeometry(kMargin, kMargin, 560, 330);
    resize(574, 2 * kMargin + 330 + kMargin + 23 + kMargin);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_grid, &CRecordGrid::HeaderClicked, this, &CDbaseView::OnHeaderClicked);
    m_initialised = true;
    BuildGrid();
    Layout();
}

void CDbaseView::BuildGrid()
{
    CRecordGridModel* model = m_grid->Model();
    model->RemoveAllColumns();
    if (m_link.GetRecordset())
        model->SetFieldColumns();
    m_grid->Refresh();
}

void CDbaseView::OnHeaderClicked(int column)
{
    CRecordGridModel* model = m_grid->Model();
    if (column < 0 || column >= model->ColumnCount())
        return;
    m_link.SortByField(model->Column(column).caption);
    BuildGrid();
}

void CDbaseView::Layout()
{
    const QRect client = rect();
    if (!m_initialised || client.isEmpty())
        return;
    const QSize ok = m_ok->size();
    m_ok->move((client.width() - ok.width()) / 2, client.height() - kMargin - ok.height());
    const QRect grid = m_grid->geometry();
    m_grid->setGeometry(grid.left(), grid.top(), std::max(0, client.width() - kMargin - grid.left()),
                        std::max(0, m_ok->y() - kMargin - grid.top()));
}

void CDbaseView::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Layout();
}

void CDbaseView::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    Layout();
}

void CDbaseView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        CQuorvane::WinHelp(kDbaseViewHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
