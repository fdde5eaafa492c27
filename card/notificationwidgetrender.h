#pragma once

#include "notificationwidgetstyleoption.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

class QPainter;
class QStyle;
class QTextDocument;

// The codes of the job controls on a card.
enum JobControlAction { NoJobControlAction = 0, KillJobAction = 1, SuspendJobAction = 2, ResumeJobAction = 3 };

// Geometry, texts, hit testing and painting of one notification card, as
// pure functions of a style option: painting, sizing and mouse handling
// compute the same rectangles and cannot disagree. Nothing is cached.
//
// Rectangles outside their conditions are invalid (QRect()), paint nothing
// and hit nothing.
class NotificationWidgetRender
{
public:
    using Option = NotificationWidgetStyleOption;

    NotificationWidgetRender() = default;
    virtual ~NotificationWidgetRender() = default;

    // The card frame: the context area when one is set, else the option rect.
    static QPoint getRealOffset(const Option &option);
    static int getRealOffsetX(const Option &option);
    static int getRealOffsetY(const Option &option);
    static int getRealWidth(const Option &option);
    static int getRealHeight(const Option &option);
    static QSize getRealSize(const Option &option);
    static QStyle *getStyle(const Option &option);

    // Metrics.
    static int headContentsHeight(const Option &option);
    static int timeWidth(const Option &option);
    static int actionHeight(const Option &option);
    static int actionsHeight(const Option &option);
    static int getActionsCount(const Option &option);
    static int getActionsMaxCount();
    static int getJobInfoHeight(const Option &option);
    static int jobDetailsHeight(const Option &option);
    static int getJobActionsCount(const Option &option);
    static int jobActionsWidth(const Option &option);
    static int originNameHeight(const Option &option);
    static int bodyHeight(const Option &option);
    static int descriptionHeight(const Option &option);
    static bool isBodyImageExist(const Option &option);
    static QSize getBodyImageSize(const Option &option);
    static bool isBodyImageSizeUsable(const Option &option);
    static bool isOriginNameExist(const Option &option);
    static int optimizedWidthForActions(const Option &option, const QFont &font);
    static int targetLinesHeight(const Option &option, int lines);
    static int optimizeHeightForWidth(const Option &option, int width);

    // Rectangles.
    static QRect visualAppIconRect(const Option &option);
    static QRect visualTitleRect(const Option &option);
    static QRect visualTimeRect(const Option &option);
    static QRect visualCloseButtonRect(const Option &option);
    static QRect visualJobDetailsShowButtonRect(const Option &option);
    static QRect visualBodyRect(const Option &option);
    static QRect visualBodyRectByLinesCount(const Option &option, int lines);
    static QRect visualBodyRectByContext(const Option &option, int width);
    static QRect visualOriginNameRect(const Option &option);
    // Where the summary beside an image and the description document are
    // drawn (the description's links are hit there).
    static QRect visualSummaryRect(const Option &option);
    static QRect visualDescriptionRect(const Option &option);
    // The link under a point of the card's body, if any: looked up where the
    // description is drawn (beside the image or under the summary).
    static QString anchorAt(const Option &option, const QPoint &point);
    // The tooltip for a point of the card: the application's name over its
    // icon, or the full text of an elided title, origin or action label, or
    // (with `timeTooltip`) the creation time in full; empty for none.
    static QString tooltipTextAt(const Option &option, const QPoint &point, bool timeTooltip);
    static QRect visualActionsRect(const Option &option);
    static QRect visualActionRect(const Option &option, int index);
    static QRect visualProgressBarRect(const Option &option);
    static QRect visualJobActionsRect(const Option &option);
    static QRect visualJobActionRect(const Option &option, int number);
    static QRect visualAmountRect(const Option &option);
    static QRect visualBytesRect(const Option &option);
    static QRect visualSpeedRect(const Option &option);
    static QRect visualTopGroupIndicatorLineRect(const Option &option);
    static QRect visualBottomGroupIndicatorLineRect(const Option &option);
    static QRect visualHeadBackgroundRect(const Option &option);
    static QRect visualCenterBackgroundRect(const Option &option);

    // Hit testing.
    static int getActionIndexByPoint(const Option &option, const QPoint &point);
    static int getJobControlActionByNumber(const Option &option, int number);
    static int getJobControlActionByPoint(const Option &option, const QPoint &point);

    // Texts.
    static QString getTitleText(const Option &option);
    static QString getBytesText(const Option &option);
    static QString getAmountText(const Option &option);
    static QString getSpeedText(const Option &option);
    static QString getOriginNameText(const Option &option);
    static QString getElidedSingleLineText(const QString &text, const QFont &font, int width);
    static QString getElidedActionText(const Option &option, const QFont &font, const QString &text, int width);
    // The description document at width: the option's own body document, or
    // a new one (`created` true) that the caller deletes.
    static QTextDocument *prepareBodyDescriptionTextDocument(const Option &option, int width, bool &created);
    static bool isHtmlTextEmpty(const QString &html);
    static int textDocumentHeight(const QTextDocument *document);

    // Fonts.
    static QFont getMainFont(const Option &option);
    static QFont getTitleFont(const Option &option);
    static QFont getTimeFont(const Option &option);
    static QFont getBodyDescriptionFont(const Option &option);
    static QFont getBodyDescriptionFont(const QFont &font);
    static QFont getJobInfoFont(const Option &option);
    static QFont getOriginNameFont(const Option &option);
    static QFont getActionFont(const Option &option);

    // Colors of the current color theme.
    static QColor textColor();
    static QColor selectedColor();
    static QColor originalBackgroundColor();
    static QColor lighterBackgroundColor();
    static QColor darkerBackgroundColor();
    static QColor darkestBackgroundColor();
    static QColor criticalNotificationsColor();
    static QColor nonCriticalNotificationsColor();
    static QColor invertColor(const QColor &color);
    static QColor anchorColor();

    // Painting; each step paints only what intersects the option rect and
    // leaves the painter as it found it.
    static void draw(const Option &option, QPainter *painter);
    static void drawFrame(const Option &option, QPainter *painter);
    static void drawHeadBackground(const Option &option, QPainter *painter);
    static void drawCenterBackground(const Option &option, QPainter *painter);
    static void drawGroupIndicatorLines(const Option &option, QPainter *painter);
    static void drawHeadItems(const Option &option, QPainter *painter);
    static void drawAppIcon(const Option &option, QPainter *painter);
    static void drawTitleText(const Option &option, QPainter *painter);
    static void drawTimeText(const Option &option, QPainter *painter);
    static void drawCloseButton(const Option &option, QPainter *painter);
    static void drawJobDetailsShowButton(const Option &option, QPainter *painter);
    static void drawBody(const Option &option, QPainter *painter);
    static void drawActions(const Option &option, QPainter *painter);
    static void drawJobDetails(const Option &option, QPainter *painter);
    static void drawProgressBar(const Option &option, QPainter *painter);
    static void drawJobActions(const Option &option, QPainter *painter);
    static void drawFilesDirsText(const Option &option, QPainter *painter);
    static void drawBytesText(const Option &option, QPainter *painter);
    static void drawSpeedText(const Option &option, QPainter *painter);

private:
    static bool isCritical(const Option &option);
    static bool isSelected(const Option &option);
    static int fontHeight(const Option &option);
    static void drawIconPixmap(const Option &option, QPainter *painter, const QIcon &icon, const QSize &size, const QRect &rect);
};
