/*
 * Finds the desktop theme files, reads them with the INI parser and turns them into a panel
 * background color and a filled VeskColorTheme. It also places the system tray on a 3 x 3 screen
 * grid, walks item models in post-order and answers lock-screen and icon-theme questions from the
 * same files. Paths go through sudoUserHomeDir(), so a process started with sudo reads the
 * invoking user's files. genColorTheme() must call StyleHelper::setBaseColor() before it asks
 * StyleHelper for derived colors.
 */
#include "veskutils.h"

#include "inifile.h"
#include "stylehelper.h"

#include <micdetect.h>
#include <veskcore.h>
#include <veskintegration.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QX11Info>

#include <X11/Xlib.h>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace {
// The group that theme and palette files share; with QSettings it is the "Variables/" key prefix.
const char variablesGroup[] = "Variables";
const char themeFileBaseName[] = "current.themerc";
// The entry searched for in LockerOnTopList.
const char programName[] = "vesk-notifications";
// ilevel() waits this long for qmx-id, then gives 0.
const int integrityProgramTimeoutMs = 30000;

QString iniValue(const CSimpleIniA &ini, const char *section, const char *key)
{
    // A missing key yields the "" default, so callers read an empty QString as absent.
    return QString::fromLocal8Bit(ini.GetValue(section, key, ""));
}

QString decorationPicture(const QString &decorTheme)
{
    // backgroundColorFromTheme() reads this picture's top-left pixel, and themePaths() watches it
    // so a new picture is noticed.
    return GetVeskDir(27) + QLatin1Char('/') + decorTheme + QStringLiteral("/taskbar/taskbarbg.xpm");
}

// The window color of the widget style; `fallback` in a program without
// widgets, which has no style.
QColor styleWindowColor(const QColor &fallback)
{
    const QStyle *style = QApplication::style();
    return style ? style->standardPalette().color(QPalette::Window) : fallback;
}

// Color named by the palette file's primary color, when the theme's panel
// color is not usable.
QColor colorFromPalette(const QColor &fallback)
{
    CSimpleIniA palette;
    // An unreadable or unparsable palette file gives `fallback`, just as a missing PrimaryColor
    // does.
    if (!VeskUtils::loadIniFile(palette, VeskUtils::paletteFileName())) {
        return fallback;
    }
    const QString primary = iniValue(palette, variablesGroup, "PrimaryColor");
    if (primary.isEmpty()) {
        return fallback;
    }
    // Matched without regard to case here, while TaskbarColor's "qt" is matched exactly.
    if (primary.compare(QLatin1String("qt"), Qt::CaseInsensitive) == 0) {
        return styleWindowColor(fallback);
    }
    // Any value that GetPrimaryDarkColor() does not turn into a valid color name ends at the style
    // color.
    const QString dark = GetPrimaryDarkColor(primary, true);
    if (QColor::isValidColor(dark)) {
        return QColor(dark);
    }
    return styleWindowColor(fallback);
}

// Whether the locker list of an INI file names the program. `readable` tells
// whether the file could be read at all.
bool lockerListHasProgram(const QString &fileName, bool *readable)
{
    *readable = false;
    // `readable` stays false for a missing file, so the caller can tell "no file" from "not
    // listed".
    if (!QFileInfo(fileName).isReadable()) {
        return false;
    }
    QSettings settings(fileName, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        return false;
    }
    *readable = true;
    const QString list = settings.value(QStringLiteral("Variables/LockerOnTopList")).toString();
    if (list.isEmpty()) {
        return false;
    }
    // Colon-separated with trimmed entries: "a: vesk-notifications :b" matches.
    const QStringList parts = list.split(QLatin1Char(':'));
    for (const QString &part : parts) {
        if (part.trimmed() == QLatin1String(programName)) {
            return true;
        }
    }
    return false;
}
} // namespace

namespace VeskUtils {
bool loadIniFile(CSimpleIniA &ini, const QString &fileName, QByteArray *contents)
{
    // The whole file is read before parsing, so `contents` receives exactly the parsed bytes. It
    // is written only on success, so on any failure the caller's buffer is left as it was.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray document = file.readAll();
    // A negative LoadData() result is a parse error, as is a failed read.
    if (file.error() != QFileDevice::NoError || ini.LoadData(document.constData(), static_cast<size_t>(document.size())) < 0) {
        return false;
    }
    if (contents) {
        *contents = document;
    }
    return true;
}

int fixSize(int value, int min, int max)
{
    // With min 10 and max 20: 5 gives 10, 15 gives 15 and 25 gives 20.
    if (value < min) {
        return min;
    }
    return qMin(value, max);
}

TrayIconPosition trayIconPosition(const QRect &screen)
{
    if (!QX11Info::isPlatformX11()) {
        return Unknown;
    }
    Display *display = QX11Info::display();
    if (!display) {
        return Unknown;
    }
    // One selection per X screen, e.g. "_NET_SYSTEM_TRAY_S0" for screen 0; its owner window is the
    // tray.
    const QByteArray selectionName = QByteArrayLiteral("_NET_SYSTEM_TRAY_S") + QByteArray::number(QX11Info::appScreen());
    const Atom selection = XInternAtom(display, selectionName.constData(), False);
    const Window owner = XGetSelectionOwner(display, selection);
    if (owner == None) {
        return Unknown;
    }

    Window root = None;
    int x = 0;
    int y = 0;
    unsigned int width = 0;
    unsigned int height = 0;
    unsigned int border = 0;
    unsigned int depth = 0;
    // Only confirms that the owner window still exists and finds its root; the x and y it returns
    // are relative to the parent and are replaced below.
    if (!XGetGeometry(display, owner, &root, &x, &y, &width, &height, &border, &depth)) {
        return Unknown;
    }
    Window child = None;
    // Translating the owner's (0, 0) to the root gives the tray's top-left corner in root
    // coordinates.
    if (!XTranslateCoordinates(display, owner, root, 0, 0, &x, &y, &child)) {
        return Unknown;
    }
    // The tray sits on a panel, which a screen's available area leaves out:
    // a tray beside the available area of its own screen counts on the
    // area's nearest edge.
    QPoint point(x, y);
    const QScreen *onScreen = QGuiApplication::screenAt(point);
    // Example: available area 0..1919 by 0..1039 with the tray at y 1050 on a bottom panel; y is
    // clamped to 1039 and falls in the bottom row.
    if (onScreen && !screen.contains(point) && onScreen->availableGeometry() == screen) {
        point = QPoint(qBound(screen.left(), x, screen.right()), qBound(screen.top(), y, screen.bottom()));
    }
    return trayIconPosition(screen, point);
}

TrayIconPosition trayIconPosition(const QRect &screen, const QPoint &point)
{
    // Example: a 1920 x 1080 screen at the origin gives w3 640 and h3 360. Point (1900, 1060)
    // becomes cell [2][2], BottomRight. A width of 1921 still gives w3 640, so x 1920 falls past 3
    // * w3 and also gives BottomRight.
    const int x = point.x() - screen.left();
    const int y = point.y() - screen.top();
    const int w3 = screen.width() / 3;
    const int h3 = screen.height() / 3;
    if (w3 <= 0 || h3 <= 0 || x < 0 || y < 0 || x >= 3 * w3 || y >= 3 * h3) {
        return BottomRight;
    }
    // The row comes from y, the column from x.
    static const TrayIconPosition cells[3][3] = {
        {TopLeft, Top, TopRight},
        {Left, Center, Right},
        {BottomLeft, Bottom, BottomRight},
    };
    return cells[y / h3][x / w3];
}

namespace {
// Walks the children of `parent` (rows outer, columns inner) at `depth`.
void iterateChildren(const QModelIndex &parent, const QAbstractItemModel *model, const std::function<void(const QModelIndex &, int)> &fn, int depth)
{
    // The parent.model() test keeps an invalid root from asking for flags; the flag lets leaves
    // skip hasChildren().
    const bool neverHasChildren = parent.model() && parent.flags().testFlag(Qt::ItemNeverHasChildren);
    if (neverHasChildren || !model->hasChildren(parent)) {
        return;
    }
    const int rows = model->rowCount(parent);
    const int columns = model->columnCount(parent);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            // Recursing through iterate() visits each child's subtree, then the child, at the same
            // depth for all its siblings.
            iterate(model->index(row, column, parent), model, fn, depth);
        }
    }
}
} // namespace

void iterate(const QModelIndex &index, const QAbstractItemModel *model, const std::function<void(const QModelIndex &, int)> &fn, int depth)
{
    if (!model) {
        return;
    }
    // Children come first at depth + 1, then `index` itself, which gives the post-order.
    iterateChildren(index, model, fn, depth + 1);
    if (index.isValid()) {
        fn(index, depth);
    }
}

void iterate(QAbstractItemView *view, const std::function<void(const QModelIndex &, int)> &fn)
{
    if (!view || !view->model()) {
        return;
    }
    // The walk starts at the view's root: its descendants are visited, the
    // root itself is not.
    iterateChildren(view->rootIndex(), view->model(), fn, 1);
}

QString sudoUserHomeDir()
{
    const QByteArray user = qgetenv("SUDO_USER");
    if (user.isEmpty()) {
        return QString();
    }
    // sysconf() gives -1 when there is no fixed limit, so 16384 bytes are used instead.
    long bufferSize = sysconf(_SC_GETPW_R_SIZE_MAX);
    if (bufferSize <= 0) {
        bufferSize = 16384;
    }
    std::vector<char> buffer(static_cast<size_t>(bufferSize));
    struct passwd entry;
    struct passwd *result = nullptr;
    // An unknown user gives 0 with a null result, which is caught like an error.
    if (getpwnam_r(user.constData(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result || !result->pw_dir) {
        return QString();
    }
    const QFileInfo home(QFile::decodeName(result->pw_dir));
    if (!home.isDir() || !home.isReadable()) {
        return QString();
    }
    return home.canonicalFilePath();
}

QString userDir()
{
    const QString home = sudoUserHomeDir();
    // Under sudo, a home of /home/u gives "/home/u/.vesk"; otherwise the directory comes from
    // GetVeskDir().
    return home.isEmpty() ? GetVeskDir(2) : home + QStringLiteral("/.vesk");
}

QString themeDir()
{
    const QString home = sudoUserHomeDir();
    return home.isEmpty() ? GetVeskDir(3) : home + QStringLiteral("/.vesk/theme");
}

QString themeFileName()
{
    // The base name followed by veskSessionConfigSuffix(0), in themeDir().
    return themeDir() + QLatin1Char('/') + QLatin1String(themeFileBaseName) + veskSessionConfigSuffix(0);
}

QString paletteFileName()
{
    return userDir() + QStringLiteral("/paletterc");
}

QStringList themePaths()
{
    const QString theme = themeFileName();
    // The decoration picture joins only when the theme file parses and names a DecorTheme.
    QStringList paths {paletteFileName(), theme};
    CSimpleIniA ini;
    if (VeskUtils::loadIniFile(ini, theme)) {
        const QString decorTheme = iniValue(ini, variablesGroup, "DecorTheme");
        if (!decorTheme.isEmpty()) {
            paths << decorationPicture(decorTheme);
        }
    }
    return paths;
}

uint ilevel()
{
    QProcess process;
    process.start(QStringLiteral("qmx-id"), {QStringLiteral("-i")});
    // On timeout the process is killed and awaited for up to 1 s, so the QProcess is not destroyed
    // while it is still running.
    if (!process.waitForFinished(integrityProgramTimeoutMs)) {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(1000);
        }
        return 0;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return 0;
    }
    bool ok = false;
    // "63\n" trims to 63; empty or non-numeric output gives 0.
    const uint level = QString::fromLocal8Bit(process.readAllStandardOutput()).trimmed().toUInt(&ok);
    return ok ? level : 0;
}

bool isRedLevel()
{
    // Short-circuit: qmx-id runs only when the MIC check passes.
    return MICDetect::isCurrentProcessHasMaxMIC() && ilevel() != 0;
}

QColor backgroundColorFromTheme()
{
    const QColor start(VeskColorTheme::statDefaultThemeBackgroundColor());
    CSimpleIniA theme;
    if (!VeskUtils::loadIniFile(theme, themeFileName())) {
        return start;
    }
    const QString decorTheme = iniValue(theme, variablesGroup, "DecorTheme");
    if (!decorTheme.isEmpty()) {
        const QImage picture(decorationPicture(decorTheme));
        if (picture.isNull()) {
            return start;
        }
        // A named decoration decides alone: an unreadable picture gives the default and never
        // falls through to TaskbarColor.
        return picture.pixelColor(0, 0);
    }
    const QString taskbarColor = iniValue(theme, variablesGroup, "TaskbarColor");
    if (taskbarColor.isEmpty()) {
        return start;
    }
    if (taskbarColor == QLatin1String("qt")) {
        return styleWindowColor(start);
    }
    if (QColor::isValidColor(taskbarColor)) {
        return QColor(taskbarColor);
    }
    // A non-empty TaskbarColor that is neither "qt" nor a valid color defers to the palette file.
    return colorFromPalette(start);
}

VeskColorTheme genColorTheme()
{
    VeskColorTheme theme;
    QColor background = backgroundColorFromTheme();
    bool bright = false;
    bool dark = false;
    // The red level overrides the theme's color with the bright background, and it also marks the
    // tray icon for inversion.
    if (isRedLevel()) {
        theme.setInvertColorForTrayIcon(true);
        background = QColor(VeskColorTheme::statMorvelBrightThemeBackgroundColor());
        bright = true;
    } else {
        // An exact comparison of lowercase names; a color one digit away counts as neither bright
        // nor dark.
        bright = background.name() == VeskColorTheme::statMorvelBrightThemeBackgroundColor();
        dark = background.name() == VeskColorTheme::statMorvelDarkThemeBackgroundColor();
    }
    // Must come before highlightColor(), panelTextColor() and shadowColor(), which derive from
    // this base color.
    StyleHelper::setBaseColor(background);

    const QColor text(textColorFor(background.name()));
    const bool black = text == QColor(Qt::black);
    // White text gives black. The inverse is used for hover only on backgrounds that are neither
    // bright nor dark and carry non-black text.
    const QColor inverse(255 - text.red(), 255 - text.green(), 255 - text.blue());
    const QColor hoverText = (bright || dark || black) ? text : inverse;

    QColor selection;
    if (bright) {
        selection = QColor(VeskColorTheme::statMorvelBrightThemeHighlightColor());
    } else if (dark) {
        selection = QColor(VeskColorTheme::statMorvelDarkThemeHighlightColor());
    } else {
        // lighter(117) raises the highlight's brightness by 17%.
        selection = StyleHelper::highlightColor().lighter(117);
    }

    theme.setBlackTextTheme(black);
    theme.setBackgroundColor(background.name());
    theme.setElementSelectionColor(selection.name());
    theme.setElementHoverColor(selection.name());
    theme.setTextColor(text.name());
    theme.setTextDetailsColor(text.name());
    theme.setTextHoverColor(hoverText.name());
    // darker(120) divides the HSV value by 1.2 and darker(150) by 1.5: white drops to about 213
    // and 170.
    theme.setTextNonInteractiveColor(text.darker(120).name());
    theme.setTextPlaceHolderColor(text.darker(150).name());
    // Separators and borders follow StyleHelper's panel text color, not `text`.
    theme.setSeparatorColor(StyleHelper::panelTextColor().name());
    theme.setButtonBorderColor(StyleHelper::panelTextColor().name());
    theme.setButtonPressedColor(StyleHelper::shadowColor().name());
    return theme;
}

bool isVeskNotificationsBanOnLockScreen()
{
    // The window manager's master theme, beside its decorations folder, decides
    // for every user. A desktop without it (a generic one has none) leaves the
    // decision to the user's theme file.
    const QString master = QFileInfo(GetVeskDir(27)).path() + QStringLiteral("/theme.master/themerc");
    bool readable = false;
    const bool listedInMaster = lockerListHasProgram(master, &readable);
    // A readable master file decides alone, even when its list is empty.
    if (readable) {
        return !listedInMaster;
    }
    // When neither file is readable, nothing is listed, so pop-ups count as banned.
    return !lockerListHasProgram(themeFileName(), &readable);
}

void setCurrentVeskIconTheme()
{
    // This path uses QDir::homePath() and omits the session suffix, unlike themeFileName().
    const QSettings theme(QDir::homePath() + QStringLiteral("/.vesk/theme/") + QLatin1String(themeFileBaseName), QSettings::IniFormat);
    const QString iconTheme = theme.value(QStringLiteral("Variables/IconTheme")).toString();
    // A theme file without an icon theme keeps the current one rather than
    // leaving the program without icons.
    if (!iconTheme.isEmpty()) {
        QIcon::setThemeName(iconTheme);
    }
}
} // namespace VeskUtils
