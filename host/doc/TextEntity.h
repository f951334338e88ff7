#pragma once

#include "doc/DocExport.h"
#include "doc/Entity.h"
#include "doc/VariableText.h"

#include <functional>

#include <QPointF>

namespace Doc {

// Text laid out with a single-stroke (Hershey) or outline (FreeType) font.
// The content is variable text; the geometry is rebuilt whenever it changes.
// origin is the start of the first baseline (mm); rotation turns the text
// about it (degrees, counter-clockwise).
class VXDOC_EXPORT TextEntity : public Entity
{
public:
    enum FontType { HersheyFontType = 0, OutlineFontType = 1 };
    enum Align { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

    TextEntity();
    ~TextEntity() override;

    VariableText content() const { return m_content; }
    void setContent(const VariableText& content) { m_content = content; }
    FontType fontType() const { return m_fontType; }
    void setFontType(FontType type) { m_fontType = type; }
    // Hershey font name ("futural") or font file path; empty: the default font.
    QString fontName() const { return m_fontName; }
    void setFontName(const QString& name) { m_fontName = name; }
    double height() const { return m_height; }          // mm, cap height
    void setHeight(double mm) { m_height = mm; }
    double spacing() const { return m_spacing; }        // mm between letters
    void setSpacing(double mm) { m_spacing = mm; }
    double lineSpacing() const { return m_lineSpacing; } // mm of clear gap between lines
    void setLineSpacing(double mm) { m_lineSpacing = mm; }
    Align align() const { return m_align; }
    void setAlign(Align align) { m_align = align; }
    double rotation() const { return m_rotation; }      // degrees
    void setRotation(double degrees) { m_rotation = degrees; }
    QPointF origin() const { return m_origin; }         // mm
    void setOrigin(const QPointF& mm) { m_origin = mm; }

    // Lays the current text out again; false (geometry emptied) when the
    // font cannot be loaded.
    bool rebuild(QString* error = nullptr);
    // Local bounds of each laid-out glyph (mm), for checks and previews.
    QVector<QRectF> glyphBounds() const { return m_glyphBounds; }

    Entity* clone() const override;
    int entityType() const override;
    bool hasRandomCode() const override;
    bool setTextData(int index, const QVariant& data) override;
    QString contentText() const override;
    void preparePrint() override;

    bool checkUpdateEnd(DataUpdateRecorder* recorder, int step) override;
    bool hasUpdateData() override;
    bool updateData(DataUpdateRecorder* recorder, int step, bool* flag) override;

protected:
    TextEntity(const TextEntity& other) = default;
    Core::PathVariant localPathVariant() const override;

private:
    //! False (with the characters in error) when hasGlyph misses one of text's.
    bool hasEveryGlyph(const QString& text, const std::function<bool(uint)>& hasGlyph, const QString& fontFile,
                       QString* error) const;
    VariableText m_content;
    FontType m_fontType = HersheyFontType;
    QString m_fontName;
    double m_height = 5.0;      // mm
    double m_spacing = 0.0;     // mm
    double m_lineSpacing = 2.5; // mm
    Align m_align = AlignLeft;
    double m_rotation = 0.0;    // degrees
    QPointF m_origin;           // mm
    QString m_text;             // text the geometry was built from
    Core::PathVariant m_geometry;
    QVector<QRectF> m_glyphBounds;
};

} // namespace Doc
