#pragma once

// What a program on a test's private desktop shows its operator, read as a
// screen reader reads it: the widget that has the keyboard focus, by its role
// and name, through the desktop's accessibility bus. The programs run with
// their accessibility bridge on and a session bus of the desktop's own; a
// machine without the bus's programs answers that it cannot tell.
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QRect>
#include <QString>
#include <QVariant>

#include <sys/types.h>

#include <functional>
#include <optional>

// One widget as the accessibility bus names it.
struct AccessibleWidget {
    static constexpr qsizetype kShownText = 200;

    QString role; // "push button", "text", "combo box" ...
    QString name; // its caption, or the label that names it
    QString text; // what an editable field holds
    bool enabled = false;

    QString Describe() const
    {
        QString said = role + QStringLiteral(" \"") + name + QLatin1Char('"');
        // A field's text in full; a page's first words.
        if (!text.isNull())
            said += QStringLiteral(" holding \"")
                + (text.size() > kShownText ? text.left(kShownText).simplified() + QStringLiteral("...") : text)
                + QLatin1Char('"');
        if (!enabled)
            said += QStringLiteral(" (disabled)");
        return said;
    }
};

class AccessibleFocus
{
public:
    // The desktop's session bus; empty: none (nothing can be told).
    explicit AccessibleFocus(const QString& sessionBus)
        : m_sessionBus(sessionBus)
    {
    }
    ~AccessibleFocus()
    {
        if (m_connected)
            QDBusConnection::disconnectFromBus(ConnectionName());
    }
    AccessibleFocus(const AccessibleFocus&) = delete;
    AccessibleFocus& operator=(const AccessibleFocus&) = delete;

    // The widget of the process that has the keyboard focus; nothing when no
    // widget of it has (its windows are not the active ones, or it has no
    // accessibility bridge yet), and why in Why().
    std::optional<AccessibleWidget> Focused(pid_t pid)
    {
        int visited = 0;
        const std::optional<Node> focused = FirstShowing(
            pid, [](const Node& node) { return (node.state & Bit(kFocused)) != 0; }, visited);
        if (focused)
            return Widget(focused->service, focused->path, focused->state);
        if (visited > 0)
            m_why = QStringLiteral("no widget of the program has the focus (%1 looked at)").arg(visited);
        return std::nullopt;
    }
    // Where the first showing widget or item of the process named so lies on
    // the screen; nothing when none shows, and why in Why().
    std::optional<QRect> Extents(pid_t pid, const QString& name)
    {
        int visited = 0;
        const std::optional<Node> named = FirstShowing(
            pid, [&](const Node& node) { return !node.IsRoot() && Name(node.service, node.path) == name; }, visited);
        if (named) {
            // In screen coordinates.
            const QDBusMessage reply
                = Call(named->service, named->path, "org.a11y.atspi.Component", "GetExtents", { 0u });
            const QVariant value = reply.arguments().value(0);
            if (value.canConvert<QDBusArgument>()) {
                int x = 0, y = 0, width = 0, height = 0;
                const QDBusArgument extents = value.value<QDBusArgument>();
                extents.beginStructure();
                extents >> x >> y >> width >> height;
                extents.endStructure();
                return QRect(x, y, width, height);
            }
        }
        if (visited > 0)
            m_why = QStringLiteral("nothing named \"%1\" shows (%2 looked at)").arg(name).arg(visited);
        return std::nullopt;
    }
    QString Why() const { return m_why; }

private:
    // The states of the accessibility bus's state set that are read here.
    static constexpr int kEnabled = 8;
    static constexpr int kFocused = 12;
    static constexpr int kShowing = 25;
    static constexpr int kMostWidgets = 2000;
    // A call the program answers from its event loop; one that is busy
    // answers when it comes back to it.
    static constexpr int kCallMs = 30000;

    static quint64 Bit(int state) { return quint64(1) << state; }

    // A widget of the program's on the bus, with its states.
    struct Node {
        QString service;
        QString path;
        quint64 state = 0;
        bool IsRoot() const { return path.endsWith(QLatin1String("/root")); }
    };
    // The first of the program's widgets that accepts takes, breadth first
    // from its root down the showing widgets only: hidden pages and closed
    // menus hold most of a window's widgets, and never one sought. visited
    // counts those looked at; 0, with why in Why(), when none could be.
    std::optional<Node> FirstShowing(pid_t pid, const std::function<bool(const Node&)>& accepts, int& visited)
    {
        m_why.clear();
        visited = 0;
        Node node;
        if (!Connect() || (node.service = Service(pid)).isEmpty())
            return std::nullopt;
        QList<QString> pending { QStringLiteral("/org/a11y/atspi/accessible/root") };
        while (!pending.isEmpty() && visited < kMostWidgets) {
            node.path = pending.takeFirst();
            ++visited;
            node.state = State(node.service, node.path);
            if (!node.IsRoot() && !(node.state & Bit(kShowing)))
                continue;
            if (accepts(node))
                return node;
            pending += Children(node.service, node.path);
        }
        return std::nullopt;
    }
    QString ConnectionName() const { return QStringLiteral("accessibility-") + m_sessionBus; }
    QDBusConnection Bus() const { return QDBusConnection(ConnectionName()); }

    bool Connect()
    {
        if (m_connected)
            return true;
        if (m_sessionBus.isEmpty()) {
            m_why = QStringLiteral("the desktop has no session bus");
            return false;
        }
        // The session bus names the accessibility bus (and starts it).
        QDBusConnection session
            = QDBusConnection::connectToBus(m_sessionBus, QStringLiteral("session-") + m_sessionBus);
        const QDBusMessage reply = session.call(
            QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
            QDBus::Block, kCallMs);
        QDBusConnection::disconnectFromBus(QStringLiteral("session-") + m_sessionBus);
        const QString address = reply.arguments().value(0).toString();
        if (reply.type() != QDBusMessage::ReplyMessage || address.isEmpty()) {
            m_why = QStringLiteral("no accessibility bus: ") + reply.errorMessage();
            return false;
        }
        m_connected = QDBusConnection::connectToBus(address, ConnectionName()).isConnected();
        if (!m_connected)
            m_why = QStringLiteral("the accessibility bus at %1 does not answer").arg(address);
        return m_connected;
    }

    QDBusMessage Call(const QString& service, const QString& path, const char* interface, const char* method,
        const QVariantList& arguments = {}) const
    {
        QDBusMessage message
            = QDBusMessage::createMethodCall(service, path, QLatin1String(interface), QLatin1String(method));
        message.setArguments(arguments);
        return Bus().call(message, QDBus::Block, kCallMs);
    }

    // The program's own connection to the accessibility bus.
    QString Service(pid_t pid)
    {
        const QDBusMessage names = Call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            "org.freedesktop.DBus", "ListNames");
        for (const QString& name : names.arguments().value(0).toStringList()) {
            if (!name.startsWith(QLatin1Char(':')))
                continue;
            const QDBusMessage owner
                = Call(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                    "org.freedesktop.DBus", "GetConnectionUnixProcessID", { name });
            if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toUInt() == uint(pid))
                return name;
        }
        m_why = QStringLiteral("the program is not on the accessibility bus");
        return QString();
    }

    quint64 State(const QString& service, const QString& path) const
    {
        const QDBusMessage reply = Call(service, path, "org.a11y.atspi.Accessible", "GetState");
        QList<uint> words;
        const QVariant value = reply.arguments().value(0);
        if (value.canConvert<QDBusArgument>())
            value.value<QDBusArgument>() >> words;
        else
            words = value.value<QList<uint>>();
        return words.size() < 2 ? 0 : (quint64(words[1]) << 32) | words[0];
    }

    QList<QString> Children(const QString& service, const QString& path) const
    {
        QList<QString> paths;
        const QDBusMessage reply = Call(service, path, "org.a11y.atspi.Accessible", "GetChildren");
        const QVariant value = reply.arguments().value(0);
        if (!value.canConvert<QDBusArgument>())
            return paths;
        const QDBusArgument children = value.value<QDBusArgument>();
        children.beginArray();
        while (!children.atEnd()) {
            QString owner;
            QDBusObjectPath child;
            children.beginStructure();
            children >> owner >> child;
            children.endStructure();
            // A child held by another connection (the desktop's root) is
            // none of the program's.
            if (owner == service)
                paths << child.path();
        }
        children.endArray();
        return paths;
    }

    QString Name(const QString& service, const QString& path) const
    {
        const QDBusMessage name = Call(service, path, "org.freedesktop.DBus.Properties", "Get",
            { QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name") });
        return name.arguments().value(0).value<QDBusVariant>().variant().toString();
    }

    AccessibleWidget Widget(const QString& service, const QString& path, quint64 state) const
    {
        AccessibleWidget widget;
        widget.role = Call(service, path, "org.a11y.atspi.Accessible", "GetRoleName").arguments().value(0).toString();
        widget.name = Name(service, path);
        const QDBusMessage text = Call(service, path, "org.a11y.atspi.Text", "GetText", { 0, -1 });
        if (text.type() == QDBusMessage::ReplyMessage)
            widget.text = text.arguments().value(0).toString();
        widget.enabled = state & Bit(kEnabled);
        return widget;
    }

    QString m_sessionBus;
    bool m_connected = false;
    QString m_why;
};
