/*
 * Holds a bitmap with its placement and keeps a ready inverted copy, so that reading the pixels
 * costs no conversion. Changing the image or the invert flag must end in updateInverted(), or
 * image() would return stale pixels.
 */
#include "core/ImagePath.h"

#include <algorithm>

namespace Core {

ImagePath::ImagePath(const QImage& image, const QTransform& coordinate)
    : m_image(image)
    , m_coordinate(coordinate)
{
}

bool ImagePath::isEmpty() const
{
    return m_image.isNull() || m_image.width() <= 0 || m_image.height() <= 0;
}

void ImagePath::setImage(const QImage& image)
{
    m_image = image;
    updateInverted();
}

void ImagePath::setGreyThreshold(int value)
{
    // Out-of-range values are pulled to the nearest limit, so 300 is stored as 255.
    m_greyThreshold = std::clamp(value, 0, 255);
}

void ImagePath::setInvert(bool on)
{
    m_invert = on;
    updateInverted();
}

void ImagePath::updateInverted()
{
    // Dropped first, so no old copy stays in memory when inversion is off or the image is null.
    m_inverted = QImage();
    if (!m_invert || m_image.isNull())
        return;
    // Grey indices and mono bits both invert by flipping every data bit of
    // the pixels (padding bits are ignored by readers).
    QImage out = m_image.copy();
    if (out.format() == QImage::Format_Indexed8 || out.format() == QImage::Format_Mono
        || out.format() == QImage::Format_MonoLSB) {
        for (int y = 0; y < out.height(); ++y) {
            uchar* line = out.scanLine(y);
            for (int i = 0; i < out.bytesPerLine(); ++i)
                line[i] = uchar(~line[i]);
        }
    } else {
        out.invertPixels();
    }
    m_inverted = out;
}

QRectF ImagePath::outlineRect() const
{
    if (isEmpty())
        return QRectF();
    // A rotated placement yields the axis-parallel box around the turned image.
    return m_coordinate.mapRect(QRectF(0, 0, m_image.width(), m_image.height()));
}

bool ImagePath::operator==(const ImagePath& other) const
{
    // m_inverted is left out because it follows from m_image and m_invert.
    return m_image == other.m_image && m_coordinate == other.m_coordinate && m_dotMode == other.m_dotMode
        && m_dotTimeMs == other.m_dotTimeMs && m_bidirection == other.m_bidirection
        && m_bidirectionOffsetDots == other.m_bidirectionOffsetDots && m_greyThreshold == other.m_greyThreshold
        && m_invert == other.m_invert;
}

} // namespace Core
