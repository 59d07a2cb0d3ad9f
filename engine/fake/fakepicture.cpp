/*
 * Logs each operation, then keeps the resulting path and visibility.
 */
#include "engine/fake/fakepicture.h"

FakePicture::FakePicture(FakeEngine* engine, const QString& path)
    : FakeEngineObject<CPictureObject>(engine, "CPictureObject"), m_path(path)
{
}

void FakePicture::SetPicture(const char* utf8Path)
{
    op("SetPicture", {utf8Path ? QVariant(QString::fromUtf8(utf8Path)) : QVariant()});
    // A null path is logged as an invalid QVariant and the earlier path stays.
    if (utf8Path)
        m_path = QString::fromUtf8(utf8Path);
}

void FakePicture::Show(bool visible)
{
    op("Show", {visible});
    m_visible = visible;
}
