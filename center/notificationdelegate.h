#pragma once

#include <QItemDelegate>

#include <functional>
#include <memory>

class NotificationListView;
class NotificationProxyModel;
class QDate;

// Sizes and paints the cards of the center's list through the card renderer,
// and puts a section header above the first item of each sort section (the
// days of the date sort, the critical notifications) when the list shows
// more than one section.
//
// The first item of every section is kept in a map that follows insertions
// and removals as they happen and is rebuilt when the model resets, changes
// its layout or changes its sort mode. A timer notices when the date changes
// under an open list and re-sorts, so that "Today" becomes "Yesterday".
class NotificationDelegate : public QItemDelegate
{
    Q_OBJECT
    Q_PROPERTY(bool isSortSectionEnabled READ isSortSectionEnabled WRITE setSortSectionEnabled NOTIFY sortSectionEnableChanged)
    Q_PROPERTY(bool isSortSectionNamesVisibled READ isSortSectionNamesVisibled WRITE setSortSectionNamesVisibled NOTIFY sortSectionNamesVisibleChanged)

public:
    // The rank of "no section".
    static constexpr int NoSortSection = 2147483647;
    // The band of a section start while names are hidden, and the margin of
    // a section's name and rule.
    static constexpr int SectionSpacing = 10;
    // How often the date is checked, in milliseconds.
    static constexpr int DateCheckInterval = 30000;

    NotificationDelegate(NotificationListView *view, NotificationProxyModel *model);
    ~NotificationDelegate() override;

    bool isSortSectionEnabled() const;
    bool isSortSectionNamesVisibled() const;

    // The date the sections are counted from; today's date unless a test
    // sets its own clock.
    void setCurrentDateFunction(std::function<QDate()> today);
    QDate currentDate() const;

    // The smallest section rank present (NoSortSection when there is none),
    // and the item that starts the section of a rank (invalid when none).
    int sortSectionFirstRank() const;
    QModelIndex sortSectionFirstIndex(int rank) const;
    int sortSectionCount() const;
    int sortSectionNameLabelHeight() const;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // The header band at the top of an item's rect, or an invalid rect when
    // the item has none.
    QRect sectionRect(const QRect &rect, const QModelIndex &index) const;
    void drawSection(QPainter *painter, const QRect &rect, const QModelIndex &index) const;
    // False only for the start of the topmost section while sections apply
    // and names are shown: that section goes without a name.
    bool isShowSectionName(const QModelIndex &index) const;

    // Measures the section font anew; the window calls it when its font changes.
    void updateSortSectionNameLabelHeight();
    // Measures every card afresh (the theme or the card settings changed).
    void forgetMeasuredCards();

Q_SIGNALS:
    void sortSectionEnableChanged(bool isEnabled);
    void sortSectionNamesVisibleChanged(bool);

public Q_SLOTS:
    void setSortSectionEnabled(bool);
    void setSortSectionNamesVisibled(bool isVisibled);

protected Q_SLOTS:
    virtual void onModelRowsInserted(const QModelIndex &parent, int start, int end);
    virtual void onModelRowsAboutToBeRemoved(const QModelIndex &parent, int start, int end);
    virtual void onModelAboutToBeReset();
    virtual void onModelReset();
    virtual void onLayoutChanged();
    virtual void onSortModeChanged();

public Q_SLOTS:
    void rebuildSortSectionMap();
    void postRebuildSortSectionMap();
    void checkCurrentDate();

private:
    class Private;
    std::unique_ptr<Private> d;
};
