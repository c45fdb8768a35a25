#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

#include <vector>

// Words whose order tells a session's collation from code-point order: a
// German session lists "Äpfel" and "Öl" among the words of their letters, the
// C locale after every plain letter; case is ignored in both.
namespace sessioncollation {

inline QString Apfel() { return QString::fromUtf8("\xc3\x84pfel"); }
inline QString Oel() { return QString::fromUtf8("\xc3\x96l"); }

// The words in the order they are stored.
inline QStringList Words()
{
    return { QStringLiteral("Wein"), Apfel(), QStringLiteral("apfel"), QStringLiteral("Zucker"),
        QStringLiteral("Birne"), Oel() };
}

struct Case {
    QLocale locale;
    QStringList sorted;
};

inline std::vector<Case> Cases()
{
    return {
        { QLocale::c(),
            { QStringLiteral("apfel"), QStringLiteral("Birne"), QStringLiteral("Wein"), QStringLiteral("Zucker"),
                Apfel(), Oel() } },
        { QLocale(QLocale::German, QLocale::Germany),
            { QStringLiteral("apfel"), Apfel(), QStringLiteral("Birne"), Oel(), QStringLiteral("Wein"),
                QStringLiteral("Zucker") } },
    };
}

// The session's locale comes back however the test ends.
struct KeepDefaultLocale {
    QLocale locale;
    ~KeepDefaultLocale() { QLocale::setDefault(locale); }
};

} // namespace sessioncollation
