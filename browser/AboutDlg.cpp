#include "browser/AboutDlg.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cstdio>

#include "app/icons/CommandIcons.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"

namespace halvane
{
namespace
{
const double kVersion = 1.03;
const int kThumbLow = 50;
const int kThumbHigh = 2000;
}

CAboutDlg::CAboutDlg(const QString& oemText, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("100"));
    setWindowTitle(LoadResString(64905));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("130"));
    picture->setPixmap(BrowserProgramIcon().pixmap(32, 32));
    top->addWidget(picture, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(LoadResString(64906), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    texts->addWidget(title);
    m_version = new QLabel(this);
    m_version->setObjectName(QStringLiteral("1065"));
    texts->addWidget(m_version);
    texts->addWidget(new QLabel(LoadResString(64907), this));
    top->addLayout(texts, 1);
    layout->addLayout(top);
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("1316"));
    m_warning->setWordWrap(true);
    layout->addWidget(m_warning);
    m_oemText = new QPlainTextEdit(this);
    m_oemText->setObjectName(QStringLiteral("1460"));
    m_oemText->setReadOnly(true);
    m_oemText->setMinimumSize(360, 100);
    layout->addWidget(m_oemText, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);

    // "%s %.2f" as the C library writes it in the user's locale.
    char version[64];
    std::snprintf(version, sizeof version, "%s %.2f", LoadResString(61204).toLocal8Bit().constData(), kVersion);
    m_version->setText(QString::fromLocal8Bit(version));
    m_warning->setText(LoadResString(61205));
    QString oem = oemText;
    oem.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_oemText->setPlainText(oem);
    m_oemText->setVisible(!oemText.isEmpty());
}

CAboutDlg::~CAboutDlg() = default;

CPreferenceDlg::CPreferenceDlg(int width, int height, QWidget* parent)
    : QDialog(parent)
    , m_width(width)
    , m_height(height)
{
    setObjectName(QStringLiteral("136"));
    setWindowTitle(LoadResString(64908));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(LoadResString(64909), this), 0, 0, 1, 3);
    auto makePair = [this, grid](int row, int value, const char* editName, const char* spinName, QLineEdit*& edit,
                        QSpinBox*& spin) {
        edit = new QLineEdit(QString::number(value), this);
        edit->setObjectName(QLatin1String(editName));
        spin = new QSpinBox(this);
        spin->setObjectName(QLatin1String(spinName));
        spin->setRange(kThumbLow, kThumbHigh);
        spin->setValue(std::clamp(value, kThumbLow, kThumbHigh));
        // Only the arrows of the spin show; it writes into its edit.
        spin->setFixedWidth(spin->sizeHint().height());
        QLineEdit* target = edit;
        QSpinBox* arrows = spin;
        connect(spin, &QSpinBox::valueChanged, this, [target](int v) { target->setText(QString::number(v)); });
        connect(edit, &QLineEdit::textEdited, this, [arrows](const QString& text) {
            bool ok = false;
            const int v = text.toInt(&ok);
            if (ok && v >= kThumbLow && v <= kThumbHigh) {
                const QSignalBlocker block(arrows);
                arrows->setValue(v);
            }
        });
        grid->addWidget(edit, row, 1);
        grid->addWidget(spin, row, 2);
    };
    makePair(1, width, "1002", "1003", m_widthEdit, m_widthSpin);
    makePair(2, height, "1004", "1005", m_heightEdit, m_heightSpin);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPreferenceDlg::OnOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    grid->addWidget(buttons, 3, 0, 1, 3);
}

CPreferenceDlg::~CPreferenceDlg() = default;

void CPreferenceDlg::OnOK()
{
    for (QLineEdit* edit : { m_widthEdit, m_heightEdit }) {
        bool ok = false;
        const int v = edit->text().trimmed().toInt(&ok);
        if (!ok || v < kThumbLow || v > kThumbHigh) {
            ShowMessage({ 64910,
                LoadResString(64910).arg(kThumbLow).arg(kThumbHigh), MB_OK | MB_ICONWARNING, -1 });
            edit->setFocus();
            edit->selectAll();
            return;
        }
    }
    m_width = m_widthEdit->text().trimmed().toInt();
    m_height = m_heightEdit->text().trimmed().toInt();
    accept();
}
}
