#pragma once

#include "notificationclient.h"
#include "popupprogram.h"
#include "popupwindows.h"
#include "x11tools.h"

#include <QHash>
#include <QScopedPointer>

// What every test of the real program's pop-ups starts from: the program with
// a home folder of its own, a client of the notification server, and the
// finder of pop-up windows. Test classes derive from it beside QObject.
class PopupFixture
{
public:
    using Windows = QVector<PopupWindows::Window>;

    QScopedPointer<PopupProgram> program;
    QScopedPointer<NotificationClient> client;
    PopupWindows popups;
    // The area the pop-ups are laid out in.
    QRect available;
    // What atRest() found when it gave up.
    QString found;

    bool setUpCase()
    {
        available = popups.availableGeometry();
        return popups.isOpen() && available.isValid();
    }

    // A fresh program (not started), a fresh client, no pop-ups on the screen,
    // and the pointer off every pop-up slot (hovering holds a pop-up). On
    // failure `found` says what is wrong.
    bool setUp()
    {
        program.reset(new PopupProgram);
        client.reset(new NotificationClient);
        if (!program->isValid() || !client->isListening()) {
            found = QStringLiteral("no home folder or no bus");
            return false;
        }
        if (!X11Tools::movePointer(available.center().x(), available.center().y())) {
            found = QStringLiteral("the pointer could not be moved");
            return false;
        }
        const Windows left = popups.list();
        found = QStringLiteral("pop-ups left on the screen: ") + PopupWindows::describe(left);
        return left.isEmpty();
    }

    bool tearDown()
    {
        const bool stopped = program->stop();
        program.reset();
        client.reset();
        return stopped;
    }

    // Saves the settings, then starts the program.
    bool start(const QStringList &settings) { return program->configure(settings) && program->start(); }

    // Waits until exactly `count` pop-ups are at rest for `quietMs` and gives
    // them in `shown`; `found` tells what was there instead.
    bool atRest(int count, Windows *shown = nullptr, int quietMs = 400)
    {
        bool ok = false;
        const Windows now = popups.waitForStable(count, &ok, 5000, quietMs);
        found = QStringLiteral("expected %1 pop-ups at rest, found: %2").arg(count).arg(PopupWindows::describe(now));
        if (shown) {
            *shown = now;
        }
        return ok;
    }

    // Whether the pop-up's card shows its close button. The button's place
    // (the card's margins are 6 pixels, the button is as high as the header,
    // 20) then holds a small cross in its middle, clear of the place's edges.
    // Without the button the time moves right into that place and crosses its
    // left edge.
    bool showsCloseButton(const PopupWindows::Window &popup)
    {
        const QImage place = popups.grab(popup.id, QRect(popup.geometry.width() - 26, 7, 20, 20));
        if (place.isNull()) {
            return false;
        }
        QHash<QRgb, int> counts;
        for (int y = 0; y < place.height(); ++y) {
            for (int x = 0; x < place.width(); ++x) {
                ++counts[place.pixel(x, y)];
            }
        }
        QRgb background = place.pixel(0, 0);
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            if (it.value() > counts.value(background)) {
                background = it.key();
            }
        }
        QRect ink;
        for (int y = 0; y < place.height(); ++y) {
            for (int x = 0; x < place.width(); ++x) {
                if (place.pixel(x, y) != background) {
                    ink |= QRect(x, y, 1, 1);
                }
            }
        }
        return ink.width() >= 4 && ink.height() >= 4 && ink.left() > 0 && ink.right() < place.width() - 1;
    }

    static NotificationClient::Message message(const QString &application, const QString &summary, int timeout = -1)
    {
        NotificationClient::Message message;
        message.application = application;
        message.summary = summary;
        message.body = QStringLiteral("Body of %1").arg(summary);
        message.timeout = timeout;
        return message;
    }
};
