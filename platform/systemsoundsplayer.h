#pragma once
#include <QObject>
namespace Vesk {
namespace SystemSoundsQt {
class Player : public QObject
{

public:
    explicit Player(int mode, int source, QObject *parent = nullptr)
        : QObject(parent)
    {
        Q_UNUSED(mode)
        Q_UNUSED(source)
    }
    void setVeskSystemSoundPathCacheEnabled(bool) { }
public Q_SLOTS:
    void playByName(const QString &, int) { }
    void playByPath(const QString &, int) { }
    void playByType(int, int) { }
};
} // namespace SystemSoundsQt
} // namespace Vesk
