/*
 * Turns a variable text into barcode polygons and supplies the hatch fill that marks them. The
 * work centres on rebuild(), which encodes the content's current text, moves the result to the
 * origin and caches text, geometry and module matrix for the other methods to read. The setters
 * change inputs only, so rebuild() must run before the cached results match them. An empty module
 * matrix stands for a symbol that was not built, and checkUpdateEnd() reports it as not printable.
 */
#include "doc/BarcodeEntity.h"

#include "doc/DataUpdateRecorder.h"
#include "doc/EntityType.h"
#include "doc/FontCache.h"
#include "doc/content/BarcodeGeometry.h"
#include "doc/content/Gs1ElementString.h"
#include "doc/content/HersheyFont.h"
#include "doc/content/TextLayout.h"

#include <QTransform>

#include <algorithm>

namespace Doc {

BarcodeEntity::BarcodeEntity() = default;
BarcodeEntity::~BarcodeEntity() = default;

QStringList BarcodeEntity::symbologyNames()
{
    return {QStringLiteral("datamatrix"), QStringLiteral("qr"), QStringLiteral("code128"), QStringLiteral("ean13")};
}

Fill::FillData BarcodeEntity::defaultFill(double moduleSizeMm, double spotMm, bool linear)
{
    double spacing = moduleSizeMm / 10.0;
    // For a 0.5 mm module the spacing stays within 0.01 to 0.1 mm: a 0.05 mm spot gives 0.04,
    // while a 0.2 mm spot would give 0.16 and is held at 0.1. The module size must not be
    // negative, as std::clamp needs its lower bound no higher than its upper one.
    if (spotMm > 0.0)
        spacing = std::clamp(0.8 * spotMm, moduleSizeMm / 50.0, moduleSizeMm / 5.0);
    Fill::FillData fill;
    fill.setEnable(true);
    fill.setSpacing(spacing);
    fill.setLoopType(Fill::FillData::SeparateIslands);
    fill.setRotateAngle(linear ? 90.0 : 0.0);
    return fill;
}

QList<FillMarkData> BarcodeEntity::printFills(double spotMm) const
{
    const QList<FillMarkData> own = validFillMarkDatas();
    if (!own.isEmpty() || m_outline)
        return own;
    const bool linear = m_symbology == Code128 || m_symbology == Ean13;
    return {FillMarkData(defaultFill(m_moduleSize, spotMm, linear), Laser::SubMarkParams())};
}

void BarcodeEntity::applyDefaultFill(double spotMm)
{
    if (!validFillMarkDatas().isEmpty() || m_outline)
        return;
    // Appends, so entries that did not count as valid stay in the list ahead of the default fill.
    setFillMarkDatas(fillMarkDatas() + printFills(spotMm));
}

double BarcodeEntity::fillGap(const Fill::FillData& fill, double spotMm)
{
    // A spacing of 0.1 with a spot of 0.06 leaves 0.04; a spot of 0.12 overlaps and gives 0. A
    // negative spot counts as 0.
    return std::max(0.0, fill.spacing() - std::max(0.0, spotMm));
}

QString BarcodeEntity::label() const
{
    if (!name().isEmpty())
        return QStringLiteral("barcode \"%1\"").arg(name());
    return QStringLiteral("barcode [%1]").arg(getID());
}

bool BarcodeEntity::rebuild(QString* error)
{
    // The text is stored before anything can fail, so after a failure m_text holds the refused
    // text and checkUpdateEnd() can quote it.
    m_text = m_content.text();
    m_elementStrings.clear();
    m_geometry = Core::PathVariant();
    m_modules = QVector<QBitArray>(); // not clear(): a copy on another thread may share the data
    // Indexed by m_symbology, so the order must follow the Symbology enum.
    static const BarcodeGeometry::Type types[] = {BarcodeGeometry::DataMatrix, BarcodeGeometry::QrCode,
                                                  BarcodeGeometry::Code128, BarcodeGeometry::Ean13};
    BarcodeGeometry code;
    if (m_gs1) {
        Gs1ElementString elements;
        QString why;
        if (!elements.parseBrackets(m_text, m_gs1CheckDigitAuto ? Gs1ElementString::CheckDigitAuto
                                                                : Gs1ElementString::CheckGiven, &why)) {
            if (error)
                *error = QStringLiteral("GS1 %1").arg(why);
            return false;
        }
        // Encodes the parser's element strings, not m_text, so the symbol carries the text that
        // was checked.
        if (!code.encodeGs1(types[m_symbology], elements.bracketText(), m_moduleSize, m_quietZone, m_barHeight, error))
            return false;
        // Must be set before addHumanReadable() runs, which reads it through humanReadableText().
        m_elementStrings = elements.bracketText();
    } else if (!code.encode(types[m_symbology], m_text, m_moduleSize, m_quietZone, m_barHeight, error)) {
        return false;
    }
    QVector<QPolygonF> polygons;
    const QTransform shift = QTransform::fromTranslate(m_origin.x(), m_origin.y());
    for (const QPolygonF& p : code.polygons())
        polygons << shift.map(p);
    if (!polygons.isEmpty())
        m_geometry.addPolygonList(Core::PolygonList(polygons));
    // The bars are already in m_geometry here, so when the line fails they are taken out again;
    // otherwise a code would be marked without its text.
    if (m_humanReadable && !addHumanReadable(code, error)) {
        m_geometry = Core::PathVariant();
        m_elementStrings.clear();
        return false;
    }
    // Set last, so a filled matrix means that every step before it succeeded.
    m_modules = code.modules();
    return true;
}

QString BarcodeEntity::humanReadableText() const
{
    if (m_gs1)
        return m_elementStrings;
    // The check digit an EAN-13 of twelve digits gets, as under its bars.
    if (m_symbology == Ean13 && m_text.size() == 12)
        return m_text + QString::number(Gs1ElementString::checkDigit(m_text));
    return m_text;
}

bool BarcodeEntity::addHumanReadable(const BarcodeGeometry& code, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!isLinear())
        return fail(QStringLiteral("a human-readable line goes under the bars of 1-D codes (code128, ean13) only"));
    const QString text = humanReadableText();
    // Held until the method returns, because the font belongs to the shared cache and the layout
    // below still reads it.
    QMutexLocker lock(FontCache::mutex());
    QString why;
    const HersheyFont* font = FontCache::hershey(m_humanReadableFont, &why);
    if (!font)
        return fail(why);
    QString missing;
    // Goes by whole code points, so a character outside the basic plane is looked up once and not
    // as two surrogates.
    for (const uint c : text.toUcs4()) {
        if (!font->hasGlyph(c) && !missing.contains(QString::fromUcs4(&c, 1)))
            missing += QString::fromUcs4(&c, 1);
    }
    if (!missing.isEmpty())
        return fail(QStringLiteral("the font %1 of the human-readable line has no glyph for \"%2\"")
                        .arg(font->fileName(), missing));
    // Centred under the dark modules; its highest point (brackets rise
    // above the capitals) a clear gap below the bars.
    const double centreX = m_origin.x() + (code.quietZoneModules() + code.columnCount() / 2.0) * code.moduleSizeMm();
    TextLayout layout;
    layout.setHersheyFont(font);
    layout.setHeightMm(m_humanReadableHeight);
    layout.setAlignment(TextLayout::Centre);
    layout.setOriginMm(QPointF(centreX, 0.0));
    TextLayout::Result laid;
    if (!layout.layout(text, &laid, &why))
        return fail(why);
    // With y pointing up, bottom() is the largest y, the highest point of the text. For an origin
    // at y 10, a gap of 0.5 and a highest point of 2.3 the shift is 7.2, which puts that point at
    // 9.5. A null rectangle falls back to the cap height.
    const double top = laid.boundingRect.isNull() ? m_humanReadableHeight : laid.boundingRect.bottom();
    const QTransform down = QTransform::fromTranslate(0.0, m_origin.y() - m_humanReadableGap - top);
    for (const QPolygonF& stroke : laid.polygons)
        m_geometry.addStroke(down.map(stroke));
    return true;
}

QRectF BarcodeEntity::symbolRect() const
{
    // Collects the polygon lists only, since the human-readable line was added to m_geometry as
    // strokes.
    Core::PathVariant bars;
    for (const Core::PolygonList& group : m_geometry.toPolygonLists())
        bars.addPolygonList(group);
    bars.transform(placement());
    return bars.boundingRect();
}

Entity* BarcodeEntity::clone() const { return new BarcodeEntity(*this); }
int BarcodeEntity::entityType() const { return EntityType::Barcode; }
bool BarcodeEntity::hasRandomCode() const { return m_content.hasRandomCode(); }

bool BarcodeEntity::setTextData(int index, const QVariant& data)
{
    if (!data.canConvert<QString>())
        return false;
    // The change is tried on a copy, so a refused index leaves the entity untouched.
    VariableText changed = m_content;
    if (!changed.setTextData(index, data.toString()))
        return false;
    const VariableText previous = m_content;
    m_content = changed;
    if (!rebuild()) {
        // Content that cannot be encoded is refused; the old symbol stays.
        m_content = previous;
        rebuild();
        return false;
    }
    return true;
}

QString BarcodeEntity::contentText() const
{
    return m_gs1 && !m_elementStrings.isEmpty() ? m_elementStrings : m_text;
}

void BarcodeEntity::preparePrint()
{
    // Compares the text only; a changed module size or origin does not cause a rebuild here.
    if (m_content.text() != m_text)
        rebuild();
}

bool BarcodeEntity::checkUpdateEnd(DataUpdateRecorder* recorder, int)
{
    // Asked first and in every case, so the content can report to the recorder even when the
    // symbol is missing.
    bool ended = m_content.checkEnd(recorder);
    if (m_modules.isEmpty()) {
        if (recorder)
            recorder->addStatus(DataUpdateRecorder::ContentNotPrintable,
                                QStringLiteral("%1: content \"%2\" cannot be encoded").arg(label(), m_text));
        ended = true;
    }
    return ended;
}

bool BarcodeEntity::hasUpdateData() { return m_content.hasVariable(); }

bool BarcodeEntity::updateData(DataUpdateRecorder* recorder, int step, bool* flag)
{
    if (!m_content.hasVariable())
        return true;
    // A false result does not stop the rebuild; it is handed back at the end, once the symbol
    // matches the content.
    const bool ok = m_content.advance(step, recorder);
    // Still the text of the last rebuild, as advance() changes m_content and not m_text.
    const QString before = m_text;
    QString why;
    if (!rebuild(&why)) {
        if (recorder)
            recorder->addStatus(DataUpdateRecorder::ContentNotPrintable, QStringLiteral("%1: %2").arg(label(), why));
        return false;
    }
    // The flag is raised but not cleared here, so its starting value is up to the caller.
    if (flag && m_text != before)
        *flag = true;
    return ok;
}

Core::PathVariant BarcodeEntity::localPathVariant() const { return m_geometry; }

} // namespace Doc
