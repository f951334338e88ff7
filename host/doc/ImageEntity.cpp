#include "doc/ImageEntity.h"

#include "core/ImagePath.h"
#include "doc/EntityType.h"
#include "doc/content/ImageConverter.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace Doc {

ImageEntity::ImageEntity() = default;
ImageEntity::~ImageEntity() = default;

QString ImageEntity::resolvedFileName() const
{
    if (m_fileName.isEmpty() || QDir::isAbsolutePath(m_fileName) || m_baseDir.isEmpty())
        return m_fileName;
    return QDir(m_baseDir).filePath(m_fileName);
}

QSizeF ImageEntity::sizeMm() const
{
    if (m_image.isNull())
        return QSizeF(m_width, m_height);
    return QSizeF(m_image.width() / m_resolution, m_image.height() / m_resolution);
}

bool ImageEntity::rebuild(QString* error)
{
    m_image = QImage();
    QImage source;
    if (!ImageConverter::load(resolvedFileName(), &source, error))
        return false;
    double height = m_height;
    if (height <= 0.0)
        height = source.width() > 0 ? m_width * source.height() / source.width() : m_width;
    ImageConverter::Options options;
    options.mode = m_mono ? ImageConverter::Mono : ImageConverter::Grayscale;
    options.sizeMm = QSizeF(m_width, height);
    options.dotsPerMm = m_resolution;
    options.invert = m_invert;
    QImage converted = ImageConverter::convert(source, options);
    if (converted.isNull()) {
        if (error)
            *error = QStringLiteral("%1: image has no dots at %2 mm x %3 mm").arg(resolvedFileName()).arg(m_width).arg(height);
        return false;
    }
    if (m_mono) {
        // The marking side marks bit 0 of a one-bit image; the converter
        // gives dark dots as bit 1, so flip the bits and the palette.
        converted.invertPixels();
        converted.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    }
    m_image = converted;
    return true;
}

bool ImageEntity::marksAnyPixel() const
{
    if (m_image.format() == QImage::Format_Mono) {
        // Bit 0 is a dot (see rebuild).
        if (m_ignoreLower >= 1)
            return false;
        for (int y = 0; y < m_image.height(); ++y)
            for (int x = 0; x < m_image.width(); ++x)
                if (m_image.pixelIndex(x, y) == 0)
                    return true;
        return false;
    }
    if (m_image.format() != QImage::Format_Indexed8)
        return !m_image.isNull();
    for (int y = 0; y < m_image.height(); ++y) {
        const uchar* line = m_image.constScanLine(y);
        for (int x = 0; x < m_image.width(); ++x)
            if (255 - int(line[x]) > m_ignoreLower)
                return true;
    }
    return false;
}

Entity* ImageEntity::clone() const { return new ImageEntity(*this); }
int ImageEntity::entityType() const { return EntityType::Image; }

QRectF ImageEntity::regionRect() const
{
    const QSizeF size = sizeMm();
    return placement().mapRect(QRectF(m_origin, size));
}

Core::PathVariant ImageEntity::localPathVariant() const { return placedPath(QTransform()); }

// The placement is composed here (not by PathVariant::transform) so that the
// bidirection offset, given in mm, follows the scale to board dots.
Core::PathVariant ImageEntity::pathVariant() const { return placedPath(placement()); }

Core::PathVariant ImageEntity::placedPath(const QTransform& place) const
{
    Core::PathVariant path;
    if (m_image.isNull())
        return path;
    // Pixel (column, row) to mm: columns from the left edge, rows from the
    // top down, each row at its centre line.
    const double pixel = 1.0 / m_resolution; // mm
    const QTransform toMm(pixel, 0.0, 0.0, -pixel, m_origin.x(), m_origin.y() + m_image.height() * pixel - 0.5 * pixel);
    Core::ImagePath image(m_image, toMm * place);
    image.setDotMode(m_dotMode);
    image.setDotTime(m_dotTime);
    image.setBidirection(m_bidirection);
    image.setBidirectionOffset(m_bidirectionOffset * std::sqrt(std::fabs(place.determinant())));
    image.setIgnoreLowerGrayscaleValue(m_ignoreLower);
    path.addImage(image);
    return path;
}

} // namespace Doc
