#pragma once

#include <QApplication>
#include <QPointer>

class SingleApplicationPrivate;

// One running instance per user: the first process to start owns a lock file
// and a local socket in the user's runtime directory; later processes find the
// lock held and send their messages to the first one over the socket.
//
// Only processes of the same user may connect (the socket is private to the
// user and every peer's credentials are checked). A message is a short text;
// peers that send oversized or incomplete messages are dropped without
// blocking the running instance.
class SingleApplication : public QApplication
{
    Q_OBJECT
public:
    SingleApplication(int &argc, char **argv);
    ~SingleApplication() override;

    // True when another process of this user is the running instance.
    bool isRunning() const;

    // Sends a message to the running instance; waits at most timeoutMs for it
    // to be received. Returns whether the running instance acknowledged it.
    bool sendMessage(const QString &message, int timeoutMs = 5000);

    // The window raised and activated when a message arrives (when
    // activateOnMessage is true).
    void setActivationWindow(QWidget *window, bool activateOnMessage = true);
    QWidget *activationWindow() const;

    // Largest message accepted, in bytes of UTF-8.
    static constexpr int maxMessageSize = 4096;
    // How long a peer may take to deliver its message.
    static constexpr int peerTimeoutMs = 5000;

    // Where the lock and the socket live (the user's runtime directory).
    static QString instanceDirectory();

public Q_SLOTS:
    void activateWindow();

Q_SIGNALS:
    void messageReceived(const QString &message);

private:
    SingleApplicationPrivate *const d;
};
