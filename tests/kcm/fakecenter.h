#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>

// The center's interface for the settings module's count question, on a bus
// connection of its own in the test process: it answers with a maximum the
// test sets, or, when hung, takes the call and never answers.
class FakeCenter : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "ru.morvelsys.vesk.Notifications")

public:
    explicit FakeCenter(int maximum, bool hung = false);
    ~FakeCenter() override;

    // Whether it owns the center's name.
    bool isRunning() const;
    int calls() const;

public Q_SLOTS:
    Q_SCRIPTABLE int GetMaxPopupCountOnPrimaryScreen();

private:
    QDBusConnection m_bus;
    int m_maximum;
    bool m_hung;
    int m_calls = 0;
    bool m_running = false;
};
