#include "app/ui/WizardPages.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <cmath>

#include "app/ui/DataExchange.h"
#include "app/ui/StockPreview.h"
#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"

namespace
{
QString WizardText(int id)
{
    return LoadResString(id);
}
}

// ---------------------------------------------------------------------------

CWizardBase::CWizardBase(int templateId, int titleId, tagPAPERINFO* data, QWidget* parent)
    : QDialog(parent)
    , m_data(data)
    , m_templateId(templateId)
    , m_title(WizardText(titleId))
    , m_titleFont(QStringLiteral("Verdana"))
    , m_header(LoadResPicture(489))
{
    setObjectName(QString::number(templateId));
    setWindowTitle(m_title);
    setFixedSize(660, 480);
    m_titleFont.setPointSize(18);
    m_back = new QPushButton(WizardText(64728), this);
    m_next = new QPushButton(WizardText(64729), this);
    m_cancel = new QPushButton(WizardText(64730), this);
    m_back->setObjectName(QString::number(kBack));
    m_next->setObjectName(QString::number(kNext));
    m_cancel->setObjectName(QString::number(IDCANCEL));
    m_back->setGeometry(370, 440, 85, 26);
    m_next->setGeometry(455, 440, 85, 26);
    m_cancel->setGeometry(555, 440, 85, 26);
    for (QPushButton* b : { m_back, m_next, m_cancel })
        b->setAutoDefault(false);
    m_next->setDefault(true);
    connect(m_back, &QPushButton::clicked, this, &CWizardBase::OnBack);
    connect(m_next, &QPushButton::clicked, this, &CWizardBase::OnNext);
    connect(m_cancel, &QPushButton::clicked, this, &CWizardBase::reject);
}

void CWizardBase::OnBack()
{
    if (TakeValues())
        done(kBack);
}

void CWizardBase::OnNext()
{
    if (TakeValues() && CanGoOn())
        done(kNext);
}

void CWizardBase::reject() { done(IDCANCEL); }

void CWizardBase::keyPressEvent(QKeyEvent* event)
{
    // Enter is next, with next's checks, on every page that shows next.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_next->isVisible() && m_next->isEnabled())
            OnNext();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CWizardBase::HideBack() { m_back->hide(); }

void CWizardBase::AddPicture(int id, const QRect& rect) { m_pictures.emplace_back(LoadResPicture(id), rect); }

QLabel* CWizardBase::AddText(const QString& text, const QRect& rect, int id)
{
    auto* label = new QLabel(text, this);
    label->setGeometry(rect);
    label->setWordWrap(true);
    if (id) {
        label->setObjectName(QString::number(id));
    }
    return label;
}

QLineEdit* CWizardBase::AddEdit(int id, const QString& caption, int y, int unitId)
{
    AddText(caption, QRect(37, y, 170, 22));
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QString::number(id));
    edit->setGeometry(210, y, 90, 22);
    if (unitId)
        AddText(Inches() ? WizardText(64726) : WizardText(64727), QRect(305, y, 60, 22), unitId);
    return edit;
}

QButtonGroup* CWizardBase::AddRadios(int firstId, const QStringList& texts, const QPoint& at, int step)
{
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < texts.size(); ++i) {
        auto* radio = new QRadioButton(texts[i], this);
        radio->setObjectName(QString::number(firstId + i));
        radio->setGeometry(at.x(), at.y() + i * step, 300, 22);
        group->addButton(radio, i);
    }
    return group;
}

bool CWizardBase::Inches() { return g_GuideCtrl.m_displayUnit == 1; }

QString CWizardBase::LengthText(int tenths) { return DataExchange::FormatDouble(LengthToDisplay(tenths, Inches())); }

int CWizardBase::TypedLength(const QString& text)
{
    double value = 0;
    return DataExchange::ReadDouble(text, value) ? LengthFromDisplay(value, Inches()) : 0;
}

bool CWizardBase::ExchangeLength(QLineEdit* edit, int& tenths, double minimum)
{
    double value = 0;
    if (!DataExchange::GetDouble(edit, value, minimum, MaxLength()))
        return false;
    tenths = LengthFromDisplay(value, Inches());
    return true;
}

void CWizardBase::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QRect(0, 0, 660, 480), m_header);
    painter.setFont(m_titleFont);
    painter.setPen(QColor(118, 137, 144));
    const QFontMetrics metrics(m_titleFont);
    painter.drawText(QPoint(37, 41 + metrics.ascent()), m_title);
    for (const auto& [image, rect] : m_pictures)
        painter.drawImage(rect, image);
    if (m_hasPreview)
        DrawLayoutPreview(painter);
}

void CWizardBase::showEvent(QShowEvent* event)
{
    // Texts stand on the header picture; controls 1707 and 1708 on white.
    for (const char* id : { "1707", "1708" })
        if (auto* control = findChild<QWidget*>(QString::fromLatin1(id))) {
            control->setAutoFillBackground(true);
            QPalette palette = control->palette();
            palette.setColor(QPalette::Window, Qt::white);
            control->setPalette(palette);
        }
    QDialog::showEvent(event);
}

void CWizardBase::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        for (size_t i = 0; i < m_pictures.size(); ++i)
            if (m_pictures[i].second.contains(event->position().toPoint())) {
                OnPictureClicked(int(i));
                return;
            }
    QDialog::mousePressEvent(event);
}

void CWizardBase::DrawLayoutPreview(QPainter& painter) const
{
    if (!m_data)
        return;
    const tagPAPERINFO& d = *m_data;
    StockPreviewFigures f;
    f.shape = d.type;
    f.cornerRadius = d.cornerRadius;
    f.width = d.width;
    f.height = d.height;
    f.leftMargin = d.leftMargin;
    f.columns = d.columns;
    f.pitch = d.horizontalPitch;
    f.gapType = d.gapType;
    f.gapSize = d.gapSize;
    f.gapOffset = d.gapOffset;
    DrawStockPreview(painter, m_previewRect, f, true);
}

// ---------------------------------------------------------------------------

CWizardPage1::CWizardPage1(QWidget* parent)
    : CWizardBase(488, 63349, nullptr, parent)
{
    HideBack();
    AddText(WizardText(64731), QRect(37, 120, 580, 80));
}

CWizardPage2::CWizardPage2(tagPAPERINFO* data, QWidget* parent)
    : CWizardBase(490, 63350, data, parent)
{
    HideBack();
    AddText(WizardText(64732), QRect(37, 95, 580, 44));
    m_kind = new QButtonGroup(this);
    const int ids[] = { 64733, 64734, 64735 };
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(WizardText(ids[i]), this);
        radio->setObjectName(QString::number(1507 + i));
        radio->setGeometry(55 + i * 200, 390, 190, 22);
        m_kind->addButton(radio, i);
    }
    AddPicture(492, QRect(QPoint(55, 230), QPoint(204, 379)));
    AddPicture(493, QRect(QPoint(255, 230), QPoint(404, 379)));
    AddPicture(494, QRect(QPoint(455, 230), QPoint(604, 379)));
}

void CWizardPage2::OnOpen()
{
    if (QAbstractButton* b = m_kind->button(std::clamp(m_data->gapType, 0, 2)))
        b->setChecked(true);
}

void CWizardPage2::OnPictureClicked(int index)
{
    if (QAbstractButton* b = m_kind->button(index))
        b->setChecked(true);
}

bool CWizardPage2::TakeValues()
{
    m_data->gapType = std::max(m_kind->checkedId(), 0);
    return true;
}

// ---------------------------------------------------------------------------

CWizardPage4::CWizardPage4(tagPAPERINFO* data, QWidget* parent)
    : CWizardBase(497, 63352, data, parent)
{
    ShowPreview();
    AddText(WizardText(64754), QRect(37, 97, 580, 32));
    m_shape = AddRadios(1468, { WizardText(64736), WizardText(64737) }, QPoint(37, 130), 24);
    m_radius = AddEdit(1110, WizardText(64738), 190, 1030);
    m_width = AddEdit(1144, WizardText(64739), 230, 1150);
    m_columns = AddEdit(1143, WizardText(64740), 270);
    m_height = AddEdit(1145, WizardText(64741), 310, 1470);
    connect(m_shape, &QButtonGroup::idClicked, this, [this](int id) {
        m_data->type = id == 1 ? 1 : 0;
        Enable();
        update();
    });
    connect(m_radius, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_data->cornerRadius = TypedLength(text);
        update();
    });
    connect(m_width, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const int w = TypedLength(text); w > 0) {
            m_data->width = w;
            m_data->horizontalPitch = w;
            update();
        }
    });
    connect(m_columns, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const int c = text.trimmed().toInt(); c > 0) {
            m_data->columns = c;
            m_data->horizontalPitch = m_data->width;
            update();
        }
    });
    connect(m_height, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const int h = TypedLength(text); h > 0) {
            m_data->height = h;
            update();
        }
    });
}

void CWizardPage4::OnOpen()
{
    m_shape->button(m_data->type == 1 ? 1 : 0)->setChecked(true);
    m_radius->setText(LengthText(m_data->cornerRadius));
    m_width->setText(LengthText(m_data->width));
    m_columns->setText(QString::number(m_data->columns));
    m_height->setText(LengthText(m_data->height));
    Enable();
}

void CWizardPage4::Enable() { m_radius->setEnabled(m_shape->checkedId() != 1); }

bool CWizardPage4::TakeValues()
{
    int radius = 0, width = 0, columns = 0, height = 0;
    const double least = Inches() ? 0.01 : 0.1;
    if (!ExchangeLength(m_radius, radius) || !ExchangeLength(m_width, width, least)
        || !DataExchange::GetInt(m_columns, columns, 1, 100) || !ExchangeLength(m_height, height, least))
        return false;
    m_data->type = m_shape->checkedId() == 1 ? 1 : 0;
    m_data->cornerRadius = radius;
    m_data->width = width;
    m_data->columns = columns;
    m_data->height = height;
    return true;
}

// ---------------------------------------------------------------------------

CWizardLengthPage::CWizardLengthPage(int templateId, int titleId, tagPAPERINFO* data, QWidget* parent)
    : CWizardBase(templateId, titleId, data, parent)
{
    ShowPreview();
}

int& CWizardLengthPage::Target(int kind) const
{
    switch (kind) {
    case 0:
        return m_data->leftMargin;
    case 1:
        return m_data->gapSize;
    case 2:
        return m_data->gapOffset;
    default:
        return m_data->horizontalPitch;
    }
}

void CWizardLengthPage::AddLength(int id, const QString& caption, int y, int unitId, int kind)
{
    QLineEdit* edit = AddEdit(id, caption, y, unitId);
    m_fields.push_back({ edit, kind });
    connect(edit, &QLineEdit::textEdited, this, [this, kind](const QString& text) {
        const int tenths = TypedLength(text);
        Target(kind) = kind == 3 ? m_data->width + tenths : tenths;
        update();
    });
}

void CWizardLengthPage::OnOpen()
{
    for (const Field& f : m_fields)
        f.edit->setText(f.kind == 3 ? DataExchange::FormatDouble(
                                          LengthToDisplay(m_data->horizontalPitch - m_data->width, Inches()))
                                    : LengthText(Target(f.kind)));
}

bool CWizardLengthPage::TakeValues()
{
    std::vector<int> values;
    for (const Field& f : m_fields) {
        int tenths = 0;
        if (!ExchangeLength(f.edit, tenths))
            return false;
        values.push_back(tenths);
    }
    for (size_t i = 0; i < m_fields.size(); ++i)
        Target(m_fields[i].kind) = m_fields[i].kind == 3 ? m_data->width + values[i] : values[i];
    return true;
}

namespace
{
// The template and title of each length page, in the order of LengthPageKind.
constexpr int kLengthPageIds[][2] = { { 498, 63353 }, { 500, 63354 }, { 502, 63355 }, { 504, 63356 } };
}

template <LengthPageKind Kind>
CWizardLengthPageOf<Kind>::CWizardLengthPageOf(tagPAPERINFO* data, QWidget* parent)
    : CWizardLengthPage(kLengthPageIds[int(Kind)][0], kLengthPageIds[int(Kind)][1], data, parent)
{
    const QRect picture(QPoint(37, 225), QPoint(216, 404));
    const int instructions[] = { 64755, 64756, 64757, 64758 };
    AddText(WizardText(instructions[int(Kind)]), QRect(37, 95, 580, 30));
    if constexpr (Kind == LengthPageKind::Page5) {
        AddLength(1140, WizardText(64742), 130, 1019, 0);
        AddPicture(499, picture);
    } else if constexpr (Kind == LengthPageKind::Page6A) {
        AddLength(1146, WizardText(64743), 130, 1019, 1);
        AddPicture(501, picture);
    } else if constexpr (Kind == LengthPageKind::Page6B) {
        AddLength(1146, WizardText(64744), 130, 1019, 1);
        AddLength(1147, WizardText(64745), 170, 1020, 2);
    } else {
        AddLength(1142, WizardText(64746), 130, 1019, 3);
        AddPicture(503, picture);
    }
}

template class CWizardLengthPageOf<LengthPageKind::Page5>;
template class CWizardLengthPageOf<LengthPageKind::Page6A>;
template class CWizardLengthPageOf<LengthPageKind::Page6B>;
template class CWizardLengthPageOf<LengthPageKind::Page7>;

// ---------------------------------------------------------------------------

CWizardPage8::CWizardPage8(tagPAPERINFO* data, QWidget* parent)
    : CWizardBase(505, 63357, data, parent)
{
    AddText(WizardText(64759), QRect(37, 95, 580, 30));
    m_choice = AddRadios(1190, { QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"),
                                 QStringLiteral("270°") },
                         QPoint(37, 130), 26);
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("1187"));
    m_picture->setGeometry(37, 250, 150, 150);
    AddPicture(319, QRect(QPoint(336, 150), QPoint(440, 254)));
    AddPicture(320, QRect(QPoint(498, 150), QPoint(602, 254)));
    AddPicture(321, QRect(QPoint(336, 280), QPoint(440, 384)));
    AddPicture(322, QRect(QPoint(498, 280), QPoint(602, 384)));
    connect(m_choice, &QButtonGroup::idClicked, this, &CWizardPage8::ShowChoice);
}

void CWizardPage8::OnOpen()
{
    m_orientation = 0;
    m_choice->button(0)->setChecked(true);
    ShowChoice(0);
}

void CWizardPage8::ShowChoice(int choice)
{
    m_picture->setPixmap(QPixmap::fromImage(LoadResPicture(311 + choice)));
}

void CWizardPage8::OnPictureClicked(int index)
{
    m_choice->button(index)->setChecked(true);
    ShowChoice(index);
}

bool CWizardPage8::TakeValues()
{
    m_orientation = std::max(m_choice->checkedId(), 0);
    return true;
}

// ---------------------------------------------------------------------------

CWizardPage9::CWizardPage9(tagPAPERINFO* data, QWidget* parent)
    : CWizardBase(510, 63358, data, parent)
{
    ShowPreview();
    AddText(WizardText(64760), QRect(37, 95, 580, 30));
    m_name = AddEdit(1050, WizardText(64747), 130);
    m_name->setGeometry(37, 160, 300, 22);
}

QString CWizardPage9::ProposedName()
{
    tagPAPERINFO info;
    for (int n = 1;; ++n) {
        const QString name = FormatResString(64725, { QString::number(n) });
        if (!g_Paper.GetInfo(name, info))
            return name;
    }
}

void CWizardPage9::OnOpen()
{
    m_data->name = ProposedName();
    m_name->setText(m_data->name);
    m_name->setFocus();
    m_name->selectAll();
}

bool CWizardPage9::TakeValues()
{
    m_data->name = m_name->text();
    return true;
}

bool CWizardPage9::CanGoOn()
{
    tagPAPERINFO existing;
    // An empty name would be no key for the catalogue.
    if (m_data->name.isEmpty())
        m_data->name = WizardText(63025);
    if (!CPaper::CheckStockText(m_data->name))
        return false;
    if (!g_Paper.GetInfo(m_data->name, existing))
        return true;
    if (existing.factory) {
        AppMessageBox(63194, MB_OK | MB_ICONWARNING);
        return false;
    }
    return ShowMessage({ 63026, FormatResString(63026, { m_data->name }), MB_YESNO | MB_ICONQUESTION, 63026 })
        == IDYES;
}

CWizardPage10::CWizardPage10(tagPAPERINFO* data, QWidget* parent)
    : CWizardBase(511, 63359, data, parent)
{
    HideBack();
    ShowPreview();
    AddText(WizardText(64748), QRect(37, 130, 330, 100));
    AddText(QString(), QRect(545, 415, 90, 20), 1710);
}

// ---------------------------------------------------------------------------

CWizardPage12::CWizardPage12(PrinterWizardValues* values, QWidget* parent)
    : CWizardBase(512, 63361, nullptr, parent)
    , m_values(values)
{
    HideBack();
    AddText(WizardText(64761), QRect(37, 95, 580, 30));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1640"));
    m_list->setGeometry(37, 130, 400, 260);
}

void CWizardPage12::OnOpen()
{
    m_list->clear();
    m_list->addItems(CPrinterBase::EnumInstalledPrinters());
    const auto found = m_list->findItems(m_values->printerName, Qt::MatchFixedString);
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
    else if (m_list->count() > 0)
        m_list->setCurrentRow(0);
}

bool CWizardPage12::TakeValues()
{
    m_values->printerName = m_list->currentItem() ? m_list->currentItem()->text() : QString();
    return true;
}

CWizardPage13::CWizardPage13(PrinterWizardValues* values, QWidget* parent)
    : CWizardBase(513, 63362, nullptr, parent)
    , m_values(values)
{
    AddText(WizardText(64762), QRect(37, 95, 580, 30));
    m_method = AddRadios(1502, { tr("Direct thermal"), tr("Thermal transfer") }, QPoint(37, 130), 26);
    AddText(tr("Speed:"), QRect(37, 200, 170, 22));
    m_speed = new QComboBox(this);
    m_speed->setObjectName(QStringLiteral("1504"));
    m_speed->setGeometry(210, 200, 150, 24);
    m_darkness = AddEdit(1505, tr("Darkness:"), 240);
    m_spin = new QSpinBox(this);
    m_spin->setObjectName(QStringLiteral("1603"));
    m_spin->setRange(0, 30);
    m_spin->setGeometry(305, 240, 20, 22);
    m_spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    connect(m_spin, &QSpinBox::valueChanged, this, [this](int v) { m_darkness->setText(QString::number(v)); });
}

void CWizardPage13::OnOpen()
{
    m_method->button(m_values->method == 0 ? 0 : 1)->setChecked(true);
    m_speed->clear();
    if (const tagPRINTERDATA* model = g_Printer.GetModel())
        m_speed->addItems(model->speedNames);
    // The current speed, else the fourth entry.
    int index = m_values->speed;
    if (index < 0 || index >= m_speed->count())
        index = std::min(3, m_speed->count() - 1);
    m_speed->setCurrentIndex(index);
    m_darkness->setText(QString::number(m_values->darkness));
    {
        const QSignalBlocker block(m_spin);
        m_spin->setValue(std::clamp(m_values->darkness, 0, 30));
    }
}

bool CWizardPage13::TakeValues()
{
    int darkness = 0;
    if (!DataExchange::GetInt(m_darkness, darkness, 0, 30))
        return false;
    m_values->method = m_method->checkedId() == 0 ? 0 : 1;
    m_values->speed = std::max(m_speed->currentIndex(), 0);
    m_values->darkness = darkness;
    return true;
}

CWizardPage14::CWizardPage14(PrinterWizardValues* values, QWidget* parent)
    : CWizardBase(514, 63363, nullptr, parent)
    , m_values(values)
{
    AddText(WizardText(64749), QRect(37, 95, 580, 22));
    m_handling = new QButtonGroup(this);
    const QStringList texts { tr("Tear-off"), tr("Peel-off"), tr("Cutter"), tr("Applicator") };
    const int x[] = { 55, 255, 455, 455 };
    for (int i = 0; i < 4; ++i) {
        auto* radio = new QRadioButton(texts[i], this);
        radio->setObjectName(QString::number(1704 + i));
        radio->setGeometry(x[i], i == 3 ? 395 : 370, 150, 22);
        m_handling->addButton(radio, i);
    }
    m_cut = AddEdit(1104, tr("Cut interval:"), 130);
    AddPicture(515, QRect(QPoint(55, 210), QPoint(204, 359)));
    AddPicture(517, QRect(QPoint(255, 210), QPoint(404, 359)));
    AddPicture(516, QRect(QPoint(455, 210), QPoint(604, 359)));
    connect(m_handling, &QButtonGroup::idClicked, this, [this](int choice) {
        bool ok = false;
        const int cut = m_cut->text().trimmed().toInt(&ok);
        m_cut->setText(QString::number(CutIntervalFor(choice, ok ? cut : 0)));
    });
}

int CWizardPage14::CutIntervalFor(int choice, int cutInterval)
{
    if (choice <= 1)
        return 0;
    return cutInterval == 0 ? 1 : cutInterval;
}

void CWizardPage14::OnOpen()
{
    m_handling->button(std::clamp(m_values->mediaHandling, 0, 3))->setChecked(true);
    m_cut->setText(QString::number(m_values->cutInterval));
}

bool CWizardPage14::TakeValues()
{
    int cut = 0;
    if (!DataExchange::GetInt(m_cut, cut, 0, 9999))
        return false;
    m_values->mediaHandling = std::max(m_handling->checkedId(), 0);
    m_values->cutInterval = cut;
    return true;
}

CWizardPage15::CWizardPage15(QWidget* parent)
    : CWizardBase(518, 63364, nullptr, parent)
{
    // The settings are in force already: the page only closes the wizard.
    HideBack();
    AddText(WizardText(64763), QRect(37, 130, 580, 60));
    NextButton()->setText(WizardText(64764));
    CancelButton()->hide();
}
