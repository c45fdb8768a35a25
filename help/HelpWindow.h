#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QUrl>

class CHelpBrowser;
class QAction;
class QHelpEngine;
class QLineEdit;
class QTabWidget;

// The manual's window: the contents, the index and the full-text search in
// tabs on the left, the page on the right, and Back, Forward and Home above.
// It opens the collection it is given (HelpCollection::Prepare).
class CHelpWindow : public QMainWindow
{
    Q_OBJECT
public:
    enum Tab { kContentsTab = 0, kIndexTab = 1, kSearchTab = 2 };

    explicit CHelpWindow(const QString& collectionFile, QWidget* parent = nullptr);
    ~CHelpWindow() override;

    // Reads the collection; false, with the engine's reason, when it cannot.
    bool Open(QString* error);
    // Shows the window in front of the program's windows, then the default
    // topic, or the index tab with the cursor in its "Look for" field.
    void ShowDefaultTopic();
    void ShowIndex();
    // Runs the search as the search tab's field does.
    void Search(const QString& words);

    QHelpEngine* Engine() const { return m_engine; }
    CHelpBrowser* Browser() const { return m_browser; }
    QTabWidget* Tabs() const { return m_tabs; }
    QLineEdit* IndexFilter() const { return m_indexFilter; }

    // The search tab's field for the words to look for.
    QLineEdit* SearchField() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Shows the window in front, whole within the available area of the
    // screen of the window it was asked from (or its own), its frame
    // included: sized and placed for the frame it is likely to get before it
    // shows, and again once the window manager has framed it.
    void ShowInFront();
    void KeepOnScreen(const QWidget* near);
    // The edges the window manager draws around the window (title bar,
    // borders): its own once framed; before that, those of another window of
    // the program that is framed, if any.
    QMargins FrameEdges(const QWidget* near) const;
    void ShowPage(const QUrl& url);
    // The Exit command of the program whose manual this is, on its main
    // window; none before that window is made.
    QAction* ProgramExit() const;
    // The contents follow the page shown.
    void SelectInContents(const QUrl& url);

    QHelpEngine* m_engine;
    CHelpBrowser* m_browser = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLineEdit* m_indexFilter = nullptr;
    // Shown, and not yet fitted with its own frame.
    bool m_fitWhenFramed = false;
    QPointer<const QWidget> m_fitNear;
};
