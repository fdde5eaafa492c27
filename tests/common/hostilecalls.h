#pragma once

#include <QByteArray>
#include <QDBusMessage>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <memory>

class QLocalServer;

// One call that a careless or hostile application might send to the
// notification server.
struct HostileCall
{
    QByteArray name;
    QDBusMessage message;
    // A part of the one warning the program logs about it; empty when it
    // has nothing to warn about.
    QString expectedWarning;
};

// A table of hostile "Notify" and "Inhibit" calls and the files they point
// at: FIFOs, a character device, a terminal, a socket, a folder, a picture
// file claiming a huge size, an empty and a missing file, made in a folder
// of the caller's. Every call has its own summary, so that the
// server's refusal of repeated notifications does not answer for it.
class HostileCalls
{
public:
    explicit HostileCalls(const QString &folder);
    ~HostileCalls();

    // False when a fixture file could not be made.
    bool isValid() const;
    const QList<HostileCall> &calls() const;

    // A "Notify" call with an ordinary text and the given parts.
    static QDBusMessage notify(const QString &summary,
                               const QString &appIcon = QString(),
                               const QVariantMap &hints = {},
                               const QStringList &actions = {},
                               const QString &body = QStringLiteral("Body"),
                               const QString &appName = QStringLiteral("Hostile client"),
                               uint replacesId = 0,
                               int timeout = 5000);
    // A "GetServerInformation" call: whether the server still answers.
    static QDBusMessage probe();
    // An "Inhibit" call with the given hints.
    static QDBusMessage inhibit(const QVariantMap &hints);
    // The same call once more, under another summary (a "Notify" call).
    static QDBusMessage withSummary(const QDBusMessage &call, const QString &summary);

private:
    void add(const QByteArray &name, const QString &appIcon, const QVariantMap &hints, const QString &expectedWarning = QString());
    void add(const QByteArray &name, const QDBusMessage &message, const QString &expectedWarning = QString());

    QString m_folder;
    bool m_valid = true;
    std::unique_ptr<QLocalServer> m_socket;
    int m_terminal = -1;
    QList<HostileCall> m_calls;
};
