#include "database/ui/DbaseCtrl.h"

#include <QEvent>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <new>

#include "database/DatabaseLink.h"
#include "database/ElementStore.h"
#include "database/FilterList.h"
#include "database/ui/FilterDialog.h"
#include "database/ui/ListFill.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "platform/MessageBox.h"
#include "platform/PictureWork.h"
#include "platform/StringTable.h"
#include "printing/PrintRun.h"
#include "printing/Printer.h"
#include "printing/ui/DataCtrl.h"
#include "printing/ui/PrintCtrl.h"
#include "printing/ui/PrintView.h"

namespace
{

constexpr int kNoFilter = 63321;
constexpr int kFilterOff = 63317;
constexpr int kFilterOn = 63318;
// The store's answers to the overwrite question.
constexpr int kOverwrite = 6;
constexpr int kAddRecord = 8;

bool IsStore()
{
    return g_DatabaseLink.m_mode == 1;
}

// Counting needs an open recordset; without one the link reports a closed object.
int RecordCount()
{
    return g_DatabaseLink.HasRecordset() ? g_DatabaseLink.GetRecordCount() : 0;
}

bool HasCurrentRecord()
{
    return RecordCount() > 0 && g_DatabaseLink.GetPosition() > 0;
}

int Message(int id, const QStringList& args, unsigned type)
{
    return ShowMessage({ id, FormatResString(id, args), type, id });
}

// The first line of a control's string: its caption; the rest is its tool tip.
QString DbaseCaption(int id)
{
    return LoadResString(id).section(QLatin1Char('\n'), 0, 0);
}

QIcon PanelIcon(int picture, QStyle::StandardPixmap fallback, const QWidget* widget)
{
    const QImage image = LoadResPicture(picture);
    if (!image.isNull())
        return QIcon(QPixmap::fromImage(image));
    return widget->style()->standardIcon(fallback);
}

QPushButton* DbaseButton(int id, QWidget* parent)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

QLabel* DbaseText(const QString& text, QWidget* parent, int id = 0)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::number(id));
    return label;
}

} // namespace

void CRecordCombo::showPopup()
{
    if (m_beforePopup)
        m_beforePopup();
    QComboBox::showPopup();
}

QString BalloonTipHtml(const QString& title, const QString& text, const QFont& font, int maxWidth)
{
    QFont bold = font;
    bold.setBold(true);
    const int natural
        = std::max(QFontMetrics(bold).horizontalAdvance(title), QFontMetrics(font).horizontalAdvance(text));
    const QString body = QStringLiteral("<b>%1</b><br>%2").arg(title.toHtmlEscaped(), text.toHtmlEscaped());
    // A longer text wraps within the widest the tip may be.
    if (natural > maxWidth)
        return QStringLiteral("<table width=\"%1\"><tr><td>%2</td></tr></table>").arg(maxWidth).arg(body);
    return QStringLiteral("<p style=\"white-space:pre\">%1</p>").arg(body);
}

CDbaseCtrl::CDbaseCtrl(QWidget* parent) : CRecordPanel(227, parent) { }

CDbaseCtrl::~CDbaseCtrl()
{
    if (m_searchTimer)
        m_searchTimer->stop();
}

bool CDbaseCtrl::Create(CPrintView* pane)
{
    AttachPane(pane);
    if (g_DatabaseLink.IsConnected())
        g_DatabaseLink.OpenRecordset();
    try {
        BuildControls();
    } catch (const std::bad_alloc&) {
        AppMessageBox(63000);
        return false;
    }
    OnInitDialog();
    FinishCreate(pane);
    m_placement = m_rect;
    return true;
}

void CDbaseCtrl::BuildControls()
{
    m_first = DbaseButton(32830, this);
    m_previous = DbaseButton(32831, this);
    m_next = DbaseButton(32832, this);
    m_last = DbaseButton(32833, this);
    m_number = new QLineEdit(this);
    m_number->setObjectName(QStringLiteral("1116"));
    m_number->setAlignment(Qt::AlignRight);
    m_number->setMaximumWidth(80);
    m_count = DbaseText(QString(), this, 1315);
    m_fieldList = new QComboBox(this);
    m_fieldList->setObjectName(QStringLiteral("1129"));
    m_searchBox = new CRecordCombo(this);
    m_searchBox->setObjectName(QStringLiteral("1312"));
    m_searchBox->setEditable(true);
    m_searchBox->setInsertPolicy(QComboBox::NoInsert);
    m_searchBox->setCompleter(nullptr);
    m_searchBox->setMaxVisibleItems(20);
    m_searchBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_searchBox->setMinimumContentsLength(12);
    m_balloon = DbaseText(QString(), this, 1226);
    m_filterList = new QComboBox(this);
    m_filterList->setObjectName(QStringLiteral("1348"));
    m_filterList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_filterList->setMinimumContentsLength(12);
    m_printList = DbaseButton(32773, this);
    m_printAll = DbaseButton(32875, this);
    m_new = DbaseButton(32881, this);
    m_save = DbaseButton(32879, this);
    m_delete = DbaseButton(32880, this);
    m_hidden = DbaseButton(32954, this);
    m_sourceNotice = DbaseText(QString(), this);
    m_sourceNotice->setObjectName(QStringLiteral("sourceNotice"));
    m_sourceNotice->setWordWrap(true);
    QFont bold = m_sourceNotice->font();
    bold.setBold(true);
    m_sourceNotice->setFont(bold);
    m_sourceNotice->hide();
    m_searchTimer = new QTimer(this);
    m_searchTimer->setObjectName(QStringLiteral("1312"));
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelay);

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(6, 6, 6, 6);
    auto* moves = new QHBoxLayout;
    moves->addWidget(m_first);
    moves->addWidget(m_previous);
    moves->addWidget(m_number);
    moves->addWidget(DbaseText(tr("of"), this));
    moves->addWidget(m_count);
    moves->addStretch();
    moves->addWidget(m_next);
    moves->addWidget(m_last);
    grid->addLayout(moves, 0, 0, 1, 3);
    grid->addWidget(DbaseText(tr("Search field:"), this), 1, 0);
    grid->addWidget(m_fieldList, 1, 1, 1, 2);
    grid->addWidget(DbaseText(tr("Search:"), this), 2, 0);
    grid->addWidget(m_searchBox, 2, 1);
    grid->addWidget(m_balloon, 2, 2);
    grid->addWidget(DbaseText(tr("Filter:"), this), 3, 0);
    grid->addWidget(m_filterList, 3, 1);
    grid->addWidget(m_printList, 3, 2);
    auto* commands = new QHBoxLayout;
    commands->addWidget(m_printAll);
    commands->addStretch();
    commands->addWidget(m_new);
    commands->addWidget(m_save);
    commands->addWidget(m_delete);
    commands->addWidget(m_hidden);
    grid->addLayout(commands, 4, 0, 1, 3);
    grid->addWidget(m_sourceNotice, 5, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    setMinimumWidth(300);

    connect(m_first, &QPushButton::clicked, this, &CDbaseCtrl::OnFirst);
    connect(m_previous, &QPushButton::clicked, this, &CDbaseCtrl::OnPrevious);
    connect(m_next, &QPushButton::clicked, this, &CDbaseCtrl::OnNext);
    connect(m_last, &QPushButton::clicked, this, &CDbaseCtrl::OnLast);
    // Only the operator's typing moves; the panel's own writes do not.
    connect(m_number, &QLineEdit::textEdited, this, &CDbaseCtrl::OnRecordNumberEdited);
    connect(m_fieldList, &QComboBox::activated, this, &CDbaseCtrl::OnSearchFieldChanged);
    connect(m_searchBox->lineEdit(), &QLineEdit::textEdited, this, &CDbaseCtrl::OnSearchTextEdited);
    connect(m_searchBox, &QComboBox::activated, this, &CDbaseCtrl::OnRecordChosen);
    m_searchBox->m_beforePopup = [this] { OnRecordListDropDown(); };
    m_searchBox->installEventFilter(this);
    m_searchBox->lineEdit()->installEventFilter(this);
    connect(m_searchTimer, &QTimer::timeout, this, &CDbaseCtrl::OnSearch);
    connect(m_filterList, &QComboBox::activated, this, &CDbaseCtrl::OnFilterChanged);
    connect(m_printList, &QPushButton::clicked, this, &CDbaseCtrl::OnPrintList);
    connect(m_printAll, &QPushButton::clicked, this, &CDbaseCtrl::OnPrintAll);
    connect(m_new, &QPushButton::clicked, this, &CDbaseCtrl::OnNewRecord);
    connect(m_save, &QPushButton::clicked, this, &CDbaseCtrl::OnSaveRecord);
    connect(m_delete, &QPushButton::clicked, this, &CDbaseCtrl::OnDeleteRecord);
}

void CDbaseCtrl::OnInitDialog()
{
    m_first->setIcon(PanelIcon(420, QStyle::SP_MediaSkipBackward, this));
    m_previous->setIcon(PanelIcon(421, QStyle::SP_MediaSeekBackward, this));
    m_next->setIcon(PanelIcon(423, QStyle::SP_MediaSeekForward, this));
    m_last->setIcon(PanelIcon(424, QStyle::SP_MediaSkipForward, this));
    m_printAll->setIcon(PanelIcon(428, QStyle::SP_FileDialogDetailedView, this));
    m_printAll->setText(LoadResString(63415));
    SetFilterCaption(false);
    m_new->setText(DbaseCaption(32881));
    m_save->setText(DbaseCaption(32879));
    m_delete->setText(DbaseCaption(32880));

    m_newPending = IsStore() && RecordCount() == 0;
    ShowSourceNotice();
    ShowRecordNumber();
    ShowRecordCount();
    ApplyListFill(m_fieldList, g_DatabaseLink.FillFieldCombo(g_DatabaseLink.GetKeyFieldName()));
    m_searchField = m_fieldList->currentText();
    ShowFieldValue();
    FillFilterList();
    m_hidden->hide();

    m_balloon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(16, 16));
    m_balloon->setToolTip(BalloonTipHtml(LoadResString(63464), LoadResString(63463), font(), kBalloonWidth));

    UpdateButtons();
    m_searchRunning = false;
}

void CDbaseCtrl::FillFilterList()
{
    m_filtersListed = FillFilterCombo(m_filterList, g_FilterList2, true) > 0;
    m_filterList->setEnabled(m_filtersListed && !g_DatabaseLink.IsSourceStale());
}

void CDbaseCtrl::ShowSourceNotice()
{
    const bool stale = g_DatabaseLink.IsSourceStale();
    if (stale) {
        // The file's name, which wraps as a word; its whole path on hover.
        const QString source = g_DatabaseLink.GetSourceName();
        m_sourceNotice->setText(FormatResString(65451, { QFileInfo(source).fileName() }));
        m_sourceNotice->setToolTip(source);
    }
    if (m_sourceNotice->isHidden() != stale)
        return;
    m_sourceNotice->setHidden(!stale);
    // Created: the pane stacks the panels by their heights, this one's now
    // with or without the notice.
    if (!m_created || !GetPane())
        return;
    QLayout* grid = layout();
    m_rect.setHeight(grid->hasHeightForWidth() ? grid->totalHeightForWidth(width()) : grid->totalSizeHint().height());
    GetPane()->LayoutPanels();
}

void CDbaseCtrl::ShowSourceState()
{
    ShowSourceNotice();
    ShowRecordNumber();
    ShowRecordCount();
    // A code typed and not yet searched for is searched for in the new
    // reading: it stays.
    if (!m_searchRunning)
        ShowFieldValue();
    UpdateButtons();
}

void CDbaseCtrl::SetFilterCaption(bool filterOn)
{
    m_printList->setText(LoadResString(filterOn ? kFilterOn : kFilterOff));
}

void CDbaseCtrl::SelectKeyField()
{
    const QString key = g_DatabaseLink.GetKeyFieldName();
    int index = key.isEmpty() ? -1 : m_fieldList->findText(key, Qt::MatchFixedString);
    if (index < 0 && m_fieldList->count() > 0)
        index = 0;
    m_fieldList->setCurrentIndex(index);
    m_searchField = index < 0 ? key : m_fieldList->itemText(index);
}

void CDbaseCtrl::Refresh()
{
    g_DatabaseLink.RereadChangedSource();
    SelectKeyField();
    // Reopened as the operator left it: through the filter chosen in the
    // list, so that the list never names a filter whose records are not the
    // ones shown.
    const QString filter = g_DatabaseLink.m_activeFilter;
    if (!filter.isEmpty() && g_FilterList2.Lookup(filter))
        g_DatabaseLink.ApplyFilter(filter);
    else if (g_DatabaseLink.IsConnected())
        g_DatabaseLink.OpenRecordset();
    m_newPending = IsStore() && RecordCount() == 0;
    ShowSourceNotice();
    ShowRecordNumber();
    ShowRecordCount();
    ShowFieldValue();
    UpdateButtons();
}

void CDbaseCtrl::ShowRecordNumber()
{
    // The records of a stale reading are not the file's: none is named.
    if (g_DatabaseLink.IsSourceStale()) {
        m_number->clear();
        return;
    }
    // The record's place in the data source, as every message names it; a
    // new record comes after the source's last.
    const int number = m_newPending ? g_DatabaseLink.GetSourceRecordCount() + 1 : g_DatabaseLink.GetSourcePlace();
    m_number->setText(QString::number(number));
}

void CDbaseCtrl::ShowRecordCount()
{
    m_count->setText(g_DatabaseLink.IsSourceStale() ? QString() : QString::number(RecordCount()));
}

void CDbaseCtrl::ShowFieldValue()
{
    QString text;
    if (g_DatabaseLink.IsSourceStale()) {
        // A code typed meanwhile waits for the next print to read the file.
        if (m_searchRunning)
            return;
    } else if (!m_searchField.isEmpty() && HasCurrentRecord()) {
        text = g_DatabaseLink.GetFieldText(m_searchField);
    }
    m_searchBox->setEditText(text);
}

void CDbaseCtrl::UpdateButtons()
{
    const int count = RecordCount();
    // A stale reading is not browsed; the print buttons stay, as each print
    // reads the file again first.
    const bool stale = g_DatabaseLink.IsSourceStale();
    for (QWidget* control : { static_cast<QWidget*>(m_first), static_cast<QWidget*>(m_previous),
             static_cast<QWidget*>(m_number), static_cast<QWidget*>(m_next), static_cast<QWidget*>(m_last) })
        control->setEnabled(count > 1 && !stale);
    m_fieldList->setEnabled(!stale);
    m_filterList->setEnabled(m_filtersListed && !stale);
    m_printList->setEnabled(!stale);
    m_printAll->setEnabled(count > 0 && !m_newPending);
    m_delete->setEnabled(IsStore() && count > 0 && !m_newPending);
    m_save->setEnabled(IsStore());
    // A new record is one of the element store's; other sources are read only.
    m_new->setEnabled(IsStore());
}

void CDbaseCtrl::SetPlacement(const QRect& rect)
{
    m_placement = rect;
    CRecordPanel::SetPlacement(rect);
}

void CDbaseCtrl::FocusValueEdit()
{
    m_searchBox->setFocus(Qt::OtherFocusReason);
    // The next code typed replaces the last one.
    m_searchBox->lineEdit()->selectAll();
}

bool CDbaseCtrl::DestroyWindow()
{
    if (m_searchTimer)
        m_searchTimer->stop();
    m_searchRunning = false;
    m_searchWaits = false;
    g_DatabaseLink.CloseRecordset();
    return CRecordPanel::DestroyWindow();
}

CDataCtrl* CDbaseCtrl::DataCtrl() const
{
    return GetPane() ? qobject_cast<CDataCtrl*>(GetPane()->GetDataPanel()) : nullptr;
}

// --- Moving ------------------------------------------------------------------

void CDbaseCtrl::AfterMove()
{
    GetPane()->OnRecordChanged(true);
    if (g_DatabaseLink.m_textDriverWarning)
        WarnTextDriver(0);
    m_newPending = false;
    if (!m_number->hasFocus())
        ShowRecordNumber();
    ShowFieldValue();
    UpdateButtons();
}

void CDbaseCtrl::OnFirst()
{
    if (g_DatabaseLink.MoveFirst())
        AfterMove();
}

void CDbaseCtrl::OnPrevious()
{
    // A pending new record stands after the last one, which is current.
    if (m_newPending || g_DatabaseLink.MovePrevious())
        AfterMove();
}

void CDbaseCtrl::OnNext()
{
    if (g_DatabaseLink.MoveNext())
        AfterMove();
}

void CDbaseCtrl::OnLast()
{
    if (g_DatabaseLink.MoveLast())
        AfterMove();
}

void CDbaseCtrl::OnRecordNumberEdited()
{
    m_newPending = false;
    // The number is the record's place in the data source: a filter or a
    // search shows some records only, each under its own number.
    const int value = ReadFieldNumber(m_number->text());
    if (value <= 0 || !g_DatabaseLink.MoveToSourcePlace(value)) {
        Message(63108, {}, MB_OK | MB_ICONWARNING);
        ShowRecordNumber();
    } else {
        GetPane()->OnRecordChanged(true);
        ShowFieldValue();
    }
    UpdateButtons();
}

// --- Searching -----------------------------------------------------------------

void CDbaseCtrl::OnSearchFieldChanged(int index)
{
    if (index < 0)
        return;
    const QString field = m_fieldList->itemText(index);
    const int type = g_DatabaseLink.GetFieldType(field);
    if (type == kDbLongVarChar || type == kDbLongVarWChar) {
        Message(63368, { field }, MB_OK | MB_ICONWARNING);
        m_fieldList->setCurrentIndex(m_fieldList->findText(m_searchField, Qt::MatchFixedString));
        return;
    }
    m_newPending = false;
    m_searchField = field;
    if (!g_DatabaseLink.SortByField(field)) {
        SelectKeyField();
        ShowRecordCount();
    }
    ShowRecordNumber();
    GetPane()->OnRecordChanged(true);
    ShowFieldValue();
    UpdateButtons();
}

void CDbaseCtrl::OnSearchTextEdited()
{
    m_searchTimer->start();
    m_searchRunning = true;
}

void CDbaseCtrl::OnSearch()
{
    Search();
}

bool CDbaseCtrl::MakePendingSearch()
{
    if (!m_searchRunning || GetPane()->GetBusyCount() > 0)
        return true;
    return Search();
}

bool CDbaseCtrl::Search()
{
    m_searchTimer->stop();
    // A search moves the current record: in the middle of a print run (its
    // timer fires while the run waits for the printer) it would change what
    // the run prints. What was typed is searched for once the run is over.
    if (GetPane()->GetBusyCount() > 0) {
        m_searchRunning = true;
        m_searchWaits = true;
        return true;
    }
    m_searchWaits = false;
    // Nothing is found in a reading that no longer is the file's: what was
    // typed is searched for by the next print, which reads the file first.
    if (g_DatabaseLink.IsSourceStale()) {
        m_searchRunning = true;
        return false;
    }
    m_searchRunning = false;
    if (m_searchField.isEmpty())
        return true;
    m_newPending = false;
    const QString typed = m_searchBox->currentText();
    const QChar wildcard = g_DatabaseLink.GetSyntax().wildcard;
    // The typed text stays one literal whatever it holds: its quotes doubled.
    const QString condition = QStringLiteral("%1 Like '%2%3'")
                                  .arg(g_DatabaseLink.QuoteName(m_searchField),
                                      QString(typed).replace(QLatin1Char('\''), QLatin1String("''")), QString(wildcard));
    const bool found = g_DatabaseLink.IsConnected() && g_DatabaseLink.OpenRecordset(condition) > 0;
    if (found) {
        g_DatabaseLink.ApplyFilter();
        m_filterList->setCurrentIndex(-1);
        SetFilterCaption(false);
        g_DatabaseLink.OpenRecordset(condition);
    } else {
        Message(63052, { m_searchField, typed }, MB_OK | MB_ICONWARNING);
        // Back to the records of the filter chosen in the list, if any.
        const QString filter = g_DatabaseLink.m_activeFilter;
        if (!filter.isEmpty() && g_FilterList2.Lookup(filter))
            g_DatabaseLink.ApplyFilter(filter);
        else if (g_DatabaseLink.IsConnected())
            g_DatabaseLink.OpenRecordset();
        ShowFieldValue();
    }
    ShowRecordCount();
    GetPane()->OnRecordChanged(true);
    ShowRecordNumber();
    UpdateButtons();
    m_searchBox->setFocus(Qt::OtherFocusReason);
    // A code found stays as typed, the cursor at its end, for the keys that
    // follow. One not found gave way to the code of the record shown again,
    // which the next code typed or scanned replaces once the message is
    // answered.
    if (found) {
        m_searchBox->lineEdit()->deselect();
        m_searchBox->hidePopup();
    } else {
        m_searchBox->lineEdit()->selectAll();
    }
    return found;
}

void CDbaseCtrl::OnPrintingEnded()
{
    if (!m_searchWaits)
        return;
    m_searchWaits = false;
    // Once the handler that printed has returned; typing since then has
    // started the timer again, which then searches.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_searchRunning && !m_searchTimer->isActive())
                OnSearch();
        },
        Qt::QueuedConnection);
}

void CDbaseCtrl::OnRecordListDropDown()
{
    if (g_DatabaseLink.IsSourceStale()) {
        const QString typed = m_searchBox->currentText();
        m_searchBox->clear();
        m_searchBox->setEditText(typed);
        return;
    }
    if (m_searchField.isEmpty())
        return;
    ApplyRecordFill(m_searchBox, g_DatabaseLink.FillRecordCombo(m_searchField, kRecordWindow));
}

void CDbaseCtrl::OnRecordChosen(int index)
{
    if (index < 0)
        return;
    if (index >= kRecordWindow) {
        m_searchBox->setCurrentIndex(-1);
        ShowFieldValue();
        return;
    }
    const int position = m_searchBox->itemData(index).toInt();
    if (position <= 0 || !g_DatabaseLink.MoveTo(position))
        return;
    GetPane()->OnRecordChanged(true);
    m_newPending = false;
    ShowRecordNumber();
    UpdateButtons();
}

bool CDbaseCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the search text searches at once for what was typed.
    if (event->type() == QEvent::FocusOut && m_searchRunning
        && (watched == m_searchBox || watched == m_searchBox->lineEdit())
        && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
        OnSearch();
    return CRecordPanel::eventFilter(watched, event);
}

// --- Filters -------------------------------------------------------------------

void CDbaseCtrl::OnFilterChanged(int index)
{
    if (index < 0)
        return;
    m_newPending = false;
    const QString name = m_filterList->itemText(index);
    if (name == LoadResString(kNoFilter)) {
        m_filterList->setCurrentIndex(-1);
        SetFilterCaption(false);
        g_DatabaseLink.ApplyFilter();
        if (CPrintCtrl* control = GetPane()->GetPrintCtrl())
            control->SetQuantity(1);
    } else if (g_DatabaseLink.ApplyFilter(name)) {
        SetFilterCaption(true);
    } else {
        Message(63170, { name }, MB_OK | MB_ICONWARNING);
        m_filterList->setCurrentIndex(-1);
        SetFilterCaption(false);
        g_DatabaseLink.ApplyFilter();
    }
    if (RecordCount() > 0)
        g_DatabaseLink.MoveFirst();
    ShowRecordCount();
    ShowFieldValue();
    ShowRecordNumber();
    GetPane()->OnRecordChanged(true);
    UpdateButtons();
}

void CDbaseCtrl::OnPrintList()
{
    QString name = m_filterList->currentIndex() >= 0 ? m_filterList->currentText() : QString();
    if (name == LoadResString(kNoFilter))
        name.clear();
    {
        CFilterDialog1 dialog(this);
        dialog.m_filterName = name;
        if (dialog.DoModal() == IDOK)
            name = dialog.m_filterName;
    }
    ApplyChosenFilter(name);
}

void CDbaseCtrl::ApplyChosenFilter(const QString& name)
{
    m_newPending = false;
    FillFilterList();
    // The dialog may have replaced the working list's filters: the name is
    // applied afresh whatever the answer.
    if (!name.isEmpty() && g_FilterList2.Lookup(name) && g_DatabaseLink.ApplyFilter(name)) {
        m_filterList->setCurrentIndex(m_filterList->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
        SetFilterCaption(true);
    } else {
        g_DatabaseLink.ApplyFilter();
        m_filterList->setCurrentIndex(-1);
        SetFilterCaption(false);
    }
    if (RecordCount() > 0)
        g_DatabaseLink.MoveFirst();
    ShowRecordCount();
    ShowRecordNumber();
    ShowFieldValue();
    GetPane()->OnRecordChanged(true);
    UpdateButtons();
}

// --- Printing ------------------------------------------------------------------

void CDbaseCtrl::OnPrintAll()
{
    // The records of the file as it is now.
    if (!GetPane()->GetRun().CheckSourceRead())
        return;
    const int count = RecordCount();
    if (count <= 0)
        return;
    if (count > 1 && Message(63109, { QString::number(count) }, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!g_DatabaseLink.MoveFirst())
        return;
    CPrintView* pane = GetPane();
    CPrintCtrl* control = pane->GetPrintCtrl();
    pane->UpdateBusyCount(false);
    // Each record's label run gets an allowance of its own for its pictures;
    // a file that failed fails again unread, and one Cancel ends them all.
    CPictureWork pictures(&CImage::ReportUnreadablePictures);
    g_Printer.BeginBatch();
    do {
        pictures.RenewAllowance();
        pane->OnRecordChanged(true);
        // One print command per record; a print that failed or was refused
        // ends the run, so that a failing printer is told once.
        if (pictures.Cancelled() || !control || !control->OnPrint())
            break;
    } while (g_DatabaseLink.MoveNext());
    g_Printer.EndBatch();
    ShowRecordNumber();
    ShowFieldValue();
    pane->UpdateBusyCount(true);
}

// --- The element store ---------------------------------------------------------

void CDbaseCtrl::OnNewRecord()
{
    if (RecordCount() > 0)
        g_DatabaseLink.MoveLast();
    m_newPending = true;
    CDataCtrl* data = DataCtrl();
    if (data)
        data->ResetElementLines();
    m_searchBox->setEditText(QString());
    ShowRecordNumber();
    UpdateButtons();
    if (data)
        data->FocusFirstLine();
}

void CDbaseCtrl::OnSaveRecord()
{
    if (!SaveRecord())
        return;
    if (CDataCtrl* data = DataCtrl())
        data->FocusFirstLine();
}

bool CDbaseCtrl::SaveRecord()
{
    CDataCtrl* data = DataCtrl();
    if (!data || !IsStore() || !g_DatabaseLink.HasRecordset())
        return false;
    const QString keyField = g_DatabaseLink.GetKeyFieldName();
    if (keyField.isEmpty()) {
        if (m_newPending) {
            if (!g_DatabaseLink.AddNew())
                return false;
            return WriteRecord(true);
        }
        const int answer = AskOverwriteRecord(true);
        if (answer == kAddRecord) {
            if (!g_DatabaseLink.AddNew())
                return false;
            return WriteRecord(true);
        }
        if (answer != kOverwrite || !HasCurrentRecord())
            return false;
        return WriteRecord(false);
    }

    QString key;
    if (!data->GetLookupValue(key))
        return false;
    // The key is looked for among all records, and the records shown stay
    // those the operator chose.
    const int before = g_DatabaseLink.GetPosition();
    const QString query = g_DatabaseLink.GetQueryText(true);
    g_DatabaseLink.OpenRecordset();
    const bool found = g_DatabaseLink.FindRecordByKey(key);
    g_DatabaseLink.OpenRecordset(query);
    const auto stay = [before] {
        if (before > 0 && before <= RecordCount())
            g_DatabaseLink.MoveTo(before);
    };
    if (!found) {
        if (!g_DatabaseLink.AddNew()) {
            stay();
            return false;
        }
        return WriteRecord(true);
    }
    if (AskOverwriteRecord(false) != kOverwrite) {
        stay();
        return false;
    }
    // The record of the key must be among those shown: writing into another
    // one would overwrite a record the operator did not mean.
    if (!g_DatabaseLink.FindRecordByKey(key)) {
        Message(64425, { key }, MB_OK | MB_ICONWARNING);
        stay();
        return false;
    }
    return WriteRecord(false);
}

bool CDbaseCtrl::WriteRecord(bool added)
{
    CDataCtrl* data = DataCtrl();
    if (!data->SaveToElementStore()) {
        // A record added for this save does not stay behind, empty.
        if (added)
            g_DatabaseLink.DeleteRecord();
        ShowRecordCount();
        ShowRecordNumber();
        UpdateButtons();
        return false;
    }
    m_newPending = false;
    ShowRecordCount();
    ShowRecordNumber();
    ShowFieldValue();
    UpdateButtons();
    return true;
}

void CDbaseCtrl::OnDeleteRecord()
{
    if (Message(63060, {}, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!g_DatabaseLink.DeleteRecord())
        return;
    if (RecordCount() == 0 && g_DatabaseLink.OpenRecordset() == 0) {
        if (CDataCtrl* data = DataCtrl())
            data->ResetElementLines();
        // An empty store waits for its next record, as when the pane opened on it.
        m_newPending = IsStore();
    } else {
        GetPane()->OnRecordChanged(true);
    }
    ShowRecordCount();
    ShowRecordNumber();
    ShowFieldValue();
    UpdateButtons();
}

// --- Keys ----------------------------------------------------------------------

void CDbaseCtrl::OnCancel()
{
    if (CPrintView* pane = GetPane())
        pane->CloseIfIdle();
}

void CDbaseCtrl::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        OnCancel();
        return;
    }
    CRecordPanel::keyPressEvent(event);
}

void InstallRecordNavigator()
{
    CPrintView::SetNavigatorMaker([](CPrintView* pane) -> CRecordPanel* { return new CDbaseCtrl(pane); });
}
