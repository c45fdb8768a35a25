#include "variables/ui/DataTreeDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPixmap>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "platform/StringTable.h"
#include "variables/DataTree.h"

QList<QIcon> DataKindIcons()
{
    // One strip of 16-pixel pictures; pure yellow is the see-through colour.
    QImage strip = LoadResPicture(213).convertToFormat(QImage::Format_ARGB32);
    QList<QIcon> icons;
    if (strip.isNull())
        return icons;
    for (int y = 0; y < strip.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(strip.scanLine(y));
        for (int x = 0; x < strip.width(); ++x)
            if ((line[x] & 0xFFFFFF) == 0xFFFF00)
                line[x] = 0;
    }
    for (int x = 0; x + 16 <= strip.width(); x += 16)
        icons << QIcon(QPixmap::fromImage(strip.copy(x, 0, 16, std::min(16, strip.height()))));
    return icons;
}

namespace {
void Decorate(QTreeWidgetItem* item, const QList<QIcon>& icons)
{
    const int kind = item->data(0, Qt::UserRole).toInt();
    if (kind >= 0 && kind < icons.size())
        item->setIcon(0, icons[kind]);
    item->setExpanded(true);
    for (int i = 0; i < item->childCount(); ++i)
        Decorate(item->child(i), icons);
}
} // namespace

CDataTreeDlg::CDataTreeDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Data Sources"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("1282"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setMinimumSize(280, 320);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    g_DataTree.FillTreeCtrl(m_tree);
    const QList<QIcon> icons = DataKindIcons();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        Decorate(m_tree->topLevelItem(i), icons);
}
