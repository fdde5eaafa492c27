#pragma once

#include <QObject>

#include <memory>

class FindWindowEventsPrivate;

// Watches the X server's windows through a private Xlib connection and
// reports two conditions: a full-screen window on the primary screen that no
// other window covers, and a browser's screen-share indicator window (role
// "WebRTCGlobalIndicator" with the "above" state).
//
// The connection's socket wakes processEvents() in the thread's event loop;
// each activation drains the pending events and then re-evaluates once.
class FindWindowEvents : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool fullscreenActive READ isFullscreenActive WRITE setFullscreenActive NOTIFY fullscreenActiveChanged)

public:
    explicit FindWindowEvents(QObject *parent = nullptr);
    ~FindWindowEvents() override;

    // Whether the private X connection is open (false: the watcher watches nothing).
    bool isConnected() const;

    bool isFullscreenActive() const;
    void setFullscreenActive(bool active);
    bool isScreenSharingActive() const;
    void setScreenSharingActive(bool active);

    void enableFullScreenEvents();
    void enableScreenShareEvents();
    void disableFullScreenEvents();
    void disableScreenShareEvents();

public Q_SLOTS:
    void processEvents();

Q_SIGNALS:
    void fullscreenActiveChanged(bool active);
    void screenSharingChanged(bool active);

private:
    friend class FindWindowEventsPrivate;
    std::unique_ptr<FindWindowEventsPrivate> d;
};
