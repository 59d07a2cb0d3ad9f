// Engine records as Qt values, so the fake engine can log them as call arguments and
// tests can script them as answers (QVariant::fromValue(MediaFileInfo{...})), plus small
// builders for the records that hold texts. Any thread.
#pragma once

#include "engine/capengine.h"

#include <QDebug>
#include <QMetaType>
#include <QString>

#include <cstring>

inline bool operator==(const CRect& a, const CRect& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline bool operator!=(const CRect& a, const CRect& b) { return !(a == b); }
inline QDebug operator<<(QDebug d, const CRect& r)
{
    QDebugStateSaver saver(d);
    d.nospace() << "CRect(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ')';
    return d;
}

Q_DECLARE_METATYPE(CRect)
Q_DECLARE_METATYPE(VideoOpt)
Q_DECLARE_METATYPE(AudioOpt)
Q_DECLARE_METATYPE(MouseOpt)
Q_DECLARE_METATYPE(AVFormatCodecs)
Q_DECLARE_METATYPE(DisplayInfo)
Q_DECLARE_METATYPE(AudioDeviceInfo)
Q_DECLARE_METATYPE(CameraDeviceInfo)
Q_DECLARE_METATYPE(WindowInfo)
Q_DECLARE_METATYPE(MediaFileInfo)
Q_DECLARE_METATYPE(GIFFileInfo)

namespace fakerecords {

// Copies text into a char[256] field, NUL-terminated, cut at a UTF-8 character boundary.
inline void copyText(char (&field)[256], const QString& text)
{
    QByteArray utf8 = text.toUtf8();
    int n = int(qMin<qsizetype>(utf8.size(), 255));
    while (n > 0 && n < utf8.size() && (uchar(utf8[n]) & 0xC0) == 0x80)
        --n;
    std::memset(field, 0, sizeof field);
    std::memcpy(field, utf8.constData(), size_t(n));
}

inline DisplayInfo display(const QString& name, CRect desktop, double scale = 1.0)
{
    DisplayInfo info{};
    copyText(info.name, name);
    info.desktop = desktop;
    info.scale = scale;
    return info;
}

inline AudioDeviceInfo audioDevice(const QString& name, const QString& uid)
{
    AudioDeviceInfo info{};
    copyText(info.name, name);
    copyText(info.uid, uid);
    return info;
}

inline CameraDeviceInfo camera(const QString& name, const QString& uid)
{
    CameraDeviceInfo info{};
    copyText(info.name, name);
    copyText(info.uid, uid);
    return info;
}

inline WindowInfo window(uint32_t id, const QString& title, const QString& owner, int width, int height)
{
    WindowInfo info{};
    info.id = id;
    copyText(info.title, title);
    copyText(info.owner, owner);
    info.width = width;
    info.height = height;
    return info;
}

} // namespace fakerecords
