#include "database/ui/DbaseProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

#include "database/DatabaseLink.h"
#include "database/ViewList.h"
#include "database/ui/DbaseView.h"
#include "database/ui/ListFill.h"
#include "platform/Ansi.h"
#include "platform/Help.h"
#include "platform/LocalPath.h"

namespace {
constexpr int kPropertiesHelpContext = 98378;

// One character the link can write: a printable character of the code page.
bool IsSyntaxCharacter(QChar c)
{
    return c.isPrint() && !c.isSpace() && (AnsiByte(c) != '?' || c == QLatin1Char('?'));
}
}

// --- The syntax characters ---------------------------------------------------

CSQLDlg::CSQLDlg(CDatabaseLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setObjectName(QStringLiteral("305"));
    setWindowTitle(QStringLiteral("SQL Syntax"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const struct {
        int id;
        const char* label;
        int row;
        int column;
    } edits[7] = {{1445, "&Names:", 0, 1},     {1446, nullptr, 0, 2}, {1447, "&Texts:", 1, 1}, {1448, nullptr, 1, 2},
                  {1449, "&Dates:", 2, 1},     {1450, nullptr, 2, 2}, {1120, "&Wildcard:", 3, 1}};
    grid->addWidget(new QLabel(QStringLiteral("Opening"), this), 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Closing"), this), 0, 2);
    for (int i = 0; i < 7; ++i) {
        auto* edit = new QLineEdit(FromAnsi(&m_link.m_syntax[i], 1), this);
        edit->setObjectName(QString::number(edits[i].id));
        edit->setMaximumWidth(40);
        m_edits[i] = edit;
        const int row = edits[i].row + 1;
        if (edits[i].label) {
            auto* label = new QLabel(QLatin1String(edits[i].label), this);
            label->setBuddy(edit);
            grid->addWidget(label, row, 0);
        }
        grid->addWidget(edit, row, edits[i].column);
    }
    layout->addLayout(grid);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    connect(box, &QDialogButtonBox::accepted, this, &CSQLDlg::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(box);
}

void CSQLDlg::accept()
{
    // Each position takes the first character of its edit; an empty edit, or
    // one that begins with a character SQL cannot be written with, keeps its
    // character.
    for (int i = 0; i < 7; ++i) {
        const QString text = m_edits[i]->text();
        if (!text.isEmpty() && IsSyntaxCharacter(text[0]))
            m_link.m_syntax[i] = AnsiByte(text[0]);
    }
    QDialog::accept();
}

void CSQLDlg::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(kPropertiesHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- The data-source properties ----------------------------------------------

CDbaseProperties::CDbaseProperties(CDatabaseLink& link, QWidget* parent) : QDialog(parent), m_link(link)
{
    setObjectName(QStringLiteral("281"));
    setWindowTitle(QStringLiteral("Data Source Properties"));
    auto* layout = new QGridLayout(this);
    int row = 0;
    auto label = [&](const QString& text) { layout->addWidget(new QLabel(text, this), row, 0); };

    label(QStringLiteral("Source:"));
    // A file is shown with this system's separators; an OLE DB source is a
    // connection string, shown as it is.
    const bool connectionString = m_link.m_sourceKind == kSourceKindOleDb;
    m_path = new QLineEdit(connectionString ? m_link.m_fileName : ToLocalSeparators(m_link.m_fileName), this);
    m_path->setObjectName(QStringLiteral("1086"));
    m_path->setReadOnly(true);
    m_path->setCursorPosition(int(m_path->text().size()));
    layout->addWidget(m_path, row++, 1, 1, 2);

    label(QStringLiteral("Kind:"));
    m_kind = new QLabel(QString::fromLatin1(m_link.GetKind().description), this);
    m_kind->setObjectName(QStringLiteral("1380"));
    layout->addWidget(m_kind, row++, 1, 1, 2);

    label(QStringLiteral("Table or view:"));
    QString table;
    if (!m_link.m_sql.isEmpty())
        table = g_ViewList.FindName(m_link.m_sql);
    else if (!m_link.GetKind().folderBased)
        table = m_link.GetCurrentTable();
    m_table = new QLabel(table, this);
    m_table->setObjectName(QStringLiteral("1381"));
    layout->addWidget(m_table, row++, 1, 1, 2);

    label(QStringLiteral("&Key field:"));
    m_keyField = new QComboBox(this);
    m_keyField->setObjectName(QStringLiteral("1235"));
    ApplyListFill(m_keyField, m_link.FillFieldCombo(m_link.GetKeyFieldName()));
    layout->addWidget(m_keyField, row++, 1, 1, 2);

    m_firstCopies = new QCheckBox(QStringLiteral("The &first field of each record gives its number of copies"), this);
    m_firstCopies->setObjectName(QStringLiteral("1308"));
    m_firstCopies->setChecked(m_link.m_firstFieldCopies);
    layout->addWidget(m_firstCopies, row++, 0, 1, 3);

    // The text format is shown as the wizard set it; of it only the character
    // set can be changed here, which the file may need after it was linked.
    auto* format = new QGroupBox(QStringLiteral("Text format"), this);
    auto* formatLayout = new QGridLayout(format);
    const struct {
        int id;
        const char* text;
    } radios[] = {{1092, "Tab"}, {1093, "Semicolon ;"}, {1094, "Comma ,"}, {1095, "Blank"}, {1096, "Other:"}};
    int formatRow = 0;
    for (const auto& r : radios) {
        auto* radio = new QRadioButton(QLatin1String(r.text), format);
        radio->setObjectName(QString::number(r.id));
        radio->setAutoExclusive(false);
        m_radios.insert(r.id, radio);
        formatLayout->addWidget(radio, formatRow++, 0);
    }
    m_other = new QLineEdit(format);
    m_other->setObjectName(QStringLiteral("1055"));
    m_other->setMaximumWidth(40);
    formatLayout->addWidget(m_other, formatRow - 1, 1);
    m_charSet = new QComboBox(format);
    m_charSet->setObjectName(QStringLiteral("1097"));
    m_charSet->addItems(
        {QStringLiteral("ANSI (Windows)"), QStringLiteral("OEM (DOS)"), QStringLiteral("UTF-8 (Unicode)")});
    formatLayout->addWidget(m_charSet, formatRow++, 0, 1, 2);
    m_header = new QCheckBox(QStringLiteral("The first line holds the column names"), format);
    m_header->setObjectName(QStringLiteral("1098"));
    formatLayout->addWidget(m_header, formatRow++, 0, 1, 2);
    layout->addWidget(format, row++, 0, 1, 3);
    const bool text = m_link.m_sourceKind == kSourceKindText;
    format->setVisible(text);
    for (QWidget* control : format->findChildren<QWidget*>())
        control->setEnabled(control == m_charSet && text);
    if (text) {
        int id = 1096;
        switch (m_link.m_delimiter) {
        case '\t': id = 1092; break;
        case ' ': id = 1095; break;
        case ',': id = 1094; break;
        case ';': id = 1093; break;
        default: break;
        }
        m_radios.value(id)->setChecked(true);
        if (id == 1096)
            m_other->setText(FromAnsi(&m_link.m_delimiter, 1));
        m_charSet->setCurrentIndex(m_link.m_charSet == 2 ? 2 : m_link.m_charSet != 0 ? 1 : 0);
        m_header->setChecked(m_link.m_header);
    }

    auto* buttons = new QHBoxLayout;
    m_syntax = new QPushButton(QStringLiteral("&SQL Syntax..."), this);
    m_syntax->setObjectName(QStringLiteral("1196"));
    m_syntax->setAutoDefault(false);
    m_view = new QPushButton(QStringLiteral("Database &View..."), this);
    m_view->setObjectName(QStringLiteral("1610"));
    m_view->setAutoDefault(false);
    buttons->addWidget(m_syntax);
    buttons->addWidget(m_view);
    buttons->addStretch();
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    box->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("1"));
    box->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    box->button(QDialogButtonBox::Help)->setObjectName(QStringLiteral("9"));
    buttons->addWidget(box);
    layout->addLayout(buttons, row++, 0, 1, 3);
    layout->setColumnStretch(1, 1);

    connect(m_syntax, &QPushButton::clicked, this, [this] {
        CSQLDlg dlg(m_link, this);
        dlg.exec();
    });
    connect(m_view, &QPushButton::clicked, this, [this] { OnDatabaseView(); });
    connect(box, &QDialogButtonBox::accepted, this, &CDbaseProperties::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(box, &QDialogButtonBox::helpRequested, this, [] { ShowHelp(kPropertiesHelpContext); });
    resize(480, sizeHint().height());
}

void CDbaseProperties::OnDatabaseView()
{
    if (m_link.OpenRecordset() <= 0)
        return;
    {
        CDbaseView view(this, &m_link);
        view.exec();
    }
    m_link.CloseRecordset();
}

void CDbaseProperties::accept()
{
    if (m_link.m_sourceKind == kSourceKindText) {
        const int before = m_link.m_charSet == 2 ? 2 : m_link.m_charSet != 0 ? 1 : 0;
        const int chosen = std::clamp(m_charSet->currentIndex(), 0, 2);
        if (chosen != before) {
            // The file is read again with the new character set, as the
            // wizard's text page does; one that cannot be read with it was
            // reported, and the link goes back to the set it had.
            const int kept = m_link.m_charSet;
            m_link.m_charSet = chosen;
            m_link.WriteSchemaIni();
            if (!m_link.Reconnect()) {
                m_link.m_charSet = kept;
                m_link.WriteSchemaIni();
                m_link.Reconnect();
                m_charSet->setCurrentIndex(before);
                return;
            }
        }
    }
    m_link.m_keyField = m_keyField->currentText();
    m_link.m_firstFieldCopies = m_firstCopies->isChecked();
    QDialog::accept();
}

void CDbaseProperties::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        ShowHelp(kPropertiesHelpContext);
        return;
    }
    QDialog::keyPressEvent(event);
}
