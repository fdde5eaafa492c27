// Paints a sheet of notification cards, as the center's list and the pop-ups
// show them, for looking at: a plain card, a critical one, one with an
// image, one with actions, a running job with its details open, a suspended
// job and a group, at two widths, in the bright and the dark desktop theme.
//
// vesk-card-sheet OUTPUT_FOLDER   (writes cards-bright.png and cards-dark.png)
//
// It writes the desktop theme file of the home folder it runs with: run it
// in the test session (scripts/test-session -- build/bin/vesk-card-sheet docs/screenshots).
#include "cardfixture.h"
#include "iconloader.h"
#include "notificationwidgetrender.h"

#include <resources.h>
#include <settings.h>
#include <veskcolortheme.h>
#include <veskcore.h>

#include <notificationmanager/notifications.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLinearGradient>
#include <QPainter>
#include <QTextStream>

using Render = NotificationWidgetRender;
using NotificationManager::Notifications;

namespace {
// cardSpacing is the gap between two cards in a column. margin is the border around the sheet and
// the gap between the columns.
const int cardSpacing = 12;
const int margin = 16;
// Each width gives one column, and every card is laid out again at each width.
const int widths[] = {320, 440};

// Draws the picture for the image card in code, so the sheet needs no image file: a diagonal
// gradient over the whole 96 x 64 area with a filled circle on top.
QImage picture()
{
    QImage image(96, 64, QImage::Format_ARGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 96, 64);
    gradient.setColorAt(0, QColor(QStringLiteral("#3d7ac7")));
    gradient.setColorAt(1, QColor(QStringLiteral("#7fc97f")));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(QStringLiteral("#f4d35e")));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(70, 18), 10, 10);
    return image;
}

QList<NotificationWidgetStyleOption> cards()
{
    QList<NotificationWidgetStyleOption> list;
    // Every card gets the same creation time, so the time labels agree across cards and columns.
    const QDateTime time = QDateTime::currentDateTime();
    // Each call builds a fresh enabled option whose icon comes from the icon theme, falling back
    // to the default application icon when the theme has none.
    auto card = [&](const QString &application, const QString &summary, const QString &body) {
        NotificationWidgetStyleOption option(1);
        option.state = QStyle::State_Enabled;
        option.applicationName = application;
        option.summary = summary;
        option.body = body;
        option.created = time;
        option.appIcon = QIcon::fromTheme(QStringLiteral("mail-message"), Resources::notificationDefaultApplicationIcon());
        return option;
    };

    list << card(QStringLiteral("Mail"),
                 QStringLiteral("Anna Berg: lunch on Friday?"),
                 QStringLiteral("Shall we try the new place by the river? I can book a table for <b>12:30</b>."));

    NotificationWidgetStyleOption critical = card(QStringLiteral("Power"),
                                                  QStringLiteral("Battery critically low"),
                                                  QStringLiteral("5% left. The computer will hibernate in two minutes unless it is plugged in."));
    critical.urgency = Notifications::CriticalUrgency;
    list << critical;

    NotificationWidgetStyleOption image = card(QStringLiteral("Photos"),
                                               QStringLiteral("Holiday album shared"),
                                               QStringLiteral("Eva added 24 photos to <a href=\"https://example.org\">Lake trip</a>."));
    image.image = picture();
    image.originName = QStringLiteral("eva@example.org");
    list << image;

    NotificationWidgetStyleOption actions =
        card(QStringLiteral("Calendar"), QStringLiteral("Team meeting in 10 minutes"), QStringLiteral("Room 4.12, with video link."));
    actions.actionLabels = QStringList {QStringLiteral("Join"), QStringLiteral("Snooze"), QStringLiteral("Dismiss")};
    actions.actionsOrientation = Qt::Horizontal;
    list << actions;

    NotificationWidgetStyleOption job = card(QStringLiteral("Files"), QStringLiteral("Copying to Backup"), QStringLiteral("holiday-2026.tar"));
    CardFixture::makeTransferJob(job);
    list << job;

    // The suspended card starts as a copy of the running job, so it keeps the 48-file transfer
    // figures. Only its summary, state and percentage change, and its details are closed.
    NotificationWidgetStyleOption suspended = job;
    suspended.summary = QStringLiteral("Moving to Archive");
    suspended.jobState = Notifications::JobStateSuspended;
    suspended.percentage = 0;
    suspended.jobDetailsVisible = false;
    list << suspended;

    // The group card has no summary and no body. Its counts (7 notifications, 3 jobs of which 1 is
    // done, 40 %) are what it shows.
    NotificationWidgetStyleOption group = card(QStringLiteral("Chat"), QString(), QString());
    group.isGroup = true;
    group.groupNotificationsCount = 7;
    group.groupJobsCount = 3;
    group.groupCompletedJobsCount = 1;
    group.groupJobsPecentages = 40;
    list << group;
    return list;
}

// Overwrites current.themerc under ~/.vesk/theme with a single TaskbarColor variable. main calls
// updateColorTheme right after this, so the settings pick up the new colour before anything is
// drawn.
void writeTheme(const QString &background)
{
    const QString folder = QDir::homePath() + QStringLiteral("/.vesk/theme");
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/current.themerc"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream(&file) << "[Variables]\nTaskbarColor=" << background << "\n";
}

// Works in two passes over the same options and font metrics. The first pass measures every card
// at each width to size the image, and the second draws the cards at the heights it measured, so
// both passes agree.
QImage sheet()
{
    const QList<NotificationWidgetStyleOption> options = cards();
    QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    int height = 0;
    QList<int> columnHeights;
    for (int width : widths) {
        int column = margin;
        // The loop takes each option by value because the list is const and each card needs the
        // sheet's font metrics set on its own copy.
        for (NotificationWidgetStyleOption option : options) {
            option.fontMetrics = metrics;
            // The height is asked for at the width less the option's horizontal spacing on both
            // sides, while the card rectangle later gets the full width. Each card adds one
            // cardSpacing, so a column total already holds a gap after its last card, and only the
            // bottom margin is added below.
            column += Render::optimizeHeightForWidth(option, width - 2 * option.horizontalSpacing) + cardSpacing;
        }
        columnHeights << column;
        height = qMax(height, column + margin);
    }
    // With the values above the sheet is 16 + 320 + 16 + 440 + 16 = 808 pixels wide.
    const int totalWidth = margin + widths[0] + margin + widths[1] + margin;
    QImage image(totalWidth, height, QImage::Format_ARGB32);
    // darker(110) divides the theme background's brightness by 1.1, so the cards stand apart from
    // the sheet behind them.
    image.fill(QColor(Settings::instance()->colorTheme().backgroundColor()).darker(110));
    QPainter painter(&image);
    int x = margin;
    for (int width : widths) {
        int y = margin;
        for (NotificationWidgetStyleOption option : options) {
            option.fontMetrics = metrics;
            const int cardHeight = Render::optimizeHeightForWidth(option, width - 2 * option.horizontalSpacing);
            option.rect = QRect(x, y, width, cardHeight);
            Render::draw(option, &painter);
            y += cardHeight + cardSpacing;
        }
        x += width + margin;
    }
    return image;
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    veskInit("1.0.0", "Card sheet");
    // The first argument names the output folder, and the current folder is used when there is
    // none. The folder is created if it is missing.
    const QString folder = app.arguments().value(1, QStringLiteral("."));
    QDir().mkpath(folder);
    const struct
    {
        const char *name;
        QString background;
    } themes[] = {{"bright", VeskColorTheme::statMorvelBrightThemeBackgroundColor()}, {"dark", VeskColorTheme::statMorvelDarkThemeBackgroundColor()}};
    // The order is required: write the theme file, reload the colour theme from it, then reload
    // the icons for its colours, and only then draw. Drawing earlier would paint with the previous
    // theme.
    for (const auto &theme : themes) {
        writeTheme(theme.background);
        Settings::instance()->updateColorTheme();
        IconLoader::load(Settings::instance()->colorTheme());
        const QString path = QDir(folder).filePath(QStringLiteral("cards-%1.png").arg(QLatin1String(theme.name)));
        // The program returns 1 at the first sheet that cannot be saved, so a failed bright sheet
        // stops the dark one from being tried.
        if (!sheet().save(path)) {
            qCritical("Could not write %s", qPrintable(path));
            return 1;
        }
    }
    return 0;
}
