#pragma once

#include <QElapsedTimer>
#include <QString>

#include <memory>

class CenterWindowPrivate;

// Watches the notification center's window on the X display (DISPLAY) from a
// connection of its own, by polling: whether it is mapped, and what its list
// area shows. The list area is sampled as three vertical strips (at a quarter,
// a half and three quarters of the window's width, from a tenth to nine
// tenths of its height, below the header), which cross the cards' texts and
// edges; a change of
// the strips is a change of what the list shows. It also sends wheel steps to
// the list through XTest, as a mouse would.
//
// Every wait polls in a loop of its own (no event loop runs meanwhile) and
// stamps what it sees on the clock handed in.
class CenterWindow
{
public:
    CenterWindow(const QElapsedTimer &clock, const QString &title);
    ~CenterWindow();

    // False when the display could not be opened.
    bool isWatching() const;

    // Waits until a top-level window with the title is viewable (or, with
    // `mapped` false, until none is); returns the clock's reading when that
    // was seen, or -1 after timeoutMs.
    qint64 waitMapped(bool mapped, int timeoutMs);

    struct Paint
    {
        // When the strips took the content they then kept for quietMs; -1
        // when they never settled before the time-out.
        qint64 settledAtNs = -1;
        // How often the strips changed before they settled.
        int changes = 0;
        // Whether the settled strips hold more than one colour: cards, not
        // an empty background.
        bool showsContent = false;
    };
    // Polls the strips from now until they have not changed for quietMs.
    Paint waitPainted(int quietMs, int timeoutMs);

    // Puts the pointer over the middle of the list.
    bool pointAtList();
    // One wheel step down (or up) at the pointer, then waits until the strips
    // change; returns the clock's reading at the change and stores the one
    // at the step's sending in `sentAtNs`; -1 when nothing changed within
    // timeoutMs. The strips are then left to settle for quietMs.
    qint64 wheelStep(bool down, int quietMs, int timeoutMs, qint64 *sentAtNs);

    // Writes the window's pixels to a PPM file (to check what was measured).
    bool saveImage(const QString &path);

private:
    std::unique_ptr<CenterWindowPrivate> const d;
};
