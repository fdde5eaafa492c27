#pragma once

#include <QRect>
#include <QSize>
#include <QVector>

// The pure geometry of pop-up placement: which corner, which stacking
// direction, how wide a pop-up is, where each listed pop-up goes and where it
// slides in from and out to. Everything it needs is passed in (the screen's
// available geometry, the settings' values, the sizes of the listed pop-ups),
// so the layout can be checked without windows.
namespace PopupPlacement {

// Margins and gaps in device-independent pixels: 11 from the leading edges
// (left, top), 10 from the trailing ones (right, bottom) and between pop-ups,
// and 12 beyond the area for the slide-in and slide-out rectangles.
constexpr int leadingMargin = 11;
constexpr int trailingMargin = 10;
constexpr int spacing = 10;
constexpr int offScreenGap = 12;

// The listed pop-ups in stacking order (oldest first), as the layout sees them.
struct Entry
{
    // The size the pop-up takes now: sized expanded (with its whole body)
    // when it is the expanded one.
    QSize size;
    // The height the expanded pop-up has when not expanded (whole body).
    int collapsedHeight = 0;
    // Whether the pop-up may be shown at all now (the locked screen's policy).
    bool shown = true;
    bool expanded = false;
};

// Where pop-ups go: the shared settings' position ("closetowidget" = 0,
// "topleft" .. "bottomright" = 1 .. 6), or the locked screen's position
// (0 and 3 top right) while locked. `trayTopRight` tells whether the tray
// is in the screen's top-right cell.
Qt::Alignment location(bool locked, int lockScreenPosition, int position, bool trayTopRight);
// The stacking direction: 0 from down to up, 1 from up to down.
int direction(bool locked, int lockScreenDirection, int position, int sharedDirection, Qt::Alignment location);

// The width of a pop-up on an area of `availableWidth`.
int popupWidth(int availableWidth, unsigned preferredWidthPercentage, unsigned minimumWidth, unsigned maximumWidth, double expandWidthScale, bool expanded);
// A height clamped between one line of text and the area's height less its margins.
int popupHeight(int height, int oneLineHeight, int availableHeight);

// Which entries take part in the layout: shown, and within the first
// `maxCount` shown ones (0: no limit).
QVector<bool> countingEntries(const QVector<Entry> &entries, int maxCount);

// The slot of entry `self` placed as visible slot `index`; null when it
// does not fit (only with maxCount 0, as many as fit).
QRect slotGeometry(const QRect &available, Qt::Alignment location, int direction, int maxCount, int index, int self, const QVector<Entry> &entries);

// Where a pop-up slides in from: outside the area beyond its own edge.
QRect initialGeometry(const QRect &available, Qt::Alignment location, const QRect &rect);
// Where an expired or closed pop-up slides out to: below the area for
// direction 0, above it for direction 1.
QRect finiteGeometry(const QRect &available, int direction, const QRect &rect);

// How many pop-ups of `popupHeight` fit on the area.
int maxCountByHeight(const QRect &available, int popupHeight);

} // namespace PopupPlacement
