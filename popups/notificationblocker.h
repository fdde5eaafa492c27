#pragma once

#include <QObject>

#include <memory>

class FindWindowEvents;
class NotificationBlockerPrivate;

// Decides when pop-ups must not disturb: while a full-screen window is shown
// on the primary screen, and while the screen is shared (a capture
// inhibition of the power-management policy agent, or a browser's
// screen-share indicator window). The two signals are meant for the permanent
// do-not-disturb switch; they are mutually aware, so that ending one
// condition does not report "off" while the other still holds.
class NotificationBlocker : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool screenSharingActive READ isScreenSharing WRITE setScreenSharing)

public:
    explicit NotificationBlocker(QObject *parent = nullptr);
    ~NotificationBlocker() override;

    void setEnabledFullScreenBlocker(bool enabled);
    void setEnabledScreenShareBlocker(bool enabled);
    bool isFullScreenBlockerEnabled() const;
    bool isScreenShareBlockerEnabled() const;

    bool isScreenSharing() const;
    void setScreenSharing(bool active);

    FindWindowEvents *windowEvents() const;

public Q_SLOTS:
    void onInhibitionsChanged();
    void onFullScreenChanged(bool active);
    void onScreenShareImplicit(bool active);
    void enableFullScreenEvents();
    void enableScreenShareEvents();
    void disableFullScreenEvents();
    void disableScreenShareEvents();

Q_SIGNALS:
    void screenSharingChanged(bool active);
    void fullScreenChanged(bool active);

private:
    friend class NotificationBlockerPrivate;
    std::unique_ptr<NotificationBlockerPrivate> d;
};
