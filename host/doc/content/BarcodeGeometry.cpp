#include "doc/content/BarcodeGeometry.h"

#include "doc/content/Gs1ElementString.h"

#include <polyclipping/clipper.hpp>
#include <zint.h>

#include <cmath>
#include <cstring>
#include <list>
#include <memory>
#include <mutex>

namespace Doc {

namespace {

// Clipper works on integers: 10 nm units keep every module edge exact for
// any module size a marker uses.
constexpr double kUnitsPerMm = 1e5;
// Largest module, quiet zone and bar accepted: far beyond any marking field,
// small enough that every coordinate fits Clipper's integers exactly.
constexpr double kMaxModuleMm = 100.0;
constexpr int kMaxQuietZoneModules = 1000;
constexpr double kMaxBarHeightMm = 10000.0;
// Bar height of 1-D codes when neither the caller nor zint gives one, modules.
constexpr double kDefaultBarHeightModules = 50.0;

// zint does not promise to be safe from several threads at once, and
// barcodes are encoded on the main thread and by fills made ahead.
std::mutex g_zintMutex;

// Recent symbols by their exact input. Encoding is a pure function of the
// input, and the same content is encoded several times per mark (the
// document's entity, its print copy, the fill made ahead).
struct RecentSymbol
{
    BarcodeGeometry::Type type;
    bool gs1;
    QString text;
    double moduleSizeMm;
    int quietZoneModules;
    double barHeightMm;
    BarcodeGeometry geometry;
};
constexpr int kRecentSymbols = 32;
std::mutex g_recentMutex;
std::list<RecentSymbol> g_recent; // most recent first

bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

bool findRecent(BarcodeGeometry::Type type, bool gs1, const QString& text, double moduleSizeMm, int quietZoneModules,
                double barHeightMm, BarcodeGeometry* geometry)
{
    std::lock_guard<std::mutex> lock(g_recentMutex);
    for (auto it = g_recent.begin(); it != g_recent.end(); ++it) {
        if (it->type == type && it->gs1 == gs1 && it->quietZoneModules == quietZoneModules && sameBits(it->moduleSizeMm, moduleSizeMm)
            && sameBits(it->barHeightMm, barHeightMm) && it->text == text) {
            *geometry = it->geometry;
            g_recent.splice(g_recent.begin(), g_recent, it);
            return true;
        }
    }
    return false;
}

void keepRecent(BarcodeGeometry::Type type, bool gs1, const QString& text, double moduleSizeMm, int quietZoneModules,
                double barHeightMm, const BarcodeGeometry& geometry)
{
    std::lock_guard<std::mutex> lock(g_recentMutex);
    g_recent.push_front(RecentSymbol{type, gs1, text, moduleSizeMm, quietZoneModules, barHeightMm, geometry});
    if (int(g_recent.size()) > kRecentSymbols)
        g_recent.pop_back();
}

struct SymbolDeleter
{
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int zintSymbology(BarcodeGeometry::Type type, bool gs1)
{
    switch (type) {
    case BarcodeGeometry::DataMatrix: return BARCODE_DATAMATRIX;
    case BarcodeGeometry::QrCode: return BARCODE_QRCODE;
    case BarcodeGeometry::Code128: return gs1 ? BARCODE_GS1_128 : BARCODE_CODE128;
    case BarcodeGeometry::Ean13: return BARCODE_EANX;
    }
    return BARCODE_DATAMATRIX;
}

ClipperLib::cInt toUnits(double mm)
{
    return ClipperLib::cInt(std::llround(mm * kUnitsPerMm));
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// EAN-13 takes its twelve data digits, or thirteen whose last is their
// check digit. zint would read shorter input as EAN-8, EAN-5 or EAN-2 (a
// different symbol, or an add-on no scanner reads alone) and "+" as an
// add-on: all refused here.
bool checkEan13(const QString& text, QString* why)
{
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) {
            *why = QStringLiteral("EAN-13 takes digits only, not '%1'").arg(c);
            return false;
        }
    }
    if (text.size() != 12 && text.size() != 13) {
        *why = QStringLiteral("EAN-13 takes 12 digits, or 13 with their check digit (%1 given)").arg(text.size());
        return false;
    }
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (text.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    const int check = (10 - sum % 10) % 10;
    if (text.size() == 13 && text.at(12).unicode() - '0' != check) {
        *why = QStringLiteral("EAN-13 check digit %1 is wrong, %2 expected").arg(text.at(12)).arg(check);
        return false;
    }
    return true;
}

// Code 128 encodes the 256 characters of ISO 8859-1 (the upper half through
// FNC4); anything else cannot be in the symbol.
bool checkCode128(const QString& text, QString* why)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xFF) {
            *why = QStringLiteral("Code 128 takes ISO 8859-1 characters only, not '%1' (U+%2)")
                       .arg(c)
                       .arg(c.unicode(), 4, 16, QLatin1Char('0'));
            return false;
        }
    }
    return true;
}

// The input the symbology's standard allows; DataMatrix and QR take any text
// (beyond ISO 8859-1 through an ECI), their size is zint's to check.
bool checkInput(BarcodeGeometry::Type type, const QString& text, QString* why)
{
    switch (type) {
    case BarcodeGeometry::Ean13: return checkEan13(text, why);
    case BarcodeGeometry::Code128: return checkCode128(text, why);
    case BarcodeGeometry::DataMatrix:
    case BarcodeGeometry::QrCode: return true;
    }
    return true;
}

} // namespace

QString BarcodeGeometry::typeName(Type type)
{
    switch (type) {
    case DataMatrix: return QStringLiteral("DataMatrix");
    case QrCode: return QStringLiteral("QR");
    case Code128: return QStringLiteral("Code128");
    case Ean13: return QStringLiteral("EAN13");
    }
    return QString();
}

bool BarcodeGeometry::typeFromName(const QString& name, Type* type)
{
    for (const Type t : {DataMatrix, QrCode, Code128, Ean13}) {
        if (name.compare(typeName(t), Qt::CaseInsensitive) == 0) {
            if (type)
                *type = t;
            return true;
        }
    }
    return false;
}

QSizeF BarcodeGeometry::sizeMm() const
{
    if (!isValid())
        return QSizeF();
    const double width = (columnCount() + 2 * m_quietZoneModules) * m_moduleSizeMm;
    if (isLinear(m_type))
        return QSizeF(width, rowCount() * m_rowHeightMm);
    return QSizeF(width, (rowCount() + 2 * m_quietZoneModules) * m_moduleSizeMm);
}

bool BarcodeGeometry::encode(Type type, const QString& text, double moduleSizeMm, int quietZoneModules,
                             double barHeightMm, QString* error)
{
    return encodeSymbol(type, text, false, moduleSizeMm, quietZoneModules, barHeightMm, error);
}

bool BarcodeGeometry::encodeGs1(Type type, const QString& elementStrings, double moduleSizeMm, int quietZoneModules,
                                double barHeightMm, QString* error)
{
    m_type = type;
    m_modules.clear();
    m_polygons.clear();
    if (type == Ean13) {
        setError(error, QStringLiteral("Barcode: GS1 element strings go into DataMatrix, QR or Code128, not %1")
                            .arg(typeName(type)));
        return false;
    }
    Gs1ElementString gs1;
    QString why;
    if (!gs1.parseBrackets(elementStrings, Gs1ElementString::CheckGiven, &why)) {
        setError(error, QStringLiteral("Barcode: GS1 %1").arg(why));
        return false;
    }
    return encodeSymbol(type, gs1.encoderText(), true, moduleSizeMm, quietZoneModules, barHeightMm, error);
}

bool BarcodeGeometry::encodeSymbol(Type type, const QString& text, bool gs1, double moduleSizeMm,
                                   int quietZoneModules, double barHeightMm, QString* error)
{
    m_type = type;
    m_modules.clear();
    m_polygons.clear();
    m_moduleSizeMm = 0.0;
    m_rowHeightMm = 0.0;
    m_quietZoneModules = 0;

    const QString name = gs1 ? QStringLiteral("GS1 ") + typeName(type) : typeName(type);
    if (text.isEmpty()) {
        setError(error, QStringLiteral("Barcode: no content to encode as %1").arg(name));
        return false;
    }
    if (!(moduleSizeMm > 0.0) || !(moduleSizeMm <= kMaxModuleMm)) {
        setError(error, QStringLiteral("Barcode: module size %1 mm is not between 0 and %2 mm")
                            .arg(moduleSizeMm).arg(kMaxModuleMm));
        return false;
    }
    if (quietZoneModules < 0 || quietZoneModules > kMaxQuietZoneModules) {
        setError(error, QStringLiteral("Barcode: quiet zone of %1 modules is not between 0 and %2")
                            .arg(quietZoneModules).arg(kMaxQuietZoneModules));
        return false;
    }
    if (!(barHeightMm <= kMaxBarHeightMm)) {
        setError(error, QStringLiteral("Barcode: bar height %1 mm is more than %2 mm")
                            .arg(barHeightMm).arg(kMaxBarHeightMm));
        return false;
    }

    QString why;
    if (!gs1 && !checkInput(type, text, &why)) {
        setError(error, QStringLiteral("Barcode: cannot encode \"%1\" as %2: %3").arg(text, name, why));
        return false;
    }
    if (findRecent(type, gs1, text, moduleSizeMm, quietZoneModules, barHeightMm, this))
        return true;

    std::unique_lock<std::mutex> zintLock(g_zintMutex);
    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol) {
        setError(error, QStringLiteral("Barcode: out of memory"));
        return false;
    }
    symbol->symbology = zintSymbology(type, gs1);
    // GS1 data comes as element strings in square brackets.
    symbol->input_mode = gs1 ? GS1_MODE : UNICODE_MODE;
    symbol->show_hrt = 0;
    if (type == DataMatrix)
        symbol->option_3 = DM_SQUARE;
    const QByteArray data = text.toUtf8();
    const int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                   data.size());
    if (rc >= ZINT_ERROR) {
        // GS1 input is shown in the bracket form it was given in.
        const QString shown = gs1 ? QString(text).replace(QLatin1Char('['), QLatin1Char('(')).replace(QLatin1Char(']'), QLatin1Char(')'))
                                  : text;
        setError(error, QStringLiteral("Barcode: cannot encode \"%1\" as %2: %3")
                            .arg(shown, name, QString::fromUtf8(symbol->errtxt)));
        return false;
    }
    const int rows = symbol->rows;
    const int columns = symbol->width;
    if (rows <= 0 || columns <= 0) {
        setError(error, QStringLiteral("Barcode: %1 produced an empty symbol for \"%2\"").arg(name, text));
        return false;
    }

    QVector<QBitArray> modules(rows, QBitArray(columns));
    for (int r = 0; r < rows; ++r) {
        // zint packs each row's modules eight to a byte, least significant bit first.
        const unsigned char* row = symbol->encoded_data[r];
        for (int c = 0; c < columns; ++c)
            modules[r].setBit(c, (row[c >> 3] >> (c & 7)) & 1);
    }

    m_modules = modules;
    m_moduleSizeMm = moduleSizeMm;
    m_quietZoneModules = quietZoneModules;
    if (isLinear(type)) {
        double heightMm = barHeightMm;
        if (!(heightMm > 0.0))
            heightMm = (symbol->height > 0 ? double(symbol->height) : kDefaultBarHeightModules) * moduleSizeMm;
        m_rowHeightMm = heightMm / rows;
    } else {
        m_rowHeightMm = moduleSizeMm;
    }
    symbol.reset();
    zintLock.unlock();
    buildPolygons();
    keepRecent(type, gs1, text, moduleSizeMm, quietZoneModules, barHeightMm, *this);
    return true;
}

void BarcodeGeometry::buildPolygons()
{
    using namespace ClipperLib;
    const int rows = rowCount();
    const int columns = columnCount();
    const int q = m_quietZoneModules;
    const int bottomModules = isLinear(m_type) ? 0 : q;
    auto xEdge = [&](int column) { return toUnits((q + column) * m_moduleSizeMm); };
    // Row lines counted from the bottom of the symbol.
    auto yEdge = [&](int line) {
        return toUnits(bottomModules * m_moduleSizeMm + line * m_rowHeightMm);
    };

    // One rectangle per horizontal run of dark modules, merged below.
    Paths runs;
    for (int r = 0; r < rows; ++r) {
        const QBitArray& row = m_modules.at(r);
        const cInt y0 = yEdge(rows - 1 - r), y1 = yEdge(rows - r);
        for (int c = 0; c < columns;) {
            if (!row.testBit(c)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < columns && row.testBit(c))
                ++c;
            const cInt x0 = xEdge(start), x1 = xEdge(c);
            runs.push_back(Path{IntPoint(x0, y0), IntPoint(x1, y0), IntPoint(x1, y1), IntPoint(x0, y1)});
        }
    }

    Clipper clipper;
    // Modules touching only at a corner become separate outlines.
    clipper.StrictlySimple(true);
    clipper.AddPaths(runs, ptSubject, true);
    Paths merged;
    clipper.Execute(ctUnion, merged, pftNonZero, pftNonZero);

    m_polygons.clear();
    m_polygons.reserve(int(merged.size()));
    for (const Path& path : merged) {
        if (path.size() < 3)
            continue;
        QPolygonF poly;
        poly.reserve(int(path.size()) + 1);
        for (const IntPoint& pt : path)
            poly.append(QPointF(double(pt.X) / kUnitsPerMm, double(pt.Y) / kUnitsPerMm));
        poly.append(poly.first());
        m_polygons.append(poly);
    }
}

} // namespace Doc
