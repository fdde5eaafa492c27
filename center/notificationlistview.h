#pragma once

#include <notification.h>

#include <QListView>

#include <memory>

class NotificationWidgetStyleOption;
struct NotificationWidgetSelectContextData;

// The center's list of notification cards. The cards are painted by
// NotificationDelegate, not built from widgets, so the view turns mouse and
// keyboard input into card-level signals itself: it hit-tests the card
// under the pointer with the same geometry the delegate paints, and keeps
// the per-item state the cards have no widget for (the keyboard-selected
// action of the current card, expanded job details).
class NotificationListView : public QListView
{
    Q_OBJECT
public:
    explicit NotificationListView(QWidget *parent = nullptr);
    ~NotificationListView() override;

    void setModel(QAbstractItemModel *model) override;

    // The keyboard selection inside a card: only the current item has one.
    NotificationWidgetSelectContextData *selectContextData(const QModelIndex &index) const;

    bool isJobDetailsExpanded(const QModelIndex &index) const;
    void setJobDetailsExpanded(const QModelIndex &index, bool expanded);

    // The rect of the card alone: the item's rect below its section header.
    virtual QRect notificationWidgetVisualRect(const QModelIndex &index) const;
    // Fills a card option of an item for hit tests: geometry, keyboard
    // selection and the body laid out in the view's text document.
    void notificationOptionForIndex(NotificationWidgetStyleOption &option, const QModelIndex &index) const;

    // Moves the keyboard highlight among the card's action buttons; false
    // when there is no further action in that direction.
    virtual bool focusNextPrevContextElement(const QModelIndex &index, bool next);
    // Shows the full text of an elided part of the card under a global
    // point; false when there is nothing to show.
    bool tooltipEvent(const QPoint &globalPos);

Q_SIGNALS:
    void linkActivated(const QString &link);
    void clicked(const Notification &notification);
    void actionInvoked(const Notification &notification, const QString &actionId);
    void closed(const Notification &notification);
    void jobControlActionInvoked(const Notification &notification, int);

public Q_SLOTS:
    void onCurrentIndexChanged(const QModelIndex &current, const QModelIndex &previous);

protected:
    bool event(QEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    QStyleOptionViewItem viewOptions() const override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    void init();

    class Private;
    std::unique_ptr<Private> d;
};
