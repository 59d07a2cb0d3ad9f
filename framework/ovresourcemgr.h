// The current language (translators) and skin (application style sheet), the
// zoom factor and the runtime Resources folder.
// Language and skin changes run on the main thread; the path getters on any.
#pragma once

#include <QString>

class OvResourceMgr
{
public:
    // Installs the translations for lang; without a translation file the
    // effective language is "en" (the source texts). Stores the effective language.
    static void setCurrentLanguage(const QString& lang);
    static QString currentLanguage();

    // Applies :/skins/<skin>/skin.qss; an unknown skin falls back to the
    // product's default skin. Stores the skin applied.
    static void setCurrentSkin(const QString& skin);
    static QString currentSkin();

    static double getZoomDPI();
    static QString resourcesPath();
    static QString applicationLargeIconPath();

    // Removes the installed translators (used by Framework::uninit).
    static void removeTranslators();
};
