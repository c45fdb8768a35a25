/*
 * Runs two modal editors for a record query, one taking free query text and the other building a
 * condition from up to three field and text pairs. Each works on its own link object, which the
 * caller reaches through Link() and sets up before DoModal, because the opening step already reads
 * from it. A test opens the link's recordset with the edited query, and its result decides whether
 * OK becomes available. After OK the link itself carries the result, so the caller reads the query
 * from there.
 */
#include "database/ui/FilterEditors.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/Quorvane.h"
#include "database/ui/ListFill.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"

namespace {
constexpr int kEditorsHelpContext = 98378;

// Turns autoDefault off because a QDialog otherwise makes its push buttons auto-default, and Enter
// would then press whichever one has the focus. With it off, Enter goes to the button marked with
// setDefault, the OK button in both editors, and does nothing while that button is disabled.
QPushButton* EditorButton(const QString& text, const char* id, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(id));
    b->setAutoDefault(false);
    return b;
}
}

// --- Condition editor ------------------------------------------------------------

CFilterDialog2::CFilterDialog2(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("255"));
    setWindowTitle(tr("Edit Condition"));
    m_query = new QPlainTextEdit(this);
    m_query->setObjectName(QStringLiteral("1344"));
    m_test = EditorButton(tr("&Test"), "1191", this);
    m_restore = EditorButton(tr("&Restore"), "1347", this);
    m_ok = EditorButton(tr("OK"), "1", this);
    m_ok->setDefault(true);
    auto* cancel = EditorButton(tr("Cancel"), "2", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addWidget(m_restore);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Query:"), this));
    layout->addWidget(m_query, 1);
    layout->addLayout(buttons);
    resize(520, 260);
    connect(m_query, &QPlainTextEdit::textChanged, this, &CFilterDialog2::OnQueryChanged);
    connect(m_test, &QPushButton::clicked, this, &CFilterDialog2::OnTest);
    connect(m_restore, &QPushButton::clicked, this, &CFilterDialog2::OnRestore);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Puts text in the editor without reporting it as an edit. With signals on, setPlainText would run
// OnQueryChanged, which disables OK and enables Test and Restore. The earlier blocking state is
// put back rather than simply cleared, so a caller's own block survives.
void CFilterDialog2::ShowQuery(const QString& text)
{
    const bool blocked = m_query->blockSignals(true);
    m_query->setPlainText(text);
    m_query->blockSignals(blocked);
}

void CFilterDialog2::OnInitDialog()
{
    m_test->setEnabled(false);
    m_restore->setEnabled(false);
    // The opening text is kept apart from m_text, which follows every edit, so that OnRestore can
    // return to it. A link without a recordset gives an empty text.
    m_openingText = m_text = m_link.HasRecordset() ? m_link.GetQueryText(true) : QString();
    ShowQuery(m_text);
}

int CFilterDialog2::DoModal()
{
    OnInitDialog();
    // Cancel does not undo what a test opened on the link, so the link's query counts only after
    // IDOK.
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

// An edited query is untested, so OK is closed until OnTest opens it successfully or OnRestore
// brings back the opening text.
void CFilterDialog2::OnQueryChanged()
{
    m_text = m_query->toPlainText();
    m_test->setEnabled(true);
    m_restore->setEnabled(true);
    m_ok->setEnabled(false);
}

void CFilterDialog2::OnTest()
{
    if (m_link.OpenRecordset(m_text) != 0)
        m_ok->setEnabled(true);
    // Disabled after a failed test as well, since the same text was just tried; the next edit
    // enables it again.
    m_test->setEnabled(false);
}

void CFilterDialog2::OnRestore()
{
    m_text = m_openingText;
    m_link.OpenRecordset(m_text);
    ShowQuery(m_text);
    m_test->setEnabled(false);
    m_restore->setEnabled(false);
    m_ok->setEnabled(true);
}

void CFilterDialog2::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        CQuorvane::WinHelp(kEditorsHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- Search editor ---------------------------------------------------------------

CFilterDialog3::CFilterDialog3(QWidget* parent, CDatabaseLink* labelLink)
    : QDialog(parent), m_labelLink(labelLink ? *labelLink : g_DatabaseLink)
{
    // m_labelLink is a reference, so the link passed in must outlive the dialog. It only supplies
    // the field names, while the queries run on m_link.
    setObjectName(QStringLiteral("315"));
    setWindowTitle(tr("Search Records"));
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(tr("Field"), this), 0, 0);
    grid->addWidget(new QLabel(tr("starts with"), this), 0, 1);
    for (int i = 0; i < 3; ++i) {
        m_fields[i] = new QComboBox(this);
        m_fields[i]->setObjectName(QString::number(1680 + i));
        m_texts[i] = new QLineEdit(this);
        m_texts[i]->setObjectName(QString::number(1683 + i));
        grid->addWidget(m_fields[i], i + 1, 0);
        grid->addWidget(m_texts[i], i + 1, 1);
        connect(m_texts[i], &QLineEdit::textChanged, this, &CFilterDialog3::OnSearchChanged);
    }
    auto* countRow = new QHBoxLayout;
    countRow->addWidget(new QLabel(tr("Records found:"), this));
    m_countLabel = new QLabel(QStringLiteral("0"), this);
    m_countLabel->setObjectName(QStringLiteral("1315"));
    countRow->addWidget(m_countLabel);
    countRow->addStretch();
    m_query = new QLineEdit(this);
    m_query->setObjectName(QStringLiteral("1344"));
    m_query->setReadOnly(true);
    m_test = EditorButton(tr("&Test"), "1191", this);
    m_clear = EditorButton(tr("&Clear"), "1347", this);
    m_ok = EditorButton(tr("OK"), "1", this);
    m_ok->setDefault(true);
    auto* cancel = EditorButton(tr("Cancel"), "2", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_test);
    buttons->addWidget(m_clear);
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(countRow);
    layout->addWidget(m_query);
    layout->addLayout(buttons);
    connect(m_test, &QPushButton::clicked, this, &CFilterDialog3::OnTest);
    connect(m_clear, &QPushButton::clicked, this, &CFilterDialog3::OnClear);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CFilterDialog3::OnInitDialog()
{
    const tagLISTFILL fill = m_labelLink.FillFieldCombo(m_link.GetKeyFieldName());
    for (QComboBox* box : m_fields)
        ApplyListFill(box, fill);
    ShowControls();
    m_test->setEnabled(false);
    m_clear->setEnabled(false);
    m_ok->setEnabled(false);
}

int CFilterDialog3::DoModal()
{
    OnInitDialog();
    return exec() == QDialog::Accepted ? IDOK : IDCANCEL;
}

void CFilterDialog3::ReadControls()
{
    for (int i = 0; i < 3; ++i)
        m_search[i] = m_texts[i]->text();
}

// Signals stay blocked while the boxes are written, or the first setText would run
// OnSearchChanged, whose ReadControls copies all three boxes back into m_search. In OnClear,
// emptying box 0 would then bring back the old texts of boxes 1 and 2 before the loop reached
// them.
void CFilterDialog3::ShowControls()
{
    for (int i = 0; i < 3; ++i) {
        const bool blocked = m_texts[i]->blockSignals(true);
        m_texts[i]->setText(m_search[i]);
        m_texts[i]->blockSignals(blocked);
    }
    m_countLabel->setText(QString::number(m_count));
}

// Test needs at least one search text, and a single space counts as one. Clear and OK depend on
// m_count, so a query that opens but finds 0 records leaves OK disabled.
void CFilterDialog3::UpdateButtons()
{
    m_test->setEnabled(!m_search[0].isEmpty() || !m_search[1].isEmpty() || !m_search[2].isEmpty());
    m_clear->setEnabled(m_count != 0);
    m_ok->setEnabled(m_count != 0);
}

void CFilterDialog3::OnSearchChanged()
{
    ReadControls();
    UpdateButtons();
}

// Boxes left empty add no term, and with all three empty the condition is an empty string.
QString CFilterDialog3::BuildCondition()
{
    ReadControls();
    const QChar wildcard = m_link.GetSyntax().wildcard;
    QStringList terms;
    for (int i = 0; i < 3; ++i) {
        if (m_search[i].isEmpty())
            continue;
        // A quote in the search text is doubled, so that it stays part of the text.
        QString text = m_search[i];
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        // With a wildcard of %, the text O'Brien gives a term ending in Like 'O''Brien%'. All
        // three values go in through one arg call, so a %2 typed as search text is not taken for a
        // placeholder.
        terms << QStringLiteral("%1 Like '%2%3'").arg(m_link.QuoteName(m_fields[i]->currentText()), text, wildcard);
    }
    return terms.join(QStringLiteral(" AND "));
}

void CFilterDialog3::OnTest()
{
    CWaitCursor wait;
    const QString condition = BuildCondition();
    // Reset before the query runs, so that a failed one leaves 0 and UpdateButtons disables OK.
    m_count = 0;
    if (m_link.OpenRecordset(condition) != 0) {
        m_count = m_link.GetRecordCount();
        m_query->setText(m_link.GetQueryText(true));
    } else {
        m_query->clear();
        ShowMessage({63335, LoadResString(63335), MB_OK | MB_ICONWARNING, 63335});
    }
    ShowControls();
    UpdateButtons();
}

void CFilterDialog3::OnClear()
{
    // Must come before ShowControls, which writes m_search into the boxes.
    for (QString& s : m_search)
        s.clear();
    m_link.OpenRecordset();
    m_count = 0;
    ShowControls();
    UpdateButtons();
}

void CFilterDialog3::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        CQuorvane::WinHelp(kEditorsHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
