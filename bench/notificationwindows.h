#pragma once

#include <QElapsedTimer>
#include <QObject>

#include <memory>

class NotificationWindowsPrivate;

// Watches the X display (DISPLAY) from a connection of its own for
// notification windows: top-level windows whose _NET_WM_WINDOW_TYPE holds
// _NET_WM_WINDOW_TYPE_NOTIFICATION, as the program's pop-ups carry it. Each
// map and unmap is stamped, on the clock handed in, when its event is read.
// The events are read from the event loop, so D-Bus calls and replies keep
// flowing while it watches.
class NotificationWindows : public QObject
{
    Q_OBJECT
public:
    explicit NotificationWindows(const QElapsedTimer &clock, QObject *parent = nullptr);
    ~NotificationWindows() override;

    // False when the display could not be opened; nothing is then seen.
    bool isWatching() const;

    // Notification windows mapped since the start.
    int mappedCount() const;
    // Notification windows mapped now, and the most mapped at once since the
    // last reset.
    int onScreen() const;
    int mostOnScreen() const;
    void resetMostOnScreen();
    // Windows whose notification type appeared only after they were mapped
    // (they are counted from the moment the type appeared).
    int typedAfterMapCount() const;

    bool isMapped(quint64 window) const;

Q_SIGNALS:
    // `window` is the top-level window (the window manager's frame if the
    // window was managed); `atNs` the clock's reading when the event was read.
    void mapped(quint64 window, qint64 atNs);
    void unmapped(quint64 window, qint64 atNs);

private:
    std::unique_ptr<NotificationWindowsPrivate> const d;
};
