/*
 * Declares the card widget, its signals, and accessors for card state kept in private data that
 * subclasses reach through d_func(). A record is set with updateNotification(), which loads the
 * icon and the body; setupBody() and focusNextPrevContextElement() are the overridable steps. The
 * text layout follows the widget width unless context metrics give a valid size.
 */
#pragma once

#include "notification.h"
#include "notificationwidgetstyleoption.h"

#include <QIcon>
#include <QWidget>

#include <memory>

class NotificationWidgetPrivate;
class QTextDocument;

// One notification shown as a card, turning mouse and keyboard input on it
// into signals: close, click, link, action, job control, and opening or
// closing the job details. Geometry and painting come from
// NotificationWidgetRender through a style option filled from the widget.
class NotificationWidget : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(bool actionsVisible READ isActionsVisible WRITE setActionsVisible NOTIFY actionsVisibleChanged)
    Q_PROPERTY(Qt::Orientation actionsOrientation READ actionsOrientation WRITE setActionsOrientation NOTIFY actionsOrientationChanged)
public:
    // Fixed at construction; the one-argument constructor makes a PlainCard.
    enum Type { PlainCard = 0, PopupCard = 1 };

    explicit NotificationWidget(QWidget *parent = nullptr);
    NotificationWidget(QWidget *parent, int type);
    ~NotificationWidget() override;

    int type() const;

    QIcon appIcon() const;
    void setAppIcon(const QIcon &icon);
    QSize iconSize() const;
    void setIconSize(const QSize &size);
    bool isActionsVisible() const;
    Qt::Orientation actionsOrientation() const;
    bool isCloseButtonVisible() const;
    void setCloseButtonVisible(bool visible);
    bool isJobDetailsVisible() const;
    void setJobDetailsVisible(bool visible);
    bool isSelected() const;
    void setSelection(bool selected);
    QSize contextRealSize() const;
    QPoint contextOffset() const;
    // A valid size replaces the widget width when laying out the body text; resetContextMetrics()
    // returns to the widget width.
    void setContextMetrics(const QSize &size, const QPoint &offset);
    void resetContextMetrics();
    // Owned by the widget; setupBody() replaces its content on each updateNotification().
    QTextDocument *bodyTextDocument() const;

    // Copies the card configuration from or into a style option.
    void setNotificationStyleOption(const NotificationWidgetStyleOption &option);
    void updateNotificationStyleOption(NotificationWidgetStyleOption &option) const;

    // Both build a fresh option from the current state and leave the computation to the renderer.
    int optimizeHeightForWidth(int width) const;
    int targetLinesHeight(int lines) const;

    // In the base class both getters return the same stored record.
    virtual Notification notification() const;
    virtual void updateNotification(const Notification &notification);
    virtual Notification notificationLink() const;

    // Read access to the private data; the writable overload is protected, for subclasses.
    const NotificationWidgetPrivate *d_func() const;

Q_SIGNALS:
    void linkActivated(const QString &link);
    // Emitted by a release on the card outside any other target, and by Space or Return with no
    // action highlighted.
    void clicked(const Notification &notification);
    // actionId is an entry of the record's action names.
    void actionInvoked(const Notification &notification, const QString &actionId);
    void closed(const Notification &notification);
    // actionId is the job control code recorded at press time.
    void jobControlActionInvoked(const Notification &notification, int actionId);
    void actionsVisibleChanged(bool isActionsVisible);
    void actionsOrientationChanged(Qt::Orientation actionsOrientation);
    void selectionChanged(bool isSelected);

public Q_SLOTS:
    void setActionsVisible(bool isActionsVisible);
    void setActionsOrientation(Qt::Orientation actionsOrientation);
    void clearContextSelection();

protected:
    // Called by updateNotification() after the record is stored; the base loads the shortened body
    // as HTML and makes the document forget what it had loaded.
    virtual void setupBody();
    // Moves the keyboard highlight to the next or previous action; false when
    // there is none.
    virtual bool focusNextPrevContextElement(bool next);

    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    NotificationWidgetPrivate *d_func();

private:
    void init(int type);
    void setupIcon();
    void updateTextDocument();
    bool tooltipEvent(const QPoint &globalPos);
    NotificationWidgetStyleOption currentOption() const;

    // Created in init(), which both constructors call, so every member function can rely on it.
    std::unique_ptr<NotificationWidgetPrivate> d;
};
