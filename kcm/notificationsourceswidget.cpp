/*
 * Lists the module's filtered notification sources in a tree through a grouping proxy, and keeps
 * the configuration widget on the right pointed at a source in the unfiltered SourcesModel. setKCM
 * wires the filter model, the grouping proxy, the view's selection and the search field, and drops
 * any earlier wiring first. A queued onFirstLoadDone loads the sources once and selects the
 * module's initial source. Selection changes are mapped back through both proxies to a source
 * index. Filter inserts, removals and resets reselect or clear the row, and the removingRows flag
 * keeps the view's own row moves from changing the page.
 */
#include "notificationsourceswidget.h"

#include "ui_notificationsourceswidget.h"

#include "filterproxymodel.h"
#include "groupingsourcesdelegate.h"
#include "groupingsourcesproxymodel.h"
#include "notificationsmoduleinterface.h"
#include "sourcesmodel.h"

#include <QPointer>

namespace {
// The splitter hands out extra width in a 3:4 ratio; 70 spare pixels give 30 to the list and 40 to
// the configuration.
constexpr int sourcesStretch = 3;
constexpr int configurationStretch = 4;
} // namespace

class NotificationSourcesWidgetPrivate
{
public:
    Ui::NotificationSourcesWidget ui;
    // Not owned; null until setKCM, and every slot checks it before use.
    NotificationsModuleInterface *kcm = nullptr;
    // Owned by the module; guarded because the module may drop it first.
    QPointer<FilterProxyModel> filteredModel;
    GroupingSourcesProxyModel *groupingModel = nullptr;
    GroupingSourcesDelegate *delegate = nullptr;
    // Everything setKCM wires, so a later call can cut the old model off before it connects the
    // new one.
    QVector<QMetaObject::Connection> connections;
    // While the filter drops rows, the view moves its current row to a
    // neighbour; that is not the user's choice and must not change the page.
    bool removingRows = false;
};

NotificationSourcesWidget::NotificationSourcesWidget(QWidget *parent)
    : QWidget(parent)
    , d(new NotificationSourcesWidgetPrivate)
{
    d->ui.setupUi(this);
    d->ui.splitter->setStretchFactor(0, sourcesStretch);
    d->ui.splitter->setStretchFactor(1, configurationStretch);
    d->ui.treeViewSources->setHeaderHidden(true);

    d->groupingModel = new GroupingSourcesProxyModel(this);
    d->delegate = new GroupingSourcesDelegate(this);
    d->ui.treeViewSources->setItemDelegate(d->delegate);

    // Queued so it runs after the constructor returns and the owner has had the chance to call
    // setKCM; if it still has no module, it does nothing.
    QMetaObject::invokeMethod(this, &NotificationSourcesWidget::onFirstLoadDone, Qt::QueuedConnection);
}

NotificationSourcesWidget::~NotificationSourcesWidget() = default;

void NotificationSourcesWidget::setKCM(NotificationsModuleInterface *kcm)
{
    for (const auto &connection : std::as_const(d->connections)) {
        disconnect(connection);
    }
    d->connections.clear();
    d->kcm = kcm;
    // A null module, or one without a filter model, leaves the view empty.
    d->filteredModel = kcm ? kcm->filteredModel() : nullptr;

    GroupingSourcesView *view = d->ui.treeViewSources;
    if (!d->filteredModel) {
        view->setModel(nullptr);
        d->groupingModel->setSourceModel(nullptr);
    } else {
        // Connected before the grouping proxy is, so that the flag is up
        // before the proxy removes its rows.
        d->connections = {
            connect(d->filteredModel, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { d->removingRows = true; }),
        };
        // The view must get its model before the selection connection below, because the view
        // creates its selection model in setModel.
        d->groupingModel->setSourceModel(d->filteredModel);
        view->setModel(d->groupingModel);
        d->connections += {
            connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, &NotificationSourcesWidget::onCurrentChanged),
            connect(d->filteredModel, &QAbstractItemModel::rowsInserted, this, &NotificationSourcesWidget::updateCurrentIndex),
            connect(d->filteredModel,
                    &QAbstractItemModel::rowsRemoved,
                    this,
                    [this] {
                        // Cleared before updateCurrentIndex so the reselection it makes reaches
                        // the page normally.
                        d->removingRows = false;
                        updateCurrentIndex();
                    }),
            connect(d->filteredModel, &QAbstractItemModel::modelReset, this, &NotificationSourcesWidget::resetCurrentIndex),
            connect(d->ui.searchEdit, &SearchEdit::textChanged, d->filteredModel, &FilterProxyModel::setQuery),
        };
    }
    d->ui.widgetApplicationConfiguration->setKCM(kcm);
}

NotificationsModuleInterface *NotificationSourcesWidget::kcm() const
{
    return d->kcm;
}

void NotificationSourcesWidget::onFirstLoadDone()
{
    if (!d->kcm || !d->filteredModel) {
        return;
    }
    SourcesModel *sources = d->kcm->sourcesModel();
    if (!sources) {
        return;
    }
    // Loaded before the lookups below, which search the loaded sources.
    sources->load();

    ApplicationConfigurationWidget *configuration = d->ui.widgetApplicationConfiguration;
    // The desktop entry wins; the notifyrc name is only the fallback when no source matches the
    // entry.
    QPersistentModelIndex initial = sources->persistentIndexForDesktopEntry(d->kcm->initialDesktopEntry());
    if (!initial.isValid()) {
        initial = sources->persistentIndexForNotifyRcName(d->kcm->initialNotifyRcName());
    }
    if (initial.isValid()) {
        configuration->setRootIndex(initial);
        // Needs the notifyrc name even when the source was found by desktop entry.
        if (!d->kcm->initialEventId().isEmpty() && !d->kcm->initialNotifyRcName().isEmpty()) {
            configuration->configureEvents(d->kcm->initialEventId());
        }
    }

    // The requested source stays selected; without one the first application is.
    GroupingSourcesView *view = d->ui.treeViewSources;
    QModelIndex current;
    if (initial.isValid()) {
        // Invalid when the search filter hides the source.
        current = d->groupingModel->mapFromSource(d->filteredModel->mapFromSource(initial));
    }
    if (!current.isValid()) {
        // Stays invalid when there are no groups or the first group is empty, and then nothing is
        // selected.
        const QModelIndex firstGroup = d->groupingModel->index(0, 0);
        if (d->groupingModel->rowCount(firstGroup) > 0) {
            current = d->groupingModel->index(0, 0, firstGroup);
        }
    }
    if (current.isValid()) {
        // This fires onCurrentChanged, which sets the same root index again.
        view->setCurrentIndex(current);
    }
}

void NotificationSourcesWidget::onCurrentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    Q_UNUSED(previous)
    if (d->removingRows) {
        return;
    }
    QModelIndex source;
    if (d->filteredModel) {
        // An invalid current row maps to an invalid source, which clears the configuration side.
        source = d->filteredModel->mapToSource(d->groupingModel->mapToSource(current));
    }
    d->ui.widgetApplicationConfiguration->setRootIndex(source);
}

void NotificationSourcesWidget::updateCurrentIndex()
{
    GroupingSourcesView *view = d->ui.treeViewSources;
    // There is no selection model until setKCM has given the view a model.
    if (!view->selectionModel()) {
        return;
    }
    // Held as an index of the unfiltered source model, so it survives filtering.
    const QModelIndex root = d->ui.widgetApplicationConfiguration->rootIndex();
    QModelIndex row;
    if (root.isValid() && d->filteredModel) {
        row = d->groupingModel->mapFromSource(d->filteredModel->mapFromSource(root));
    }
    if (row.isValid()) {
        // Selecting the row it already shows changes nothing on the right.
        view->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    } else {
        // Only the selection goes: the page keeps the source it shows.
        const QSignalBlocker blocker(view->selectionModel());
        // Blocked so onCurrentChanged does not see an invalid row and clear the page.
        view->selectionModel()->clear();
        // With its signals blocked, the selection model cannot tell the view to repaint, so the
        // view is repainted here.
        view->viewport()->update();
    }
}

void NotificationSourcesWidget::resetCurrentIndex()
{
    // The reset invalidated the old root; the selection is cleared without signals for the same
    // reason as in updateCurrentIndex.
    d->ui.widgetApplicationConfiguration->resetRootIndex();
    if (d->ui.treeViewSources->selectionModel()) {
        const QSignalBlocker blocker(d->ui.treeViewSources->selectionModel());
        d->ui.treeViewSources->selectionModel()->clear();
    }
}
