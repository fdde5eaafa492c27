/*
 * Works out the geometry, texts, fonts and colors of a notification card from a style option, and
 * paints and hit-tests it. Every rectangle is measured inside a frame: the context offset and size
 * when both context dimensions are non-negative, otherwise option.rect. The parts are stacked as
 * head (icon, title, time, close or job-details button), body (image, summary, description, origin
 * name), then actions or job details, then group indicator lines at the bottom. The body is laid
 * out again by layoutBody() each time one of its rectangles is asked for or painted. The
 * description can use the card's own text document, which is reloaded only when its text key
 * changes, or a temporary document that is deleted afterwards. Painting, anchor lookup and
 * tooltips all call the same rectangle functions, so a click lands where the part was drawn.
 */
#include "notificationwidgetrender.h"

#include "elidedhtmltextdocument.h"
#include "notificationtextdocument.h"
#include "notificationwidget_p.h"

#include <resources.h>
#include <settings.h>
#include <stylehelper.h>
#include <veskcolortheme.h>

#include <notificationmanager/notifications.h>

#include <KLocalizedString>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QLocale>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionProgressBar>
#include <QTextDocument>
#include <QWidget>

#include <cmath>
#include <memory>

using NotificationManager::Notifications;

namespace {
// The height of the band at the top of the body where the image is centered vertically. It also
// caps the image width and is the smallest body height whenever an image is usable. A 64x32 image
// is drawn 16 pixels below the body top.
const int imageBandHeight = 64;
// The pixmap side asked for the close and job-details icons; they are centered in a head-height
// square.
const int closeIconSide = 16;

// Rounds toward zero: 2.7 gives 2, -2.7 gives -2.
int truncated(double value)
{
    return int(std::trunc(value));
}

// Rounds up, so a height of 15.2 gives 16 and no text row is cut off.
int roundedUp(double value)
{
    return int(std::ceil(value));
}

// Rounds to the nearest integer, halves away from zero (2.5 gives 3).
int rounded(double value)
{
    return int(std::round(value));
}

// Read from the settings singleton on every color call, so a theme change shows at the next paint.
const VeskColorTheme &theme()
{
    return Settings::instance()->colorTheme();
}

// The summary of a card with an image, measured in the title font.
std::unique_ptr<QTextDocument> summaryDocument(const NotificationWidgetStyleOption &option, int width)
{
    // Created without a parent so that the unique_ptr alone owns and deletes it;
    // createTextDocument's body font is then replaced by the title font.
    std::unique_ptr<QTextDocument> document(NotificationWidgetPrivate::createTextDocument(nullptr));
    document->setDefaultFont(NotificationWidgetRender::getTitleFont(option));
    NotificationWidgetPrivate::updateTextDocumentWidth(document.get(), width);
    // Loaded as plain text, so any markup in a summary shows literally.
    document->setPlainText(option.summary);
    return document;
}

// The description document at width (see prepareBodyDescriptionTextDocument()).
// A card's own document is loaded again only when what it shows changes (its
// text or its link style); with keepShortened, a text shortened to fit the
// card is kept as it is, as painting and mouse handling need it.
QTextDocument *prepareDescription(const NotificationWidgetStyleOption &option, int width, bool &created, bool keepShortened)
{
    // A card's own document already has its link style, so only its width is changed; a new
    // document gets both through updateTextDocumentWidth(). The document's QObject type is left as
    // it is.
    QTextDocument *document = option.bodyTextDocument;
    // Tells the caller it owns the returned document and must delete it.
    created = !document;
    if (document) {
        document->setTextWidth(width);
    } else {
        document = NotificationWidgetPrivate::createTextDocument(nullptr);
        NotificationWidgetPrivate::updateTextDocumentWidth(document, width);
    }
    // Only a NotificationTextDocument can remember what it loaded; any other card document is
    // reloaded on every call.
    auto *own = created ? nullptr : qobject_cast<NotificationTextDocument *>(document);

    QString text;
    bool plain = true;
    // The kind letter goes into the cache key: 'g' group summary, 'o' text beside an image and
    // summary, 'n' text on its own. Two cards with the same text but a different kind then load
    // differently.
    QChar kind = QLatin1Char('g');
    if (option.isGroup) {
        // A group shows counts, not a body. With 5 notifications, 3 jobs of which 1 is done, at
        // 40%, it gets the lines "Group notifications: 5", "Application progress: 1 / 3" and
        // "Overall progress: 40 / 100%"; once all 3 are done the third line is dropped, and at 0%
        // it shows "∞%".
        QStringList lines {i18n("Group notifications: %1", option.groupNotificationsCount)};
        if (option.groupJobsCount != 0) {
            lines << i18n("Application progress: %1 / %2", option.groupCompletedJobsCount, option.groupJobsCount);
            if (option.groupCompletedJobsCount != option.groupJobsCount) {
                lines << (option.groupJobsPecentages != 0 ? i18n("Overall progress: %1 / 100%", option.groupJobsPecentages) : i18n("Overall progress: ∞%"));
            }
        }
        text = lines.join(QLatin1Char('\n'));
    } else {
        text = option.body.trimmed();
        // A card with an image and a summary needs no text.
        const bool textOptional = !option.image.isNull() && !option.summary.isEmpty();
        // Returns without loading any text; a newly created document is then empty, so
        // textDocumentHeight() gives 0 and no description rectangle is laid out.
        if (text.isEmpty() && textOptional) {
            return document;
        }
        // A non-empty body is always loaded as HTML; only the placeholder is loaded as plain text.
        plain = text.isEmpty();
        if (plain) {
            text = i18n("Notification text missing");
        }
        kind = textOptional ? QLatin1Char('o') : QLatin1Char('n');
    }
    // The default stylesheet carries the link style, so a link color change alters the key and
    // reloads the text even when the body is the same.
    const QString key = kind + document->defaultStyleSheet() + QLatin1Char('\n') + text;
    // Reuse needs a matching key and either a caller that wants a shortened text kept or a text
    // that was never shortened. Measuring passes keepShortened false, so it reloads and sees the
    // full height.
    if (own && own->loadedKey() == key && (keepShortened || own->shortenedFor().isEmpty())) {
        return document;
    }
    if (plain) {
        document->setPlainText(text);
    } else {
        document->setHtml(text);
        // HTML that renders to nothing, such as a lone line break, gets the placeholder only when
        // the text is the card's sole content; beside an image and summary it stays empty.
        if (kind == QLatin1Char('n') && document->toPlainText().trimmed().isEmpty()) {
            document->setPlainText(i18n("Notification text missing"));
        }
    }
    // The key is stored only after loading, so a later call with the same inputs skips the work.
    if (own) {
        own->setLoadedKey(key);
    }
    return document;
}

// Where the parts of a card's body go, and the documents that show them.
struct BodyLayout
{
    // The body rectangle from visualBodyRect(); the other rectangles stay invalid (QRect()) for
    // any part that is not shown.
    QRect body;
    QRect image;
    QRect summary;
    QRect description;
    QRect origin;
    // Owned here; set only when the summary is shown in the body.
    std::unique_ptr<QTextDocument> summaryDocument;
    // Either the card's own document or a temporary one; deleted by the destructor only when
    // descriptionCreated is true.
    QTextDocument *descriptionDocument = nullptr;
    bool descriptionCreated = false;
    // The document margins rounded up. Stacked parts overlap by these margins so that two margins
    // are not left as a gap between them.
    int summaryMargin = 0;
    int descriptionMargin = 0;

    BodyLayout() = default;
    // Copying is forbidden so that an owned description document is never deleted twice.
    BodyLayout(const BodyLayout &) = delete;
    BodyLayout &operator=(const BodyLayout &) = delete;
    ~BodyLayout()
    {
        if (descriptionCreated) {
            delete descriptionDocument;
        }
    }
};

// Places the image at the body's top left, the summary beside it, the description under the
// summary and the origin name under the last text part. Each text part is shortened to fit the
// room left in the body rectangle. The card's own description document may be reloaded or
// shortened as a side effect.
void layoutBody(const NotificationWidgetStyleOption &option, BodyLayout &layout)
{
    using Render = NotificationWidgetRender;
    const int hs = option.horizontalSpacing;
    const int fh = option.fontMetrics.height();
    const QRect &b = layout.body = Render::visualBodyRect(option);
    const bool originShown = Render::isOriginNameExist(option);
    const int originHeight = Render::originNameHeight(option);

    const QSize imageSize = Render::getBodyImageSize(option);
    if (!option.isGroup && Render::isBodyImageSizeUsable(option)) {
        // Only for a non-group card whose scaled image has both sides of at least 1 pixel.
        layout.image = QRect(b.left(), b.top() + (imageBandHeight - imageSize.height()) / 2, imageSize.width(), imageSize.height());
    }
    const bool imageShown = layout.image.isValid();

    // The summary moves into the body only when a non-null image exists; getTitleText() then shows
    // the application name in the head. A 1000x5 image scales to 64x0, is not drawn, and the
    // summary then starts at the body's left edge.
    if (Render::isBodyImageExist(option) && !option.summary.isEmpty()) {
        const int left = imageShown ? layout.image.right() + hs : b.left();
        // b.right() is left + width - 1, so with an image this equals body width - image width -
        // spacing: 300 - 64 - 6 gives 230, the same as the description width below.
        const int width = imageShown ? b.right() - left : b.width();
        layout.summaryDocument = summaryDocument(option, width);
        int summaryHeight = Render::textDocumentHeight(layout.summaryDocument.get());
        if (summaryHeight >= 1) {
            int available = b.height();
            if (!Render::isHtmlTextEmpty(option.body)) {
                // Keeps one line free for the description when the body has visible text.
                available -= roundedUp(fh * 0.975);
            }
            if (originShown) {
                // The origin line overlaps both margins of the summary document, so only its
                // height minus those margins is taken: 13 - 2 * 4 leaves 5 pixels.
                available = truncated(available - (originHeight - 2 * layout.summaryDocument->documentMargin()));
            }
            // Shortened only when too tall; updateElideText() returning true means the text
            // changed, so the height is measured again.
            if (available < summaryHeight && ElidedHtmlTextDocument::updateElideText(layout.summaryDocument.get(), option.summary, available, Qt::PlainText)) {
                summaryHeight = Render::textDocumentHeight(layout.summaryDocument.get());
            }
            layout.summary = QRect(left, b.top(), width, summaryHeight);
            layout.summaryMargin = roundedUp(layout.summaryDocument->documentMargin());
        }
    }
    const bool summaryShown = layout.summary.isValid();

    // A group description uses the full body width. Otherwise it takes the summary's width under a
    // summary, or the room beside the image.
    int descriptionWidth = b.width();
    if (!option.isGroup) {
        if (summaryShown) {
            descriptionWidth = layout.summary.width();
        } else if (imageShown) {
            descriptionWidth = b.width() - layout.image.width() - hs;
        }
    }
    // keepShortened is true so that text shortened on an earlier pass is not reloaded in full
    // before being shortened again.
    layout.descriptionDocument = prepareDescription(option, descriptionWidth, layout.descriptionCreated, true);
    auto *own = layout.descriptionCreated ? nullptr : qobject_cast<NotificationTextDocument *>(layout.descriptionDocument);
    layout.descriptionMargin = roundedUp(layout.descriptionDocument->documentMargin());
    const int sm = layout.summaryMargin;
    const int dm = layout.descriptionMargin;

    QPoint descriptionTopLeft = b.topLeft();
    if (!option.isGroup) {
        if (summaryShown) {
            // Starts sm + dm pixels above the summary's last row, so the summary's bottom margin
            // and the description's top margin share the same space.
            descriptionTopLeft = QPoint(layout.summary.left(), layout.summary.bottom() - sm - dm);
        } else if (imageShown) {
            descriptionTopLeft = QPoint(layout.image.right() + hs, b.top());
        }
    }
    // Zero for an empty or whitespace-only document; the origin name then falls back to the
    // summary or the image.
    int descriptionHeight = Render::textDocumentHeight(layout.descriptionDocument);
    if (descriptionHeight >= 1) {
        if (!option.isGroup) {
            int available = b.height();
            if (summaryShown) {
                // Only the summary's visible part, without the shared margins, takes room from the
                // description.
                available -= layout.summary.height() - sm - dm;
            }
            if (originShown) {
                available = truncated(available - (originHeight - 2 * layout.descriptionDocument->documentMargin()));
            }
            // A card's own document keeps its shortened text while the card
            // keeps its size.
            const QString bounds = QStringLiteral("%1x%2").arg(descriptionWidth).arg(available);
            // The text was shortened for other bounds, for example "230x80" when the card now
            // gives "230x100". The key is dropped and the full text reloaded and measured, so it
            // can be shortened again for the new size.
            if (own && !own->shortenedFor().isEmpty() && own->shortenedFor() != bounds) {
                own->forgetLoaded();
                prepareDescription(option, descriptionWidth, layout.descriptionCreated, false);
                descriptionHeight = Render::textDocumentHeight(layout.descriptionDocument);
            }
            // True when the document already holds text shortened for exactly these bounds, so it
            // is not shortened a second time.
            const bool shortenedAlready = own && own->shortenedFor() == bounds;
            if (!shortenedAlready && available < descriptionHeight) {
                // Shortened from option.body as rich text, so the links stay inside the text that
                // is kept.
                if (ElidedHtmlTextDocument::updateElideText(layout.descriptionDocument, option.body, available, Qt::RichText)) {
                    descriptionHeight = Render::textDocumentHeight(layout.descriptionDocument);
                }
                if (own) {
                    // The bounds are recorded whatever updateElideText() returns, so the next pass
                    // at this size does not try again.
                    own->setShortenedFor(bounds);
                }
            }
        }
        // A group description is never shortened; it is clipped when drawn.
        layout.description = QRect(descriptionTopLeft, QSize(descriptionWidth, descriptionHeight));
    }

    if (originShown) {
        if (layout.description.isValid()) {
            // Placed inside the description's side margins, starting dm above its last row so it
            // overlaps the bottom margin.
            layout.origin = QRect(layout.description.left() + dm, layout.description.bottom() - dm, layout.description.width() - 2 * dm, originHeight);
        } else if (summaryShown) {
            layout.origin = QRect(layout.summary.left(), layout.summary.bottom() - sm, layout.summary.width() - 2 * sm, originHeight);
        } else if (imageShown) {
            layout.origin = QRect(layout.image.right() + hs, b.top(), b.width() - layout.image.width() - hs, originHeight);
        } else {
            // With no image or text shown, the origin name is centered vertically in the whole
            // body.
            layout.origin = b;
        }
    }
}

// A rectangle drawn as QPainter::drawRect() draws it with a one pixel pen
// (one pixel wider and higher than the rect), but with fills: stroking the
// outline costs a hundred times more.
void drawOutlinedRect(QPainter *painter, const QRect &rect, const QColor &pen, const QColor &brush)
{
    // One pixel wider and higher, as drawRect() paints it: a rect at (0,0) of size 10x5 covers x
    // 0..10 and y 0..5.
    const QRect outer(rect.topLeft(), QSize(rect.width() + 1, rect.height() + 1));
    painter->fillRect(outer, brush);
    // The four one-pixel edges are filled over the brush fill, top, bottom, left and right.
    painter->fillRect(QRect(outer.left(), outer.top(), outer.width(), 1), pen);
    painter->fillRect(QRect(outer.left(), outer.bottom(), outer.width(), 1), pen);
    painter->fillRect(QRect(outer.left(), outer.top(), 1, outer.height()), pen);
    painter->fillRect(QRect(outer.right(), outer.top(), 1, outer.height()), pen);
}

// Paints a document at the rectangle's top left, clipped to the rectangle, with the theme text
// color; a cursor position of -1 draws no cursor.
void drawDocument(QPainter *painter, QTextDocument *document, const QRect &rect)
{
    painter->save();
    painter->translate(rect.topLeft());
    // The clip is in translated coordinates, and IntersectClip keeps the card-wide clip set by
    // draw().
    painter->setClipRect(QRect(QPoint(0, 0), rect.size()), Qt::IntersectClip);
    QAbstractTextDocumentLayout::PaintContext context;
    context.cursorPosition = -1;
    context.palette.setColor(QPalette::Text, NotificationWidgetRender::textColor());
    document->documentLayout()->draw(painter, context);
    painter->restore();
}
} // namespace

// Frame.

QPoint NotificationWidgetRender::getRealOffset(const Option &option)
{
    // See getRealOffsetX() and getRealOffsetY().
    return QPoint(getRealOffsetX(option), getRealOffsetY(option));
}

// A context size with both dimensions non-negative means a context frame is set; the default
// (-1,-1) falls back to option.rect. The same test picks the Y offset, width and height.
int NotificationWidgetRender::getRealOffsetX(const Option &option)
{
    return option.contextRealSize.width() >= 0 && option.contextRealSize.height() >= 0 ? option.contextOffset.x() : option.rect.left();
}

int NotificationWidgetRender::getRealOffsetY(const Option &option)
{
    return option.contextRealSize.width() >= 0 && option.contextRealSize.height() >= 0 ? option.contextOffset.y() : option.rect.top();
}

int NotificationWidgetRender::getRealWidth(const Option &option)
{
    return option.contextRealSize.width() >= 0 && option.contextRealSize.height() >= 0 ? option.contextRealSize.width() : option.rect.width();
}

int NotificationWidgetRender::getRealHeight(const Option &option)
{
    return option.contextRealSize.width() >= 0 && option.contextRealSize.height() >= 0 ? option.contextRealSize.height() : option.rect.height();
}

QSize NotificationWidgetRender::getRealSize(const Option &option)
{
    return QSize(getRealWidth(option), getRealHeight(option));
}

// The widget's own style when styleObject is a QWidget, otherwise the application style.
QStyle *NotificationWidgetRender::getStyle(const Option &option)
{
    if (const auto *widget = qobject_cast<const QWidget *>(option.styleObject)) {
        return widget->style();
    }
    return QApplication::style();
}

// Metrics.

int NotificationWidgetRender::fontHeight(const Option &option)
{
    return option.fontMetrics.height();
}

// The taller of the icon and one title line: icon 20 and font height 18 give max(20, ceil(17.55))
// = 20.
int NotificationWidgetRender::headContentsHeight(const Option &option)
{
    return qMax(option.iconSize.height(), roundedUp(fontHeight(option) * 0.975));
}

// The width of "HH:MM" in the option font scaled by 0.825, the time font's scale factor: an
// advance of 50 gives 41.
int NotificationWidgetRender::timeWidth(const Option &option)
{
    return truncated(option.fontMetrics.horizontalAdvance(QStringLiteral("HH:MM")) * 0.825);
}

// A font height of 16 gives round(16 * 1.875 * 0.8) = 24.
int NotificationWidgetRender::actionHeight(const Option &option)
{
    return rounded(fontHeight(option) * 1.875 * 0.8);
}

// A horizontal row is one action high. Vertical buttons are stacked with horizontalSpacing between
// them: 3 actions of 24 with a spacing of 6 give 84.
int NotificationWidgetRender::actionsHeight(const Option &option)
{
    const int count = getActionsCount(option);
    if (count == 0) {
        return 0;
    }
    if (option.actionsOrientation == Qt::Horizontal) {
        return actionHeight(option);
    }
    return count * actionHeight(option) + (count - 1) * option.horizontalSpacing;
}

int NotificationWidgetRender::getActionsCount(const Option &option)
{
    // A group has no actions; at most getActionsMaxCount() labels are shown.
    return option.isGroup ? 0 : qMin(int(option.actionLabels.size()), getActionsMaxCount());
}

int NotificationWidgetRender::getActionsMaxCount()
{
    return 5;
}

int NotificationWidgetRender::getJobInfoHeight(const Option &option)
{
    return truncated(fontHeight(option) * 0.975);
}

// The job action row plus either every detail line with its spacing or one spacing when collapsed:
// 32 + (15 + 6) * 3 = 95 when open, 38 when closed.
int NotificationWidgetRender::jobDetailsHeight(const Option &option)
{
    const int p = option.jobActionSize.height();
    return p + (option.jobDetailsVisible ? (getJobInfoHeight(option) + option.verticalSpacing) * option.jobDetailsLinesCount : option.verticalSpacing);
}

int NotificationWidgetRender::getJobActionsCount(const Option &option)
{
    // One button for suspend/resume and one for kill.
    return (option.isSuspendable() ? 1 : 0) + (option.isKillable() ? 1 : 0);
}

int NotificationWidgetRender::jobActionsWidth(const Option &option)
{
    // Each job button counts its padding on both sides.
    return getJobActionsCount(option) * (option.jobActionSize.width() + 2 * option.buttonPadding);
}

int NotificationWidgetRender::originNameHeight(const Option &option)
{
    return roundedUp(fontHeight(option) * 0.8);
}

// The card height minus the head and four spacings, then minus the group lines, the action rows
// with their spacings, and the job details less two spacings. For example 200 - 20 - 24 = 156,
// minus 24 + 12 for actions gives 120, minus 38 - 12 for closed job details gives 94.
int NotificationWidgetRender::bodyHeight(const Option &option)
{
    const int vs = option.verticalSpacing;
    int height = getRealHeight(option) - headContentsHeight(option) - 4 * vs;
    if (option.isGroup) {
        return height - 2 * option.groupIndicatorHeight;
    }
    if (option.actionsVisible && actionsHeight(option) != 0) {
        height -= actionsHeight(option) + 2 * vs;
    }
    if (option.isJob) {
        height -= jobDetailsHeight(option) - 2 * vs;
    }
    return height;
}

int NotificationWidgetRender::descriptionHeight(const Option &option)
{
    // The origin line is taken off only for a card whose summary sits in the body beside an image.
    const bool withOrigin = !option.isGroup && isBodyImageExist(option) && !option.summary.isEmpty() && isOriginNameExist(option);
    return bodyHeight(option) - (withOrigin ? originNameHeight(option) : 0);
}

bool NotificationWidgetRender::isBodyImageExist(const Option &option)
{
    return !option.isGroup && !option.image.isNull();
}

// The width is capped at 64 and the height is scaled with it in 64-bit arithmetic, so large sizes
// do not overflow. 128x96 gives 64x48, 32x100 stays 32x100, and a null image gives (-1,-1).
QSize NotificationWidgetRender::getBodyImageSize(const Option &option)
{
    if (option.image.isNull() || option.image.width() < 1) {
        return QSize(-1, -1);
    }
    const int width = qMin(option.image.width(), imageBandHeight);
    return QSize(width, int(qint64(option.image.height()) * width / option.image.width()));
}

// False for a null image and for one whose scaled height rounds down to 0.
bool NotificationWidgetRender::isBodyImageSizeUsable(const Option &option)
{
    const QSize size = getBodyImageSize(option);
    return size.width() >= 1 && size.height() >= 1;
}

bool NotificationWidgetRender::isOriginNameExist(const Option &option)
{
    return !option.isGroup && !option.originName.isEmpty();
}

// A horizontal row needs every label with its padding plus the spacings: labels of 40 and 60 with
// padding 4 and spacing 6 give 12 + 6 + 48 + 68 = 134. A vertical column needs only the widest
// button, at least 2 * spacing, here 68.
int NotificationWidgetRender::optimizedWidthForActions(const Option &option, const QFont &font)
{
    const int count = getActionsCount(option);
    if (count == 0) {
        return 0;
    }
    const int hs = option.horizontalSpacing;
    const QFontMetrics metrics(font);
    if (option.actionsOrientation == Qt::Horizontal) {
        int width = 2 * hs + (count - 1) * hs;
        for (int i = 0; i < count; ++i) {
            width += metrics.horizontalAdvance(option.actionLabels.at(i)) + 2 * option.buttonPadding;
        }
        return width;
    }
    int width = 2 * hs;
    for (int i = 0; i < count; ++i) {
        width = qMax(width, metrics.horizontalAdvance(option.actionLabels.at(i)) + 2 * option.buttonPadding);
    }
    return width;
}

// The card height that shows `lines` lines of body text: the bottom of that body rectangle, one
// spacing, the action rows with two spacings, and two group indicator heights for any card.
int NotificationWidgetRender::targetLinesHeight(const Option &option, int lines)
{
    const int vs = option.verticalSpacing;
    int height = visualBodyRectByLinesCount(option, lines).bottom() + 1 + vs;
    if (option.actionsVisible) {
        if (option.actionsOrientation == Qt::Vertical && actionsHeight(option) != 0) {
            height += actionsHeight(option) + 2 * vs;
        } else if (option.actionsOrientation == Qt::Horizontal && getActionsCount(option) != 0) {
            height += actionHeight(option) + 2 * vs;
        }
    }
    return height + 2 * option.groupIndicatorHeight;
}

// Returns an absolute bottom coordinate, as r.bottom() includes the frame's Y offset; a group adds
// twice the doubled indicator height.
int NotificationWidgetRender::optimizeHeightForWidth(const Option &option, int width)
{
    const QRect r = visualBodyRectByContext(option, width);
    const int g = 2 * option.groupIndicatorHeight;
    if (option.isGroup) {
        return r.bottom() + 2 * g;
    }
    int height = r.bottom() + g;
    if (option.actionsVisible && actionsHeight(option) != 0) {
        height += actionsHeight(option) + 2 * option.verticalSpacing;
    }
    return height;
}

// Rectangles.

QRect NotificationWidgetRender::visualAppIconRect(const Option &option)
{
    // A head-height square one spacing in from the top left.
    const int hh = headContentsHeight(option);
    return QRect(getRealOffsetX(option) + option.horizontalSpacing, getRealOffsetY(option) + option.verticalSpacing, hh, hh);
}

QRect NotificationWidgetRender::visualTitleRect(const Option &option)
{
    const int hs = option.horizontalSpacing;
    const int hh = headContentsHeight(option);
    const int w = getRealWidth(option);
    // Leaves room for the time, the icon, the close button and five spacings, or one head height
    // and one spacing less without the close button. Width 300, time 41, head 20 and spacing 6
    // give 300 - 41 - 40 - 30 = 189.
    const int width = option.closeButtonVisible ? w - timeWidth(option) - 2 * hh - 5 * hs : w - timeWidth(option) - hh - 4 * hs;
    return QRect(getRealOffsetX(option) + 2 * hs + hh, getRealOffsetY(option) + option.verticalSpacing, width, hh);
}

QRect NotificationWidgetRender::visualTimeRect(const Option &option)
{
    const int hs = option.horizontalSpacing;
    const int hh = headContentsHeight(option);
    const int tw = timeWidth(option);
    const int right = getRealOffsetX(option) + getRealWidth(option);
    const bool headButtonShown = option.closeButtonVisible || option.isJobDetailsButtonVisible();
    // A close or job-details button pushes the time one head height and one more spacing to the
    // left.
    const int left = headButtonShown ? right - 2 * hs - hh - tw : right - hs - tw;
    return QRect(left, getRealOffsetY(option) + option.verticalSpacing, tw, hh);
}

QRect NotificationWidgetRender::visualCloseButtonRect(const Option &option)
{
    if (!option.closeButtonVisible) {
        return {};
    }
    const int hh = headContentsHeight(option);
    // Shifted one pixel down from the head contents.
    return QRect(getRealOffsetX(option) + getRealWidth(option) - option.horizontalSpacing - hh, getRealOffsetY(option) + option.verticalSpacing + 1, hh, hh);
}

QRect NotificationWidgetRender::visualJobDetailsShowButtonRect(const Option &option)
{
    if (!option.isJobDetailsButtonVisible()) {
        return {};
    }
    const int hh = headContentsHeight(option);
    // The same square as the close button; drawHeadItems() paints only one of the two.
    return QRect(getRealOffsetX(option) + getRealWidth(option) - option.horizontalSpacing - hh, getRealOffsetY(option) + option.verticalSpacing + 1, hh, hh);
}

QRect NotificationWidgetRender::visualBodyRect(const Option &option)
{
    const int hs = option.horizontalSpacing;
    // Starts below the head contents and three vertical spacings, with one horizontal spacing on
    // each side.
    return QRect(getRealOffsetX(option) + hs,
                 getRealOffsetY(option) + headContentsHeight(option) + 3 * option.verticalSpacing,
                 getRealWidth(option) - 2 * hs,
                 bodyHeight(option));
}

QRect NotificationWidgetRender::visualBodyRectByLinesCount(const Option &option, int lines)
{
    const int hs = option.horizontalSpacing;
    // Uses the card document's margin, or 4 without a document. Font height 16, 3 lines and margin
    // 4 give trunc(46.8 + 8) = 54.
    const int margin = option.bodyTextDocument ? truncated(option.bodyTextDocument->documentMargin()) : 4;
    return QRect(getRealOffsetX(option) + hs,
                 getRealOffsetY(option) + headContentsHeight(option) + 3 * option.verticalSpacing,
                 getRealWidth(option) - 2 * hs,
                 truncated(fontHeight(option) * 0.975 * lines + 2 * margin));
}

// Measures the body at a given width with full texts and no shortening. Passing keepShortened
// false reloads a shortened card document in full.
QRect NotificationWidgetRender::visualBodyRectByContext(const Option &option, int width)
{
    const bool imageUsable = isBodyImageSizeUsable(option);
    // The text sits beside a usable image, so the image width and one spacing come off.
    const int textWidth = width - (imageUsable ? getBodyImageSize(option).width() + option.horizontalSpacing : 0);
    int summaryHeight = 0;
    int summaryMargin = 0;
    int descriptionHeight = 0;
    int descriptionMargin = 0;
    if (isBodyImageExist(option) && !option.summary.isEmpty()) {
        const auto summary = summaryDocument(option, textWidth);
        summaryHeight = textDocumentHeight(summary.get());
        summaryMargin = roundedUp(summary->documentMargin());
    }
    bool created = false;
    QTextDocument *description = prepareBodyDescriptionTextDocument(option, textWidth, created);
    descriptionHeight = textDocumentHeight(description);
    descriptionMargin = roundedUp(description->documentMargin());
    // A temporary document is deleted here; the card's own is left loaded.
    if (created) {
        delete description;
    }

    int textHeight = descriptionHeight;
    if (descriptionHeight == 0) {
        textHeight = summaryHeight;
    } else if (summaryHeight != 0) {
        // Stacked as in layoutBody(), with the shared margins counted once: summary 30 and
        // description 50 with margins 4 give 30 - 8 + 50 = 72.
        textHeight = summaryHeight - summaryMargin - descriptionMargin + descriptionHeight;
    }
    if (isOriginNameExist(option)) {
        // The origin line replaces the bottom margin of the last text part above it.
        textHeight += originNameHeight(option);
        if (descriptionHeight != 0) {
            textHeight -= descriptionMargin;
        } else if (summaryHeight != 0) {
            textHeight -= summaryMargin;
        }
    }
    // At least one line high, and at least the image band when an image is usable.
    int height = qMax(roundedUp(fontHeight(option) * 0.975), textHeight);
    if (height < imageBandHeight && imageUsable) {
        height = imageBandHeight;
    }
    if (option.isJob) {
        // The job detail lines add their heights but not their spacings.
        height += jobDetailsHeight(option) - option.jobDetailsLinesCount * option.verticalSpacing;
    }
    return QRect(
        getRealOffsetX(option) + option.horizontalSpacing, getRealOffsetY(option) + headContentsHeight(option) + 3 * option.verticalSpacing, width, height);
}

QRect NotificationWidgetRender::visualOriginNameRect(const Option &option)
{
    if (!isOriginNameExist(option)) {
        return {};
    }
    // Returns early without building a layout when no origin name is shown.
    BodyLayout layout;
    // Each rectangle query builds a full layout, documents included, so it matches what drawBody()
    // paints.
    layoutBody(option, layout);
    return layout.origin;
}

QRect NotificationWidgetRender::visualSummaryRect(const Option &option)
{
    BodyLayout layout;
    layoutBody(option, layout);
    return layout.summary;
}

QRect NotificationWidgetRender::visualDescriptionRect(const Option &option)
{
    BodyLayout layout;
    layoutBody(option, layout);
    return layout.description;
}

QRect NotificationWidgetRender::visualActionsRect(const Option &option)
{
    // Empty for a group, since getActionsCount() is 0 there, or when actions are hidden.
    const int height = actionsHeight(option);
    if (!option.actionsVisible || height == 0) {
        return {};
    }
    const int hs = option.horizontalSpacing;
    const int vs = option.verticalSpacing;
    const int g = option.isGroup ? 2 * option.groupIndicatorHeight : 0;
    // The row with its two spacings ends three spacings above the card's bottom.
    return QRect(
        getRealOffsetX(option) + hs, getRealOffsetY(option) + getRealHeight(option) - height - 3 * vs - g, getRealWidth(option) - 2 * hs, height + 2 * vs);
}

QRect NotificationWidgetRender::visualActionRect(const Option &option, int index)
{
    const int count = getActionsCount(option);
    // Empty for hidden actions or an index outside the shown count.
    if (!option.actionsVisible || index < 0 || index >= count) {
        return {};
    }
    const int hs = option.horizontalSpacing;
    const int vs = option.verticalSpacing;
    const int ah = actionHeight(option);
    const int g = option.isGroup ? 2 * option.groupIndicatorHeight : 0;
    const int x = getRealOffsetX(option);
    const int bottom = getRealOffsetY(option) + getRealHeight(option) - g;
    if (option.actionsOrientation == Qt::Horizontal) {
        // Equal widths across the card minus four outer spacings and the gaps: width 300, spacing
        // 6 and 3 actions give (300 - 24 - 12) / 3 = 88, and action 1 starts at x + 12 + 94.
        const int aw = (getRealWidth(option) - 4 * hs - (count - 1) * hs) / count;
        return QRect(x + 2 * hs + index * (aw + hs), bottom - ah - 2 * vs, aw, ah);
    }
    // Vertical rows are counted up from the bottom: with 3 actions of 24 and spacing 6, action 0
    // starts at bottom - 72 - 12 - 12 = bottom - 96.
    const int below = count - index;
    return QRect(x + 2 * hs, bottom - below * ah - (below - 1) * vs - 2 * vs, getRealWidth(option) - 4 * hs, ah);
}

QRect NotificationWidgetRender::visualProgressBarRect(const Option &option)
{
    // Starts a third of the job action height into the job details area and is half that height
    // high: 32 gives an offset of 10 and a height of 16.
    const int p = option.jobActionSize.height();
    return QRect(getRealOffsetX(option) + option.horizontalSpacing,
                 getRealOffsetY(option) + getRealHeight(option) - jobDetailsHeight(option) + p / 3,
                 getRealWidth(option) - jobActionsWidth(option) - option.horizontalSpacing,
                 p / 2);
}

QRect NotificationWidgetRender::visualJobActionsRect(const Option &option)
{
    const int count = getJobActionsCount(option);
    if (count < 1) {
        return {};
    }
    // Right-aligned and as wide as all job buttons, without the padding.
    return QRect(getRealOffsetX(option) + getRealWidth(option) - count * (option.jobActionSize.width() + option.buttonPadding),
                 getRealOffsetY(option) + getRealHeight(option) - jobDetailsHeight(option),
                 count * option.jobActionSize.width(),
                 option.jobActionSize.height());
}

// Button 1 is the rightmost: with width 32 and padding 4, button 1 starts at right - 36 and button
// 2 at right - 72.
QRect NotificationWidgetRender::visualJobActionRect(const Option &option, int number)
{
    return QRect(getRealOffsetX(option) + getRealWidth(option) - number * (option.jobActionSize.width() + option.buttonPadding),
                 getRealOffsetY(option) + getRealHeight(option) - jobDetailsHeight(option),
                 option.jobActionSize.width(),
                 option.jobActionSize.height());
}

QRect NotificationWidgetRender::visualAmountRect(const Option &option)
{
    // Hidden when there are no file or folder totals.
    if (option.totalDirectories == 0 && option.totalFiles == 0) {
        return {};
    }
    const int hs = option.horizontalSpacing;
    // The first info line under the job button row, 65% of the card wide.
    return QRect(getRealOffsetX(option) + hs,
                 getRealOffsetY(option) + getRealHeight(option) - jobDetailsHeight(option) + option.jobActionSize.height(),
                 truncated(getRealWidth(option) * 0.65 - 2 * hs),
                 getJobInfoHeight(option));
}

QRect NotificationWidgetRender::visualBytesRect(const Option &option)
{
    if (option.totalBytes == 0 && option.processedBytes == 0) {
        return {};
    }
    const int hs = option.horizontalSpacing;
    const int jih = getJobInfoHeight(option);
    // The last info line, at index jobDetailsLinesCount - 1.
    return QRect(getRealOffsetX(option) + hs,
                 getRealOffsetY(option) + getRealHeight(option) - jobDetailsHeight(option) + option.jobActionSize.height() +
                     (jih + option.verticalSpacing) * (option.jobDetailsLinesCount - 1),
                 truncated(getRealWidth(option) * 0.65 - 2 * hs),
                 jih);
}

QRect NotificationWidgetRender::visualSpeedRect(const Option &option)
{
    // Hidden at zero speed and while suspended.
    if (option.speed == 0 || option.jobState == Notifications::JobStateSuspended) {
        return {};
    }
    const int hs = option.horizontalSpacing;
    const int jih = getJobInfoHeight(option);
    // On the same row as the bytes, in the right 35%.
    return QRect(truncated(getRealWidth(option) * 0.65 + getRealOffsetX(option) + hs),
                 getRealOffsetY(option) + getRealHeight(option) - jobDetailsHeight(option) + option.jobActionSize.height() +
                     (jih + option.verticalSpacing) * (option.jobDetailsLinesCount - 1),
                 truncated(getRealWidth(option) * 0.35 - 3 * hs),
                 jih);
}

// A bar one indicator height tall, two heights above the bottom, inset on the left; with height 4
// its top is at bottom - 9.
QRect NotificationWidgetRender::visualTopGroupIndicatorLineRect(const Option &option)
{
    if (!option.isGroup) {
        return {};
    }
    const int inset = option.groupIndicatorInset;
    const int height = option.groupIndicatorHeight;
    return QRect(getRealOffsetX(option) + inset, getRealOffsetY(option) + getRealHeight(option) - 2 * height - 1, getRealWidth(option) - inset - 1, height);
}

// One height above the bottom, inset twice on the left and twice as short, so the lines look like
// stacked cards.
QRect NotificationWidgetRender::visualBottomGroupIndicatorLineRect(const Option &option)
{
    if (!option.isGroup) {
        return {};
    }
    const int inset = option.groupIndicatorInset;
    const int height = option.groupIndicatorHeight;
    return QRect(getRealOffsetX(option) + 2 * inset, getRealOffsetY(option) + getRealHeight(option) - height - 1, getRealWidth(option) - 2 * inset - 1, height);
}

QRect NotificationWidgetRender::visualHeadBackgroundRect(const Option &option)
{
    // One pixel narrower because drawOutlinedRect() paints one pixel beyond the rect.
    return QRect(getRealOffsetX(option), getRealOffsetY(option), getRealWidth(option) - 1, headContentsHeight(option) + 2 * option.verticalSpacing);
}

QRect NotificationWidgetRender::visualCenterBackgroundRect(const Option &option)
{
    const int head = headContentsHeight(option) + 2 * option.verticalSpacing;
    const int groupLines = option.isGroup ? 2 * option.groupIndicatorHeight : 0;
    // From under the head to above the group lines, one pixel smaller each way for the same
    // reason.
    return QRect(getRealOffsetX(option), getRealOffsetY(option) + head, getRealWidth(option) - 1, getRealHeight(option) - head - 1 - groupLines);
}

// Hit testing.

int NotificationWidgetRender::getActionIndexByPoint(const Option &option, const QPoint &point)
{
    // The first action whose rectangle holds the point, or -1.
    const int count = getActionsCount(option);
    for (int i = 0; i < count; ++i) {
        if (visualActionRect(option, i).contains(point)) {
            return i;
        }
    }
    return -1;
}

int NotificationWidgetRender::getJobControlActionByNumber(const Option &option, int number)
{
    const int count = getJobActionsCount(option);
    const bool running = option.jobState == Notifications::JobStateRunning;
    const bool suspended = option.jobState == Notifications::JobStateSuspended;
    // Running shows suspend and suspended shows resume; in any other state that slot has no
    // action.
    const int pauseOrResume = running ? SuspendJobAction : suspended ? ResumeJobAction : NoJobControlAction;
    // A single button is kill when the job is killable, otherwise suspend or resume.
    if (count == 1 && number == 1) {
        return option.isKillable() ? KillJobAction : pauseOrResume;
    }
    // With two buttons, number 1 on the right is kill and number 2 is suspend or resume.
    if (count == 2) {
        if (number == 1) {
            return KillJobAction;
        }
        if (number == 2) {
            return pauseOrResume;
        }
    }
    return NoJobControlAction;
}

// Tests the same button rectangles that drawJobActions() paints.
int NotificationWidgetRender::getJobControlActionByPoint(const Option &option, const QPoint &point)
{
    const int count = getJobActionsCount(option);
    for (int number = 1; number <= count; ++number) {
        if (visualJobActionRect(option, number).contains(point)) {
            return getJobControlActionByNumber(option, number);
        }
    }
    return NoJobControlAction;
}

// Texts.

QString NotificationWidgetRender::getTitleText(const Option &option)
{
    // A group shows its application name even when empty.
    if (option.isGroup) {
        return option.applicationName.simplified();
    }
    // A card with an image shows its summary in the body, so the head gets the application name;
    // an empty title becomes "Notification".
    const QString title = (isBodyImageExist(option) ? option.applicationName : option.summary).simplified();
    return title.isEmpty() ? i18n("Notification") : title;
}

QString NotificationWidgetRender::getBytesText(const Option &option)
{
    const QLocale locale = QLocale::system();
    // Values are capped at LLONG_MAX to fit the qint64 that formattedDataSize() takes, and shown
    // with two decimals in base 1024.
    auto format = [&locale](quint64 value) {
        return locale.formattedDataSize(qint64(qMin<quint64>(value, quint64(LLONG_MAX))), 2, QLocale::DataSizeTraditionalFormat);
    };
    if (option.totalBytes != 0) {
        return format(option.processedBytes) + i18n(" out of ") + format(option.totalBytes);
    }
    // Only the processed amount without a total, and empty when both are zero.
    return option.processedBytes != 0 ? format(option.processedBytes) : QString();
}

QString NotificationWidgetRender::getAmountText(const Option &option)
{
    // The plural follows the total: "1 out of 3 files".
    auto counter = [](quint64 value) { return qint64(qMin<quint64>(value, quint64(LLONG_MAX))); };
    if (option.totalFiles != 0) {
        return i18np("%2 out of %1 file", "%2 out of %1 files", counter(option.totalFiles), counter(option.processedFiles));
    }
    if (option.totalDirectories != 0) {
        return i18np("%2 out of %1 folder", "%2 out of %1 folders", counter(option.totalDirectories), counter(option.processedDirectories));
    }
    return {};
}

QString NotificationWidgetRender::getSpeedText(const Option &option)
{
    // The speed is capped at LLONG_MAX like the byte counts.
    return QLocale::system().formattedDataSize(qint64(qMin<quint64>(option.speed, quint64(LLONG_MAX))), 2, QLocale::DataSizeTraditionalFormat) + i18n("/s");
}

QString NotificationWidgetRender::getOriginNameText(const Option &option)
{
    return option.isGroup ? QString() : option.originName;
}

QString NotificationWidgetRender::getElidedSingleLineText(const QString &text, const QFont &font, int width)
{
    // Shortens a single line with an ellipsis at the end to fit the width.
    return QFontMetrics(font).elidedText(text, Qt::ElideRight, width);
}

QString NotificationWidgetRender::getElidedActionText(const Option &option, const QFont &font, const QString &text, int width)
{
    // Action labels lose their middle, within the width less one padding.
    return QFontMetrics(font).elidedText(text, Qt::ElideMiddle, width - option.buttonPadding);
}

QTextDocument *NotificationWidgetRender::prepareBodyDescriptionTextDocument(const Option &option, int width, bool &created)
{
    // Passes keepShortened false so the caller measures the full text; the caller must delete the
    // document when created is true.
    return prepareDescription(option, width, created, false);
}

bool NotificationWidgetRender::isHtmlTextEmpty(const QString &html)
{
    // Whitespace counts as empty, and text that does not look like rich text counts as not empty.
    if (html.trimmed().isEmpty()) {
        return true;
    }
    if (!Qt::mightBeRichText(html)) {
        return false;
    }
    // Otherwise the HTML is rendered into a scratch document: "<p> </p>" counts as empty.
    NotificationTextDocument scratch;
    scratch.setHtml(html);
    return scratch.toPlainText().trimmed().isEmpty();
}

int NotificationWidgetRender::textDocumentHeight(const QTextDocument *document)
{
    // Zero for no document or one with only whitespace, so empty parts take no room.
    if (!document || document->isEmpty() || document->toPlainText().trimmed().isEmpty()) {
        return 0;
    }
    return roundedUp(document->size().height());
}

// Fonts.

QFont NotificationWidgetRender::getMainFont(const Option &option)
{
    // The widget's font when styleObject is a QWidget, otherwise the application font.
    if (const auto *widget = qobject_cast<const QWidget *>(option.styleObject)) {
        return widget->font();
    }
    return QApplication::font();
}

QFont NotificationWidgetRender::getTitleFont(const Option &option)
{
    // The title font is bold and 97.5% of the main font, the same scale used for line heights.
    QFont font = StyleHelper::fontScaled(getMainFont(option), 0.975);
    font.setWeight(QFont::Bold);
    return font;
}

QFont NotificationWidgetRender::getTimeFont(const Option &option)
{
    return StyleHelper::fontScaled(getMainFont(option), 0.825);
}

QFont NotificationWidgetRender::getBodyDescriptionFont(const Option &option)
{
    return getBodyDescriptionFont(getMainFont(option));
}

QFont NotificationWidgetRender::getBodyDescriptionFont(const QFont &font)
{
    return StyleHelper::fontScaled(font, 0.975);
}

QFont NotificationWidgetRender::getJobInfoFont(const Option &option)
{
    return getBodyDescriptionFont(option);
}

QFont NotificationWidgetRender::getOriginNameFont(const Option &option)
{
    // The origin name is italic at 80%, matching originNameHeight().
    QFont font = StyleHelper::fontScaled(getMainFont(option), 0.8);
    font.setItalic(true);
    return font;
}

QFont NotificationWidgetRender::getActionFont(const Option &option)
{
    // Action labels use 80% of the main font.
    return StyleHelper::fontScaled(getMainFont(option), 0.8);
}

// Colors.

QColor NotificationWidgetRender::textColor()
{
    return QColor(theme().textColor());
}

// A selected card is outlined in the text color.
QColor NotificationWidgetRender::selectedColor()
{
    return textColor();
}

QColor NotificationWidgetRender::originalBackgroundColor()
{
    return QColor(theme().backgroundColor());
}

QColor NotificationWidgetRender::lighterBackgroundColor()
{
    return StyleHelper::colorLigher(originalBackgroundColor(), 0.04, 1, 0.1, 0.9);
}

QColor NotificationWidgetRender::darkerBackgroundColor()
{
    return StyleHelper::colorDarker(originalBackgroundColor(), 0.04, 1, 0.1, 0.9);
}

QColor NotificationWidgetRender::darkestBackgroundColor()
{
    return StyleHelper::colorDarker(originalBackgroundColor(), 0.04, 2, 0.1, 0.9);
}

QColor NotificationWidgetRender::criticalNotificationsColor()
{
    return QColor(theme().criticalNotificationsColor());
}

QColor NotificationWidgetRender::nonCriticalNotificationsColor()
{
    return QColor(theme().nonCriticalNotificationsColor());
}

QColor NotificationWidgetRender::invertColor(const QColor &color)
{
    QColor inverted;
    // Keeps the alpha: (0.2, 0.4, 0.6) becomes (0.8, 0.6, 0.4).
    inverted.setRgbF(1.0 - color.redF(), 1.0 - color.greenF(), 1.0 - color.blueF(), color.alphaF());
    return inverted;
}

QColor NotificationWidgetRender::anchorColor()
{
    // The palette link color is kept only if each channel differs by at least 0.2 from the
    // background.
    const QColor link = QApplication::palette().color(QPalette::Link);
    const QColor background = originalBackgroundColor();
    if (std::abs(link.redF() - background.redF()) >= 0.2 && std::abs(link.greenF() - background.greenF()) >= 0.2 &&
        std::abs(link.blueF() - background.blueF()) >= 0.2) {
        return link;
    }
    // Otherwise it is lightened when the text is lighter than the background and darkened
    // otherwise. A link of (0, 0, 1) on (0.1, 0.1, 0.9) fails at red and is adjusted.
    if (textColor().lightness() > background.lightness()) {
        return StyleHelper::colorLigher(link, 0.25, 1, 0.1, 0.9);
    }
    return StyleHelper::colorDarker(link, 0.25, 1, 0.1, 0.9);
}

// Painting.

bool NotificationWidgetRender::isCritical(const Option &option)
{
    return option.urgency == Notifications::CriticalUrgency;
}

bool NotificationWidgetRender::isSelected(const Option &option)
{
    return option.state & QStyle::State_Selected;
}

void NotificationWidgetRender::drawIconPixmap(const Option &option, QPainter *painter, const QIcon &icon, const QSize &size, const QRect &rect)
{
    // Skips a null icon, an invalid rectangle, or one outside the exposed area.
    if (icon.isNull() || !rect.isValid() || !rect.intersects(option.rect)) {
        return;
    }
    QPixmap pixmap = icon.pixmap(size, QIcon::Normal, QIcon::Off);
    QStyle *style = getStyle(option);
    if (!(option.state & QStyle::State_Enabled)) {
        // A disabled card shows the style's disabled form of the pixmap.
        pixmap = style->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }
    style->drawItemPixmap(painter, rect, Qt::AlignCenter, pixmap);
}

void NotificationWidgetRender::draw(const Option &option, QPainter *painter)
{
    // A card, however small, paints nothing beyond itself or the exposed area.
    painter->save();
    // The clip is both the card frame and the exposed area, so no part paints outside either.
    painter->setClipRect(QRect(getRealOffset(option), getRealSize(option)).intersected(option.rect), Qt::IntersectClip);
    // The order matters: backgrounds first, then the head, body, actions and job details over
    // them.
    drawFrame(option, painter);
    drawHeadItems(option, painter);
    drawBody(option, painter);
    drawActions(option, painter);
    // Job details are drawn only for a single job card that has not stopped.
    if (option.jobState != Notifications::JobStateStopped && option.isJob && !option.isGroup) {
        drawJobDetails(option, painter);
    }
    painter->restore();
}

void NotificationWidgetRender::drawFrame(const Option &option, QPainter *painter)
{
    drawHeadBackground(option, painter);
    drawCenterBackground(option, painter);
    // The group lines come after the center so they paint over its bottom edge.
    drawGroupIndicatorLines(option, painter);
}

void NotificationWidgetRender::drawHeadBackground(const Option &option, QPainter *painter)
{
    const QRect rect = visualHeadBackgroundRect(option);
    if (!rect.intersects(option.rect)) {
        return;
    }
    QColor brush = lighterBackgroundColor();
    if (isCritical(option)) {
        // A critical card's head takes the critical color; otherwise a background matching the
        // theme-named color takes the non-critical color.
        brush = criticalNotificationsColor();
    } else if (originalBackgroundColor().name().compare(VeskColorTheme::statMorvelBrightThemeBackgroundColor(), Qt::CaseInsensitive) == 0) {
        brush = nonCriticalNotificationsColor();
    }
    // The outline is the text color when selected, otherwise a darker background.
    drawOutlinedRect(painter, rect, isSelected(option) ? selectedColor() : darkerBackgroundColor(), brush);
}

void NotificationWidgetRender::drawCenterBackground(const Option &option, QPainter *painter)
{
    const QRect rect = visualCenterBackgroundRect(option);
    if (!rect.intersects(option.rect)) {
        return;
    }
    const QColor background = lighterBackgroundColor();
    drawOutlinedRect(painter, rect, isSelected(option) ? selectedColor() : darkerBackgroundColor(), background);
    // Opens the center towards the head.
    painter->fillRect(QRect(rect.left() + 1, rect.top(), rect.width() - 1, 1), background);
}

void NotificationWidgetRender::drawGroupIndicatorLines(const Option &option, QPainter *painter)
{
    const QRect upper = visualTopGroupIndicatorLineRect(option);
    const QRect lower = visualBottomGroupIndicatorLineRect(option);
    // The upper line is filled darker and the lower darkest; both are outlined like the card.
    const QColor pen = isSelected(option) ? selectedColor() : darkerBackgroundColor();
    if (upper.isValid() && upper.intersects(option.rect)) {
        drawOutlinedRect(painter, upper, pen, darkerBackgroundColor());
    }
    if (lower.isValid() && lower.intersects(option.rect)) {
        drawOutlinedRect(painter, lower, pen, darkestBackgroundColor());
    }
}

void NotificationWidgetRender::drawHeadItems(const Option &option, QPainter *painter)
{
    drawAppIcon(option, painter);
    drawTitleText(option, painter);
    drawTimeText(option, painter);
    // The job-details toggle takes the close button's place.
    if (option.isJobDetailsButtonVisible()) {
        drawJobDetailsShowButton(option, painter);
    } else {
        drawCloseButton(option, painter);
    }
}

void NotificationWidgetRender::drawAppIcon(const Option &option, QPainter *painter)
{
    drawIconPixmap(option, painter, option.appIcon, option.iconSize, visualAppIconRect(option));
}

void NotificationWidgetRender::drawTitleText(const Option &option, QPainter *painter)
{
    const QRect rect = visualTitleRect(option);
    if (!rect.isValid() || !rect.intersects(option.rect)) {
        return;
    }
    painter->save();
    const QFont font = getTitleFont(option);
    painter->setFont(font);
    // Inverted over the critical head so the text stays readable.
    painter->setPen(isCritical(option) ? invertColor(textColor()) : textColor());
    painter->drawText(rect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, getElidedSingleLineText(getTitleText(option), font, rect.width()));
    painter->restore();
}

void NotificationWidgetRender::drawTimeText(const Option &option, QPainter *painter)
{
    const QRect rect = visualTimeRect(option);
    // Nothing is drawn without a valid creation time; it is shown as local HH:mm.
    if (!rect.isValid() || !rect.intersects(option.rect) || !option.created.isValid()) {
        return;
    }
    painter->save();
    painter->setFont(getTimeFont(option));
    painter->setPen(isCritical(option) ? invertColor(textColor()) : textColor());
    painter->drawText(rect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, option.created.toLocalTime().toString(QStringLiteral("HH:mm")));
    painter->restore();
}

void NotificationWidgetRender::drawCloseButton(const Option &option, QPainter *painter)
{
    if (!option.closeButtonVisible) {
        return;
    }
    // The inverted icon goes with the critical head.
    const QIcon icon = isCritical(option) ? Resources::notificationCloseInvertIcon() : Resources::notificationCloseIcon();
    drawIconPixmap(option, painter, icon, QSize(closeIconSide, closeIconSide), visualCloseButtonRect(option));
}

void NotificationWidgetRender::drawJobDetailsShowButton(const Option &option, QPainter *painter)
{
    if (!option.isJobDetailsButtonVisible()) {
        return;
    }
    // Arrow up while the details are open, arrow down while closed.
    const QIcon icon = option.jobDetailsVisible ? Resources::arrowUpIcon() : Resources::arrowDownIcon();
    drawIconPixmap(option, painter, icon, QSize(closeIconSide, closeIconSide), visualJobDetailsShowButtonRect(option));
}

void NotificationWidgetRender::drawBody(const Option &option, QPainter *painter)
{
    // Building the layout may reload or shorten the card's own description document.
    BodyLayout layout;
    layoutBody(option, layout);
    painter->save();
    if (layout.image.isValid() && layout.image.intersects(option.rect)) {
        painter->save();
        // The image is clipped to the body and smoothly scaled into its rectangle.
        painter->setClipRect(layout.body, Qt::IntersectClip);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(layout.image, option.image);
        painter->restore();
    }
    if (layout.summary.isValid() && layout.summary.intersects(option.rect)) {
        drawDocument(painter, layout.summaryDocument.get(), layout.summary);
    }
    if (layout.description.isValid() && layout.description.intersects(option.rect)) {
        drawDocument(painter, layout.descriptionDocument, layout.description);
    }
    if (layout.origin.isValid() && layout.origin.intersects(option.rect)) {
        const QFont font = getOriginNameFont(option);
        // This clip stays until the outer restore().
        painter->setClipRect(layout.body, Qt::IntersectClip);
        painter->setFont(font);
        painter->setPen(textColor());
        painter->drawText(layout.origin,
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          getElidedSingleLineText(getOriginNameText(option), font, layout.origin.width()));
    }
    painter->restore();
}

void NotificationWidgetRender::drawActions(const Option &option, QPainter *painter)
{
    const QRect row = visualActionsRect(option);
    if (!row.isValid() || !row.intersects(option.rect)) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QFont font = getActionFont(option);
    painter->setFont(font);
    // selectContext is dereferenced without a check, so the option must carry one whenever actions
    // are shown.
    const int highlighted = option.selectContext->active ? option.selectContext->actionIndex : -1;
    const int count = getActionsCount(option);
    for (int i = 0; i < count; ++i) {
        const QRect rect = visualActionRect(option, i);
        if (!rect.intersects(option.rect)) {
            continue;
        }
        painter->setPen(i == highlighted ? selectedColor() : darkestBackgroundColor());
        painter->setBrush(darkerBackgroundColor());
        // Corners are a twelfth of the height: 2 pixels for a 24-pixel button.
        const qreal radius = rect.height() / 12.0;
        painter->drawRoundedRect(rect, radius, radius, Qt::AbsoluteSize);
        painter->setPen(textColor());
        painter->setBrush(textColor());
        painter->drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, getElidedActionText(option, font, option.actionLabels.at(i), rect.width()));
    }
    painter->restore();
}

void NotificationWidgetRender::drawJobDetails(const Option &option, QPainter *painter)
{
    drawProgressBar(option, painter);
    drawJobActions(option, painter);
    // The info lines are drawn only while the toggle is shown and open.
    if (option.isJobDetailsButtonVisible() && option.jobDetailsVisible) {
        drawFilesDirsText(option, painter);
        drawBytesText(option, painter);
        drawSpeedText(option, painter);
    }
}

void NotificationWidgetRender::drawProgressBar(const Option &option, QPainter *painter)
{
    const QRect rect = visualProgressBarRect(option);
    if (!rect.isValid() || !rect.intersects(option.rect)) {
        return;
    }
    QStyleOptionProgressBar bar;
    bar.rect = rect;
    // Only the enabled bit of the card's state is passed on, plus horizontal.
    bar.state = (option.state & QStyle::State_Enabled) | QStyle::State_Horizontal;
    bar.palette = option.palette;
    bar.fontMetrics = option.fontMetrics;
    bar.direction = option.direction;
    bar.minimum = 0;
    // The value is clamped to 0..100.
    bar.progress = qBound(0, option.percentage, 100);
    // A maximum of 0 makes the style draw a busy indicator.
    bar.maximum = option.percentage == 0 ? 0 : 100;
    painter->save();
    getStyle(option)->drawControl(QStyle::CE_ProgressBar, &bar, painter, nullptr);
    painter->restore();
}

void NotificationWidgetRender::drawJobActions(const Option &option, QPainter *painter)
{
    const int count = getJobActionsCount(option);
    for (int number = 1; number <= count; ++number) {
        QIcon icon;
        // A slot with no action, for a job neither running nor suspended, is left blank.
        switch (getJobControlActionByNumber(option, number)) {
        case KillJobAction:
            icon = Resources::jobStopIcon();
            break;
        case SuspendJobAction:
            icon = Resources::jobPauseIcon();
            break;
        case ResumeJobAction:
            icon = Resources::jobResumeIcon();
            break;
        default:
            continue;
        }
        drawIconPixmap(option, painter, icon, option.jobActionSize, visualJobActionRect(option, number));
    }
}

namespace {
// Draws one job info line in the info font, shortened at the end; nothing is drawn for empty text.
void drawJobInfoLine(const NotificationWidgetStyleOption &option, QPainter *painter, const QRect &rect, const QString &text, Qt::Alignment alignment)
{
    if (!rect.isValid() || !rect.intersects(option.rect) || text.isEmpty()) {
        return;
    }
    painter->save();
    const QFont font = NotificationWidgetRender::getJobInfoFont(option);
    painter->setFont(font);
    painter->setPen(NotificationWidgetRender::textColor());
    painter->drawText(rect, alignment | Qt::AlignVCenter | Qt::TextSingleLine, NotificationWidgetRender::getElidedSingleLineText(text, font, rect.width()));
    painter->restore();
}
} // namespace

void NotificationWidgetRender::drawFilesDirsText(const Option &option, QPainter *painter)
{
    drawJobInfoLine(option, painter, visualAmountRect(option), getAmountText(option), Qt::AlignLeft);
}

void NotificationWidgetRender::drawBytesText(const Option &option, QPainter *painter)
{
    drawJobInfoLine(option, painter, visualBytesRect(option), getBytesText(option), Qt::AlignLeft);
}

void NotificationWidgetRender::drawSpeedText(const Option &option, QPainter *painter)
{
    drawJobInfoLine(option, painter, visualSpeedRect(option), getSpeedText(option), Qt::AlignRight);
}

QString NotificationWidgetRender::anchorAt(const Option &option, const QPoint &point)
{
    // Only the card's own document can be asked for links.
    if (!option.bodyTextDocument || !visualBodyRect(option).contains(point)) {
        return {};
    }
    const QRect description = visualDescriptionRect(option);
    // The point is made relative to the description's top left. visualDescriptionRect() lays out
    // and loads the document first, so the lookup sees the text that was painted.
    return description.contains(point) ? option.bodyTextDocument->documentLayout()->anchorAt(point - description.topLeft()) : QString();
}

QString NotificationWidgetRender::tooltipTextAt(const Option &option, const QPoint &point, bool timeTooltip)
{
    // The first part holding the point wins; each text tooltip gives the full text only when it is
    // shown shortened.
    if (visualAppIconRect(option).contains(point)) {
        return option.applicationName.simplified();
    }
    if (visualTitleRect(option).contains(point)) {
        const QString title = getTitleText(option);
        return getElidedSingleLineText(title, getTitleFont(option), visualTitleRect(option).width()) != title ? title : QString();
    }
    if (visualTimeRect(option).contains(point)) {
        // The time tooltip is the long local date and time, only when asked for and known.
        return timeTooltip && option.created.isValid() ? QLocale::system().toString(option.created.toLocalTime(), QLocale::LongFormat) : QString();
    }
    if (isOriginNameExist(option) && visualOriginNameRect(option).contains(point)) {
        const QString &origin = option.originName;
        return !origin.isEmpty() && getElidedSingleLineText(origin, getOriginNameFont(option), visualOriginNameRect(option).width()) != origin ? origin
                                                                                                                                               : QString();
    }
    if (visualActionsRect(option).contains(point)) {
        const int action = getActionIndexByPoint(option, point);
        // Guards the label lookup against an index past the labels.
        if (action >= 0 && action < option.actionLabels.size()) {
            const QString label = option.actionLabels.at(action);
            return getElidedActionText(option, getActionFont(option), label, visualActionRect(option, action).width()) != label ? label : QString();
        }
    }
    return QString();
}
