#pragma once

#include <QByteArray>
#include <QRect>
#include <QVector>

#include <functional>

// Makes and drives real X windows on the test display through a connection
// of its own, asking the window manager for state changes the way
// applications do (EWMH client messages to the root window).
class XWindows
{
public:
    XWindows();
    ~XWindows();
    XWindows(const XWindows &) = delete;
    XWindows &operator=(const XWindows &) = delete;

    bool isOpen() const;

    struct Options
    {
        QRect geometry = QRect(100, 100, 400, 300);
        QVector<QByteArray> initialStates; // e.g. "_NET_WM_STATE_ABOVE"
        QByteArray role;
        bool dock = false;
        // Space reserved at the screen's edges (_NET_WM_STRUT: left, right,
        // top, bottom), as panels reserve it; empty for none.
        QVector<long> strut;
        bool map = true;
        // Not managed by the window manager (keeps its position).
        bool overrideRedirect = false;
    };
    // Creates a top-level window (destroyed with this object unless destroyed before).
    unsigned long create(const Options &options);
    unsigned long create() { return create(Options()); }
    void destroy(unsigned long window);

    // Adds (true) or removes (false) a state through the window manager.
    void changeState(unsigned long window, const QByteArray &state, bool add);
    void minimise(unsigned long window);
    void activate(unsigned long window);
    void moveResize(unsigned long window, const QRect &geometry);
    // Writes a property as raw data of the given type and format (8 or 32).
    void setProperty(unsigned long window, const QByteArray &name, const QByteArray &type, int format, const QByteArray &data, int items);
    // Reads a 32-bit property (atoms, windows) and whether it has that type.
    QVector<unsigned long> property32(unsigned long window, const QByteArray &name, const QByteArray &type, bool *ok = nullptr);
    unsigned long root() const;
    unsigned long atom(const QByteArray &name);
    bool hasState(unsigned long window, const QByteArray &state);
    bool isViewable(unsigned long window);
    // Index in the window manager's stacking list, -1 when absent.
    int stackingIndex(unsigned long window);
    void flush();
    void sync();

private:
    struct Private;
    Private *d;
};

// Waits (processing events) until the condition holds, at most timeoutMs.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 5000);
