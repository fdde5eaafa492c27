#pragma once

#include <QObject>
#include <QString>

#include <memory>

// Plays the sounds of the freedesktop sound theme through libcanberra: a
// theme event by its name ("message-new-instant"), a sound file by its path,
// or the fixed theme sound of a type.
//
// Names and paths come from the hints of any application's notifications,
// so both are screened before libcanberra sees them: a name must be a short
// event id, and a path must name a readable regular file of at most
// maximumFileSize bytes (a FIFO, a device or a folder could stall the
// playing thread). Refusals and playing failures (no audio device, an
// unknown name) are logged once per kind with qWarning and are never fatal.
//
// The player is meant to live in a thread of its own: libcanberra's context
// is created by the first play, in the thread that plays, and destroyed with
// the player.
//
// With the environment variable VESK_SOUND_RECORD_FILE set when the player is
// made, nothing is played: each request that passes the screening is
// appended to that file as one line "<kind>\t<value>\t<cachePolicy>\t<thread>",
// where kind is name, path or type and thread is "main" for the
// application's main thread and "own" for any other.
namespace Vesk {
namespace SystemSoundsQt {
class PlayerPrivate;

class Player : public QObject
{
    Q_OBJECT
public:
    // Mode and source are kept for the caller; the player does not use them.
    explicit Player(int mode, int source, QObject *parent = nullptr);
    ~Player() override;

    int mode() const;
    int source() const;

    // Kept for the caller. libcanberra resolves theme names on every play
    // and the sound server caches samples as the cache policy asks, so the
    // player keeps no cache of resolved paths that this could switch.
    void setVeskSystemSoundPathCacheEnabled(bool enabled);
    bool isVeskSystemSoundPathCacheEnabled() const;

    // Event ids longer than this are refused.
    static constexpr int maximumNameLength = 255;
    // Sound files larger than this are refused.
    static constexpr qint64 maximumFileSize = 16 * 1024 * 1024;
    // The type of the sound of a new notification.
    static constexpr int newNotificationType = 13;

public Q_SLOTS:
    // A cache policy of 0, 1 or 2 asks the sound server to cache the sample
    // never, until it needs the room, or for good (other values leave it to
    // libcanberra: never); servers cache theme events by name and stream
    // files whatever the policy. A new sound stops the one this player is
    // still playing.

    // Plays the theme event `name` (letters, digits, '-', '_' and '.',
    // beginning with a letter or a digit). An empty name plays nothing.
    void playByName(const QString &name, int cachePolicy);
    // Plays the sound file at the absolute `path`. An empty path plays
    // nothing.
    void playByPath(const QString &path, int cachePolicy);
    // Plays the theme event fixed for `type`; newNotificationType is
    // "message-new-instant", other types are refused.
    void playByType(int type, int cachePolicy);

private:
    const std::unique_ptr<PlayerPrivate> d;
};
} // namespace SystemSoundsQt
} // namespace Vesk
