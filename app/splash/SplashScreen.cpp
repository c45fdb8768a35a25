/*
 * Shows a start-up picture until a timer or the first key or mouse press takes it away.
 * ShowSplashScreen loads the image and builds the widget, whose constructor starts the timers,
 * filters the application's events and paints at once. Both the hide timer and the filter end in
 * HideSplashScreen, which clears g_SplashScreen and leaves the deletion to the event loop. The
 * delay and the update hook are read while the splash is built, so both must be set, and the
 * splash enabled, before ShowSplashScreen.
 */
#include "app/splash/SplashScreen.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QImageReader>
#include <QPainter>
#include <QScreen>
#include <QTimer>

CSplashScreen* g_SplashScreen = nullptr;

namespace
{
bool g_enabled = false;
int g_hideDelay = 3000;
const int kUpdateCheckDelay = 500;

std::function<void(QWidget*)>& UpdateCheck()
{
    static std::function<void(QWidget*)> hook;
    return hook;
}
}

void CSplashScreen::EnableSplashScreen(bool on)
{
    g_enabled = on;
}

bool CSplashScreen::IsSplashScreenEnabled()
{
    return g_enabled;
}

void CSplashScreen::SetHideDelay(int milliseconds)
{
    g_hideDelay = milliseconds;
}

void CSplashScreen::SetUpdateCheck(std::function<void(QWidget*)> hook)
{
    UpdateCheck() = std::move(hook);
}

QString CSplashScreen::DefaultPicturePath()
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Splash.dib"));
}

void CSplashScreen::ShowSplashScreen(QWidget* parent, const QString& picture)
{
    if (!g_enabled || g_SplashScreen)
        return;
    // The file is a Windows bitmap whatever its name says: read it by content.
    QImageReader reader(picture.isEmpty() ? DefaultPicturePath() : picture);
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    // g_SplashScreen stays null here, so a later call can try again.
    if (image.isNull())
        return;
    g_SplashScreen = new CSplashScreen(std::move(image), parent);
}

CSplashScreen::CSplashScreen(QImage picture, QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_picture(std::move(picture))
{
    setObjectName(QStringLiteral("SplashScreen"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setCursor(Qt::ArrowCursor);
    setFixedSize(m_picture.size());
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // QRect centres round down: a 400 by 300 picture on a 1920 by 1080 screen at the origin goes
    // to (959 - 199, 539 - 149) = (760, 390).
    if (screen)
        move(screen->geometry().center() - rect().center());

    // Each timer fires once.
    m_hideTimer = new QTimer(this);
    m_hideTimer->setObjectName(QStringLiteral("timer542"));
    m_hideTimer->setSingleShot(true);
    m_hideTimer->setInterval(g_hideDelay);
    connect(m_hideTimer, &QTimer::timeout, this, [] { HideSplashScreen(); });
    m_hideTimer->start();
    // The timer is a child of the splash, so a splash hidden and deleted within 500 ms never runs
    // the check. The hook is tested again on firing because it can be cleared in between.
    if (UpdateCheck()) {
        m_updateTimer = new QTimer(this);
        m_updateTimer->setObjectName(QStringLiteral("timer541"));
        m_updateTimer->setSingleShot(true);
        m_updateTimer->setInterval(kUpdateCheckDelay);
        connect(m_updateTimer, &QTimer::timeout, this, [this] {
            if (UpdateCheck())
                UpdateCheck()(this);
        });
        m_updateTimer->start();
    }
    // Stands in for the program's look at every message before it is handled.
    qApp->installEventFilter(this);
    show();
    repaint();
}

CSplashScreen::~CSplashScreen()
{
    qApp->removeEventFilter(this);
    // After HideSplashScreen the pointer is already null or names a newer splash, which must stay.
    if (g_SplashScreen == this)
        g_SplashScreen = nullptr;
}

void CSplashScreen::HideSplashScreen()
{
    CSplashScreen* splash = g_SplashScreen;
    if (!splash)
        return;
    // Cleared before hide(), so that a nested call finds no splash and returns.
    g_SplashScreen = nullptr;
    qApp->removeEventFilter(splash);
    QWidget* owner = splash->parentWidget();
    splash->hide();
    // The call may come from the splash's own timer or from the event filter:
    // the object goes once they have returned.
    splash->deleteLater();
    if (owner && owner->isVisible())
        owner->repaint();
}

bool CSplashScreen::PreTranslateAppMessage(QEvent* event)
{
    if (!g_SplashScreen)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claimed so that no shortcut acts on the key: the key press follows
        // and hides the splash.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::MouseButtonPress:
    case QEvent::NonClientAreaMouseButtonPress:
        HideSplashScreen();
        return true;
    default:
        return false;
    }
}

bool CSplashScreen::eventFilter(QObject* watched, QEvent* event)
{
    // g_SplashScreen is assigned only after the constructor returns, so events sent by its show()
    // and repaint() pass through, as do those after hiding.
    if (this == g_SplashScreen && PreTranslateAppMessage(event))
        return true;
    return QWidget::eventFilter(watched, event);
}

void CSplashScreen::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(rect(), m_picture);
}
