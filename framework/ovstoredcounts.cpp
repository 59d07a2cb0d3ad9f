#include "framework/ovstoredcounts.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryFile>
#include <QVariant>
#include <QtEndian>

namespace {

// Deeper nesting than any stored setting has; Qt's reader recurses once per level.
constexpr int kDeepestNesting = 64;

// Stream type numbers as QSettings writes them (the Qt 4.0 stream version, which carries
// no null flag).
enum StreamType : quint32 {
    Invalid = 0,   // followed by an empty string
    Bool = 1,
    Int = 2,
    UInt = 3,
    LongLong = 4,
    ULongLong = 5,
    Double = 6,
    Char = 7,
    Map = 8,
    List = 9,
    String = 10,
    StringList = 11,
    ByteArray = 12,
    BitArray = 13,
    Date = 14,
    Time = 15,
    DateTime = 16,
    Hash = 28,
    User = 127,   // followed by the type's name
};

// Walks one encoded value. A count that cannot fit in what is left marks the value
// forged; running out of bytes or meeting an unknown kind only ends the walk (Qt reads
// past the end without asking for more than the bytes there).
class Walk
{
public:
    explicit Walk(const QByteArray& data) : m_data(data) {}

    bool forged() const { return m_forged; }

    // False once the walk has ended.
    bool value(int depth)
    {
        if (depth > kDeepestNesting)
            return forge();
        quint32 type = 0;
        if (!u32(&type))
            return false;
        switch (type) {
        case Invalid:
        case String:
        case ByteArray:
            return bytes();
        case Bool:
            return skip(1);
        case Char:
            return skip(2);
        case Int:
        case UInt:
        case Date:
        case Time:
            return skip(4);
        case LongLong:
        case ULongLong:
        case Double:
            return skip(8);
        case DateTime:
            return skip(9);
        case BitArray: {
            quint32 bits = 0;
            return u32(&bits) && skip((qint64(bits) + 7) / 8);
        }
        case StringList:
            return stringList();
        case List: {
            quint32 n = 0;
            if (!count(&n, 4))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!value(depth + 1))
                    return false;
            }
            return true;
        }
        case Map:
        case Hash: {
            // Read entry by entry, without reserving: only the entries are walked.
            quint32 n = 0;
            if (!u32(&n))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!bytes() || !value(depth + 1))
                    return false;
            }
            return true;
        }
        case User: {
            quint32 length = 0;
            if (!u32(&length) || length == 0xffffffffu || length > left())
                return false;
            QByteArray name = m_data.mid(m_pos, length);
            m_pos += length;
            if (name.endsWith('\0'))
                name.chop(1);   // written with its terminating NUL
            if (name != "QList<QStringList>")
                return false;   // a kind this check does not know
            quint32 n = 0;
            if (!count(&n, 4))
                return false;
            for (quint32 i = 0; i < n; ++i) {
                if (!stringList())
                    return false;
            }
            return true;
        }
        default:
            return false;   // a kind this check does not know
        }
    }

private:
    qint64 left() const { return m_data.size() - m_pos; }
    bool forge()
    {
        m_forged = true;
        return false;
    }
    bool skip(qint64 n)
    {
        if (n > left())
            return false;
        m_pos += n;
        return true;
    }
    bool u32(quint32* v)
    {
        if (left() < 4)
            return false;
        *v = qFromBigEndian<quint32>(m_data.constData() + m_pos);
        m_pos += 4;
        return true;
    }
    // A count of elements that take at least `least` bytes each.
    bool count(quint32* n, qint64 least)
    {
        if (!u32(n))
            return false;
        return qint64(*n) * least <= left() || forge();
    }
    // A string or byte array: its length (all ones for a null one), then its bytes.
    // Qt reads these in steps as the bytes come, so a long length is no danger.
    bool bytes()
    {
        quint32 n = 0;
        return u32(&n) && (n == 0xffffffffu || skip(n));
    }
    bool stringList()
    {
        quint32 n = 0;
        if (!count(&n, 4))
            return false;
        for (quint32 i = 0; i < n; ++i) {
            if (!bytes())
                return false;
        }
        return true;
    }

    const QByteArray& m_data;
    qint64 m_pos = 0;
    bool m_forged = false;
};

} // namespace

bool OvStoredCounts::encodedValueFits(const QByteArray& encoded)
{
    Walk walk(encoded);
    walk.value(0);
    return !walk.forged();
}

bool OvStoredCounts::fileFits(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    static const QByteArray encodedMark = "@Variant(";
    // Same length, so nothing else in the file moves; Qt leaves a value with a prefix
    // it does not know as text.
    static const QByteArray textMark = "@Vxriant(";
    QByteArray text = file.readAll();
    file.close();
    if (!text.contains(encodedMark))
        return true;
    text.replace(encodedMark, textMark);

    // Qt's own reading of the file's escapes, quotes and lists, on a copy.
    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/settings-check-XXXXXX.ini"));
    if (!copy.open() || copy.write(text) != text.size() || !copy.flush())
        return true;   // nothing to check with: Qt reads the file as before
    text.clear();
    bool fits = true;
    {
        QSettings plain(copy.fileName(), QSettings::IniFormat);
        const QStringList keys = plain.allKeys();
        for (const QString& key : keys) {
            const QVariant value = plain.value(key);
            const QVariantList values = value.typeId() == QMetaType::QVariantList ? value.toList() : QVariantList{ value };
            for (const QVariant& one : values) {
                const QString string = one.toString();
                if (!string.startsWith(QLatin1String(textMark)))
                    continue;
                QStringView encoded = QStringView(string).mid(textMark.size());
                if (encoded.endsWith(QLatin1Char(')')))
                    encoded.chop(1);
                if (!encodedValueFits(encoded.toLatin1())) {
                    fits = false;
                    break;
                }
            }
            if (!fits)
                break;
        }
    }
    QFile::remove(copy.fileName() + QStringLiteral(".lock"));
    return fits;
}
