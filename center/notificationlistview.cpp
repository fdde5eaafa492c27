/*
 * Shows the notification cards and turns mouse and keyboard input on them into signals that carry
 * a Notification record. For each event it builds the style option of the item under the pointer,
 * with the geometry paint uses (the visual rect less the section band). It then asks the card
 * renderer what lies at that point. A press keeps a record of the element that was hit, and a
 * release on the same element of the same item completes it. The keyboard highlight of a card's
 * actions and the set of items with job details shown live here, and the delegate reads both.
 * setModel resets all of this state.
 */
#include "notificationlistview.h"

#include "notificationdelegate.h"

#include <notificationproxymodel.h>
#include <notificationtextdocument.h>
#include <notificationwidget_p.h>
#include <notificationwidgetrender.h>
#include <notificationwidgetstyleoption.h>

#include <notificationmanager/notifications.h>

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

using Notifications = NotificationManager::Notifications;

namespace {
using Render = NotificationWidgetRender;
using PressData = NotificationWidgetMousePressData;

} // namespace

class NotificationListView::Private
{
public:
    QPointer<NotificationProxyModel> model;
    // One document, refilled with each item's body whenever an option is built for hit testing.
    QTextDocument *textDocument = nullptr;
    std::unique_ptr<PressData> pressData;
    // The item the press record belongs to: a release on the same element
    // of another card completes nothing.
    QPersistentModelIndex pressIndex;
    // The keyboard highlight of the current card's actions; it is dropped whenever the current
    // item changes.
    std::unique_ptr<NotificationWidgetSelectContextData> selectContext;
    // Items whose job details are shown. Persistent indexes keep following them when rows move.
    QSet<QPersistentModelIndex> expanded;
    // Kept so that setModel can drop the connection to the old selection model.
    QMetaObject::Connection currentChanged;

    // Whether notification records can be made: the proxy is set up over a
    // notification model.
    bool canMakeRecords() const { return model && model->notificationsSourceModel() && model->notificationsModel(); }

    // The record of an item. Closing needs the row of the notification
    // model and the item's row in the flattened model (the window closes
    // groups through it); everything else only the flattened row.
    Notification record(const QModelIndex &item, bool forClosing) const
    {
        // The record has to be built through the notification model, which the proxy reaches
        // through notificationsModel.
        if (forClosing) {
            return Notification::createFromIndex(model->mapToSourceProxy(item), *model->notificationsModel(), model->mapToSource(item));
        }
        return Notification::createFromIndex(model->mapToSource(item), *model->notificationsModel(), QModelIndex());
    }
};

NotificationListView::NotificationListView(QWidget *parent)
    : QListView(parent)
    , d(std::make_unique<Private>())
{
    init();
}

NotificationListView::~NotificationListView() = default;

void NotificationListView::init()
{
    d->textDocument = NotificationWidgetPrivate::createTextDocument(this);
    setMouseTracking(true);
    // Set as a dynamic property on the widget.
    setProperty("_kde_no_window_grab", true);
    // The cards take the viewport's width, so they are laid out anew when it changes.
    setResizeMode(QListView::Adjust);
}

void NotificationListView::setModel(QAbstractItemModel *model)
{
    // Dropped first: QListView::setModel replaces the selection model.
    QObject::disconnect(d->currentChanged);
    QListView::setModel(model);
    setCurrentIndex(QModelIndex());
    d->model = qobject_cast<NotificationProxyModel *>(model);
    // Expanded items, press records and the highlight all belong to the old model.
    d->expanded.clear();
    d->pressData.reset();
    d->pressIndex = QPersistentModelIndex();
    d->selectContext.reset();
    if (QItemSelectionModel *selection = selectionModel()) {
        d->currentChanged = connect(selection, &QItemSelectionModel::currentChanged, this, &NotificationListView::onCurrentIndexChanged);
    }
}

void NotificationListView::onCurrentIndexChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(current)
    Q_UNUSED(previous)
    d->selectContext.reset();
}

// Only the current item can have a highlight.
NotificationWidgetSelectContextData *NotificationListView::selectContextData(const QModelIndex &index) const
{
    if (!d->selectContext || !index.isValid() || index != currentIndex()) {
        return nullptr;
    }
    return d->selectContext.get();
}

bool NotificationListView::isJobDetailsExpanded(const QModelIndex &index) const
{
    return index.isValid() && d->expanded.contains(QPersistentModelIndex(index));
}

// Only items of this list's model are accepted, and nothing happens when the state is unchanged.
void NotificationListView::setJobDetailsExpanded(const QModelIndex &index, bool expanded)
{
    if (!index.isValid() || index.model() != model()) {
        return;
    }
    const QPersistentModelIndex key(index);
    if (d->expanded.contains(key) == expanded) {
        return;
    }
    if (expanded) {
        d->expanded.insert(key);
    } else {
        d->expanded.remove(key);
    }
    // The row is measured again with or without its details.
    Q_EMIT model()->dataChanged(index, index);
    // The rows are laid out again with the new height.
    scheduleDelayedItemsLayout();
}

// The card's own rect as paint draws it: the band above a section start is taken off the top.
QRect NotificationListView::notificationWidgetVisualRect(const QModelIndex &index) const
{
    QRect rect = visualRect(index);
    if (auto *delegate = qobject_cast<NotificationDelegate *>(itemDelegate())) {
        const QRect band = delegate->sectionRect(rect, index);
        if (band.isValid()) {
            rect.setTop(rect.top() + band.height());
        }
    }
    return rect;
}

// Fills the option as paint does, then loads the body into the shared document and sets its width.
// For example, a 400-pixel rect with a spacing of 12 gives 376, so links sit where they are drawn.
void NotificationListView::notificationOptionForIndex(NotificationWidgetStyleOption &option, const QModelIndex &index) const
{
    option.merge(viewOptions());
    option.merge(index);
    option.rect = notificationWidgetVisualRect(index);
    if (const NotificationWidgetSelectContextData *context = selectContextData(index)) {
        *option.selectContext = *context;
    }
    option.bodyTextDocument = d->textDocument;
    d->textDocument->setHtml(option.body);
    if (auto *document = qobject_cast<NotificationTextDocument *>(d->textDocument)) {
        document->forgetLoaded();
    }
    NotificationWidgetPrivate::updateTextDocumentWidth(d->textDocument, option.rect.width() - 2 * option.horizontalSpacing);
}

QStyleOptionViewItem NotificationListView::viewOptions() const
{
    // Items are as wide as the viewport less the list's spacing on both
    // sides: the widget's own rect would run the cards (and their close
    // buttons) under the vertical scroll bar.
    QStyleOptionViewItem option = QListView::viewOptions();
    // For example, a 420-pixel viewport with a spacing of 6 gives items 408 wide.
    option.rect = QRect(0, 0, qMax(0, viewport()->width() - 2 * spacing()), option.rect.height());
    return option;
}

// Moves the action highlight of the current card. With 3 actions and none highlighted, next picks
// 0 and previous picks 2; next from 2 gives 3, which is out of range, and the call returns false.
// Groups have no highlight.
bool NotificationListView::focusNextPrevContextElement(const QModelIndex &index, bool next)
{
    if (!d->canMakeRecords() || !index.isValid() || index != currentIndex() || index.data(Notifications::IsGroupRole).toBool()) {
        return false;
    }
    // Only as many actions as the renderer draws can be reached.
    const int count = qMin(int(index.data(Notifications::ActionLabelsRole).toStringList().size()), Render::getActionsMaxCount());
    const NotificationWidgetSelectContextData *context = selectContextData(index);
    const int current = context ? context->actionIndex : -1;
    int target;
    if (current != -1) {
        target = next ? current + 1 : current - 1;
    } else {
        target = next ? 0 : count - 1;
    }
    if (target < 0 || target >= count) {
        return false;
    }
    if (!d->selectContext) {
        d->selectContext = std::make_unique<NotificationWidgetSelectContextData>();
    }
    d->selectContext->active = 1;
    d->selectContext->actionIndex = target;
    update(index);
    return true;
}

// Shows the renderer's text for the point under the pointer. It returns false when there is none,
// so the list's own tooltip handling follows.
bool NotificationListView::tooltipEvent(const QPoint &globalPos)
{
    const QPoint point = viewport()->mapFromGlobal(globalPos);
    const QModelIndex index = indexAt(point);
    if (!index.isValid()) {
        return false;
    }
    NotificationWidgetStyleOption option(1);
    option.jobDetailsVisible = isJobDetailsExpanded(index);
    notificationOptionForIndex(option, index);

    const QString text = Render::tooltipTextAt(option, point, true);
    if (text.isEmpty()) {
        return false;
    }
    QToolTip::showText(globalPos, text, viewport(), QRect(), toolTipDuration());
    return true;
}

// Tooltips are also handled here, since ToolTip events can reach the widget as well as the
// viewport. The renderer paints from the palette, font and style, so a change to any of them
// repaints the viewport.
bool NotificationListView::event(QEvent *event)
{
    switch (event->type()) {
    case QEvent::ToolTip:
        if (tooltipEvent(static_cast<QHelpEvent *>(event)->globalPos())) {
            return true;
        }
        break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        viewport()->update();
        break;
    default:
        break;
    }
    return QListView::event(event);
}

bool NotificationListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip && tooltipEvent(static_cast<QHelpEvent *>(event)->globalPos())) {
        return true;
    }
    return QListView::viewportEvent(event);
}

void NotificationListView::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    // Any press ends the one before: a record left from a press released
    // elsewhere must not complete a later click.
    d->pressData.reset();
    d->pressIndex = QPersistentModelIndex();
    // Modified presses fall through to QListView and its selection handling.
    if (event->modifiers() == Qt::NoModifier) {
        if (event->button() == Qt::BackButton) {
            // Left to the window.
            event->ignore();
            return;
        }
        const QModelIndex index = indexAt(pos);
        if (event->button() == Qt::LeftButton && index.isValid()) {
            NotificationWidgetStyleOption option(1);
            option.jobDetailsVisible = isJobDetailsExpanded(index);
            notificationOptionForIndex(option, index);
            // genPressData gives no record when nothing that reacts to a click was hit, and the
            // event is then left unaccepted.
            d->pressData = PressData::genPressData(option, pos);
            d->pressIndex = QPersistentModelIndex(index);
            // Unmodified left presses on an item never reach QListView::mousePressEvent, so they
            // do not change the current item or the selection.
            event->setAccepted(bool(d->pressData));
            return;
        }
    }
    QListView::mousePressEvent(event);
}

// Completes a press only when the release is on the same item and checkOnRelease confirms the same
// element. Anything else goes to QListView.
void NotificationListView::mouseReleaseEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    const QModelIndex index = indexAt(pos);
    if (event->button() != Qt::LeftButton || event->modifiers() != Qt::NoModifier || !index.isValid() || !d->pressData) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    // Taken out of Private, so a record is used for one release at most.
    const std::unique_ptr<PressData> press = std::move(d->pressData);
    const bool sameItem = d->pressIndex == index;
    d->pressIndex = QPersistentModelIndex();
    NotificationWidgetStyleOption option(1);
    option.jobDetailsVisible = isJobDetailsExpanded(index);
    notificationOptionForIndex(option, index);
    if (!sameItem || !PressData::checkOnRelease(*press, option, pos)) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    switch (press->pressType) {
    case PressData::ClosePress:
        // The details state is dropped before the item is closed, so `expanded` does not keep it.
        setJobDetailsExpanded(index, false);
        if (d->canMakeRecords()) {
            Q_EMIT closed(d->record(index, true));
        }
        break;
    case PressData::LinkPress:
        Q_EMIT linkActivated(press->anchor);
        break;
    case PressData::CardPress:
        if (d->canMakeRecords()) {
            Q_EMIT clicked(d->record(index, false));
        }
        break;
    case PressData::ActionPress:
        if (d->canMakeRecords()) {
            const Notification record = d->record(index, false);
            // The press's action index is checked against the record's actions before one is
            // looked up.
            if (press->actionIndex >= 0 && press->actionIndex < record.actionNames().size()) {
                Q_EMIT actionInvoked(record, record.actionNames().at(press->actionIndex));
            }
        }
        break;
    case PressData::JobControlPress:
        if (d->canMakeRecords()) {
            Q_EMIT jobControlActionInvoked(d->record(index, false), press->jobControlAction);
        }
        break;
    case PressData::JobDetailsTogglePress:
        setJobDetailsExpanded(index, !isJobDetailsExpanded(index));
        break;
    // Any other kind of press is left to QListView.
    default:
        QListView::mouseReleaseEvent(event);
        return;
    }
    event->accept();
}

// Shows a pointing hand over links; the cursor is only touched when its shape has to change.
void NotificationListView::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->localPos().toPoint();
    const QModelIndex index = indexAt(pos);
    bool overLink = false;
    if (index.isValid()) {
        NotificationWidgetStyleOption option(1);
        option.jobDetailsVisible = isJobDetailsExpanded(index);
        notificationOptionForIndex(option, index);
        overLink = !Render::anchorAt(option, pos).isEmpty();
    }
    if (overLink) {
        if (viewport()->cursor().shape() != Qt::PointingHandCursor) {
            viewport()->setCursor(Qt::PointingHandCursor);
        }
    } else if (viewport()->cursor().shape() == Qt::PointingHandCursor) {
        viewport()->unsetCursor();
    }
    QListView::mouseMoveEvent(event);
}

// Enter, Return and Space invoke the highlighted action or else click the card; Delete closes the
// card; Up and Down at the list's edges hand focus on; Alt+Up and Alt+Down move the action
// highlight. A list without a current item leaves every key to QListView.
void NotificationListView::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        QListView::keyPressEvent(event);
        return;
    }
    // Enter on the keypad comes with the keypad modifier.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const int key = event->key();
    if (modifiers == Qt::NoModifier) {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            if (d->canMakeRecords()) {
                const Notification record = d->record(current, false);
                const NotificationWidgetSelectContextData *context = selectContextData(current);
                // An active highlight on an action invokes that action, as long as the index is
                // within the record's actions.
                if (context && context->active && context->actionIndex != -1) {
                    if (context->actionIndex < record.actionNames().size()) {
                        Q_EMIT actionInvoked(record, record.actionNames().at(context->actionIndex));
                    }
                } else {
                    Q_EMIT clicked(record);
                }
            }
            event->accept();
            return;
        case Qt::Key_Delete:
            setJobDetailsExpanded(current, false);
            if (d->canMakeRecords()) {
                Q_EMIT closed(d->record(current, true));
            }
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down: {
            const bool up = key == Qt::Key_Up;
            // The edge is the top-level first row for Up or last row for Down. Focus then moves to
            // the previous or next widget, and the selection is cleared on a later turn of the
            // event loop.
            const bool edge = !current.parent().isValid() && (up ? current.row() == 0 : current.row() == model()->rowCount() - 1);
            if (edge && focusNextPrevChild(!up) && !hasFocus()) {
                QTimer::singleShot(0, this, [this] { clearSelection(); });
                event->accept();
                return;
            }
            break;
        }
        default:
            break;
        }
    } else if (modifiers == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        // The list does not move on when the card has no further action:
        // the highlight stays where it is.
        event->setAccepted(focusNextPrevContextElement(current, key == Qt::Key_Down));
        return;
    }
    QListView::keyPressEvent(event);
}

// When the list gains focus, the current item is selected and scrolled into view, but only if it
// has been laid out.
void NotificationListView::focusInEvent(QFocusEvent *event)
{
    QListView::focusInEvent(event);
    const QModelIndex current = currentIndex();
    if (current.isValid() && visualRect(current).isValid()) {
        scrollTo(current);
        if (QItemSelectionModel *selection = selectionModel()) {
            selection->select(current, QItemSelectionModel::ClearAndSelect);
        }
    }
    event->accept();
}

// Clears the selection, so no card stays highlighted while the list has no focus.
void NotificationListView::focusOutEvent(QFocusEvent *event)
{
    QListView::focusOutEvent(event);
    clearSelection();
    event->accept();
}
