/*
 * Implements one pop-up card on top of the shared notification widget. It owns a single-shot
 * expiry timer and a shortened copy of the body that is recomputed after layout changes. The
 * timer's interval comes from the notification's own time-out or from a standard one read from
 * settings. The scheduler drives the window through setFixedGeometry during its animations, and
 * reads the card's slot index, animation type and expired flag. Pointer and focus changes are
 * merged into one entered/leaved pair, and when the timer fires the card marks itself expired and
 * emits expired.
 */
#include "notificationpopupwidget.h"

#include "notificationpopupscheduler.h"

#include <elidedhtmltextdocument.h>
#include <notificationwidget_p.h>
#include <notificationwidgetrender.h>
#include <notificationwidgetstyleoption.h>
#include <settings.h>

#include <QApplication>
#include <QTextDocument>
#include <QTimer>

// The standard interval is read from settings once, here; afterwards only setStandartTimerInterval
// changes it.
NotificationPopupWidget::NotificationPopupWidget(NotificationPopupScheduler *scheduler)
    : NotificationWidget(nullptr, PopupCard)
    , m_scheduler(scheduler)
    , m_expireTimer(new QTimer(this))
    , m_standartTimerInterval(Settings::instance()->notify()->popupTimeout())
{
    // Showing or turning the action buttons changes the room left for the body, so its shortened
    // text must be rebuilt.
    connect(this, &NotificationWidget::actionsVisibleChanged, this, &NotificationPopupWidget::sendPostUpdateElidedBody);
    connect(this, &NotificationWidget::actionsOrientationChanged, this, &NotificationPopupWidget::sendPostUpdateElidedBody);
    m_elidedBody = new ElidedHtmlTextDocument(bodyTextDocument(), this);
    m_expireTimer->setSingleShot(true);
    connect(m_expireTimer, &QTimer::timeout, this, &NotificationPopupWidget::onTimeout);
}

NotificationPopupWidget::~NotificationPopupWidget()
{
    // Deleted here, before the base class destructors run, rather than later by its QObject
    // parent.
    delete m_elidedBody;
    m_elidedBody = nullptr;
}

NotificationPopupScheduler *NotificationPopupWidget::scheduler() const
{
    return m_scheduler;
}

void NotificationPopupWidget::setFixedGeometry(const QRect &rect)
{
    // Only appear and disappear slides are cut to the screen; moves and the idle state always take
    // the full rectangle.
    const bool sliding = m_currentAnimationType == AppearAnimation || m_currentAnimationType == DisappearAnimation;
    if (m_scheduler && sliding) {
        const QRect available = m_scheduler->screenAvailableGeometry();
        const QRect visible = available.isNull() ? QRect() : available.intersected(rect);
        // A card whose target rectangle lies wholly outside the available area is hidden, but it
        // still gets that position and size.
        if (visible.isNull() || visible.isEmpty()) {
            move(rect.topLeft());
            setFixedSize(rect.size());
            resetContextMetrics();
            hide();
            return;
        }
        if (visible != rect) {
            // Partly on screen: the window covers only the visible part, the
            // card is painted at its full size and shifted inside it.
            move(visible.topLeft());
            setFixedSize(visible.size());
            // Example: target y -100 and height 200 against an available top of 0 gives a visible
            // part at y 0, 100 high, and an offset of (0, -100), so the card is painted 100 px up
            // inside the window.
            setContextMetrics(rect.size(), rect.topLeft() - visible.topLeft());
            show();
            return;
        }
    }
    move(rect.topLeft());
    setFixedSize(rect.size());
    resetContextMetrics();
    show();
}

bool NotificationPopupWidget::timerIsActive() const
{
    return m_expireTimer->isActive();
}

void NotificationPopupWidget::startTimer()
{
    // A timer whose interval was never set stays at 0, so such a card never expires.
    if (m_expireTimer->interval() > 0) {
        m_expireTimer->start();
    }
}

void NotificationPopupWidget::stopTimer()
{
    m_expireTimer->stop();
}

int NotificationPopupWidget::timerInterval() const
{
    return m_expireTimer->interval();
}

void NotificationPopupWidget::expire()
{
    m_expired = true;
}

void NotificationPopupWidget::unexpire()
{
    m_expired = false;
}

bool NotificationPopupWidget::isExpired() const
{
    return m_expired;
}

int NotificationPopupWidget::standartTimerInterval() const
{
    return m_standartTimerInterval;
}

void NotificationPopupWidget::setStandartTimerInterval(int interval)
{
    if (m_standartTimerInterval == interval) {
        return;
    }
    m_standartTimerInterval = interval;
    initTimerInterval();
}

int NotificationPopupWidget::targetLinesCount() const
{
    return m_targetLinesCount;
}

void NotificationPopupWidget::setTargetLinesCount(int count)
{
    m_targetLinesCount = count;
}

int NotificationPopupWidget::defaultTargetLinesCount()
{
    return 5;
}

int NotificationPopupWidget::defaultWithActionsTargetLinesCount()
{
    return 3;
}

bool NotificationPopupWidget::isElided() const
{
    return m_elidedBody->isElided();
}

QString NotificationPopupWidget::originalBody() const
{
    return m_elidedBody->originalText();
}

int NotificationPopupWidget::index() const
{
    return m_index;
}

void NotificationPopupWidget::setIndex(int index)
{
    m_index = index;
}

NotificationPopupWidget::AnimationType NotificationPopupWidget::currentAnimationType() const
{
    return m_currentAnimationType;
}

void NotificationPopupWidget::setCurrentAnimationType(AnimationType type)
{
    m_currentAnimationType = type;
}

void NotificationPopupWidget::resetCurrentAnimationType()
{
    m_currentAnimationType = NoAnimation;
}

void NotificationPopupWidget::updateNotification(const Notification &notification)
{
    NotificationWidget::updateNotification(notification);
    initTimerInterval();
}

void NotificationPopupWidget::initTimerInterval()
{
    // The library gives every job a time-out of 0; its pop-up takes the
    // standard one, or a finished job's pop-up would stay for good.
    const int timeout = notification().isJob() ? -1 : notification().timeout();
    // Example: a time-out of 8000 gives 8000 ms; -1 with a standard interval of 5000 gives 5000
    // ms; 0 gives 0, which returns below.
    const int interval = timeout >= 0 ? timeout : m_standartTimerInterval;
    // A time-out of 0 never expires; the timer keeps any earlier interval.
    if (interval < 1) {
        return;
    }
    m_expireTimer->setInterval(interval);
    // An active countdown starts again from zero with the new interval, so an update gives the
    // card its full time again.
    if (m_expireTimer->isActive()) {
        m_expireTimer->start();
    }
}

void NotificationPopupWidget::onTimeout()
{
    // The flag is set before the signal, so receivers already see the card as expired.
    expire();
    Q_EMIT expired(notification());
}

void NotificationPopupWidget::setupBody()
{
    m_elidedBody->setOriginalText(notification().body());
    sendPostUpdateElidedBody();
}

void NotificationPopupWidget::sendPostUpdateElidedBody()
{
    // Coalesces bursts: a resize, an action change and a body setup in a row lead to one
    // recomputation.
    if (m_updateElidedBodyPending) {
        return;
    }
    m_updateElidedBodyPending = true;
    const bool animated = m_scheduler && m_scheduler->useAnimations();
    // With animations on, the recomputation runs 100 ms after the first request; otherwise it runs
    // on the next turn of the event loop.
    QTimer::singleShot(animated ? 100 : 0, this, &NotificationPopupWidget::updateElidedBody);
}

void NotificationPopupWidget::updateElidedBody()
{
    NotificationWidgetStyleOption option(1);
    option.init(this);
    // The target height is the description area of the card at its current size, so the body is
    // cut to what fits.
    m_elidedBody->setTargetHeight(NotificationWidgetRender::descriptionHeight(option));
    m_elidedBody->updateElidedText();
    // The shortened HTML goes into the notification that is painted; the full text stays in the
    // elided document and is returned by originalBody.
    d_func()->notification.setBody(bodyTextDocument()->toHtml());
    update();
    m_updateElidedBodyPending = false;
}

void NotificationPopupWidget::focusInEvent(QFocusEvent *event)
{
    NotificationWidget::focusInEvent(event);
    setSelection(true);
    // With the pointer already over the card, enterEvent has already emitted entered, so focus-in
    // adds no second one.
    if (!testAttribute(Qt::WA_UnderMouse)) {
        Q_EMIT entered();
    }
}

void NotificationPopupWidget::focusOutEvent(QFocusEvent *event)
{
    NotificationWidget::focusOutEvent(event);
    setSelection(false);
    clearContextSelection();
    // While the pointer is still over the card, losing focus does not end the entered state.
    if (!testAttribute(Qt::WA_UnderMouse)) {
        Q_EMIT leaved();
    }
}

void NotificationPopupWidget::enterEvent(QEvent *event)
{
    // Activating the window hands the focus back to a pop-up that had it
    // before; its focus-in then sees the pointer and stays quiet. Whether the
    // pop-up was already entered is decided before that.
    const bool focused = hasFocus();
    NotificationWidget::enterEvent(event);
    QApplication::setActiveWindow(this);
    if (!focused) {
        Q_EMIT entered();
    }
}

void NotificationPopupWidget::leaveEvent(QEvent *event)
{
    NotificationWidget::leaveEvent(event);
    // With focus still on the card it stays entered; focus-out emits leaved later.
    if (!hasFocus()) {
        Q_EMIT leaved();
    }
}

void NotificationPopupWidget::resizeEvent(QResizeEvent *event)
{
    NotificationWidget::resizeEvent(event);
    // A new size changes the description height, so the body is shortened again.
    sendPostUpdateElidedBody();
}
