#pragma once

#include "notificationwidgetstyleoption.h"

#include <notificationmanager/notifications.h>

#include <KJob>

#include <QFont>
#include <QFontMetrics>

// Cards measured with one fixed font, so that geometry is exact: DejaVu Sans
// at 12 pixels gives a line height of 15 and "HH:MM" an advance of 43.
namespace CardFixture {
inline QFont font()
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    return font;
}

// A 300 x 200 card of a plain notification with the default configuration.
inline NotificationWidgetStyleOption option(const QRect &rect = QRect(0, 0, 300, 200))
{
    NotificationWidgetStyleOption option(1);
    option.rect = rect;
    option.fontMetrics = QFontMetrics(font());
    option.state = QStyle::State_Enabled;
    option.applicationName = QStringLiteral("Mail");
    option.summary = QStringLiteral("New message");
    option.body = QStringLiteral("Hello there");
    return option;
}

inline void makeJob(NotificationWidgetStyleOption &option, int jobState, int capabilities)
{
    option.isJob = true;
    option.jobState = jobState;
    option.capabilities = capabilities;
}

// A running copy of 48 files, 62 % done, with both controls and its two
// detail lines open.
inline void makeTransferJob(NotificationWidgetStyleOption &option)
{
    makeJob(option, NotificationManager::Notifications::JobStateRunning, KJob::Killable | KJob::Suspendable);
    option.percentage = 62;
    option.hasDetails = true;
    option.processedBytes = 1300000000ULL;
    option.totalBytes = 2100000000ULL;
    option.processedFiles = 31;
    option.totalFiles = 48;
    option.speed = 48000000ULL;
    option.updateJobDetailsLinesCount();
    option.jobDetailsVisible = true;
}
} // namespace CardFixture
