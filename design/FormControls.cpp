#include "design/FormControls.h"

#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QPushButton>

#include "platform/StringTable.h"

QComboBox* NumberedCombo(QWidget* parent, int id, const QStringList& entries, bool editable)
{
    auto* combo = Numbered(new QComboBox(parent), id);
    combo->setEditable(editable);
    combo->addItems(entries);
    return combo;
}

QPushButton* NewEditorButton(QWidget* parent, const QString& toolTip)
{
    auto* button = Numbered(new QPushButton(parent), 1687);
    const QImage editorPicture = LoadResPicture(288);
    if (editorPicture.isNull())
        button->setText(QStringLiteral("..."));
    else
        button->setIcon(QIcon(QPixmap::fromImage(editorPicture)));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(toolTip);
    return button;
}
