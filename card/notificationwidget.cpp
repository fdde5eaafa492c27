/*
 * Turns a notification record into a card widget: the body goes as HTML into a text document whose
 * width follows the widget or the context size, and all geometry, painting, hit tests and tooltips
 * go through NotificationWidgetRender with an option built by currentOption(). A left press is
 * classified into a press record; the release checks it again against a fresh option and only then
 * emits the matching signal, so moving off a control before release cancels it. Arrow keys move a
 * highlighted action index kept in the select context, and Space or Return invokes that action or
 * clicks the card.
 */
#include "notificationwidget.h"

#include "notificationtextdocument.h"
#include "notificationwidget_p.h"
#include "notificationwidgetrender.h"

#include <resources.h>

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>
#include <QToolTip>

namespace {
using Render = NotificationWidgetRender;
using PressData = NotificationWidgetMousePressData;

} // namespace

// Press records.

std::unique_ptr<PressData> PressData::genPressData(const NotificationWidgetStyleOption &option, const QPoint &point)
{
    // Targets are tried in priority order: the job-details toggle (only while visible), the close
    // button, a link, the actions, the job controls, then the rest of the card. The first match
    // wins, so a link inside the body is never a plain card press. Null means nothing to press.
    auto data = std::make_unique<PressData>();
    if (option.isJobDetailsButtonVisible() && Render::visualJobDetailsShowButtonRect(option).contains(point)) {
        data->pressType = JobDetailsTogglePress;
    } else if (Render::visualCloseButtonRect(option).contains(point)) {
        data->pressType = ClosePress;
    } else if (const QString anchor = Render::anchorAt(option, point); !anchor.isEmpty()) {
        data->pressType = LinkPress;
        data->anchor = anchor;
    } else if (Render::visualActionsRect(option).contains(point)) {
        const int index = Render::getActionIndexByPoint(option, point);
        // The point is inside the actions area but on no button; the press is dropped rather than
        // taken as a card press.
        if (index == -1) {
            return nullptr;
        }
        data->pressType = ActionPress;
        data->actionIndex = index;
    } else if (Render::visualJobActionsRect(option).contains(point)) {
        const int code = Render::getJobControlActionByPoint(option, point);
        // Same rule as for actions: a gap between job control buttons starts no press.
        if (code == NoJobControlAction) {
            return nullptr;
        }
        data->pressType = JobControlPress;
        data->jobControlAction = code;
    } else if (option.rect.contains(point)) {
        data->pressType = CardPress;
    } else {
        return nullptr;
    }
    return data;
}

bool PressData::checkOnRelease(PressData &data, const NotificationWidgetStyleOption &option, const QPoint &point)
{
    // Each press type requires the release to land on the same target. This may rewrite a card
    // press into a link press, so callers must read pressType after the call.
    switch (data.pressType) {
    case ClosePress:
        return Render::visualCloseButtonRect(option).contains(point);
    case LinkPress: {
        // The same anchor is not enough: the point, shifted into document coordinates by the
        // description rect's origin, must hit an actual character (ExactHit), so a release in
        // blank space beside the link's line fails.
        if (Render::anchorAt(option, point) != data.anchor) {
            return false;
        }
        const QRect description = Render::visualDescriptionRect(option);
        return option.bodyTextDocument->documentLayout()->hitTest(point - description.topLeft(), Qt::ExactHit) != -1;
    }
    case CardPress: {
        // A card press completes anywhere except on the close button. Example: press on the card's
        // padding, release on a link, and linkActivated is emitted instead of clicked.
        if (Render::visualCloseButtonRect(option).contains(point)) {
            return false;
        }
        const QString anchor = Render::anchorAt(option, point);
        if (!anchor.isEmpty()) {
            data.pressType = LinkPress;
            data.anchor = anchor;
        }
        return true;
    }
    case ActionPress:
        // An action must be the same index as at press time; for job control any button counts,
        // and the code emitted is the one recorded at press, not the one under the release.
        return Render::visualActionsRect(option).contains(point) && Render::getActionIndexByPoint(option, point) == data.actionIndex;
    case JobControlPress:
        return Render::visualJobActionsRect(option).contains(point) && Render::getJobControlActionByPoint(option, point) != NoJobControlAction;
    case JobDetailsTogglePress:
        return Render::visualJobDetailsShowButtonRect(option).contains(point);
    default:
        return false;
    }
}

// Private data.

NotificationWidgetPrivate::NotificationWidgetPrivate(int type)
    : type(type)
    , selectContext(std::make_unique<NotificationWidgetSelectContextData>())
{
}

NotificationWidgetPrivate::~NotificationWidgetPrivate() = default;

QTextDocument *NotificationWidgetPrivate::createTextDocument(QObject *parent)
{
    auto *document = new NotificationTextDocument(parent);
    // Wrapping at word boundaries or anywhere lets a word longer than the width, such as a long
    // URL, break mid-word instead of overflowing the card. The caller's parent owns the returned
    // document.
    document->setUndoRedoEnabled(false);
    QTextOption textOption = document->defaultTextOption();
    textOption.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document->setDefaultTextOption(textOption);
    document->setDefaultFont(NotificationWidgetRender::getBodyDescriptionFont(document->defaultFont()));
    return document;
}

void NotificationWidgetPrivate::updateTextDocumentWidth(QTextDocument *document, int width)
{
    // Null is accepted and does nothing.
    if (!document) {
        return;
    }
    // Reapplied on every width update so that HTML loaded after a palette, font or style change
    // uses the current anchor color; text already in the document keeps the colors it was parsed
    // with.
    document->setDefaultStyleSheet(QStringLiteral("a {color: %1; }").arg(NotificationWidgetRender::anchorColor().name()));
    document->setTextWidth(width);
}

// The widget.

NotificationWidget::NotificationWidget(QWidget *parent)
    : NotificationWidget(parent, PlainCard)
{
}

NotificationWidget::NotificationWidget(QWidget *parent, int type)
    : QWidget(parent)
{
    init(type);
}

NotificationWidget::~NotificationWidget() = default;

void NotificationWidget::init(int type)
{
    // The document must exist before updateTextDocument(), which sets its width.
    d = std::make_unique<NotificationWidgetPrivate>(type);
    d->bodyTextDocument = NotificationWidgetPrivate::createTextDocument(this);
    updateTextDocument();
    // Tracking delivers moves with no button pressed, which mouseMoveEvent() needs to switch the
    // cursor over links.
    setAttribute(Qt::WA_MouseTracking);
}

const NotificationWidgetPrivate *NotificationWidget::d_func() const
{
    return d.get();
}

NotificationWidgetPrivate *NotificationWidget::d_func()
{
    return d.get();
}

int NotificationWidget::type() const
{
    return d->type;
}

QIcon NotificationWidget::appIcon() const
{
    return d->appIcon;
}

void NotificationWidget::setAppIcon(const QIcon &icon)
{
    // Comparing cache keys makes setting the same icon again a no-op; no repaint happens here, and
    // updateNotification() repaints after it.
    if (icon.cacheKey() != d->appIcon.cacheKey()) {
        d->appIcon = icon;
    }
}

QSize NotificationWidget::iconSize() const
{
    return d->iconSize;
}

void NotificationWidget::setIconSize(const QSize &size)
{
    if (size != d->iconSize) {
        d->iconSize = size;
        update();
    }
}

bool NotificationWidget::isActionsVisible() const
{
    return d->actionsVisible;
}

void NotificationWidget::setActionsVisible(bool isActionsVisible)
{
    if (isActionsVisible != d->actionsVisible) {
        d->actionsVisible = isActionsVisible;
        Q_EMIT actionsVisibleChanged(isActionsVisible);
        update();
    }
}

Qt::Orientation NotificationWidget::actionsOrientation() const
{
    return d->actionsOrientation;
}

void NotificationWidget::setActionsOrientation(Qt::Orientation actionsOrientation)
{
    if (actionsOrientation != d->actionsOrientation) {
        d->actionsOrientation = actionsOrientation;
        Q_EMIT actionsOrientationChanged(actionsOrientation);
        update();
    }
}

bool NotificationWidget::isCloseButtonVisible() const
{
    return d->closeButtonVisible;
}

void NotificationWidget::setCloseButtonVisible(bool visible)
{
    if (visible != d->closeButtonVisible) {
        d->closeButtonVisible = visible;
        update();
    }
}

bool NotificationWidget::isJobDetailsVisible() const
{
    return d->jobDetailsVisible;
}

void NotificationWidget::setJobDetailsVisible(bool visible)
{
    if (visible != d->jobDetailsVisible) {
        d->jobDetailsVisible = visible;
        update();
    }
}

bool NotificationWidget::isSelected() const
{
    return d->selected;
}

void NotificationWidget::setSelection(bool selected)
{
    if (selected != d->selected) {
        d->selected = selected;
        Q_EMIT selectionChanged(selected);
        update();
    }
}

QSize NotificationWidget::contextRealSize() const
{
    return d->contextRealSize;
}

QPoint NotificationWidget::contextOffset() const
{
    return d->contextOffset;
}

void NotificationWidget::setContextMetrics(const QSize &size, const QPoint &offset)
{
    // Either change makes updateTextDocument() derive the text width again before the repaint.
    if (size != d->contextRealSize || offset != d->contextOffset) {
        d->contextRealSize = size;
        d->contextOffset = offset;
        updateTextDocument();
        update();
    }
}

void NotificationWidget::resetContextMetrics()
{
    // QSize(-1, -1) is invalid, so updateTextDocument() falls back to the widget's own width.
    setContextMetrics(QSize(-1, -1), QPoint(0, 0));
}

void NotificationWidget::clearContextSelection()
{
    d->selectContext->clear();
}

QTextDocument *NotificationWidget::bodyTextDocument() const
{
    return d->bodyTextDocument;
}

void NotificationWidget::setNotificationStyleOption(const NotificationWidgetStyleOption &option)
{
    NotificationWidgetStyleOption::updatePrivateData(d.get(), option);
    updateTextDocument();
    update();
}

void NotificationWidget::updateNotificationStyleOption(NotificationWidgetStyleOption &option) const
{
    NotificationWidgetStyleOption::updateOptionFromPrivateData(option, d.get());
}

NotificationWidgetStyleOption NotificationWidget::currentOption() const
{
    // Built fresh on each call, so the press and the release each see the state at their own
    // moment: a resize or new body between them is reflected at release.
    NotificationWidgetStyleOption option(1);
    option.init(this);
    return option;
}

int NotificationWidget::optimizeHeightForWidth(int width) const
{
    return Render::optimizeHeightForWidth(currentOption(), width);
}

int NotificationWidget::targetLinesHeight(int lines) const
{
    return Render::targetLinesHeight(currentOption(), lines);
}

Notification NotificationWidget::notification() const
{
    return d->notification;
}

Notification NotificationWidget::notificationLink() const
{
    return d->notification;
}

void NotificationWidget::updateNotification(const Notification &notification)
{
    d->notification = notification;
    setupIcon();
    setupBody();
    update();
}

void NotificationWidget::setupIcon()
{
    // The record's own icon wins; its application icon name is the fallback.
    const QString name = !d->notification.icon().isEmpty() ? d->notification.icon() : d->notification.applicationIconName();
    setAppIcon(NotificationWidgetStyleOption::iconForName(name));
}

void NotificationWidget::setupBody()
{
    // The body is cut by shortenedBody() before parsing. forgetLoaded() then clears what was
    // loaded and for which bounds, so the next preparation loads this body anew; for a document of
    // another class the cast yields null and the step is skipped.
    d->bodyTextDocument->setHtml(NotificationWidgetStyleOption::shortenedBody(d->notification.body()));
    if (auto *document = qobject_cast<NotificationTextDocument *>(d->bodyTextDocument)) {
        document->forgetLoaded();
    }
}

void NotificationWidget::updateTextDocument()
{
    // Example: a valid context size 400x120 with a horizontal spacing of 12 gives a text width of
    // 400 - 24 = 376; with an invalid size the widget's width is used in its place.
    const int width = d->contextRealSize.isValid() ? d->contextRealSize.width() : this->width();
    NotificationWidgetPrivate::updateTextDocumentWidth(d->bodyTextDocument, width - 2 * d->horizontalSpacing);
}

bool NotificationWidget::focusNextPrevContextElement(bool next)
{
    // Only actions that can be shown count, at most getActionsMaxCount(). With no highlight, next
    // starts at the first and previous at the last; from index i it moves by one and fails at
    // either end without wrapping. Example: 3 actions, index 2, next gives 3, which is not below
    // 3, so it returns false and the highlight stays. With no actions both directions fail.
    const int count = qMin(int(d->notification.actionLabels().size()), Render::getActionsMaxCount());
    const int index = d->selectContext->actionIndex;
    int target;
    if (index != -1) {
        target = next ? index + 1 : index - 1;
    } else {
        target = next ? 0 : count - 1;
    }
    if (target < 0 || target >= count) {
        return false;
    }
    d->selectContext->actionIndex = target;
    update();
    return true;
}

bool NotificationWidget::event(QEvent *event)
{
    switch (event->type()) {
    // Tooltips are handled here because QWidget has no handler of its own for them; when no text
    // applies, the event goes on to QWidget.
    case QEvent::ToolTip:
        if (tooltipEvent(static_cast<QHelpEvent *>(event)->globalPos())) {
            return true;
        }
        break;
    case QEvent::PaletteChange:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        // These changes reapply the anchor color and the text width.
        updateTextDocument();
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

bool NotificationWidget::tooltipEvent(const QPoint &globalPos)
{
    const QPoint point = mapFromGlobal(globalPos);
    const NotificationWidgetStyleOption option = currentOption();
    // A pop-up card's time needs no tooltip.
    const QString text = Render::tooltipTextAt(option, point, d->type == PlainCard);
    if (text.isEmpty()) {
        return false;
    }
    QToolTip::showText(globalPos, text, this, QRect(), toolTipDuration());
    return true;
}

void NotificationWidget::mousePressEvent(QMouseEvent *event)
{
    // Any earlier press is dropped first, so a press of another button between a left press and
    // its release cancels the pending one.
    d->pressData.reset();
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // A press on nothing is ignored and so passes on to the parent.
    d->pressData = PressData::genPressData(currentOption(), event->localPos().toPoint());
    if (d->pressData) {
        event->accept();
    } else {
        event->ignore();
    }
}

void NotificationWidget::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Moved out so the record is gone whatever happens next; a release with no recorded press does
    // nothing.
    std::unique_ptr<PressData> press = std::move(d->pressData);
    if (!press) {
        return;
    }
    // checkOnRelease() may turn a card press into a link press, so the switch reads the type only
    // after it.
    if (!PressData::checkOnRelease(*press, currentOption(), event->localPos().toPoint())) {
        return;
    }
    event->accept();
    const Notification record = d->notification;
    switch (press->pressType) {
    case PressData::ClosePress:
        Q_EMIT closed(record);
        break;
    case PressData::LinkPress:
        Q_EMIT linkActivated(press->anchor);
        break;
    case PressData::CardPress:
        Q_EMIT clicked(record);
        break;
    case PressData::ActionPress:
        // The index was found among the shown actions; it is checked against the record's action
        // names, so an index with no matching name emits nothing.
        if (press->actionIndex < record.actionNames().size()) {
            Q_EMIT actionInvoked(record, record.actionNames().at(press->actionIndex));
        }
        break;
    case PressData::JobControlPress:
        Q_EMIT jobControlActionInvoked(record, press->jobControlAction);
        break;
    case PressData::JobDetailsTogglePress:
        // Only local state changes, with a repaint through setJobDetailsVisible(); no signal is
        // emitted.
        setJobDetailsVisible(!d->jobDetailsVisible);
        break;
    default:
        break;
    }
}

void NotificationWidget::mouseMoveEvent(QMouseEvent *event)
{
    // The cursor is set only on a change of state, and only a pointing-hand cursor is unset, so
    // any other cursor set on the widget stays.
    const bool overLink = !Render::anchorAt(currentOption(), event->localPos().toPoint()).isEmpty();
    if (overLink) {
        if (cursor().shape() != Qt::PointingHandCursor) {
            setCursor(Qt::PointingHandCursor);
        }
    } else if (cursor().shape() == Qt::PointingHandCursor) {
        unsetCursor();
    }
    QWidget::mouseMoveEvent(event);
}

void NotificationWidget::keyPressEvent(QKeyEvent *event)
{
    // Keys with any modifier other than the keypad one go straight to QWidget.
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    const bool horizontal = d->actionsOrientation == Qt::Horizontal;
    switch (event->key()) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        const int index = d->selectContext->actionIndex;
        // A copy: a receiver may replace the record, or the card.
        const Notification record = d->notification;
        const QStringList names = record.actionNames();
        // No highlight (-1), or an index beyond the action names, clicks the card and still passes
        // the key to QWidget; a valid index invokes that action and consumes the key.
        if (index == -1 || index >= names.size()) {
            Q_EMIT clicked(record);
            QWidget::keyPressEvent(event);
        } else {
            Q_EMIT actionInvoked(record, names.at(index));
            event->accept();
        }
        return;
    }
    case Qt::Key_Right:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Up: {
        // Only the arrows along the actions' orientation move the highlight; the crossing arrows,
        // and moves past either end, fall through to QWidget.
        const bool alongActions =
            horizontal ? (event->key() == Qt::Key_Right || event->key() == Qt::Key_Left) : (event->key() == Qt::Key_Down || event->key() == Qt::Key_Up);
        const bool next = event->key() == Qt::Key_Right || event->key() == Qt::Key_Down;
        if (alongActions && focusNextPrevContextElement(next)) {
            event->accept();
            return;
        }
        break;
    }
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void NotificationWidget::focusInEvent(QFocusEvent *event)
{
    // The select context follows focus; the repaint after the base handler shows the change.
    d->selectContext->active = 1;
    QWidget::focusInEvent(event);
    update();
}

void NotificationWidget::focusOutEvent(QFocusEvent *event)
{
    d->selectContext->active = 0;
    QWidget::focusOutEvent(event);
    update();
}

void NotificationWidget::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QPainter painter(this);
    NotificationWidgetStyleOption option = currentOption();
    // Selection is added only to the painting option; the options used for hit tests and tooltips
    // do not carry it.
    if (d->selected) {
        option.state |= QStyle::State_Selected;
    }
    Render::draw(option, &painter);
}

void NotificationWidget::resizeEvent(QResizeEvent *event)
{
    // The text is laid out again for the new width before the base handler runs.
    updateTextDocument();
    QWidget::resizeEvent(event);
}
