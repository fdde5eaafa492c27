/*
 * Each stat* function returns a fixed "#rrggbb" literal, and each instance getter returns whatever
 * its setter last stored, with no check or conversion. The two notification colors start from
 * their stat constants through member initializers. genColorTheme() fills every other field from
 * the panel background, so a default-constructed theme holds empty strings there until it is
 * filled.
 */
#include "veskcolortheme.h"

// backgroundColorFromTheme() uses this as its starting value and returns it whenever the theme
// file, its decoration picture or its TaskbarColor entry is missing.
QString VeskColorTheme::statDefaultThemeBackgroundColor()
{
    return QStringLiteral("#4d7593");
}

// genColorTheme() compares QColor::name(), which is lowercase "#rrggbb", against this string to
// detect the bright theme. It must therefore stay six lowercase hex digits, or the match fails.
// The red level also forces this background.
QString VeskColorTheme::statMorvelBrightThemeBackgroundColor()
{
    return QStringLiteral("#f5f5f5");
}

// Compared in the same exact way as the bright background, so it must stay in lowercase "#rrggbb"
// form.
QString VeskColorTheme::statMorvelDarkThemeBackgroundColor()
{
    return QStringLiteral("#2d2d2d");
}

QString VeskColorTheme::statRedLevelThemeBackgroundColor()
{
    return QStringLiteral("#880000");
}

QString VeskColorTheme::statDefaultThemeHighlightColor()
{
    return QStringLiteral("#8EACC2");
}

QString VeskColorTheme::statMorvelBrightThemeHighlightColor()
{
    // The selection and hover color genColorTheme() picks for the bright background. It goes
    // through QColor, so its case does not matter here.
    return QStringLiteral("#dcdcdc");
}

QString VeskColorTheme::statMorvelDarkThemeHighlightColor()
{
    // The selection and hover color picked for the dark background.
    return QStringLiteral("#464646");
}

QString VeskColorTheme::statRedLevelThemeHighlightColor()
{
    return QStringLiteral("#b05555");
}

// Also the initial value of m_criticalNotificationsColor. genColorTheme() leaves that field as it
// is.
QString VeskColorTheme::statCriticalNotificationsColor()
{
    return QStringLiteral("#ee4d4d");
}

QString VeskColorTheme::statNonCriticalNotificationsColor()
{
    return QStringLiteral("#e9e9e9");
}

QString VeskColorTheme::criticalNotificationsColor() const
{
    return m_criticalNotificationsColor;
}

// Stores the string as given; nothing checks that it names a valid color.
void VeskColorTheme::setCriticalNotificationsColor(const QString &criticalNotificationsColor)
{
    m_criticalNotificationsColor = criticalNotificationsColor;
}

QString VeskColorTheme::nonCriticalNotificationsColor() const
{
    return m_nonCriticalNotificationsColor;
}

void VeskColorTheme::setNonCriticalNotificationsColor(const QString &nonCriticalNotificationsColor)
{
    m_nonCriticalNotificationsColor = nonCriticalNotificationsColor;
}

QString VeskColorTheme::buttonPressedColor() const
{
    return m_buttonPressedColor;
}

void VeskColorTheme::setButtonPressedColor(const QString &buttonPressedColor)
{
    m_buttonPressedColor = buttonPressedColor;
}

QString VeskColorTheme::buttonBorderColor() const
{
    return m_buttonBorderColor;
}

void VeskColorTheme::setButtonBorderColor(const QString &buttonBorderColor)
{
    m_buttonBorderColor = buttonBorderColor;
}

QString VeskColorTheme::separatorColor() const
{
    return m_separatorColor;
}

void VeskColorTheme::setSeparatorColor(const QString &separatorColor)
{
    m_separatorColor = separatorColor;
}

QString VeskColorTheme::textDetailsColor() const
{
    return m_textDetailsColor;
}

void VeskColorTheme::setTextDetailsColor(const QString &textDetailsColor)
{
    m_textDetailsColor = textDetailsColor;
}

QString VeskColorTheme::textPlaceHolderColor() const
{
    return m_textPlaceHolderColor;
}

void VeskColorTheme::setTextPlaceHolderColor(const QString &textPlaceHolderColor)
{
    m_textPlaceHolderColor = textPlaceHolderColor;
}

QString VeskColorTheme::textNonInteractiveColor() const
{
    return m_textNonInteractiveColor;
}

void VeskColorTheme::setTextNonInteractiveColor(const QString &textNonInteractiveColor)
{
    m_textNonInteractiveColor = textNonInteractiveColor;
}

QString VeskColorTheme::textColor() const
{
    return m_textColor;
}

void VeskColorTheme::setTextColor(const QString &textColor)
{
    m_textColor = textColor;
}

QString VeskColorTheme::textHoverColor() const
{
    return m_textHoverColor;
}

void VeskColorTheme::setTextHoverColor(const QString &textHoverColor)
{
    m_textHoverColor = textHoverColor;
}

QString VeskColorTheme::elementHoverColor() const
{
    return m_elementHoverColor;
}

void VeskColorTheme::setElementHoverColor(const QString &elementHoverColor)
{
    m_elementHoverColor = elementHoverColor;
}

QString VeskColorTheme::elementSelectionColor() const
{
    return m_elementSelectionColor;
}

void VeskColorTheme::setElementSelectionColor(const QString &elementSelectionColor)
{
    m_elementSelectionColor = elementSelectionColor;
}

QString VeskColorTheme::backgroundColor() const
{
    return m_backgroundColor;
}

void VeskColorTheme::setBackgroundColor(const QString &backgroundColor)
{
    m_backgroundColor = backgroundColor;
}

bool VeskColorTheme::blackTextTheme() const
{
    // genColorTheme() sets this only when the derived text color equals opaque black.
    return m_blackTextTheme;
}

void VeskColorTheme::setBlackTextTheme(bool blackTextTheme)
{
    m_blackTextTheme = blackTextTheme;
}

bool VeskColorTheme::invertColorForTrayIcon() const
{
    // genColorTheme() sets this only for the red level.
    return m_invertColorForTrayIcon;
}

void VeskColorTheme::setInvertColorForTrayIcon(bool invertColorForTrayIcon)
{
    m_invertColorForTrayIcon = invertColorForTrayIcon;
}
