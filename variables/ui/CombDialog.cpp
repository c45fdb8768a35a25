#include "variables/ui/CombDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/Quorvane.h"
#include "model/ElementList.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "variables/Combination.h"

namespace {
QToolButton* IconButton(QWidget* parent, int id, int icon, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(QString::number(id));
    button->setIcon(QIcon(QPixmap::fromImage(LoadResPicture(icon))));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(tip);
    button->setAutoRaise(false);
    return button;
}
}

CCombDialog::CCombDialog(CCombination& combination, QWidget* parent)
    : QDialog(parent),
      m_elements(new QListWidget(this)),
      m_parts(new QListWidget(this)),
      m_text(new QLineEdit(this)),
      m_code(new QLineEdit(this)),
      m_add(IconButton(this, IDC_ADD, 460, tr("Add the selected element, the text and the character code"))),
      m_remove(IconButton(this, IDC_REMOVE, 459, tr("Remove the selected part"))),
      m_top(IconButton(this, IDC_TOP, 537, tr("Move the part to the top"))),
      m_up(IconButton(this, IDC_UP, 538, tr("Move the part up"))),
      m_down(IconButton(this, IDC_DOWN, 539, tr("Move the part down"))),
      m_bottom(IconButton(this, IDC_BOTTOM, 540, tr("Move the part to the bottom"))),
      m_combination(combination)
{
    setWindowTitle(tr("Combination"));
    m_elements->setObjectName(QString::number(IDC_ELEMENTS));
    m_parts->setObjectName(QString::number(IDC_PARTS));
    m_text->setObjectName(QString::number(IDC_TEXT));
    m_code->setObjectName(QString::number(IDC_CODE));
    m_code->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,9}")), m_code));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("&Elements:"), this), 0, 0);
    grid->addWidget(m_elements, 1, 0, 4, 1);
    auto* middle = new QVBoxLayout;
    middle->addStretch();
    middle->addWidget(m_add);
    middle->addWidget(m_remove);
    middle->addStretch();
    grid->addLayout(middle, 1, 1, 4, 1);
    grid->addWidget(new QLabel(tr("&Parts, in order:"), this), 0, 2);
    grid->addWidget(m_parts, 1, 2, 4, 1);
    grid->addWidget(m_top, 1, 3);
    grid->addWidget(m_up, 2, 3);
    grid->addWidget(m_down, 3, 3);
    grid->addWidget(m_bottom, 4, 3);
    auto* text = new QLabel(tr("&Text:"), this);
    text->setBuddy(m_text);
    grid->addWidget(text, 5, 0);
    grid->addWidget(m_text, 6, 0);
    auto* code = new QLabel(tr("Character &code:"), this);
    code->setBuddy(m_code);
    grid->addWidget(code, 5, 2);
    grid->addWidget(m_code, 6, 2);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &CCombDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CCombDialog::reject);
    connect(m_add, &QToolButton::clicked, this, &CCombDialog::Add);
    connect(m_remove, &QToolButton::clicked, this, &CCombDialog::Remove);
    connect(m_top, &QToolButton::clicked, this, &CCombDialog::MoveToTop);
    connect(m_up, &QToolButton::clicked, this, &CCombDialog::MoveUp);
    connect(m_down, &QToolButton::clicked, this, &CCombDialog::MoveDown);
    connect(m_bottom, &QToolButton::clicked, this, &CCombDialog::MoveToBottom);
    connect(m_elements, &QListWidget::itemSelectionChanged, this, &CCombDialog::UpdateControls);
    connect(m_parts, &QListWidget::itemSelectionChanged, this, &CCombDialog::UpdateControls);
    connect(m_text, &QLineEdit::textChanged, this, &CCombDialog::UpdateControls);
    connect(m_code, &QLineEdit::textChanged, this, &CCombDialog::UpdateControls);

    g_ElementList.FillList(m_elements);
    FillParts(-1);
    UpdateControls();
}

int CCombDialog::SelectedPart() const
{
    const QList<QListWidgetItem*> selected = m_parts->selectedItems();
    return selected.isEmpty() ? -1 : m_parts->row(selected.first());
}

void CCombDialog::UpdateControls()
{
    const bool part = SelectedPart() >= 0;
    for (QToolButton* button : {m_remove, m_top, m_up, m_down, m_bottom})
        button->setEnabled(part);
    m_add->setEnabled(!m_elements->selectedItems().isEmpty() || !m_text->text().isEmpty() || !m_code->text().isEmpty());
    m_ok->setEnabled(m_combination.GetPartCount() > 0);
}

void CCombDialog::FillParts(int selected)
{
    m_parts->clear();
    for (int i = 0; i < m_combination.GetPartCount(); ++i)
        m_parts->addItem(CCombination::PartLine(m_combination.m_partKinds[size_t(i)], m_combination.m_partTexts[i]));
    if (selected >= 0 && selected < m_parts->count())
        m_parts->setCurrentRow(selected);
}

void CCombDialog::Add()
{
    const QList<QListWidgetItem*> element = m_elements->selectedItems();
    if (!element.isEmpty()) {
        m_combination.AddPart(CCombination::kPartElement, element.first()->text());
        m_elements->clearSelection();
        m_elements->setCurrentItem(nullptr);
    }
    if (!m_text->text().isEmpty())
        m_combination.AddPart(CCombination::kPartText, CCombination::EscapeText(m_text->text()));
    if (!m_code->text().isEmpty())
        m_combination.AddPart(CCombination::kPartCode, m_code->text());
    m_text->clear();
    m_code->clear();
    FillParts(-1);
    UpdateControls();
}

void CCombDialog::Remove()
{
    const int part = SelectedPart();
    if (part < 0)
        return;
    m_combination.RemovePart(part);
    FillParts(-1);
    UpdateControls();
}

void CCombDialog::Move(int to)
{
    const int part = SelectedPart();
    if (part < 0)
        return;
    m_combination.MovePart(part, to);
    FillParts(to);
    UpdateControls();
}

void CCombDialog::MoveToTop()
{
    if (SelectedPart() > 0)
        Move(0);
}

void CCombDialog::MoveUp()
{
    if (SelectedPart() > 0)
        Move(SelectedPart() - 1);
}

void CCombDialog::MoveDown()
{
    const int part = SelectedPart();
    if (part >= 0 && part + 1 < m_combination.GetPartCount())
        Move(part + 1);
}

void CCombDialog::MoveToBottom()
{
    const int part = SelectedPart();
    if (part >= 0 && part + 1 < m_combination.GetPartCount())
        Move(m_combination.GetPartCount() - 1);
}

void CCombDialog::accept()
{
    if (m_combination.GetPartCount() == 0)
        return;
    // The script is built here, so that parts that make no script never
    // close the dialog as if they had been kept.
    int id = 0;
    QString message;
    if (!m_combination.BuildScript(&id, &message)) {
        ShowMessage({id, message, MB_OK | MB_ICONWARNING, id});
        return;
    }
    QDialog::accept();
}

void CCombDialog::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        CQuorvane::WinHelp(kHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
