#include "help/HelpBrowser.h"

#include <QHelpEngineCore>

#include "platform/OutsideUrl.h"

namespace
{
bool InManual(const QUrl& url)
{
    return url.scheme() == QLatin1String("qthelp");
}
}

CHelpBrowser::CHelpBrowser(QHelpEngineCore* engine, QWidget* parent)
    : QTextBrowser(parent)
    , m_engine(engine)
{
    setObjectName(QStringLiteral("helpPage"));
    setOpenLinks(true);
    setOpenExternalLinks(false);
}

QVariant CHelpBrowser::loadResource(int, const QUrl& name)
{
    // The manual shows only what it carries.
    return InManual(name) ? QVariant(m_engine->fileData(name)) : QVariant();
}

void CHelpBrowser::doSetSource(const QUrl& url, QTextDocument::ResourceType type)
{
    if (InManual(url) || url.isRelative())
        QTextBrowser::doSetSource(url, type);
    else
        OpenOutsideUrl(url);
}
