#pragma once

#include "doc/Entity.h"

#include <QImage>
#include <QPointF>

namespace Doc {

// A bitmap read from a file, marked line by line: grayscale
// (Format_Indexed8) or one bit per pixel with dithering (Format_Mono).
// The image covers width x height mm from origin (lower-left corner) at
// `resolution` pixels per mm.
class ImageEntity : public Entity
{
public:
    ImageEntity();
    ~ImageEntity() override;

    // File as written in the document, resolved against baseDir.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& file) { m_fileName = file; }
    void setBaseDir(const QString& dir) { m_baseDir = dir; }
    QString resolvedFileName() const;
    double width() const { return m_width; }             // mm
    void setWidth(double mm) { m_width = mm; }
    double height() const { return m_height; }           // mm; 0: from the aspect ratio
    void setHeight(double mm) { m_height = mm; }
    double resolution() const { return m_resolution; }   // pixels per mm
    void setResolution(double pxPerMm) { m_resolution = pxPerMm; }
    bool isMono() const { return m_mono; }
    void setMono(bool on) { m_mono = on; }
    bool isInvert() const { return m_invert; }
    void setInvert(bool on) { m_invert = on; }
    bool isDotMode() const { return m_dotMode; }
    void setDotMode(bool on) { m_dotMode = on; }
    double dotTime() const { return m_dotTime; }         // ms per dot
    void setDotTime(double ms) { m_dotTime = ms; }
    bool isBidirection() const { return m_bidirection; }
    void setBidirection(bool on) { m_bidirection = on; }
    double bidirectionOffset() const { return m_bidirectionOffset; } // mm, shift of backward rows
    void setBidirectionOffset(double mm) { m_bidirectionOffset = mm; }
    int ignoreLowerGrayscale() const { return m_ignoreLower; }        // 0-255
    void setIgnoreLowerGrayscale(int value) { m_ignoreLower = value; }
    QPointF origin() const { return m_origin; }
    void setOrigin(const QPointF& mm) { m_origin = mm; }

    // Reads and converts the file; false (image emptied) when unreadable.
    bool rebuild(QString* error = nullptr);
    QImage image() const { return m_image; }
    // Some pixel would be marked: darker (255 - grey) than
    // ignoreLowerGrayscale() in gray mode, a dot (darkness 1) in mono mode.
    bool marksAnyPixel() const;
    // Placed size (mm) after rebuild.
    QSizeF sizeMm() const;

    Entity* clone() const override;
    int entityType() const override;
    QRectF regionRect() const override;
    Core::PathVariant pathVariant() const override;

protected:
    ImageEntity(const ImageEntity& other) = default;
    Core::PathVariant localPathVariant() const override;

private:
    Core::PathVariant placedPath(const QTransform& place) const;

    QString m_fileName;
    QString m_baseDir;
    double m_width = 10.0;        // mm
    double m_height = 0.0;        // mm
    double m_resolution = 10.0;   // pixels per mm
    bool m_mono = false;
    bool m_invert = false;
    bool m_dotMode = false;
    double m_dotTime = 0.1;       // ms
    bool m_bidirection = false;
    double m_bidirectionOffset = 0.0; // mm
    int m_ignoreLower = 0;
    QPointF m_origin;             // mm
    QImage m_image;
};

} // namespace Doc
