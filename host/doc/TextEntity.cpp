/*
 * Turns text with variable parts into the contours or strokes that are marked. rebuild() fixes the
 * current text, looks up the font and checks that it can be laid out; the geometry and glyph
 * bounds are then computed afresh from that state on each request. Changes of the content, whether
 * set, advanced or due to a new date, lead back to rebuild(). When it fails, no font counts as
 * laid and the geometry is empty. The font cache's mutex is held wherever a font is looked up or
 * laid out.
 */
#include "doc/TextEntity.h"

#include "doc/DataUpdateRecorder.h"
#include "doc/EntityType.h"
#include "doc/FontCache.h"
#include "doc/content/HersheyFont.h"
#include "doc/content/OutlineFont.h"
#include "doc/content/TextLayout.h"

namespace Doc {

TextEntity::TextEntity() = default;
TextEntity::~TextEntity() = default;

// The font is passed as a predicate, so both kinds of font share the check. It goes by code
// points, so a character stored as two UTF-16 units is tested once and whole.
bool TextEntity::hasEveryGlyph(const QString& text, const std::function<bool(uint)>& hasGlyph, const QString& fontFile,
                               QString* error) const
{
    // A character without a glyph would be left out of the mark while the
    // content reports it: refused as content that cannot be printed.
    QString missing;
    for (uint c : text.toUcs4()) {
        if (c == '\n' || c == '\r' || hasGlyph(c))
            continue;
        const QString character = QString::fromUcs4(&c, 1);
        // Each missing character is listed once, however often the text has it.
        if (!missing.contains(character))
            missing += character;
    }
    if (missing.isEmpty())
        return true;
    if (error) {
        // Named by the entity when it has a name or an identifier (a file's
        // reader names the place instead).
        QString entity;
        if (!name().isEmpty())
            entity = QStringLiteral("text \"%1\": ").arg(name());
        else if (getID() != Core::Object::INVALID_ID)
            entity = QStringLiteral("text %1: ").arg(getID());
        *error = QStringLiteral("%1the font %2 has no glyph for \"%3\"").arg(entity, fontFile, missing);
    }
    return false;
}

// The text is taken over before the font is checked, so after a failure contentText() already
// gives the new text although nothing is laid. Settings kept aside are dropped, and the current
// ones apply from here on.
bool TextEntity::rebuild(QString* error)
{
    m_text = m_content.text();
    m_laidFont = NoFontLaid;
    m_laidAside.reset();

    QMutexLocker lock(FontCache::mutex());
    QString why;
    if (m_fontType == HersheyFontType) {
        const HersheyFont* font = FontCache::hershey(m_fontName, &why);
        if (!font) {
            if (error)
                *error = why;
            return false;
        }
        if (!hasEveryGlyph(m_text, [font](uint c) { return font->hasGlyph(c); }, font->fileName(), error))
            return false;
        // m_laidFont tells which pointer of m_laid is valid, so the two are always set together.
        m_laid.hershey = font;
        m_laidFont = HersheyLaid;
    } else {
        const OutlineFont* font = FontCache::outline(m_fontName, &why);
        if (!font) {
            if (error)
                *error = why;
            return false;
        }
        if (!hasEveryGlyph(m_text, [font](uint c) { return font->hasGlyph(c); }, font->fileName(), error))
            return false;
        m_laid.outline = font;
        m_laidFont = OutlineLaid;
    }
    TextLayout layout;
    configure(&layout);
    if (!layout.canLayout(&why)) {
        // The font had to be marked as laid for configure() to find it; a refused layout takes
        // that back.
        m_laidFont = NoFontLaid;
        if (error)
            *error = why;
        return false;
    }
    return true;
}

TextEntity::LaidSettings TextEntity::currentSettings() const
{
    LaidSettings settings;
    settings.height = m_height;
    settings.spacing = m_spacing;
    settings.lineSpacing = m_lineSpacing;
    settings.align = align();
    settings.rotation = m_rotation;
    settings.origin = m_origin;
    return settings;
}

// Holds on to the settings the text was laid with, so it must run before one of them is changed.
// Only the first call after a rebuild() stores anything: if the height goes from 5 to 8 and then
// to 10, the layout stays at 5 until the next rebuild().
void TextEntity::keepLaidSettings()
{
    if (!m_laidAside && m_laidFont != NoFontLaid)
        m_laidAside.set(currentSettings());
}

// Settings kept aside win over the current ones. Each caller here holds the font cache's mutex,
// since the layout works on the cache's fonts.
void TextEntity::configure(TextLayout* layout) const
{
    const LaidSettings laid = m_laidAside ? *m_laidAside : currentSettings();
    if (const HersheyFont* hershey = laidHershey())
        layout->setHersheyFont(hershey);
    else if (const OutlineFont* outline = laidOutline())
        layout->setOutlineFont(outline);
    layout->setHeightMm(laid.height);
    layout->setLetterSpacingMm(laid.spacing);
    layout->setLineSpacingMm(laid.lineSpacing);
    layout->setAlignment(laid.align == AlignCenter ? TextLayout::Centre
                         : laid.align == AlignRight ? TextLayout::Right
                                                    : TextLayout::Left);
    layout->setRotationDeg(laid.rotation);
    layout->setOriginMm(laid.origin);
}

QVector<QRectF> TextEntity::glyphBounds() const
{
    if (m_laidFont == NoFontLaid)
        return {};
    QMutexLocker lock(FontCache::mutex());
    TextLayout layout;
    configure(&layout);
    return layout.glyphBounds(m_text);
}

Entity* TextEntity::clone() const { return new TextEntity(*this); }
int TextEntity::entityType() const { return EntityType::Text; }
bool TextEntity::hasRandomCode() const { return m_content.hasRandomCode(); }

// The change is tried on a copy, so refused data leaves the content untouched. True means that the
// data was taken, not that the new text could be laid out.
bool TextEntity::setTextData(int index, const QVariant& data)
{
    if (!data.canConvert<QString>())
        return false;
    VariableText changed = m_content;
    if (!changed.setTextData(index, data.toString()))
        return false;
    m_content = changed;
    rebuild();
    return true;
}

// The text as of the last rebuild(); a date in m_content may have moved on since.
QString TextEntity::contentText() const { return m_text; }

void TextEntity::preparePrint()
{
    // Dates are taken at the moment printing is prepared.
    if (m_content.text() != m_text)
        rebuild();
}

bool TextEntity::checkUpdateEnd(DataUpdateRecorder* recorder, int) { return m_content.checkEnd(recorder); }
bool TextEntity::hasUpdateData() { return m_content.hasVariable(); }

// The text is rebuilt even when advance() answers false, and that answer is returned at the end.
// flag is only ever set, not cleared, so the caller must initialise it.
bool TextEntity::updateData(DataUpdateRecorder* recorder, int step, bool* flag)
{
    if (!m_content.hasVariable())
        return true;
    const bool ok = m_content.advance(step, recorder);
    // advance() changes m_content only, so m_text is still the text before the step.
    const QString before = m_text;
    QString why;
    if (!rebuild(&why) && recorder) {
        recorder->addStatus(DataUpdateRecorder::ContentNotPrintable, why);
        return false;
    }
    if (flag && m_text != before)
        *flag = true;
    return ok;
}

Core::PathVariant TextEntity::localPathVariant() const
{
    Core::PathVariant geometry;
    if (m_laidFont == NoFontLaid)
        return geometry;
    TextLayout::Result result;
    {
        QMutexLocker lock(FontCache::mutex());
        TextLayout layout;
        configure(&layout);
        // The layout writes into result, which outlives the lock; the geometry is built from it
        // after the mutex is released.
        if (!layout.layout(m_text, &result))
            return geometry;
    }
    if (result.closed) {
        // One list: inner contours are holes for the even-odd fill.
        if (!result.polygons.isEmpty())
            geometry.addPolygonList(Core::PolygonList(result.polygons));
    } else {
        // Open strokes go in one by one, as lines of their own with no fill between them.
        for (const QPolygonF& stroke : result.polygons)
            geometry.addPolygon(stroke);
    }
    return geometry;
}

} // namespace Doc
