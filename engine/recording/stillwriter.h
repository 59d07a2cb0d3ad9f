// Writes a still of a recording in one of the engine's image types (0 PNG, 1 JPEG, 2 BMP,
// 3 GIF, 4 TIFF, 5 JPEG). Qt writes all but GIF, which Qt only reads; GIF goes through
// FFmpeg's encoder with a palette Qt picks. Any thread.
#pragma once

#include <QImage>
#include <QString>

namespace capengine {

class StillWriter
{
public:
    // True when the file is completely written.
    static bool write(const QImage& image, const QString& path, int imageType);

private:
    static bool writeGif(const QImage& image, const QString& path);
};

} // namespace capengine
