#pragma once

#include "core/CoreExport.h"

#include <QImage>
#include <QRectF>
#include <QTransform>

namespace Core {

// A bitmap to mark: the image (Format_Indexed8 with grey values as indices,
// 0 black .. 255 white, or Format_Mono), its placement (pixel coordinates ->
// document mm, or board dots once the path is mapped) and its scan options.
// A value record (QImage is implicitly shared).
class VXCORE_EXPORT ImagePath
{
public:
    ImagePath() = default;
    explicit ImagePath(const QImage& image, const QTransform& coordinate = QTransform());

    // True without an image or with an image of no pixels.
    bool isEmpty() const;

    // The pixels to mark: the source image, inverted when invert() is set.
    QImage image() const { return m_invert ? m_inverted : m_image; }
    QImage sourceImage() const { return m_image; }
    void setImage(const QImage& image);

    // Pixel (column, row) -> target coordinates.
    QTransform coordinate() const { return m_coordinate; }
    void setCoordinate(const QTransform& coordinate) { m_coordinate = coordinate; }
    // Composes the placement: pixel -> current target -> t.
    void transform(const QTransform& t) { m_coordinate = m_coordinate * t; }

    // Each pixel is marked as a dot of dotTime() instead of as lines.
    bool dotMode() const { return m_dotMode; }
    bool isDotMode() const { return m_dotMode; }
    void setDotMode(bool on) { m_dotMode = on; }
    double dotTime() const { return m_dotTimeMs; } // ms per dot
    void setDotTime(double ms) { m_dotTimeMs = ms; }

    // Rows alternate their direction; backward rows are shifted by the offset.
    bool bidirection() const { return m_bidirection; }
    bool isBidirection() const { return m_bidirection; }
    void setBidirection(bool on) { m_bidirection = on; }
    double bidirectionOffset() const { return m_bidirectionOffsetDots; } // dots
    void setBidirectionOffset(double dots) { m_bidirectionOffsetDots = dots; }

    // Pixels whose darkness (255 - grey) is at or below this are left blank
    // (0-255; for one-bit images 0 marks the set pixels, 1 or more nothing).
    int greyThreshold() const { return m_greyThreshold; }
    void setGreyThreshold(int value);
    int ignoreLowerGrayscaleValue() const { return m_greyThreshold; }
    void setIgnoreLowerGrayscaleValue(int value) { setGreyThreshold(value); }

    // Dark and light swapped in image().
    bool invert() const { return m_invert; }
    void setInvert(bool on);

    // Bounding rectangle of the placed image, in target coordinates.
    QRectF outlineRect() const;

    bool operator==(const ImagePath& other) const;
    bool operator!=(const ImagePath& other) const { return !(*this == other); }

private:
    void updateInverted();

    QImage m_image;
    QImage m_inverted; // m_image with dark and light swapped, when m_invert
    QTransform m_coordinate;
    bool m_dotMode = false;
    double m_dotTimeMs = 0.0;
    bool m_bidirection = false;
    double m_bidirectionOffsetDots = 0.0;
    int m_greyThreshold = 0;
    bool m_invert = false;
};

} // namespace Core
