/*
 * Embeds a KNotifyConfigWidget with no margins and hands setApplication, selectEvent and save
 * straight to it, so it behaves as that widget does.
 */
#include "notifyconfigwidget.h"

#include <KNotifyConfigWidget>

#include <QVBoxLayout>

namespace Vesk {
class NotifyConfigWidgetPrivate
{
public:
    KNotifyConfigWidget *widget = nullptr;
};

NotifyConfigWidget::NotifyConfigWidget(QWidget *parent)
    : QWidget(parent)
    , d(new NotifyConfigWidgetPrivate)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    d->widget = new KNotifyConfigWidget(this);
    layout->addWidget(d->widget);
    // Signal to signal: every change the inner widget reports is re-emitted as this widget's
    // changed(bool) with the same state.
    connect(d->widget, &KNotifyConfigWidget::changed, this, &NotifyConfigWidget::changed);
}

NotifyConfigWidget::~NotifyConfigWidget() = default;

void NotifyConfigWidget::setApplication(const QString &application, const QString &contextName, const QString &contextValue)
{
    d->widget->setApplication(application, contextName, contextValue);
}

void NotifyConfigWidget::selectEvent(const QString &eventId)
{
    d->widget->selectEvent(eventId);
}

void NotifyConfigWidget::save()
{
    d->widget->save();
}

} // namespace Vesk
