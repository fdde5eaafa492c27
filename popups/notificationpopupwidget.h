#pragma once

#include <notificationwidget.h>

#include <QRect>

class ElidedHtmlTextDocument;
class NotificationPopupScheduler;
class QTimer;

// One pop-up window: a notification card with an expiry timer, a body
// shortened to a few lines, the visible slot the scheduler gave it and the
// kind of animation it is in. Its "fixedGeometry" is what the scheduler's
// animations drive: while the pop-up slides in or out, the window is cut to
// the screen's available area and the card is painted at full size inside it.
class NotificationPopupWidget : public NotificationWidget
{
    Q_OBJECT
    Q_PROPERTY(QRect fixedGeometry READ geometry WRITE setFixedGeometry)

public:
    enum AnimationType {
        NoAnimation = 0,
        AppearAnimation = 1,
        MoveAnimation = 2,
        DisappearAnimation = 3,
    };
    Q_ENUM(AnimationType)

    explicit NotificationPopupWidget(NotificationPopupScheduler *scheduler);
    ~NotificationPopupWidget() override;

    NotificationPopupScheduler *scheduler() const;

    void setFixedGeometry(const QRect &rect);

    bool timerIsActive() const;
    // Starts the expiry timer, unless its interval is 0 or less.
    void startTimer();
    void stopTimer();
    int timerInterval() const;

    void expire();
    void unexpire();
    bool isExpired() const;

    // The time-out used when the notification brings none.
    int standartTimerInterval() const;
    void setStandartTimerInterval(int interval);

    int targetLinesCount() const;
    void setTargetLinesCount(int count);
    static int defaultTargetLinesCount();
    static int defaultWithActionsTargetLinesCount();

    // Whether the body had to be shortened to fit, and the body before that.
    bool isElided() const;
    QString originalBody() const;

    // The visible slot, -1 when not placed.
    int index() const;
    void setIndex(int index);

    AnimationType currentAnimationType() const;
    void setCurrentAnimationType(AnimationType type);
    void resetCurrentAnimationType();

    void updateNotification(const Notification &notification) override;

Q_SIGNALS:
    void expired(const Notification &notification);
    // The pointer or the keyboard focus came onto the pop-up (once for both),
    // and left it.
    void entered();
    void leaved();

public Q_SLOTS:
    void sendPostUpdateElidedBody();
    void updateElidedBody();

protected:
    void setupBody() override;
    virtual void initTimerInterval();
    virtual void onTimeout();

    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    NotificationPopupScheduler *const m_scheduler;
    ElidedHtmlTextDocument *m_elidedBody = nullptr;
    QTimer *m_expireTimer = nullptr;
    int m_standartTimerInterval = 0;
    bool m_expired = false;
    int m_targetLinesCount = defaultTargetLinesCount();
    bool m_updateElidedBodyPending = false;
    int m_index = -1;
    AnimationType m_currentAnimationType = NoAnimation;
};
