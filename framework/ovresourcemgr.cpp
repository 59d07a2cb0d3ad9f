/*
 * Switches the running application's translations and style sheet, and works out resource paths.
 * Both setters first settle what can really be applied, falling back to the source language or the
 * product's default skin, then change the application, record the result in one shared unlocked
 * state and store it through OvSettings. Nothing here reads the stored choice back, so a caller
 * has to pass it in at start-up. The path and zoom getters don't touch that state; they prefer
 * OvTestState's values.
 */
#include "framework/ovresourcemgr.h"

#include "framework/ovframeworklog.h"
#include "framework/ovproductinfo.h"
#include "framework/ovsettings.h"
#include "framework/ovteststate.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

const char kLanguageKey[] = "Framework/Language";
const char kSkinKey[] = "Framework/Skin";
const char kSourceLanguage[] = "en";

// Main thread only, like every caller of the setters.
struct ResourceState
{
    QString language = QLatin1String(kSourceLanguage);
    // Tells a chosen "en" from the initial one, so the first call that settles on "en" is still
    // stored and logged.
    bool languageChosen = false;
    QString skin;
    QTranslator* appTranslator = nullptr;
    QTranslator* qtTranslator = nullptr;
};

ResourceState& resourceState()
{
    static ResourceState s;
    return s;
}

QString appTranslationFile(const QString& lang)
{
    // The native name is asked for without a language, so the file's prefix stays the same
    // whichever lang is loaded.
    return QStringLiteral(":/translations/%1_%2.qm")
        .arg(OvProductInfo::instance()->productNativeName(), lang);
}

QString skinSheetFile(const QString& skin)
{
    return QStringLiteral(":/skins/%1/skin.qss").arg(skin);
}

bool skinKnown(const QString& skin)
{
    // An empty name would make the folder test below look at :/skins/ itself, and a slash would
    // let a name reach into nested folders.
    if (skin.isEmpty() || skin.contains(QLatin1Char('/')))
        return false;
    return OvProductInfo::instance()->skins().contains(skin)
           || QFileInfo(QStringLiteral(":/skins/%1").arg(skin)).isDir();
}

QTranslator* loadTranslator(const QString& file)
{
    // Has no parent: the caller owns the result and must delete it.
    auto* translator = new QTranslator;
    if (!translator->load(file)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

} // namespace

void OvResourceMgr::removeTranslators()
{
    ResourceState& s = resourceState();
    // Goes through the addresses of the two fields, so that clearing a slot changes the shared
    // state and a second call finds nothing to remove.
    for (QTranslator** slot : { &s.appTranslator, &s.qtTranslator }) {
        if (!*slot)
            continue;
        QCoreApplication::removeTranslator(*slot); // sends LanguageChange
        delete *slot;
        *slot = nullptr;
    }
    s.language = QLatin1String(kSourceLanguage);
    s.languageChosen = false;
}

void OvResourceMgr::setCurrentLanguage(const QString& lang)
{
    ResourceState& s = resourceState();

    QString effective = QLatin1String(kSourceLanguage);
    QTranslator* appTranslator = nullptr;
    if (!lang.isEmpty() && lang != QLatin1String(kSourceLanguage)) {
        const QString file = appTranslationFile(lang);
        if (QFile::exists(file))
            appTranslator = loadTranslator(file);
        if (appTranslator)
            effective = lang;
        else
            OvFrameworkLog::write(QStringLiteral("language %1 has no translation, using %2")
                                      .arg(lang, effective));
    }

    // Asking for "de" while "de" is active ends here: the copy just loaded was never installed, so
    // it is deleted, and the installed one stays.
    if (s.languageChosen && effective == s.language) {
        delete appTranslator;
        return;
    }

    // Must come before the new pointers are stored, since it deletes whatever the slots hold; it
    // also resets the language fields, which are therefore set again at the end.
    removeTranslators();
    if (appTranslator) {
        s.appTranslator = appTranslator;
        QCoreApplication::installTranslator(appTranslator);
        const QString qtFile = QDir(QLibraryInfo::path(QLibraryInfo::TranslationsPath))
                                   .filePath(QStringLiteral("qtbase_%1.qm").arg(effective));
        if (QFile::exists(qtFile)) {
            s.qtTranslator = loadTranslator(qtFile);
            if (s.qtTranslator)
                QCoreApplication::installTranslator(s.qtTranslator);
        }
    }

    s.language = effective;
    s.languageChosen = true;
    OvSettings::instance()->setApplicationParam(QLatin1String(kLanguageKey), effective);
    OvFrameworkLog::write(QStringLiteral("language %1").arg(effective));
}

QString OvResourceMgr::currentLanguage()
{
    return resourceState().language;
}

void OvResourceMgr::setCurrentSkin(const QString& skin)
{
    QString applied = skin;
    if (!skinKnown(applied)) {
        applied = OvProductInfo::instance()->defaultSkin();
        OvFrameworkLog::write(QStringLiteral("skin %1 is unknown, using %2").arg(skin, applied));
    }

    // Stays empty when the file can't be opened, which clears the previous skin's style sheet
    // below.
    QString sheet;
    QFile file(skinSheetFile(applied));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
        sheet = QString::fromUtf8(file.readAll());
    else
        OvFrameworkLog::write(QStringLiteral("skin %1 has no style sheet %2").arg(applied, file.fileName()));

    // Null without a widget application; the skin is then still recorded and stored.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        app->setStyleSheet(sheet);

    resourceState().skin = applied;
    OvSettings::instance()->setApplicationParam(QLatin1String(kSkinKey), applied);
    OvFrameworkLog::write(QStringLiteral("skin %1").arg(applied));
}

QString OvResourceMgr::currentSkin()
{
    const QString skin = resourceState().skin;
    return skin.isEmpty() ? OvProductInfo::instance()->defaultSkin() : skin;
}

double OvResourceMgr::getZoomDPI()
{
    // Qt already scales widget geometry by the device pixel ratio; a factor
    // above 1 here would scale twice.
    const double zoom = OvTestState::zoom();
    return zoom > 0.0 ? zoom : 1.0;
}

QString OvResourceMgr::resourcesPath()
{
    const QString overridden = OvTestState::resourcesPath();
    if (!overridden.isEmpty())
        return overridden;
    // With the program in /opt/app/bin this gives /opt/app/Resources.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../Resources"));
}

QString OvResourceMgr::applicationLargeIconPath()
{
    return resourcesPath() + QStringLiteral("/icons/appicon.png");
}
