/*
 * Lets the user pick a label stock from a list by category, and design a new one or change an
 * existing one. The choosing dialog holds the shown stock's record, and from it come the figures,
 * the buttons' state and the preview. To design, it hands a copy of that record and a mode to the
 * second dialog, which must be opened with Open() after both are set. That dialog works in the
 * display unit, converts back to tenths of a millimetre on OK, and leaves it to the choosing
 * dialog to add the record to the shared stock list.
 */
#include "app/ui/PaperDialogs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include <cmath>

#include "app/core/Quorvane.h"
#include "app/ui/DataExchange.h"
#include "app/ui/StockPreview.h"
#include "design/core/GuideCtrl.h"
#include "model/Helpers.h"
#include "model/ui/BackgroundSelect.h"
#include "platform/Help.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/StringTable.h"
#include "printing/Printer.h"
#include "variables/LocaleNumber.h"

namespace
{
bool Inches() { return g_GuideCtrl.m_displayUnit == 1; }

QString UnitText() { return LoadResString(Inches() ? 64726 : 64727); }

double ToDisplay(double mm)
{
    // The conversion changes its argument in place, here the local copy: 25.4 becomes 1.
    if (Inches())
        MmToInches(mm);
    return mm;
}

// A text that is no number counts as 0.
double Number(const QString& text)
{
    double value = 0;
    return DataExchange::ReadDouble(text, value) ? value : 0;
}

// Context help of both stock dialogs: the topic of the stock commands.
constexpr int kStockHelp = 98378;

// Answers true when the key was used up, so that the caller passes on the others.
bool HelpKey(QKeyEvent* event)
{
    if (event->key() != Qt::Key_F1)
        return false;
    ShowHelp(kStockHelp);
    return true;
}

// Rounding to six decimals before cutting off keeps a product just under a whole number from
// losing a tenth: 22.9999999999 counts as 23, while 22.96 still gives 22. Negative values are cut
// towards zero.
int Tenths(double value) { return int(std::trunc(std::round(value * 10 * 1e6) / 1e6)); }

QString StoredPicturePath(const QString& stored) { return MapStoredPath(stored, CQuorvane::GetDataFolder(0)); }

// An empty path means that the user cancelled, and the picture is then left untouched. Otherwise
// the picture is copied out before the local dialog goes away with its own.
QString ChooseBackgroundPicture(QWidget* parent, CBitmap& read)
{
    CBackgroundSelect dialog(parent);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    read.Copy(dialog.ChosenPicture());
    return dialog.GetPathName();
}

CPaperDesign::PictureChooser& PaperChooserHook()
{
    // The chooser is built at the first call, so it is ready whenever another part of the program
    // first asks for it.
    static CPaperDesign::PictureChooser chooser = ChooseBackgroundPicture;
    return chooser;
}

QLineEdit* NumberEdit(QWidget* parent, int id)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(id));
    DataExchange::AddLeadingZero(edit);
    return edit;
}

QLabel* UnitLabel(QWidget* parent, int id)
{
    auto* label = new QLabel(UnitText(), parent);
    label->setObjectName(QString::number(id));
    return label;
}

// Reads digits from the given position up to the first other character: "100 x 50" gives 100 from
// the start. A text with no digit there gives 0.
int PaperLeadingNumber(const QString& text, qsizetype from = 0)
{
    qsizetype i = from;
    int value = 0;
    while (i < text.size() && text[i].isDigit())
        value = value * 10 + text[i++].digitValue();
    return value;
}

// Looks for the first small x and skips the spaces behind it, so "100 x 50" and "100x50" both give
// 50. Without an x the answer is 0.
int NumberAfterX(const QString& name)
{
    qsizetype i = name.indexOf(QLatin1Char('x'));
    if (i < 0)
        return 0;
    ++i;
    while (i < name.size() && name[i] == QLatin1Char(' '))
        ++i;
    return PaperLeadingNumber(name, i);
}
}

// ---------------------------------------------------------------------------

void CPaperDesign::SetPictureChooser(PictureChooser chooser)
{
    // An empty chooser brings the standard picture dialog back.
    PaperChooserHook() = chooser ? std::move(chooser) : ChooseBackgroundPicture;
}

CPaperDesign::CPaperDesign(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("1643"));
    setWindowTitle(tr("Design Stock"));
    auto* grid = new QGridLayout(this);
    int row = 0;
    // Lays out one caption, field and optional unit label, and moves the shared row counter on, so
    // the order of the calls is the order on screen.
    const auto add = [&](const QString& caption, QWidget* field, QWidget* unit = nullptr) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        grid->addWidget(field, row, 1);
        if (unit)
            grid->addWidget(unit, row, 2);
        ++row;
    };
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("1498"));
    m_category->setEditable(true);
    add(tr("Category:"), m_category);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("1050"));
    add(tr("Name:"), m_name);
    m_shape = new QButtonGroup(this);
    auto* rounded = new QRadioButton(LoadResString(64736), this);
    rounded->setObjectName(QStringLiteral("1468"));
    auto* ellipse = new QRadioButton(LoadResString(64737), this);
    ellipse->setObjectName(QStringLiteral("1469"));
    // The button ids are the stored shape types, 0 for rounded and 1 for ellipse; Open and accept
    // rely on that.
    m_shape->addButton(rounded, 0);
    m_shape->addButton(ellipse, 1);
    grid->addWidget(rounded, row, 0);
    grid->addWidget(ellipse, row++, 1);
    m_radius = NumberEdit(this, 1110);
    add(LoadResString(64738), m_radius, UnitLabel(this, 1030));
    m_width = NumberEdit(this, 1144);
    add(LoadResString(64739), m_width, UnitLabel(this, 1150));
    m_height = NumberEdit(this, 1145);
    add(LoadResString(64741), m_height, UnitLabel(this, 1470));
    m_columns = NumberEdit(this, 1143);
    add(LoadResString(64740), m_columns);
    m_columnGap = NumberEdit(this, 1142);
    add(LoadResString(64746), m_columnGap, UnitLabel(this, 1151));
    m_margin = NumberEdit(this, 1140);
    add(LoadResString(64742), m_margin, UnitLabel(this, 1149));
    m_gapType = new QComboBox(this);
    m_gapType->setObjectName(QStringLiteral("1507"));
    // The position in this list is stored as the gap type, so the order of the entries must not
    // change.
    m_gapType->addItems({ LoadResString(64733), LoadResString(64734), LoadResString(64735) });
    add(tr("Media:"), m_gapType);
    m_gapSize = NumberEdit(this, 1146);
    add(LoadResString(64743), m_gapSize, UnitLabel(this, 1021));
    m_gapOffset = NumberEdit(this, 1147);
    add(LoadResString(64745), m_gapOffset, UnitLabel(this, 1022));
    m_background = new QCheckBox(tr("Background picture"), this);
    m_background->setObjectName(QStringLiteral("1045"));
    m_chooser = new QPushButton(tr("Picture..."), this);
    m_chooser->setObjectName(QStringLiteral("1134"));
    grid->addWidget(m_background, row, 0);
    grid->addWidget(m_chooser, row++, 1);
    m_orientation = new QComboBox(this);
    m_orientation->setObjectName(QStringLiteral("1012"));
    m_orientation->addItems({ QStringLiteral("0°"), QStringLiteral("90°"), QStringLiteral("180°"),
                              QStringLiteral("270°") });
    add(tr("Picture orientation:"), m_orientation);
    m_lengthKind = new QLabel(this);
    m_lengthKind->setObjectName(QStringLiteral("1102"));
    grid->addWidget(m_lengthKind, row++, 0, 1, 3);
    m_unused = new QPushButton(tr("Advanced..."), this);
    m_unused->setObjectName(QStringLiteral("1196"));
    grid->addWidget(m_unused, row++, 0);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("1152"));
    m_frame->setMinimumSize(250, 250);
    // The preview area spans the rows counted so far and therefore has to be placed after them.
    grid->addWidget(m_frame, 0, 3, row, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(IDCANCEL));
    grid->addWidget(buttons, row, 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPaperDesign::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPaperDesign::reject);

    // The signal comes from typing and not from texts set in code, so filling the fields in Open
    // does not trigger it.
    for (QLineEdit* edit : { m_radius, m_width, m_columns, m_columnGap, m_height, m_margin, m_gapSize, m_gapOffset })
        connect(edit, &QLineEdit::textEdited, m_frame, [this] { update(); });
    connect(m_shape, &QButtonGroup::idClicked, this, [this] {
        Enable();
        update();
    });
    // Sent for a choice by the user, not when Open sets the index. The third entry has no gaps and
    // zeroes both fields. The other two end variable length, after which Enable unlocks height,
    // columns and column gap.
    connect(m_gapType, &QComboBox::activated, this, [this](int index) {
        if (index == 2) {
            m_gapSize->setText(QStringLiteral("0"));
            m_gapOffset->setText(QStringLiteral("0"));
        } else {
            m_info.variableLength = 0;
        }
        Enable();
        update();
    });
    // A click is needed here rather than any change of state: the handler itself sets the check
    // mark and would otherwise call itself again.
    connect(m_background, &QCheckBox::clicked, this, &CPaperDesign::OnBackgroundCheck);
    connect(m_chooser, &QPushButton::clicked, this, &CPaperDesign::ChoosePicture);
}

// Fills the fields from the record, which the caller must have set together with the mode. Mode 0
// replaces name and category with the default texts but keeps the other figures as a starting
// point.
void CPaperDesign::Open()
{
    if (m_mode == 0) {
        m_info.name = LoadResString(63025);
        m_info.category = LoadResString(63193);
    }
    m_category->clear();
    m_category->addItems(g_Paper.GetCategories());
    m_category->setCurrentText(m_info.category);
    m_name->setText(m_info.name);
    m_shape->button(m_info.type == 1 ? 1 : 0)->setChecked(true);
    m_columns->setText(QString::number(m_info.columns));
    m_gapType->setCurrentIndex(std::clamp(m_info.gapType, 0, 2));
    const auto show = [](QLineEdit* edit, double mm) { DataExchange::SetDouble(edit, ToDisplay(mm)); };
    show(m_radius, m_info.cornerRadius / 10.0);
    show(m_width, m_info.width / 10.0);
    show(m_height, m_info.height / 10.0);
    show(m_margin, m_info.leftMargin / 10.0);
    show(m_gapSize, m_info.gapSize / 10.0);
    show(m_gapOffset, m_info.gapOffset / 10.0);
    // The record holds the pitch and not the gap: pitch 430 and width 400 show as 3.0 mm. A single
    // column has a stored pitch of 0, which would give a negative gap, so 0 is shown.
    show(m_columnGap, m_info.columns <= 1 ? 0.0 : (m_info.horizontalPitch - m_info.width) / 10.0);
    m_orientation->setCurrentIndex(std::clamp(m_info.backgroundOrientation / 90, 0, 3));
    // The labels got their unit text when the dialog was built; setting it again keeps them in
    // step with the unit the figures above were converted to.
    for (int id : { 1021, 1022, 1030, 1149, 1150, 1151, 1470 })
        if (auto* unit = findChild<QLabel*>(QString::number(id)))
            unit->setText(UnitText());
    // The old picture is dropped first, so a stock without a picture, or with one that cannot be
    // loaded, leaves the box unticked and the preview empty.
    m_preview.ReleaseResources();
    m_preview.m_path.clear();
    m_background->setChecked(false);
    if (!m_info.backgroundImage.isEmpty() && LoadPreviewPicture(StoredPicturePath(m_info.backgroundImage)))
        m_background->setChecked(true);
    Enable();
}

bool CPaperDesign::LoadPreviewPicture(const QString& path, const CBitmap* read)
{
    if (m_preview.CreateFromFile(nullptr, path, true, true, read))
        return true;
    // Bitmap and path are cleared together, because the rest of the dialog takes a bitmap that is
    // not null as the sign that the path is valid too.
    m_preview.ReleaseResources();
    m_preview.m_path.clear();
    return false;
}

// Derives what can be used from the present state of the fields, the record and the loaded
// picture. It must run after a change to shape, gap type, picture or variable length.
void CPaperDesign::Enable()
{
    m_radius->setEnabled(m_shape->checkedId() != 1);
    const bool gaps = m_gapType->currentIndex() != 2;
    m_gapSize->setEnabled(gaps);
    m_gapOffset->setEnabled(gaps);
    const bool picture = !m_preview.GetBitmap().Image().isNull();
    m_chooser->setEnabled(picture);
    m_orientation->setEnabled(picture);
    m_unused->setEnabled(false);
    // With variable length the height, the column count and the column gap are locked.
    const bool variable = m_info.variableLength != 0;
    m_lengthKind->setText(LoadResString(variable ? 63340 : 63339));
    m_height->setEnabled(!variable);
    m_columns->setEnabled(!variable);
    m_columnGap->setEnabled(!variable);
}

void CPaperDesign::OnBackgroundCheck(bool checked)
{
    if (checked) {
        ChoosePicture();
        // The user may have cancelled or the file may have failed to load, so the check mark
        // follows the picture actually held and not the click.
        m_background->setChecked(!m_preview.GetBitmap().Image().isNull());
    } else {
        m_preview.ReleaseResources();
        m_preview.m_path.clear();
    }
    Enable();
    update();
}

void CPaperDesign::ChoosePicture()
{
    CBitmap read;
    const QString path = PaperChooserHook()(this, read);
    // A cancelled choice keeps the present picture. A chosen file that cannot be loaded clears it.
    if (!path.isEmpty())
        LoadPreviewPicture(path, &read);
    Enable();
    update();
}

double CPaperDesign::Typed(QLineEdit* edit) const { return Number(edit->text()); }

void CPaperDesign::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    // The frame is an empty widget that reserves the space; the dialog itself paints the stock at
    // its position.
    m_previewRect = m_frame->geometry();
    StockPreviewFigures f;
    f.shape = m_shape->checkedId() == 1 ? 1 : 0;
    f.cornerRadius = Typed(m_radius);
    // The stored width stands in while the field is empty, zero or no number, so the preview keeps
    // a sensible shape during typing. The height does the same.
    f.width = m_info.width / 10.0;
    if (const double w = Typed(m_width); w > 0)
        f.width = w;
    f.height = m_info.height / 10.0;
    if (const double h = Typed(m_height); h > 0)
        f.height = h;
    // The figures must share one unit. A stored width of 600 tenths is 60 mm and has to become
    // about 2.36 before it is drawn beside typed inches.
    if (Inches()) {
        // The typed values are in inches; the stored fallbacks were in millimetres.
        if (Typed(m_width) <= 0)
            f.width = ToDisplay(f.width);
        if (Typed(m_height) <= 0)
            f.height = ToDisplay(f.height);
    }
    bool whole = false;
    const int columns = m_columns->text().trimmed().toInt(&whole);
    f.columns = whole && columns > 0 ? columns : std::max(m_info.columns, 1);
    f.leftMargin = Typed(m_margin);
    // The width must be settled before this sum: a gap of 3 and a width of 40 give a pitch of 43.
    f.pitch = Typed(m_columnGap) + f.width;
    f.gapType = m_gapType->currentIndex();
    f.gapSize = Typed(m_gapSize);
    f.gapOffset = Typed(m_gapOffset);
    QPainter painter(this);
    const QImage& picture = m_preview.GetBitmap().Image();
    DrawStockPreview(painter, m_previewRect, f, false, picture.isNull() ? nullptr : &picture);
}

// Checks the fields in the unit they were typed in, converts them to millimetres, asks its
// questions and only then writes the record. A return before that leaves the dialog open and the
// record as it was.
void CPaperDesign::accept()
{
    const bool inches = Inches();
    const double most = inches ? 60 : 1500;
    const double least = inches ? 0.01 : 0.1;
    double longest = most;
    // The printer's longest print is in tenths of a millimetre and replaces the general limit for
    // the height: 10000 becomes 1000 mm, or about 39.37 inches.
    if (const tagPRINTERDATA* model = g_Printer.GetModel(); model && model->maxPrintLength > 0) {
        longest = model->maxPrintLength / 10.0;
        if (inches)
            MmToInches(longest);
    }
    double radius = 0, width = 0, columnGap = 0, height = 0, margin = 0, gapSize = 0, gapOffset = 0;
    int columns = 1;
    using namespace DataExchange;
    // The checks stop at the first field that fails. The gap offset is the one figure that may be
    // negative.
    if (!GetDouble(m_radius, radius, 0, most) || !GetDouble(m_width, width, least, most)
        || !GetInt(m_columns, columns, 1, 100) || !GetDouble(m_columnGap, columnGap, 0, most)
        || !GetDouble(m_height, height, least, longest) || !GetDouble(m_margin, margin, 0, most)
        || !GetDouble(m_gapSize, gapSize, 0, most) || !GetDouble(m_gapOffset, gapOffset, -most, most))
        return;
    // Lengths are stored in metric units whatever the display shows; the column count is no length
    // and is left out.
    if (inches)
        for (double* v : { &radius, &width, &columnGap, &height, &margin, &gapSize, &gapOffset })
            InchesToMm(*v);
    // Without a printer model there is no width to warn about.
    if (const tagPRINTERDATA* model = g_Printer.GetModel(); model && model->maxPrintWidth > 0
        && width > model->maxPrintWidth / 10.0 && AppMessageBox(63427, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    QString name = m_name->text();
    if (name.isEmpty())
        name = LoadResString(63025);
    QString category = m_category->currentText();
    if (category.isEmpty())
        category = LoadResString(63193);
    const bool picture = !m_preview.GetBitmap().Image().isNull();
    const QString picturePath = picture ? m_preview.m_path : QString();
    // Refused here, where it was typed: the stock list would drop it at exit.
    for (const QString& text : { category, name, picturePath })
        if (!CPaper::CheckStockText(text))
            return;
    tagPAPERINFO existing;
    // A factory stock's name is refused outright, while a user's stock may be replaced after a
    // question. That question also comes when an edited stock keeps its name.
    if (g_Paper.GetInfo(name, existing)) {
        if (existing.factory) {
            AppMessageBox(63194, MB_OK | MB_ICONWARNING);
            return;
        }
        if (ShowMessage({ 63026, FormatResString(63026, { name }), MB_YESNO | MB_ICONQUESTION, 63026 }) != IDYES)
            return;
    }
    const int gapType = m_gapType->currentIndex();
    m_info.category = category;
    m_info.name = name;
    m_info.type = m_shape->checkedId() == 1 ? 1 : 0;
    m_info.cornerRadius = Tenths(radius);
    m_info.width = Tenths(width);
    m_info.height = Tenths(height);
    m_info.leftMargin = Tenths(margin);
    m_info.columns = columns;
    // The pitch is rounded as one sum and not from two rounded parts. A gap of 3 mm and a width of
    // 40 mm give 430; one column has no pitch and stores 0.
    m_info.horizontalPitch = columns == 1 ? 0 : Tenths(columnGap + width);
    m_info.gapType = gapType;
    // The third gap type stores no gap figures, whatever the disabled fields still contain.
    m_info.gapSize = gapType == 2 ? 0 : Tenths(gapSize);
    m_info.gapOffset = gapType == 2 ? 0 : Tenths(gapOffset);
    m_info.backgroundImage = picturePath;
    // The list position gives the angle in quarter turns: entry 3 is 270 degrees. Without a
    // picture it goes back to 0.
    m_info.backgroundOrientation = picture ? m_orientation->currentIndex() * 90 : 0;
    // What is saved here counts as the user's own stock, even when a factory stock was the
    // starting point, so it can be edited and deleted later.
    m_info.factory = 0;
    done(IDOK);
}

// ---------------------------------------------------------------------------

void CPaperSelect::SortNames(QStringList& names)
{
    // Exchanges neighbours until a whole run changes nothing. Equal names keep their order, which
    // the second pass needs to preserve the first. That pass leaves many pairs unordered, so a
    // general sort routine could not take its rule.
    const auto pass = [&names](auto outOfOrder) {
        for (bool exchanged = true; exchanged;) {
            exchanged = false;
            for (qsizetype i = 0; i + 1 < names.size(); ++i)
                if (outOfOrder(names[i], names[i + 1])) {
                    names.swapItemsAt(i, i + 1);
                    exchanged = true;
                }
        }
    };
    // Orders by the leading number, names without one first: "100x50", "50x30", "100x20" become
    // "50x30", "100x50", "100x20".
    pass([](const QString& a, const QString& b) { return PaperLeadingNumber(a) > PaperLeadingNumber(b); });
    // Orders by the number after the x, but only between neighbours with the same leading number
    // above 0. The example ends as "50x30", "100x20", "100x50".
    pass([](const QString& a, const QString& b) {
        const int n = PaperLeadingNumber(a);
        return n > 0 && n == PaperLeadingNumber(b) && a.contains(QLatin1Char('x')) && b.contains(QLatin1Char('x'))
            && NumberAfterX(a) > NumberAfterX(b);
    });
}

CPaperSelect::CPaperSelect(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("163"));
    setWindowTitle(tr("Choose Stock"));
    auto* grid = new QGridLayout(this);
    m_category = new QComboBox(this);
    m_category->setObjectName(QStringLiteral("1498"));
    grid->addWidget(m_category, 0, 0, 1, 3);
    m_names = new QListWidget(this);
    m_names->setObjectName(QStringLiteral("1136"));
    grid->addWidget(m_names, 1, 0, 1, 3);
    const auto figure = [&](int row, const QString& caption, int id, int unitId) {
        grid->addWidget(new QLabel(caption, this), row, 0);
        auto* value = new QLabel(this);
        value->setObjectName(QString::number(id));
        grid->addWidget(value, row, 1);
        if (unitId)
            grid->addWidget(UnitLabel(this, unitId), row, 2);
        return value;
    };
    m_width = figure(2, LoadResString(64739), 1144, 1019);
    m_height = figure(3, LoadResString(64741), 1145, 1020);
    m_columns = figure(4, LoadResString(64740), 1138, 0);
    const auto button = [&](int id, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::number(id));
        // Keeps the Enter key from pressing one of these buttons in place of OK.
        b->setAutoDefault(false);
        return b;
    };
    m_new = button(1137, tr("New..."));
    m_edit = button(1004, tr("Edit..."));
    m_delete = button(1532, tr("Delete"));
    m_newLabel = button(1709, tr("New Label"));
    m_newLabel->setIcon(QIcon(QPixmap::fromImage(LoadResPicture(519))));
    m_newLabel->setIconSize(QSize(32, 32));
    grid->addWidget(m_new, 5, 0);
    grid->addWidget(m_edit, 5, 1);
    grid->addWidget(m_delete, 5, 2);
    grid->addWidget(m_newLabel, 6, 0, 1, 3);
    m_frame = new QWidget(this);
    m_frame->setObjectName(QStringLiteral("1152"));
    m_frame->setMinimumSize(250, 250);
    grid->addWidget(m_frame, 0, 3, 7, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QString::number(IDOK));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QString::number(IDCANCEL));
    grid->addWidget(buttons, 7, 0, 1, 4);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPaperSelect::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPaperSelect::reject);
    connect(m_category, &QComboBox::activated, this, &CPaperSelect::OnCategory);
    // This signal also comes when code changes the list, which is why the filling flag is raised
    // around such changes.
    connect(m_names, &QListWidget::currentRowChanged, this, [this] { OnName(); });
    connect(m_names, &QListWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(m_new, &QPushButton::clicked, this, &CPaperSelect::OnNewStock);
    connect(m_edit, &QPushButton::clicked, this, &CPaperSelect::OnEditStock);
    connect(m_delete, &QPushButton::clicked, this, &CPaperSelect::OnDeleteStock);
    connect(m_newLabel, &QPushButton::clicked, this, &CPaperSelect::OnNewLabel);

    // The shown record must be filled before Refresh, which picks the category and the name from
    // it.
    g_Paper.GetInfo(QString(), m_shown);
    Refresh();
}

void CPaperSelect::FillNames(const QString& category)
{
    QStringList names = g_Paper.GetNames(category);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    SortNames(names);
    QApplication::restoreOverrideCursor();
    // Clearing and filling can move the current row; the flag keeps OnName from reacting to names
    // that are about to go. The row to select is left to the caller.
    m_filling = true;
    m_names->clear();
    m_names->addItems(names);
    m_filling = false;
}

void CPaperSelect::Refresh()
{
    const QStringList categories = g_Paper.GetCategories();
    m_category->clear();
    m_category->addItems(categories);
    // A category that is no longer there falls back to the first one. The shown record is not
    // changed by that, so its figures stay on display even if its name is not in the list.
    int index = m_category->findText(m_shown.category);
    if (index < 0)
        index = 0;
    m_category->setCurrentIndex(index);
    FillNames(m_category->currentText());
    const auto found = m_names->findItems(m_shown.name, Qt::MatchExactly);
    m_filling = true;
    if (!found.isEmpty())
        m_names->setCurrentItem(found.first());
    m_filling = false;
    // The row was set with the flag raised, so the figures and the preview have to be brought up
    // to date here.
    Follow();
}

void CPaperSelect::Follow()
{
    // Only a user's stock can be edited or deleted; a factory stock can still serve as the start
    // of a new one.
    const bool user = m_shown.factory == 0;
    m_edit->setEnabled(user);
    m_delete->setEnabled(user);
    // Stored tenths become display text: 1016 reads as 101.6 in millimetres or 4.00 in inches.
    const auto length = [](int tenths) {
        double value = tenths / 10.0;
        if (Inches()) {
            MmToInches(value);
            return CLocaleNumber::FormatFixed(value, 2);
        }
        return CLocaleNumber::FormatFixed(value, 1);
    };
    m_width->setText(length(m_shown.width));
    m_height->setText(length(m_shown.height));
    m_columns->setText(QString::asprintf("%d", m_shown.columns));
    m_preview.ReleaseResources();
    m_preview.m_path.clear();
    // If the picture cannot be loaded, bitmap and path are cleared again and the stock is drawn
    // without one.
    if (!m_shown.backgroundImage.isEmpty() && !m_preview.CreateFromFile(nullptr, StoredPicturePath(m_shown.backgroundImage), true)) {
        m_preview.ReleaseResources();
        m_preview.m_path.clear();
    }
    update();
}

void CPaperSelect::ShowStock(const QString& name)
{
    // For a name the stock list does not know, the display is not refreshed.
    if (g_Paper.GetInfo(name, m_shown))
        Follow();
}

void CPaperSelect::OnCategory(int)
{
    FillNames(m_category->currentText());
    // A category without names leaves the previous stock on display. Otherwise its first stock is
    // selected silently and shown once, by the direct call.
    if (m_names->count() > 0) {
        m_filling = true;
        m_names->setCurrentRow(0);
        m_filling = false;
        ShowStock(m_names->item(0)->text());
    }
}

void CPaperSelect::OnName()
{
    if (m_filling || !m_names->currentItem())
        return;
    ShowStock(m_names->currentItem()->text());
}

void CPaperSelect::OnNewStock() { DesignStock(0); }

void CPaperSelect::OnEditStock() { DesignStock(1); }

void CPaperSelect::DesignStock(int mode)
{
    CPaperDesign dialog(this);
    // The dialog works on a copy, so cancelling changes nothing here. Record and mode must both be
    // in place before Open reads them.
    dialog.m_info = m_shown;
    dialog.m_mode = mode;
    dialog.Open();
    if (RunModalDialog(dialog) != IDOK)
        return;
    // The shown stock changes only when the list took the new one. The lists are rebuilt either
    // way, as the stock may have brought a new category.
    if (g_Paper.Add(dialog.m_info))
        m_shown = dialog.m_info;
    Refresh();
}

void CPaperSelect::OnDeleteStock()
{
    QListWidgetItem* item = m_names->currentItem();
    if (!item)
        return;
    const QString name = item->text();
    // The stock in current use cannot be deleted; the user is told so and nothing changes.
    if (name == g_Paper.m_current.name) {
        ShowMessage({ 63076, FormatResString(63076, { name }), MB_OK | MB_ICONWARNING, 63076 });
        return;
    }
    if (ShowMessage({ 63077, FormatResString(63077, { name }), MB_YESNO | MB_ICONQUESTION, 63077 }) != IDYES)
        return;
    g_Paper.Remove(name);
    m_filling = true;
    // Taking the item out hands it over to this code, which must delete it. The name was copied
    // earlier because it is still needed after the question.
    delete m_names->takeItem(m_names->row(item));
    m_filling = false;
    // The category has lost its last stock, so the lists are rebuilt around the record the stock
    // list gives for an empty name.
    if (m_names->count() == 0) {
        g_Paper.GetInfo(QString(), m_shown);
        Refresh();
        return;
    }
    m_filling = true;
    m_names->setCurrentRow(0);
    m_filling = false;
    ShowStock(m_names->item(0)->text());
}

void CPaperSelect::OnNewLabel()
{
    // The command is queued so that it runs after this handler has returned and the dialog has
    // been told to close, not inside the button's click. It is tied to the application object,
    // which outlives the dialog.
    QMetaObject::invokeMethod(qApp, [] { SendMainWindowCommand(32948); }, Qt::QueuedConnection);
    done(IDCANCEL);
}

void CPaperSelect::accept()
{
    // The result is the selected row's name and not the shown record; it is empty when no row is
    // selected, though the dialog still ends with IDOK.
    m_name = m_names->currentItem() ? m_names->currentItem()->text() : QString();
    done(IDOK);
}

void CPaperSelect::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    m_previewRect = m_frame->geometry();
    // The figures go in as stored, in tenths of a millimetre throughout, so no conversion is
    // needed. A column count below 1 is drawn as one column.
    StockPreviewFigures f;
    f.shape = m_shown.type;
    f.cornerRadius = m_shown.cornerRadius;
    f.width = m_shown.width;
    f.height = m_shown.height;
    f.leftMargin = m_shown.leftMargin;
    f.columns = std::max(m_shown.columns, 1);
    f.pitch = m_shown.horizontalPitch;
    f.gapType = m_shown.gapType;
    f.gapSize = m_shown.gapSize;
    f.gapOffset = m_shown.gapOffset;
    QPainter painter(this);
    const QImage& picture = m_preview.GetBitmap().Image();
    DrawStockPreview(painter, m_previewRect, f, false, picture.isNull() ? nullptr : &picture);
}

void CPaperDesign::keyPressEvent(QKeyEvent* event)
{
    // Other keys go on to the base class, which keeps Escape and Enter working.
    if (!HelpKey(event))
        QDialog::keyPressEvent(event);
}

void CPaperSelect::keyPressEvent(QKeyEvent* event)
{
    if (!HelpKey(event))
        QDialog::keyPressEvent(event);
}
