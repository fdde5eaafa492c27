#pragma once

#include <QScopedPointer>
#include <QWidget>

namespace Vesk {
class NotifyConfigWidgetPrivate;

// The desktop's event configuration widget: which sound, pop-up and log
// action each event of an application has. On a generic desktop it is a thin
// layer over the toolkit's KNotifyConfigWidget, with the same operations.
class NotifyConfigWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NotifyConfigWidget(QWidget *parent = nullptr);
    ~NotifyConfigWidget() override;

    // Shows the events of the notifyrc `application`.
    void setApplication(const QString &application, const QString &contextName = QString(), const QString &contextValue = QString());
    void selectEvent(const QString &eventId);

public Q_SLOTS:
    void save();

Q_SIGNALS:
    void changed(bool state);

private:
    const QScopedPointer<NotifyConfigWidgetPrivate> d;
};

} // namespace Vesk
