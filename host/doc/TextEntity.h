#pragma once

#include "doc/CopiedPtr.h"
#include "doc/DocExport.h"
#include "doc/Entity.h"
#include "doc/VariableText.h"

#include <functional>
#include <memory>

#include <QPointF>

namespace Doc {

class HersheyFont;
class OutlineFont;
class TextLayout;

// Text laid out with a single-stroke (Hershey) or outline (FreeType) font.
// The content is variable text; rebuild() takes the text and the layout
// whenever the content changes. origin is the start of the first baseline
// (mm); rotation turns the text about it (degrees, counter-clockwise).
//
// The glyph polygons are laid out on each request from what rebuild()
// took, not kept: they are by far the largest part of a text, and the
// document and each print copy would otherwise hold their own.
class VXDOC_EXPORT TextEntity : public Entity
{
public:
    enum FontType { HersheyFontType = 0, OutlineFontType = 1 };
    enum Align { AlignLeft = 0, AlignCenter = 1, AlignRight = 2 };

    TextEntity();
    ~TextEntity() override;

    VariableText content() const { return m_content; }
    void setContent(const VariableText& content) { m_content = content; }
    FontType fontType() const { return static_cast<FontType>(m_fontType); }
    void setFontType(FontType type) { m_fontType = static_cast<quint8>(type); }
    // Hershey font name ("futural") or font file path; empty: the default font.
    QString fontName() const { return m_fontName; }
    void setFontName(const QString& name) { m_fontName = name; }
    double height() const { return m_height; }          // mm, cap height
    void setHeight(double mm) { keepLaidSettings(); m_height = mm; }
    double spacing() const { return m_spacing; }        // mm between letters
    void setSpacing(double mm) { keepLaidSettings(); m_spacing = mm; }
    double lineSpacing() const { return m_lineSpacing; } // mm of clear gap between lines
    void setLineSpacing(double mm) { keepLaidSettings(); m_lineSpacing = mm; }
    Align align() const { return static_cast<Align>(m_align); }
    void setAlign(Align align)
    {
        keepLaidSettings();
        m_align = static_cast<quint8>(align);
    }
    double rotation() const { return m_rotation; }      // degrees
    void setRotation(double degrees) { keepLaidSettings(); m_rotation = degrees; }
    QPointF origin() const { return m_origin; }         // mm
    void setOrigin(const QPointF& mm) { keepLaidSettings(); m_origin = mm; }

    // Takes the current text and layout settings for the geometry; false
    // (geometry emptied) when the font cannot be loaded, lacks a glyph of the
    // text or the height is not positive.
    bool rebuild(QString* error = nullptr);
    // Local bounds of each laid-out glyph (mm), for checks and previews.
    QVector<QRectF> glyphBounds() const;

    Entity* clone() const override;
    int entityType() const override;
    bool hasRandomCode() const override;
    bool setTextData(int index, const QVariant& data) override;
    QString contentText() const override;
    void preparePrint() override;

    bool checkUpdateEnd(DataUpdateRecorder* recorder, int step) override;
    bool hasUpdateData() override;
    bool hasLinkedContent() const override { return m_content.hasLink(); }
    bool updateData(DataUpdateRecorder* recorder, int step, bool* flag) override;

protected:
    TextEntity(const TextEntity& other) = default;
    Core::PathVariant localPathVariant() const override;

private:
    //! False (with the characters in error) when hasGlyph misses one of text's.
    bool hasEveryGlyph(const QString& text, const std::function<bool(uint)>& hasGlyph, const QString& fontFile,
                       QString* error) const;
    VariableText m_content;
    // Bytes, beside the kind of font laid out (a text is held by the
    // document and by each print copy).
    quint8 m_fontType = HersheyFontType; // a FontType
    quint8 m_align = AlignLeft;          // an Align
    enum LaidFont : quint8 { NoFontLaid, HersheyLaid, OutlineLaid };
    quint8 m_laidFont = NoFontLaid;
    QString m_fontName;
    double m_height = 5.0;      // mm
    double m_spacing = 0.0;     // mm
    double m_lineSpacing = 2.5; // mm
    double m_rotation = 0.0;    // degrees
    QPointF m_origin;           // mm
    // The layout settings rebuild() took; the geometry is laid out from
    // these and m_text, so a setter changes it only with the next rebuild.
    struct LaidSettings
    {
        double height = 0.0;
        double spacing = 0.0;
        double lineSpacing = 0.0;
        Align align = AlignLeft;
        double rotation = 0.0;
        QPointF origin;
    };
    LaidSettings currentSettings() const;
    //! Before a setter changes a layout setting: sets the ones the geometry
    //! is laid out from aside, when they are not set aside already.
    void keepLaidSettings();
    //! Sets layout up from what rebuild() took; call with FontCache::mutex() held.
    void configure(TextLayout* layout) const;
    QString m_text; // text the geometry is laid out from
    // The font rebuild() took, of the kind m_laidFont tells; none: no
    // geometry (fonts of FontCache live as long as the process).
    union {
        const HersheyFont* hershey;
        const OutlineFont* outline;
    } m_laid = {nullptr};
    const HersheyFont* laidHershey() const { return m_laidFont == HersheyLaid ? m_laid.hershey : nullptr; }
    const OutlineFont* laidOutline() const { return m_laidFont == OutlineLaid ? m_laid.outline : nullptr; }
    // The settings rebuild() took, only once a setter has changed one since;
    // until then they are the entity's own. A document's texts and their
    // print copies thus do not hold every setting twice. Never changed once
    // made, so a copy shares it.
    CopiedPtr<LaidSettings> m_laidAside;
};

} // namespace Doc
