#pragma once

#include <QTextBrowser>

class QHelpEngineCore;

// The page pane of the help window: pages, pictures and the style sheet come
// out of the help file, and nothing else is loaded; a link that leaves the
// manual opens in the desktop's own browser.
class CHelpBrowser : public QTextBrowser
{
    Q_OBJECT
public:
    CHelpBrowser(QHelpEngineCore* engine, QWidget* parent = nullptr);

    QVariant loadResource(int type, const QUrl& name) override;

protected:
    void doSetSource(const QUrl& url, QTextDocument::ResourceType type) override;

private:
    QHelpEngineCore* m_engine;
};
