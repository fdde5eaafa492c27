/*
 * Declares a copyable value type that holds a theme's colors as color-name strings, each with a
 * getter and a setter, plus static functions for the fixed constant colors. It has no shared
 * state: genColorTheme() builds one by value and callers only read it back.
 */
#pragma once

#include <QString>

// The colors the center and the settings module paint with, derived from the
// desktop theme's panel background (VeskUtils::genColorTheme()). Colors are
// names of the form "#rrggbb".
class VeskColorTheme
{
public:
    // These constants need no instance. The background ones are matched by name in
    // genColorTheme(), and the notification ones seed the member defaults.
    static QString statDefaultThemeBackgroundColor();
    static QString statMorvelBrightThemeBackgroundColor();
    static QString statMorvelDarkThemeBackgroundColor();
    static QString statRedLevelThemeBackgroundColor();
    static QString statDefaultThemeHighlightColor();
    static QString statMorvelBrightThemeHighlightColor();
    static QString statMorvelDarkThemeHighlightColor();
    static QString statRedLevelThemeHighlightColor();
    static QString statCriticalNotificationsColor();
    static QString statNonCriticalNotificationsColor();

    // Each getter returns a copy of the stored string; an unset color gives an empty string, not a
    // valid color name.
    QString criticalNotificationsColor() const;
    void setCriticalNotificationsColor(const QString &criticalNotificationsColor);
    QString nonCriticalNotificationsColor() const;
    void setNonCriticalNotificationsColor(const QString &nonCriticalNotificationsColor);
    QString buttonPressedColor() const;
    void setButtonPressedColor(const QString &buttonPressedColor);
    QString buttonBorderColor() const;
    void setButtonBorderColor(const QString &buttonBorderColor);
    QString separatorColor() const;
    void setSeparatorColor(const QString &separatorColor);
    QString textDetailsColor() const;
    void setTextDetailsColor(const QString &textDetailsColor);
    QString textPlaceHolderColor() const;
    void setTextPlaceHolderColor(const QString &textPlaceHolderColor);
    QString textNonInteractiveColor() const;
    void setTextNonInteractiveColor(const QString &textNonInteractiveColor);
    QString textColor() const;
    void setTextColor(const QString &textColor);
    QString textHoverColor() const;
    void setTextHoverColor(const QString &textHoverColor);
    QString elementHoverColor() const;
    void setElementHoverColor(const QString &elementHoverColor);
    QString elementSelectionColor() const;
    void setElementSelectionColor(const QString &elementSelectionColor);
    QString backgroundColor() const;
    void setBackgroundColor(const QString &backgroundColor);
    bool blackTextTheme() const;
    void setBlackTextTheme(bool blackTextTheme);
    bool invertColorForTrayIcon() const;
    void setInvertColorForTrayIcon(bool invertColorForTrayIcon);

private:
    // Only the two notification colors and the two flags have initializers, so a theme can be used
    // before genColorTheme() without empty notification colors.
    QString m_criticalNotificationsColor = statCriticalNotificationsColor();
    QString m_nonCriticalNotificationsColor = statNonCriticalNotificationsColor();
    // Stays false unless genColorTheme() finds the text color is black.
    bool m_blackTextTheme = false;
    bool m_invertColorForTrayIcon = false;
    // The fields from here on stay empty until genColorTheme() or a caller sets them.
    QString m_buttonPressedColor;
    QString m_buttonBorderColor;
    QString m_separatorColor;
    QString m_textDetailsColor;
    QString m_textPlaceHolderColor;
    QString m_textNonInteractiveColor;
    QString m_textColor;
    QString m_textHoverColor;
    QString m_elementHoverColor;
    QString m_elementSelectionColor;
    QString m_backgroundColor;
};
