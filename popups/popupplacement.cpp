/*
 * Works out where notification pop-ups go, using only its arguments and the header's margin
 * constants, with no state kept between calls. location picks a corner and direction picks the
 * stacking order. popupWidth and popupHeight size a single pop-up. slotGeometry then places one
 * listed entry in its visible slot, using countingEntries to learn which entries take up slots.
 * initialGeometry and finiteGeometry move a finished slot rectangle just outside the area, as the
 * start and end points of the slide in and slide out.
 */
#include "popupplacement.h"

#include <veskutils.h>

#include <cmath>

namespace PopupPlacement {

namespace {
const Qt::Alignment topRight = Qt::AlignRight | Qt::AlignTop;
const Qt::Alignment bottomRight = Qt::AlignRight | Qt::AlignBottom;

// Positions 1 to 5 map to their corners; 6 and every other value, including 0 or out-of-range
// numbers, fall through to bottom right.
Qt::Alignment cornerOf(int position)
{
    switch (position) {
    case 1:
        return Qt::AlignLeft | Qt::AlignTop;
    case 2:
        return Qt::AlignHCenter | Qt::AlignTop;
    case 3:
        return topRight;
    case 4:
        return Qt::AlignLeft | Qt::AlignBottom;
    case 5:
        return Qt::AlignHCenter | Qt::AlignBottom;
    default:
        return bottomRight;
    }
}
} // namespace

Qt::Alignment location(bool locked, int lockScreenPosition, int position, bool trayTopRight)
{
    if (locked) {
        // While locked, the unlocked settings are ignored, and lock-screen positions 0 and 3 both
        // give top right.
        return lockScreenPosition == 0 ? topRight : cornerOf(lockScreenPosition);
    }
    // Position 0 follows the tray: top right when the tray sits there, bottom right otherwise.
    if (position == 0) {
        return trayTopRight ? topRight : bottomRight;
    }
    return cornerOf(position);
}

int direction(bool locked, int lockScreenDirection, int position, int sharedDirection, Qt::Alignment location)
{
    if (locked) {
        return lockScreenDirection;
    }
    // A chosen corner takes the shared direction; only the tray-following position derives it from
    // the corner, bottom giving 0 (down to up) and top giving 1.
    if (position != 0) {
        return sharedDirection;
    }
    return (location & Qt::AlignBottom) ? 0 : 1;
}

int popupWidth(int availableWidth, unsigned preferredWidthPercentage, unsigned minimumWidth, unsigned maximumWidth, double expandWidthScale, bool expanded)
{
    // Rounded half up, in integers.
    const long long product = static_cast<long long>(availableWidth) * preferredWidthPercentage;
    // Example: 1920 px at 25 percent gives a product of 48000 and a base of (48000+50)/100 = 480,
    // then 458 after the 22 px deduction. The long long product keeps the multiplication from
    // overflowing int.
    const int base = static_cast<int>((product + 50) / 100);
    int width = VeskUtils::fixSize(base - 22, int(minimumWidth), int(maximumWidth));
    if (expanded) {
        // The expanded width is scaled after the first bound, so it may pass maximumWidth; the
        // final bound uses the area's width as its upper limit instead.
        width = static_cast<int>(width * expandWidthScale);
    }
    return VeskUtils::fixSize(width, int(minimumWidth), availableWidth);
}

int popupHeight(int height, int oneLineHeight, int availableHeight)
{
    return VeskUtils::fixSize(height, oneLineHeight, availableHeight - 2 * leadingMargin);
}

QVector<bool> countingEntries(const QVector<Entry> &entries, int maxCount)
{
    QVector<bool> counting(entries.size(), false);
    int shown = 0;
    for (int j = 0; j < entries.size(); ++j) {
        // A maxCount of 0 or less means no limit; entries that are not shown never take a slot and
        // do not use up the count.
        if (entries.at(j).shown && (maxCount <= 0 || shown < maxCount)) {
            counting[j] = true;
            ++shown;
        }
    }
    return counting;
}

QRect slotGeometry(const QRect &available, Qt::Alignment location, int direction, int maxCount, int index, int self, const QVector<Entry> &entries)
{
    // An out-of-range self gives the same null rect as a pop-up that does not fit.
    if (self < 0 || self >= entries.size()) {
        return QRect();
    }
    const Entry &entry = entries.at(self);
    const int width = entry.size.width();
    int height = entry.size.height();
    const QVector<bool> counting = countingEntries(entries, maxCount);

    int x;
    if (location & Qt::AlignLeft) {
        x = available.left() + leadingMargin;
    } else if (location & Qt::AlignRight) {
        x = available.right() - trailingMargin - width;
    } else {
        x = (available.left() + available.right()) / 2 - width / 2;
    }

    // The pop-ups in the slots before this one, with their gaps.
    int before = index * spacing;
    // Only counting entries are summed, so hidden entries leave no gap.
    for (int j = 0, slot = 0; j < entries.size() && slot < index; ++j) {
        if (counting.at(j)) {
            before += entries.at(j).size.height();
            ++slot;
        }
    }

    const bool top = location & Qt::AlignTop;
    // The order is reversed when the stack grows toward the anchored edge; y is then measured from
    // the far end of the whole block.
    const bool reversed = (top && direction == 0) || (!top && direction == 1);
    int y;
    if (!reversed) {
        y = top ? available.top() + leadingMargin + before : available.bottom() - trailingMargin - height - before;
    } else {
        // The block stays anchored at the edge; the newest pop-up is nearest to it.
        const int room = available.height() - 2 * leadingMargin;
        int block = 0;
        if (maxCount > 0) {
            for (int j = 0; j < entries.size(); ++j) {
                if (counting.at(j)) {
                    block += spacing + entries.at(j).size.height();
                }
            }
        } else if (maxCount == 0) {
            for (int j = 0; j < entries.size(); ++j) {
                if (!counting.at(j)) {
                    continue;
                }
                const Entry &other = entries.at(j);
                const int next = block + spacing + other.size.height();
                if (!other.expanded && j != self && next >= room) {
                    break;
                }
                block = qMin(next, available.height() - 12);
            }
        }
        // Top example: two 80 px entries give block 180. Slot 0 lands at top+101, and slot 1
        // (before 90) lands at top+11, right at the margin.
        y = top ? available.top() + block - before - height + 1 : available.bottom() - block + before;
    }

    QRect rect(x, y, width, height);
    // Only the unlimited mode checks the fit; with a count limit the rect is returned even when it
    // leaves the area.
    if (maxCount != 0) {
        return rect;
    }

    // As many as fit: what leaves the inner area waits, and the expanded
    // pop-up shrinks to the room that is left.
    const QRect inner = available.adjusted(leadingMargin, leadingMargin, -leadingMargin, -leadingMargin);
    if (inner.contains(rect)) {
        return rect;
    }
    if (!entry.expanded) {
        return QRect();
    }
    const int room = available.height() - 2 * leadingMargin;
    int sum = 0;
    for (int j = 0; j < entries.size(); ++j) {
        if (!counting.at(j)) {
            continue;
        }
        const int candidate = sum + spacing + entries.at(j).size.height();
        if (candidate >= room) {
            break;
        }
        sum = candidate;
    }
    // Example: room 1000, sum 700 and height 400 leave space 300, so the pop-up shrinks to 300 px
    // unless collapsedHeight is 300 or more.
    if (room < sum + height) {
        const int space = room - sum;
        if (space <= entry.collapsedHeight) {
            return QRect();
        }
        const int bottom = rect.bottom();
        height = space;
        // The bottom edge is kept when stacking up from a bottom corner, the top is pinned to the
        // inner area for a top corner, and otherwise the top stays and the bottom is cut.
        if (direction == 0 && !top) {
            rect = QRect(x, bottom - height + 1, width, height);
        } else if (direction == 0 && top) {
            rect = QRect(x, inner.top(), width, height);
        } else {
            rect.setHeight(height);
        }
    }
    return rect;
}

QRect initialGeometry(const QRect &available, Qt::Alignment location, const QRect &rect)
{
    QRect result = rect;
    // Horizontal sides are checked first, so only centred pop-ups slide vertically. The +1 on the
    // right is needed because QRect::right() is left + width - 1.
    if (location & Qt::AlignLeft) {
        result.moveRight(available.left() - offScreenGap);
    } else if (location & Qt::AlignRight) {
        result.moveLeft(available.right() + offScreenGap + 1);
    } else if (location & Qt::AlignTop) {
        result.moveBottom(available.top() - offScreenGap);
    } else if (location & Qt::AlignBottom) {
        result.moveTop(available.bottom() + offScreenGap);
    }
    return result;
}

QRect finiteGeometry(const QRect &available, int direction, const QRect &rect)
{
    QRect result = rect;
    if (direction == 0) {
        result.moveTop(available.bottom() + offScreenGap);
    } else if (direction == 1) {
        result.moveBottom(available.top() - offScreenGap);
    }
    return result;
}

int maxCountByHeight(const QRect &available, int popupHeight)
{
    // Each pop-up is counted with one spacing; an area 1022 px high with 90 px pop-ups gives
    // 1000/100 = 10, and the division rounds down.
    return (available.height() - 2 * leadingMargin) / (popupHeight + spacing);
}

} // namespace PopupPlacement
