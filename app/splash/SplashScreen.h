#pragma once

#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>

class QTimer;

// The borderless picture shown while the main window opens. One splash at a
// time lives in g_SplashScreen; it goes when its hide timer fires, at the
// first key or mouse-button press anywhere in the program (which goes no
// further), or before a message box. A picture that does not load means no
// splash, silently.
class CSplashScreen : public QWidget
{
    Q_OBJECT
public:
    ~CSplashScreen() override;

    // Whether ShowSplashScreen shows anything (start-up decides).
    static void EnableSplashScreen(bool on);
    static bool IsSplashScreenEnabled();
    // The splash when enabled and none exists: the picture at its own size,
    // centred on the screen, owned by the parent. The picture is "Splash.dib"
    // in the program folder unless another file is given.
    static void ShowSplashScreen(QWidget* parent, const QString& picture = QString());
    // Destroys the splash and repaints its owner; nothing without a splash.
    static void HideSplashScreen();
    // Offered every event of the program while a splash exists: a key or
    // mouse-button press hides the splash and is consumed (true).
    static bool PreTranslateAppMessage(QEvent* event);
    static QString DefaultPicturePath();

    // What each program's splash does besides showing: how long it stays
    // (3000 ms unless set) and the hook the update-check timer calls after
    // 500 ms (none: no such timer). The label browser's splash differs.
    static void SetHideDelay(int milliseconds);
    static void SetUpdateCheck(std::function<void(QWidget*)> hook);

    const QImage& Picture() const { return m_picture; }
    // Timer 542 hides the splash, timer 541 calls the update check.
    QTimer* HideTimer() const { return m_hideTimer; }
    QTimer* UpdateCheckTimer() const { return m_updateTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    CSplashScreen(QImage picture, QWidget* parent);

    QImage m_picture;
    QTimer* m_hideTimer = nullptr;
    QTimer* m_updateTimer = nullptr;
};

// The splash that shows now, or none.
extern CSplashScreen* g_SplashScreen;
