// Cost of measuring and painting one notification card, as the center's list
// and the pop-ups do on every layout and scroll: optimizeHeightForWidth() and
// a full draw() into an image, per kind of card. See README.md.
//
// scripts/test-session -- build/bin/bench-card [--quick]
#include "cardfixture.h"
#include "iconloader.h"
#include "notificationwidget_p.h"
#include "notificationwidgetrender.h"

#include <resources.h>
#include <settings.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTextStream>

#include <algorithm>
#include <functional>

using Render = NotificationWidgetRender;

namespace {
// Card width in pixels; layout gets this width minus the horizontal spacing on both sides.
const int cardWidth = 360;

// A card from application "Mail", created now; only the summary and body vary between kinds.
NotificationWidgetStyleOption card(const QString &summary, const QString &body)
{
    NotificationWidgetStyleOption option(1);
    option.state = QStyle::State_Enabled;
    option.fontMetrics = QFontMetrics(QApplication::font());
    option.applicationName = QStringLiteral("Mail");
    option.summary = summary;
    // The body is stored as shortenedBody() returns it, so every measurement below sees that text,
    // not the raw one.
    option.body = NotificationWidgetStyleOption::shortenedBody(body);
    option.created = QDateTime::currentDateTime();
    option.appIcon = Resources::notificationDefaultApplicationIcon();
    return option;
}

// Microseconds per call: the median of several rounds of many calls.
double microseconds(int calls, const std::function<void()> &work)
{
    QVector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < calls; ++i) {
            work();
        }
        // Average per call in microseconds: 200 calls over 4 ms give 20.
        rounds << timer.nsecsElapsed() / 1000.0 / calls;
    }
    std::sort(rounds.begin(), rounds.end());
    // Index 2 of the five sorted rounds, which is the median.
    return rounds.at(rounds.size() / 2);
}
} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    // --quick cuts each timed round from 200 calls to 20.
    const int calls = quick ? 20 : 200;
    // Icons of the configured colour theme are loaded before any card is made.
    IconLoader::load(Settings::instance()->colorTheme());

    QList<QPair<QString, NotificationWidgetStyleOption>> kinds;
    kinds << qMakePair(QStringLiteral("plain"), card(QStringLiteral("New message"), QStringLiteral("Shall we have lunch on Friday?")));
    kinds << qMakePair(QStringLiteral("rich body with markup"),
                       card(QStringLiteral("Build finished"),
                            QStringLiteral("<b>vesk</b> built in <i>3 min</i>: <a href=\"https://example.org/log\">log</a>, 2 warnings,"
                                           " <u>0 errors</u>.<br/>Next run at <b>14:00</b>; artifacts kept for 7 days.")));
    NotificationWidgetStyleOption job = card(QStringLiteral("Copying to Backup"), QStringLiteral("holiday-2026.tar"));
    CardFixture::makeTransferJob(job);
    kinds << qMakePair(QStringLiteral("job with details"), job);
    // A group card: no text of its own, only its counts.
    NotificationWidgetStyleOption group = card(QString(), QString());
    group.isGroup = true;
    group.groupNotificationsCount = 7;
    group.groupJobsCount = 3;
    group.groupCompletedJobsCount = 1;
    kinds << qMakePair(QStringLiteral("group"), group);
    // 13 characters × 80,000 = 1,040,000 characters of plain text; the markup body below has 9 ×
    // 110,000 = 990,000.
    kinds << qMakePair(QStringLiteral("1 MB plain body"), card(QStringLiteral("Log"), QStringLiteral("line of text ").repeated(80000)));
    kinds << qMakePair(QStringLiteral("1 MB body of markup"), card(QStringLiteral("Log"), QStringLiteral("<b>x</b> ").repeated(110000)));
    // A body shortened to the three lines of a pop-up: as the list paints it
    // (laid out and shortened anew on each paint), and as a pop-up's card
    // widget does, with its own document that keeps the shortened text.
    const QString longBody = QStringLiteral("The nightly build of <b>vesk</b> finished with <i>2 warnings</i> in the settings module; "
                                            "see <a href=\"https://example.org/log\">the log</a>. ")
                                 .repeated(5);
    NotificationWidgetStyleOption listShortened = card(QStringLiteral("Build finished"), longBody);
    kinds << qMakePair(QStringLiteral("body shortened to 3 lines, list"), listShortened);
    NotificationWidgetStyleOption popupShortened = listShortened;
    // A copy of the list card with a text document of its own, parented to the application.
    popupShortened.bodyTextDocument = NotificationWidgetPrivate::createTextDocument(&app);
    kinds << qMakePair(QStringLiteral("body shortened to 3 lines, pop-up"), popupShortened);

    QTextStream out(stdout);
    out.setCodec("UTF-8");
    out << QStringLiteral(
        "| card | measure (µs) | paint (µs) | of which frame / head / body / actions and job (µs) | height (px) |\n|---|---:|---:|---|---:|\n");
    for (auto &kind : kinds) {
        NotificationWidgetStyleOption &option = kind.second;
        // Kinds are told apart by their label, so the shortened ones must keep this prefix.
        const bool shortened = kind.first.startsWith(QLatin1String("body shortened"));
        // Shortened cards are sized by targetLinesHeight with 3 lines; the others get the height
        // their content needs at the inner width.
        const int height = shortened ? Render::targetLinesHeight(option, 3) : Render::optimizeHeightForWidth(option, cardWidth - 2 * option.horizontalSpacing);
        option.rect = QRect(0, 0, cardWidth, height);
        // One image of the card's size. It is never cleared between calls, so each draw paints
        // over the previous one.
        QImage image(option.rect.size(), QImage::Format_ARGB32_Premultiplied);
        // One painter, as a widget's paint event or a list's viewport has.
        QPainter painter(&image);
        // Measuring repeats the call that gave the height, with the same width.
        const double measure = microseconds(calls, [&] { Render::optimizeHeightForWidth(option, cardWidth - 2 * option.horizontalSpacing); });
        const double paint = microseconds(calls, [&] { Render::draw(option, &painter); });
        // Times one drawing stage, passed as a function pointer, and formats the result as whole
        // microseconds.
        auto step = [&](void (*draw)(const NotificationWidgetStyleOption &, QPainter *)) {
            return QString::number(microseconds(calls, [&] { draw(option, &painter); }), 'f', 0);
        };
        // Each stage is timed on its own, so the four figures need not add up to the full paint.
        const QString steps = step(Render::drawFrame) + QStringLiteral(" / ") + step(Render::drawHeadItems) + QStringLiteral(" / ") + step(Render::drawBody) +
            QStringLiteral(" / ") +
            QString::number(microseconds(calls,
                                         [&] {
                                             Render::drawActions(option, &painter);
                                             // Job details are drawn only for job cards, so for
                                             // the other cards this column times the actions
                                             // alone.
                                             if (option.isJob) {
                                                 Render::drawJobDetails(option, &painter);
                                             }
                                         }),
                            'f',
                            0);
        out << "| " << kind.first << " | " << QString::number(measure, 'f', 0) << " | " << QString::number(paint, 'f', 0) << " | " << steps << " | " << height
            << " |\n";
    }
    // 1 << 20 = 1,048,576 characters, built inside the timed call.
    out << "\nShortening a 1 MB body before layout: "
        << QString::number(microseconds(calls, [] { NotificationWidgetStyleOption::shortenedBody(QStringLiteral("y").repeated(1 << 20)); }), 'f', 0)
        << QStringLiteral(" µs (including making the text)\n");
    return 0;
}
