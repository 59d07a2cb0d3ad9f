// Fake countdown picture from ShowPictureOnScreen: keeps its path and visibility.
#pragma once

#include "engine/fake/fakeobject.h"

class FakePicture final : public FakeEngineObject<CPictureObject>
{
public:
    FakePicture(FakeEngine* engine, const QString& path);

    void SetPicture(const char* utf8Path) override;
    void Show(bool visible) override;

    QString path() const { return m_path; }
    bool isVisible() const { return m_visible; }

private:
    QString m_path;
    bool m_visible = true;
};
