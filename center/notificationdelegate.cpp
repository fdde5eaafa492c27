/*
 * Sizes and paints the list's cards through the card renderer and keeps track of which item starts
 * each sort section, so that a header band can be added above it. The constructor connects to the
 * proxy model. Insertions and removals update the section maps in place, and a removal also queues
 * a full rebuild that runs once the rows are gone; resets, layout changes and sort-mode changes
 * rebuild at once. sizeHint keeps measured card heights per item and adds the band height at
 * section starts, and paint draws the card below that band. A timer compares the date and
 * invalidates the model when the day changes.
 */
#include "notificationdelegate.h"

#include "notificationlistview.h"

#include <notificationproxymodel.h>
#include <notificationsortfilterproxymodel.h>
#include <notificationwidgetrender.h>
#include <notificationwidgetstyleoption.h>
#include <stylehelper.h>

#include <QAbstractProxyModel>
#include <QApplication>
#include <QConcatenateTablesProxyModel>
#include <QDate>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTimer>

#include <notificationmanager/notifications.h>

#include <algorithm>
#include <array>

namespace {
using Render = NotificationWidgetRender;

// Walks an index down a chain of proxies until it belongs to `target`. A
// model in between that is not a proxy ends the walk with an invalid index.
QModelIndex mapToModel(QModelIndex index, const QAbstractItemModel *target)
{
    // The loop stops as soon as the index belongs to `target` or becomes invalid, so an index
    // already in `target` is returned unchanged.
    while (index.isValid() && index.model() != target) {
        if (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(index.model())) {
            index = proxy->mapToSource(index);
        } else if (const auto *concatenation = qobject_cast<const QConcatenateTablesProxyModel *>(index.model())) {
            // QConcatenateTablesProxyModel does not derive from QAbstractProxyModel, so the first
            // cast fails for it and it needs a branch of its own.
            index = concatenation->mapToSource(index);
        } else {
            return {};
        }
    }
    return index;
}
} // namespace

// Holds the delegate's state. The two section maps, `firstIndexes` and `ranks`, are kept as
// mirrors of each other by setSortSectionFirstIndex and clearMaps.
class NotificationDelegate::Private
{
public:
    NotificationDelegate *q = nullptr;
    QPointer<NotificationListView> view;
    QPointer<NotificationProxyModel> model;
    bool sortSectionEnabled = true;
    bool sortSectionNamesVisible = true;
    // The smallest key of `firstIndexes`, or NoSortSection while that map is empty;
    // isShowSectionName hides the name of this section.
    int firstRank = NoSortSection;
    // Section rank to the item that starts it, and the reverse lookup that tells whether an item
    // is a start. Persistent indexes follow their rows through insertions and moves.
    QHash<int, QPersistentModelIndex> firstIndexes;
    QHash<QPersistentModelIndex, int> ranks;
    // Used until updateSortSectionNameLabelHeight measures the real section font, which the
    // constructor does at once.
    int nameLabelHeight = 40;
    // Set while a queued rebuild is pending, so that a burst of removals queues only one.
    bool rebuildPosted = false;
    // The date seen at the last check; checkCurrentDate compares against it.
    QDate currentDate;
    QTimer *dateWatcher = nullptr;
    // An empty function means the system date is used.
    std::function<QDate()> today;

    // Measured card heights. The list lays out every row on each pass that
    // inserts or removes one; measuring a card lays out its text, so a row
    // is measured again only when its data, the width, the font or the job
    // details change. The list measures at two widths (with and without its
    // scroll bar): both are kept. Jobs are always measured: their progress
    // details change without the model saying so.
    struct MeasuredCard
    {
        // -1 matches no real width, so an unused slot is never taken for a measurement.
        int width = -1;
        bool jobDetailsVisible = false;
        QString fontKey;
        int height = 0;
    };
    using MeasuredWidths = std::array<MeasuredCard, 2>;
    // Mutable because sizeHint is const and fills the cache.
    mutable QHash<QPersistentModelIndex, MeasuredWidths> measuredCards;

    // Removes the cached heights of rows first..last under `parent`. It runs on dataChanged and
    // before rows are removed, while their indexes can still be made.
    void forgetMeasured(const QModelIndex &parent, int first, int last)
    {
        if (measuredCards.isEmpty() || !model) {
            return;
        }
        for (int row = first; row <= last; ++row) {
            measuredCards.remove(QPersistentModelIndex(model->index(row, 0, parent)));
        }
    }

    // Every rank and date comparison goes through this, so a test clock set by
    // setCurrentDateFunction reaches all of them.
    QDate todayDate() const { return today ? today() : QDate::currentDate(); }

    // A valid current group means the model shows the children of one group.
    bool groupOpen() const { return model && model->currentGroup().isValid(); }

    // Sections are counted at all: enabled, over a model, outside a group.
    bool sectionsCounted() const { return sortSectionEnabled && model && !groupOpen(); }

    // Headers are drawn: sections are counted and there are two or more.
    bool sectionsApply() const { return sectionsCounted() && firstIndexes.size() >= 2; }

    // Maps the list's index down to the notification model that the sort model ranks, and ranks it
    // against today's date. Without a sort model, every item gets NoSortSection.
    int rankOf(const QModelIndex &index) const
    {
        NotificationSortFilterProxyModel *sort = model ? model->sortFilterModel() : nullptr;
        if (!sort) {
            return NoSortSection;
        }
        return sort->sortSectionRank(mapToModel(model->mapToSource(index), model->sourceModel()), todayDate());
    }

    // The rank of a section start, or NoSortSection for any other item.
    int startRank(const QModelIndex &index) const
    {
        if (!index.isValid()) {
            return NoSortSection;
        }
        const auto it = ranks.constFind(QPersistentModelIndex(index));
        return it == ranks.constEnd() ? NoSortSection : it.value();
    }

    bool isSectionStart(const QModelIndex &index) const { return index.isValid() && ranks.contains(QPersistentModelIndex(index)); }

    // The number of sections above the section of a section start.
    int beforeSectionCount(const QModelIndex &index) const
    {
        // No headers are drawn inside a group, so no section counts as being above another.
        if (groupOpen()) {
            return 0;
        }
        const int rank = startRank(index);
        // Counts the ranks below this item's rank. With sections ranked 0, 2 and 5, the start of
        // rank 5 has 2 sections above it.
        const auto keys = firstIndexes.keys();
        return int(std::count_if(keys.cbegin(), keys.cend(), [rank](int other) { return other < rank; }));
    }

    // Must run before the model resets: the stored persistent indexes would not survive the reset.
    void clearMaps()
    {
        firstIndexes.clear();
        ranks.clear();
        firstRank = NoSortSection;
    }

    // Makes `index` the start of `rank`, or removes the section when `index` is invalid. For
    // example, with rank 1 starting at row 4 and row 2 given as its new start, ranks[row 4] is
    // dropped and ranks[row 2] = 1 is added.
    void setSortSectionFirstIndex(int rank, const QModelIndex &index)
    {
        // An invalid persistent index when the rank has no start yet.
        const QPersistentModelIndex old = firstIndexes.value(rank);
        if (firstIndexes.contains(rank) && old == index) {
            return;
        }
        if (index.isValid()) {
            firstRank = std::min(firstRank, rank);
            const QPersistentModelIndex start(index);
            firstIndexes.insert(rank, start);
            // The old start is removed first, so `ranks` never holds two starts for one rank.
            ranks.remove(old);
            ranks.insert(start, rank);
            return;
        }
        // The section vanished.
        firstIndexes.remove(rank);
        ranks.remove(old);
        // firstRank only has to be found again when the smallest rank is the one that left; the
        // smallest remaining key takes its place.
        if (rank == firstRank) {
            const auto keys = firstIndexes.keys();
            firstRank = keys.isEmpty() ? NoSortSection : *std::min_element(keys.cbegin(), keys.cend());
        }
    }

    // Whether `index` comes before the stored first index of its section.
    static bool precedes(const QModelIndex &index, const QPersistentModelIndex &first) { return first.parent() == index.parent() && first.row() > index.row(); }

    // Queued so that the rebuild runs after the model has finished removing the rows, when they no
    // longer show up in a scan.
    void sendRebuildSortSectionMap()
    {
        if (rebuildPosted) {
            return;
        }
        rebuildPosted = true;
        QMetaObject::invokeMethod(q, &NotificationDelegate::postRebuildSortSectionMap, Qt::QueuedConnection);
    }

    void connectToModel(NotificationProxyModel *proxy)
    {
        // Runs even without a model, so the maps are cleared.
        q->rebuildSortSectionMap();
        if (!proxy) {
            return;
        }
        // Connected before the view's own handlers: a changed row is
        // measured afresh when the view asks for its size.
        connect(proxy, &QAbstractItemModel::dataChanged, q, [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
            forgetMeasured(topLeft.parent(), topLeft.row(), bottomRight.row());
        });
        // Connected before the delegate's own removal slot, so the heights are dropped while the
        // rows still exist.
        connect(proxy, &QAbstractItemModel::rowsAboutToBeRemoved, q, [this](const QModelIndex &parent, int first, int last) {
            forgetMeasured(parent, first, last);
        });
        connect(proxy, &QAbstractItemModel::modelAboutToBeReset, q, [this] { measuredCards.clear(); });
        connect(proxy, &QAbstractItemModel::rowsInserted, q, &NotificationDelegate::onModelRowsInserted);
        connect(proxy, &QAbstractItemModel::rowsAboutToBeRemoved, q, &NotificationDelegate::onModelRowsAboutToBeRemoved);
        connect(proxy, &QAbstractItemModel::modelAboutToBeReset, q, &NotificationDelegate::onModelAboutToBeReset);
        connect(proxy, &QAbstractItemModel::modelReset, q, &NotificationDelegate::onModelReset);
        connect(proxy, &QAbstractItemModel::layoutChanged, q, &NotificationDelegate::onLayoutChanged);
        connectToSortModel();
        // A new notification model comes with a new sort model.
        connect(proxy, &QAbstractProxyModel::sourceModelChanged, q, [this] { connectToSortModel(); });
    }

    void connectToSortModel()
    {
        // UniqueConnection keeps a repeated call for the same sort model, made on
        // sourceModelChanged, from connecting twice.
        if (NotificationSortFilterProxyModel *sort = model ? model->sortFilterModel() : nullptr) {
            connect(sort, &NotificationSortFilterProxyModel::sortModeChanged, q, &NotificationDelegate::onSortModeChanged, Qt::UniqueConnection);
        }
    }

    // The timer exists only while sections are enabled over a model. Restarting it also stores
    // today's date, so the next check compares against now.
    void updateDateWatcherTimerState()
    {
        if (sortSectionEnabled && model) {
            if (!dateWatcher) {
                dateWatcher = new QTimer(q);
                dateWatcher->setInterval(DateCheckInterval);
                connect(dateWatcher, &QTimer::timeout, q, &NotificationDelegate::checkCurrentDate);
            }
            dateWatcher->stop();
            currentDate = todayDate();
            dateWatcher->start();
        } else {
            delete dateWatcher;
            dateWatcher = nullptr;
        }
    }

    // Names are drawn in the view's font scaled up through StyleHelper; the application font is
    // used once the view is gone.
    QFont sectionFont() const { return StyleHelper::fontScaled(view ? view->font() : QApplication::font(), 1.725); }

    // Builds the card's option as both sizeHint and paint use it: job details from the list, then
    // the view's option, then the item's data.
    NotificationWidgetStyleOption cardOption(const QStyleOptionViewItem &option, const QModelIndex &index) const
    {
        NotificationWidgetStyleOption styleOption(1);
        if (auto *list = qobject_cast<const NotificationListView *>(option.widget)) {
            styleOption.jobDetailsVisible = list->isJobDetailsExpanded(index);
        }
        styleOption.merge(option);
        styleOption.merge(index);
        return styleOption;
    }
};

// The order matters: connecting builds the maps, the label height is measured, and then the date
// watcher starts.
NotificationDelegate::NotificationDelegate(NotificationListView *view, NotificationProxyModel *model)
    : QItemDelegate(view)
    , d(std::make_unique<Private>())
{
    d->q = this;
    d->view = view;
    d->model = model;
    d->connectToModel(model);
    updateSortSectionNameLabelHeight();
    d->updateDateWatcherTimerState();
}

NotificationDelegate::~NotificationDelegate() = default;

bool NotificationDelegate::isSortSectionEnabled() const
{
    return d->sortSectionEnabled;
}

bool NotificationDelegate::isSortSectionNamesVisibled() const
{
    return d->sortSectionNamesVisible;
}

// Changing the clock changes the section ranks, so the watcher restarts with the new date and the
// maps are rebuilt.
void NotificationDelegate::setCurrentDateFunction(std::function<QDate()> today)
{
    d->today = std::move(today);
    d->updateDateWatcherTimerState();
    rebuildSortSectionMap();
}

QDate NotificationDelegate::currentDate() const
{
    return d->currentDate;
}

int NotificationDelegate::sortSectionFirstRank() const
{
    return d->firstRank;
}

QModelIndex NotificationDelegate::sortSectionFirstIndex(int rank) const
{
    return d->firstIndexes.value(rank);
}

int NotificationDelegate::sortSectionCount() const
{
    return d->firstIndexes.size();
}

int NotificationDelegate::sortSectionNameLabelHeight() const
{
    return d->nameLabelHeight;
}

// Cards are never edited in place: no editor is made, and the two methods below do nothing.
QWidget *NotificationDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(parent)
    Q_UNUSED(option)
    Q_UNUSED(index)
    return nullptr;
}

void NotificationDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    Q_UNUSED(editor)
    Q_UNUSED(index)
}

void NotificationDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    Q_UNUSED(editor)
    Q_UNUSED(option)
    Q_UNUSED(index)
}

// Looks up a cached height keyed by width, job details and font key, and lays the card out only on
// a miss. Job cards are always measured. The header band is added after the cache, so the cached
// height is the card alone.
QSize NotificationDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int width = option.rect.width();
    const bool jobDetailsVisible = [&] {
        auto *list = qobject_cast<const NotificationListView *>(option.widget);
        return list && list->isJobDetailsExpanded(index);
    }();
    const QString fontKey = option.font.key();
    int height = -1;
    using NotificationManager::Notifications;
    const bool isJob = index.data(Notifications::TypeRole).toInt() == Notifications::JobType;
    Private::MeasuredWidths *measured = nullptr;
    if (!isJob) {
        // operator[] creates an empty pair of slots on the first lookup of an item.
        measured = &d->measuredCards[QPersistentModelIndex(index)];
        for (const Private::MeasuredCard &card : *measured) {
            if (card.width == width && card.jobDetailsVisible == jobDetailsVisible && card.fontKey == fontKey) {
                height = card.height;
            }
        }
    }
    // Example: heights measured at 400 and then 385 (scroll bar shown) fill both slots, so going
    // back to 400 is a hit. A third width pushes out the older of the two.
    if (height < 0) {
        // The card is measured with the same fonts it is painted with.
        const NotificationWidgetStyleOption styleOption = d->cardOption(option, index);
        height = Render::optimizeHeightForWidth(styleOption, width);
        if (measured) {
            // The newer measurement takes the older one's place.
            (*measured)[1] = (*measured)[0];
            (*measured)[0] = {width, jobDetailsVisible, fontKey, height};
        }
    }
    // A section start also gets its band: the name label height unless it is the topmost section,
    // or SectionSpacing when names are hidden.
    if (d->sectionsApply() && d->isSectionStart(index)) {
        if (d->sortSectionNamesVisible) {
            if (isShowSectionName(index)) {
                height += d->nameLabelHeight;
            }
        } else {
            height += SectionSpacing;
        }
    }
    return QSize(width, height);
}

// Draws the card with the keyboard highlight of its actions when it is the current item. A section
// start's card is pushed below its band, and the band is then drawn above it.
void NotificationDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    NotificationWidgetStyleOption styleOption = d->cardOption(option, index);
    styleOption.loadAppIcon(index);
    if (auto *list = qobject_cast<const NotificationListView *>(option.widget)) {
        if (const NotificationWidgetSelectContextData *context = list->selectContextData(index)) {
            *styleOption.selectContext = *context;
        }
    }
    const QRect band = sectionRect(option.rect, index);
    if (!band.isValid()) {
        Render::draw(styleOption, painter);
        return;
    }
    styleOption.rect.setTop(option.rect.top() + band.height());
    Render::draw(styleOption, painter);
    drawSection(painter, band, index);
}

// Names hidden: a band SectionSpacing high, except for the first section. Names shown: a band
// nameLabelHeight high, except for the topmost section, which isShowSectionName leaves unnamed.
QRect NotificationDelegate::sectionRect(const QRect &rect, const QModelIndex &index) const
{
    if (!rect.isValid() || !index.isValid() || !d->sectionsApply() || !d->isSectionStart(index)) {
        return {};
    }
    if (!d->sortSectionNamesVisible) {
        if (d->beforeSectionCount(index) == 0) {
            return {};
        }
        // With top 100 and SectionSpacing 10, the band runs from y 100 to 109.
        return QRect(QPoint(rect.left(), rect.top()), QPoint(rect.right(), rect.top() + SectionSpacing - 1));
    }
    if (!isShowSectionName(index)) {
        return {};
    }
    return QRect(rect.left(), rect.top(), rect.width(), d->nameLabelHeight);
}

// Draws the section's name centred inside a SectionSpacing margin, or, with names hidden and
// sections above, a 3-pixel rule across the top, inset SectionSpacing on each side.
void NotificationDelegate::drawSection(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    if (!painter || !rect.isValid() || !index.isValid() || !d->sectionsApply() || !d->isSectionStart(index)) {
        return;
    }
    // Saved and restored so the font and pen do not carry over into the next item's painting.
    painter->save();
    if (d->sortSectionNamesVisible) {
        const QString name = d->model->sortFilterModel()->sortSectionRankName(d->startRank(index));
        painter->setFont(d->sectionFont());
        painter->drawText(rect.adjusted(SectionSpacing, SectionSpacing, -SectionSpacing, -SectionSpacing), Qt::AlignCenter, name);
    } else if (d->beforeSectionCount(index) > 0) {
        QPen pen = painter->pen();
        pen.setWidth(3);
        pen.setCapStyle(Qt::RoundCap);
        painter->setPen(pen);
        painter->drawLine(QPoint(rect.left() + SectionSpacing, rect.top()), QPoint(rect.right() - SectionSpacing, rect.top()));
    }
    painter->restore();
}

// Every case other than the start of the topmost section, while sections apply and names are
// shown, returns true.
bool NotificationDelegate::isShowSectionName(const QModelIndex &index) const
{
    if (!d->sortSectionEnabled || !d->model) {
        return true;
    }
    if (d->groupOpen() || d->firstIndexes.size() < 2) {
        return true;
    }
    if (!d->isSectionStart(index) || !d->sortSectionNamesVisible) {
        return true;
    }
    return d->startRank(index) != d->firstRank;
}

// For example, a section font 30 pixels high gives 30 + 2 × 10 = 50. Only the label height changes
// here; the cached card heights do not include it.
void NotificationDelegate::updateSortSectionNameLabelHeight()
{
    const int height = QFontMetrics(d->sectionFont()).height() + 2 * SectionSpacing;
    if (height != d->nameLabelHeight) {
        d->nameLabelHeight = height;
    }
}

void NotificationDelegate::forgetMeasuredCards()
{
    d->measuredCards.clear();
}

// An invalid index in sizeHintChanged makes the view lay out every row again.
void NotificationDelegate::setSortSectionEnabled(bool enabled)
{
    if (d->sortSectionEnabled == enabled) {
        return;
    }
    d->sortSectionEnabled = enabled;
    rebuildSortSectionMap();
    d->updateDateWatcherTimerState();
    Q_EMIT sizeHintChanged(QModelIndex());
    Q_EMIT sortSectionEnableChanged(enabled);
}

void NotificationDelegate::setSortSectionNamesVisibled(bool isVisibled)
{
    if (d->sortSectionNamesVisible == isVisibled) {
        return;
    }
    d->sortSectionNamesVisible = isVisibled;
    rebuildSortSectionMap();
    Q_EMIT sizeHintChanged(QModelIndex());
    Q_EMIT sortSectionNamesVisibleChanged(isVisibled);
}

// Runs after the insertion, so the persistent starts already point at their moved rows. Example:
// rank 1 starts at row 5, and a row of rank 1 is inserted at row 3. The start is now at row 6, row
// 3 precedes it, and row 3 becomes the start.
void NotificationDelegate::onModelRowsInserted(const QModelIndex &parent, int start, int end)
{
    if (parent.isValid() || !d->sectionsCounted()) {
        return;
    }
    // Only top-level rows are looked at; child rows have returned already.
    for (int row = start; row <= end; ++row) {
        const QModelIndex index = d->model->index(row, 0);
        if (!index.isValid()) {
            continue;
        }
        const int rank = d->rankOf(index);
        if (!d->firstIndexes.contains(rank)) {
            d->setSortSectionFirstIndex(rank, index);
            continue;
        }
        // A stored start that went invalid means the maps fell out of step; one rebuild brings
        // them back.
        QPersistentModelIndex first = d->firstIndexes.value(rank);
        if (!first.isValid()) {
            rebuildSortSectionMap();
            first = d->firstIndexes.value(rank);
            if (!first.isValid()) {
                continue;
            }
        }
        if (Private::precedes(index, first)) {
            d->setSortSectionFirstIndex(rank, index);
        }
    }
}

// Runs while the rows still exist. When a section's start goes, the next row takes over if it has
// the same rank; otherwise the section is dropped. A rebuild is queued in every case, and it scans
// the model again once the rows are gone.
void NotificationDelegate::onModelRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end)
{
    if (!d->sortSectionEnabled) {
        return;
    }
    // Child rows, an open group or a missing model are not followed row by row; only the queued
    // rebuild handles them.
    if (!d->model || parent.isValid() || d->groupOpen()) {
        d->sendRebuildSortSectionMap();
        return;
    }
    // Limits each signal to one rebuild however many starts turn out to be invalid.
    bool rebuilt = false;
    for (int row = start; row <= end; ++row) {
        const QModelIndex index = d->model->index(row, 0);
        if (!index.isValid()) {
            continue;
        }
        const int rank = d->rankOf(index);
        if (!d->firstIndexes.contains(rank)) {
            continue;
        }
        QPersistentModelIndex first = d->firstIndexes.value(rank);
        if (!first.isValid()) {
            if (rebuilt) {
                continue;
            }
            rebuildSortSectionMap();
            rebuilt = true;
            first = d->firstIndexes.value(rank);
            if (!first.isValid()) {
                continue;
            }
        }
        if (first != index) {
            continue;
        }
        // The row just below the removed start.
        const QModelIndex next = d->model->index(row + 1, 0);
        if (!next.isValid() || d->rankOf(next) != rank) {
            d->setSortSectionFirstIndex(rank, QModelIndex());
        } else {
            d->setSortSectionFirstIndex(rank, next);
        }
    }
    d->sendRebuildSortSectionMap();
}

void NotificationDelegate::onModelAboutToBeReset()
{
    d->clearMaps();
}

// The maps were cleared before the reset, because persistent indexes do not survive it.
void NotificationDelegate::onModelReset()
{
    rebuildSortSectionMap();
}

// A layout change can reorder rows, so any row may now start a section.
void NotificationDelegate::onLayoutChanged()
{
    rebuildSortSectionMap();
}

// The new mode changes the ranks; the watcher restarts with today's date.
void NotificationDelegate::onSortModeChanged()
{
    rebuildSortSectionMap();
    d->updateDateWatcherTimerState();
}

// Scans the top-level rows in order, so the first row met for each rank becomes its start.
void NotificationDelegate::rebuildSortSectionMap()
{
    d->clearMaps();
    // Nothing is counted while sections are off: the maps are rebuilt when
    // they are switched on again.
    if (!d->sectionsCounted()) {
        return;
    }
    // sectionsCounted has made sure that the model is set.
    const int rows = d->model->rowCount();
    for (int row = 0; row < rows; ++row) {
        const QModelIndex index = d->model->index(row, 0);
        if (!index.isValid()) {
            continue;
        }
        const int rank = d->rankOf(index);
        const auto it = d->firstIndexes.constFind(rank);
        if (it == d->firstIndexes.constEnd() || !it->isValid() || Private::precedes(index, *it)) {
            d->setSortSectionFirstIndex(rank, index);
        }
    }
}

// Compares the maps before and after the rebuild. Only a changed start needs the view to lay out
// again.
void NotificationDelegate::postRebuildSortSectionMap()
{
    const QHash<int, QPersistentModelIndex> before = d->firstIndexes;
    rebuildSortSectionMap();
    // Cleared after the rebuild, so the next removal queues another one.
    d->rebuildPosted = false;
    // The view laid its rows out before the removed rows were gone; a
    // section that moved to another row changes two rows' heights.
    if (before != d->firstIndexes) {
        Q_EMIT sizeHintChanged(QModelIndex());
    }
}

// Called by the timer every DateCheckInterval. When the day changes, invalidating the model sorts
// it again against the new date.
void NotificationDelegate::checkCurrentDate()
{
    const QDate today = d->todayDate();
    if (today == d->currentDate) {
        return;
    }
    d->currentDate = today;
    if (d->model) {
        d->model->invalidate();
    }
}
