#include "help/HelpWindow.h"

#include <QAction>
#include <QApplication>
#include <QHelpContentWidget>
#include <QHelpEngine>
#include <QHelpIndexWidget>
#include <QHelpLink>
#include <QHelpSearchEngine>
#include <QHelpSearchQueryWidget>
#include <QHelpSearchResultWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "help/HelpBrowser.h"
#include "help/HelpCollection.h"
#include "platform/StringTable.h"

namespace
{
// The command id under which both programs' main windows carry their Exit.
constexpr int kExitCommand = 57665;
}

CHelpWindow::CHelpWindow(const QString& collectionFile, QWidget* parent)
    : QMainWindow(parent)
    , m_engine(new QHelpEngine(collectionFile, this))
{
    setObjectName(QStringLiteral("helpWindow"));
    // The manual serves the program's window and does not outlive it: Exit
    // ends the program with the manual open, and the program's exit closes
    // it. Were the manual to hold the program, a later start would hand its
    // request to a process that has no window left.
    setAttribute(Qt::WA_QuitOnClose, false);
    setWindowTitle(LoadResString(64950));
    resize(980, 700);

    m_browser = new CHelpBrowser(m_engine, this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("helpTabs"));

    QHelpContentWidget* contents = m_engine->contentWidget();
    contents->setObjectName(QStringLiteral("helpContents"));
    m_tabs->addTab(contents, LoadResString(64954));
    connect(contents, &QHelpContentWidget::linkActivated, this, &CHelpWindow::ShowPage);
    // One click on a topic shows it, whatever the style says of activating items.
    connect(contents, &QHelpContentWidget::clicked, this, [this](const QModelIndex& index) {
        if (QHelpContentItem* item = m_engine->contentModel()->contentItemAt(index))
            ShowPage(item->url());
    });
    connect(m_engine->contentModel(), &QHelpContentModel::contentsCreated, this,
        [this] { SelectInContents(m_browser->source()); });

    auto* indexPage = new QWidget(m_tabs);
    auto* indexLayout = new QVBoxLayout(indexPage);
    auto* lookFor = new QLabel(LoadResString(64960), indexPage);
    m_indexFilter = new QLineEdit(indexPage);
    m_indexFilter->setObjectName(QStringLiteral("helpIndexFilter"));
    lookFor->setBuddy(m_indexFilter);
    QHelpIndexWidget* index = m_engine->indexWidget();
    index->setObjectName(QStringLiteral("helpIndex"));
    indexLayout->addWidget(lookFor);
    indexLayout->addWidget(m_indexFilter);
    indexLayout->addWidget(index);
    m_tabs->addTab(indexPage, LoadResString(64955));
    connect(
        m_indexFilter, &QLineEdit::textChanged, index, [index](const QString& text) { index->filterIndices(text); });
    connect(m_indexFilter, &QLineEdit::returnPressed, index, &QHelpIndexWidget::activateCurrentItem);
    connect(index, &QHelpIndexWidget::documentActivated, this,
        [this](const QHelpLink& document) { ShowPage(document.url); });
    // Every keyword of the manual names one page; should one name more, the first is as good as any.
    connect(index, &QHelpIndexWidget::documentsActivated, this, [this](const QList<QHelpLink>& documents) {
        if (!documents.isEmpty())
            ShowPage(documents.first().url);
    });

    QHelpSearchEngine* search = m_engine->searchEngine();
    auto* searchPage = new QWidget(m_tabs);
    auto* searchLayout = new QVBoxLayout(searchPage);
    QHelpSearchQueryWidget* query = search->queryWidget();
    QHelpSearchResultWidget* results = search->resultWidget();
    query->setObjectName(QStringLiteral("helpSearchQuery"));
    results->setObjectName(QStringLiteral("helpSearchResults"));
    searchLayout->addWidget(query);
    searchLayout->addWidget(results, 1);
    m_tabs->addTab(searchPage, LoadResString(64956));
    connect(query, &QHelpSearchQueryWidget::search, search, [search, query] { search->search(query->searchInput()); });
    connect(results, &QHelpSearchResultWidget::requestShowLink, this, &CHelpWindow::ShowPage);
    // The index is built on a thread of the help engine after the collection is read.
    connect(search, &QHelpSearchEngine::indexingStarted, query, [query] { query->setEnabled(false); });
    connect(search, &QHelpSearchEngine::indexingFinished, query, [this, query] {
        query->setEnabled(true);
        if (m_tabs->currentIndex() == kSearchTab)
            if (QLineEdit* words = SearchField())
                words->setFocus();
    });
    // The field of the tab chosen takes the typing at once.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        if (tab == kIndexTab)
            m_indexFilter->setFocus();
        else if (tab == kSearchTab)
            if (QLineEdit* words = SearchField())
                words->setFocus();
    });

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(m_tabs);
    splitter->addWidget(m_browser);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({ 280, 700 });
    setCentralWidget(splitter);

    auto* bar = addToolBar(LoadResString(64950));
    bar->setObjectName(QStringLiteral("helpToolBar"));
    bar->setMovable(false);
    QAction* back = bar->addAction(style()->standardIcon(QStyle::SP_ArrowBack), LoadResString(64957));
    QAction* forward = bar->addAction(style()->standardIcon(QStyle::SP_ArrowForward), LoadResString(64958));
    QAction* home = bar->addAction(style()->standardIcon(QStyle::SP_DirHomeIcon), LoadResString(64959));
    back->setShortcut(QKeySequence::Back);
    forward->setShortcut(QKeySequence::Forward);
    back->setEnabled(false);
    forward->setEnabled(false);
    connect(back, &QAction::triggered, m_browser, &QTextBrowser::backward);
    connect(forward, &QAction::triggered, m_browser, &QTextBrowser::forward);
    connect(home, &QAction::triggered, this, [this] { ShowPage(HelpCollection::DefaultTopic()); });
    connect(m_browser, &QTextBrowser::backwardAvailable, back, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, forward, &QAction::setEnabled);
    connect(m_browser, &QTextBrowser::sourceChanged, this, &CHelpWindow::SelectInContents);
}

QAction* CHelpWindow::ProgramExit() const
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == this || !qobject_cast<QMainWindow*>(window))
            continue;
        const QList<QAction*> commands = window->actions();
        for (QAction* command : commands)
            if (command->data().toInt() == kExitCommand)
                return command;
    }
    return nullptr;
}

void CHelpWindow::keyPressEvent(QKeyEvent* event)
{
    // Esc closes the manual as it closes a dialog, wherever the cursor is.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    // The program's Exit key ends the program from here as from its own
    // window, with whatever its Exit asks first (unsaved work, a print run to
    // wait for); while a dialog holds the program it waits for the dialog,
    // as there.
    if (QAction* exit = ProgramExit(); exit && exit->shortcuts().contains(QKeySequence(event->keyCombination()))) {
        if (QWidget* modal = QApplication::activeModalWidget(); !modal || modal == this)
            exit->trigger();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

QLineEdit* CHelpWindow::SearchField() const
{
    return m_engine->searchEngine()->queryWidget()->findChild<QLineEdit*>();
}

CHelpWindow::~CHelpWindow() = default;

bool CHelpWindow::Open(QString* error)
{
    if (m_engine->setupData())
        return true;
    if (error)
        *error = m_engine->error();
    return false;
}

void CHelpWindow::ShowDefaultTopic()
{
    ShowInFront();
    m_tabs->setCurrentIndex(kContentsTab);
    ShowPage(HelpCollection::DefaultTopic());
}

void CHelpWindow::ShowIndex()
{
    ShowInFront();
    if (m_browser->source().isEmpty())
        ShowPage(HelpCollection::DefaultTopic());
    m_tabs->setCurrentIndex(kIndexTab);
    m_indexFilter->setFocus();
    m_indexFilter->selectAll();
}

void CHelpWindow::Search(const QString& words)
{
    m_tabs->setCurrentIndex(kSearchTab);
    m_engine->searchEngine()->queryWidget()->setSearchInput(words);
    m_engine->searchEngine()->search(words);
}

void CHelpWindow::ShowInFront()
{
    // Asked from a modal dialog, the window goes with the dialog: otherwise
    // the dialog would keep every click from it while it is open.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != this && modal->windowHandle()) {
        winId();
        windowHandle()->setTransientParent(modal->windowHandle());
    }
    const QWidget* near = modal && modal != this ? modal : nullptr;
    if (!isVisible())
        KeepOnScreen(near);
    if (isMinimized())
        showNormal();
    else
        show();
    KeepOnScreen(near);
    m_fitNear = near;
    m_fitWhenFramed = frameGeometry() == geometry();
    raise();
    activateWindow();
}

bool CHelpWindow::event(QEvent* event)
{
    const bool handled = QMainWindow::event(event);
    // The window manager frames the window after it shows: once the frame
    // is known, the window is fitted again with it, once.
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::WindowActivate:
    case QEvent::Expose:
        if (m_fitWhenFramed && isVisible() && frameGeometry() != geometry()) {
            m_fitWhenFramed = false;
            KeepOnScreen(m_fitNear);
        }
        break;
    case QEvent::Hide:
        m_fitWhenFramed = false;
        break;
    default:
        break;
    }
    return handled;
}

QMargins CHelpWindow::FrameEdges(const QWidget* near) const
{
    const auto edgesOf = [](const QWidget* window) {
        const QRect frame = window->frameGeometry();
        const QRect inner = window->geometry();
        return QMargins(inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom());
    };
    const QMargins own = edgesOf(this);
    if (!own.isNull())
        return own;
    QList<const QWidget*> framed { near, QApplication::activeWindow() };
    for (const QWidget* window : QApplication::topLevelWidgets())
        framed << window;
    for (const QWidget* window : framed)
        if (window && window != this && window->isVisible() && window->isWindow() && !edgesOf(window).isNull())
            return edgesOf(window);
    return own;
}

void CHelpWindow::KeepOnScreen(const QWidget* near)
{
    const QScreen* shown = near ? near->screen() : screen();
    if (!shown)
        return;
    const QRect room = shown->availableGeometry();
    // The frame's edges (title bar, borders) need room too.
    const QMargins edges = FrameEdges(near);
    const QSize most = (room - edges).size();
    if (width() > most.width() || height() > most.height())
        resize(size().boundedTo(most));
    // Where the frame is, or will be: a window not yet framed is placed by
    // its frame's corner all the same.
    QRect placed = frameGeometry();
    if (placed == geometry())
        placed = QRect(pos(), size()).marginsAdded(QMargins(0, 0, edges.left() + edges.right(), edges.top() + edges.bottom()));
    if (!room.contains(placed)) {
        placed.moveRight(std::min(placed.right(), room.right()));
        placed.moveBottom(std::min(placed.bottom(), room.bottom()));
        placed.moveLeft(std::max(placed.left(), room.left()));
        placed.moveTop(std::max(placed.top(), room.top()));
        move(placed.topLeft());
    }
}

void CHelpWindow::ShowPage(const QUrl& url)
{
    // A page asked for twice (a click, then its activation) is one step back.
    if (url != m_browser->source())
        m_browser->setSource(url);
}

void CHelpWindow::SelectInContents(const QUrl& url)
{
    QHelpContentWidget* contents = m_engine->contentWidget();
    const QModelIndex item = contents->indexOf(url);
    if (item.isValid())
        contents->setCurrentIndex(item);
}
