#pragma once

#include <QDateTime>
#include <QIcon>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QStringList>
#include <QStyleOption>

class NotificationWidget;
class NotificationWidgetPrivate;
class QModelIndex;
class QTextDocument;

// Keyboard selection inside a card: whether the card has the focus, and the
// highlighted action button (-1 none).
struct NotificationWidgetSelectContextData
{
    int active = 0;
    int actionIndex = -1;
    void clear();
};

// Everything needed to measure, paint and hit-test one notification card:
// the notification's data, the card's configuration and the keyboard
// selection. A pop-up card fills it from its widget, the center's list from
// a model row, so both draw the same card.
class NotificationWidgetStyleOption : public QStyleOption
{
public:
    enum { Type = SO_CustomBase + 0x4e57 };

    explicit NotificationWidgetStyleOption(int version = 1);
    NotificationWidgetStyleOption(const NotificationWidgetStyleOption &other);
    NotificationWidgetStyleOption(NotificationWidgetStyleOption &&other) noexcept;
    NotificationWidgetStyleOption &operator=(const NotificationWidgetStyleOption &other);
    NotificationWidgetStyleOption &operator=(NotificationWidgetStyleOption &&other) noexcept;
    ~NotificationWidgetStyleOption();

    // Copies the base part (rect, state, palette, font metrics, style object, direction).
    void merge(const QStyleOption &other);
    // The notification fields of a model row.
    void merge(const QModelIndex &index);
    // The base part, the notification and the configuration of a card widget.
    void init(const NotificationWidget *widget);
    // Chooses appIcon from the row's icon name or application icon name.
    void loadAppIcon(const QModelIndex &index);

    static void updatePrivateData(NotificationWidgetPrivate *d, const NotificationWidgetStyleOption &option);
    static void updateOptionFromPrivateData(NotificationWidgetStyleOption &option, const NotificationWidgetPrivate *d);

    // The application icon for an icon name: the user's own icon folders,
    // then the icon theme, then the default application icon.
    static QIcon iconForName(const QString &name);

    bool isKillable() const;
    bool isSuspendable() const;
    bool isJobDetailsButtonVisible() const;
    // Recomputes jobDetailsLinesCount from the transfer counters.
    void updateJobDetailsLinesCount();

    // Texts are kept short enough to lay out at once whatever a sender
    // sends: a card shows the start of a body of at most 1000 characters and
    // 50 tags, and of a line of at most 1024 characters, marked with "…".
    static QString shortenedBody(const QString &body);
    static QString shortenedLine(const QString &text);

    QString applicationName;
    QString summary;
    QImage image;
    QString body;
    QString originName;
    int urgency = 0;
    QDateTime created;
    bool isGroup = false;
    int groupNotificationsCount = 0;
    int groupJobsCount = 0;
    int groupCompletedJobsCount = 0;
    int groupJobsPecentages = 0;
    QStringList actionLabels;
    bool isJob = false;
    int jobState = 0;
    int percentage = 0;
    int capabilities = 0;
    bool hasDetails = false;
    int jobDetailsLinesCount = 0;
    quint64 speed = 0;
    quint64 processedBytes = 0;
    quint64 processedDirectories = 0;
    quint64 processedFiles = 0;
    quint64 totalBytes = 0;
    quint64 totalDirectories = 0;
    quint64 totalFiles = 0;
    QSize contextRealSize = QSize(-1, -1);
    QPoint contextOffset = QPoint(0, 0);
    QSize iconSize = QSize(20, 20);
    QIcon appIcon;
    int horizontalSpacing = 6;
    int verticalSpacing = 6;
    QSize jobActionSize = QSize(32, 32);
    int groupIndicatorInset = 10;
    int groupIndicatorHeight = 4;
    QTextDocument *bodyTextDocument = nullptr;
    bool actionsVisible = true;
    Qt::Orientation actionsOrientation = Qt::Vertical;
    int buttonPadding = 4;
    bool closeButtonVisible = true;
    bool jobDetailsVisible = false;
    NotificationWidgetSelectContextData *selectContext;

private:
    void copyFields(const NotificationWidgetStyleOption &other);
};
