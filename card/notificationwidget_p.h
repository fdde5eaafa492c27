#pragma once

#include "notification.h"
#include "notificationwidgetstyleoption.h"

#include <QIcon>
#include <QPoint>
#include <QSize>
#include <QString>

#include <memory>

class QTextDocument;

// What a left-button press on a card hit, kept until the release decides
// whether it completes a click.
class NotificationWidgetMousePressData
{
public:
    enum PressType {
        NoPress = 0,
        ClosePress = 1,
        LinkPress = 2,
        CardPress = 3,
        ActionPress = 4,
        JobControlPress = 5,
        JobDetailsTogglePress = 6,
    };

    int pressType = NoPress;
    QString anchor;
    int actionIndex = -1;
    int jobControlAction = 0;

    // The press at point on the card, or null when it hit nothing that reacts.
    static std::unique_ptr<NotificationWidgetMousePressData> genPressData(const NotificationWidgetStyleOption &option, const QPoint &point);
    // Whether the release at point completes the press; a card press released
    // over a link becomes a link press.
    static bool checkOnRelease(NotificationWidgetMousePressData &data, const NotificationWidgetStyleOption &option, const QPoint &point);
};

class NotificationWidgetPrivate
{
public:
    explicit NotificationWidgetPrivate(int type);
    virtual ~NotificationWidgetPrivate();

    // A text document for a card's summary or body: no undo, wrapping at
    // word boundaries or anywhere, the body font.
    static QTextDocument *createTextDocument(QObject *parent);
    // Sets the link color and the text width of a card's document.
    static void updateTextDocumentWidth(QTextDocument *document, int width);

    int type;
    Notification notification;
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
    bool selected = false;
    std::unique_ptr<NotificationWidgetMousePressData> pressData;
    std::unique_ptr<NotificationWidgetSelectContextData> selectContext;
};
