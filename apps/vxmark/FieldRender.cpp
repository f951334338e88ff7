/*
 * Reads the render options from the command line and writes pictures of the simulated board's
 * field with them. addOptions() makes the options known to the parser, and read() then checks them
 * and keeps path, scale, region and pen width in members. saveField() and saveMark() turn these
 * members into board options through options() and take the file name from pathFor(). read() has
 * to come before the saves, because until then the path is empty and scale and region are unset.
 */
#include "FieldRender.h"

#include "CommandLineValues.h"

#include "laser/sim/SimBoard.h"
#include "print/document/PrintDocument.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace VxMark {

namespace {

// A printf-style number in the render path: %d, %4d, %04d.
const QRegularExpression kNumberPattern(QStringLiteral("%(0?)(\\d*)d"));

// Without a scale the image is this many pixels across the region's longer edge.
constexpr int kDefaultEdgePx = 1001;

// The folder is made first, since an image cannot be written into a folder that does not exist.
// The result is that of saveImage() alone.
bool writeImage(const QImage& image, const QString& path, QString* error)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    return Laser::Sim::SimBoard::saveImage(image, path, error);
}

} // namespace

FieldRender::FieldRender()
    : m_renderOption(QStringLiteral("render"),
                     QStringLiteral("Render the run's last mark to a PNG; a number pattern (out-%03d.png) gives "
                                    "one picture per mark. The folder is created."),
                     QStringLiteral("PNG"))
    , m_scaleOption(QStringLiteral("render-scale"), QStringLiteral("Pixels per mm of the render; default 1001 "
                                                                    "pixels across the region."),
                    QStringLiteral("PX_PER_MM"))
    , m_regionOption(QStringLiteral("render-region"),
                     QStringLiteral("Part of the field rendered, mm (field centre 0, y up); default the content "
                                    "with a margin."),
                     QStringLiteral("X0,Y0,X1,Y1"))
    , m_spotOption(QStringLiteral("spot"),
                   QStringLiteral("Width of the marks in the render, mm; default each layer's dot diameter."),
                   QStringLiteral("MM"))
{
}

void FieldRender::addOptions(QCommandLineParser* parser) const
{
    parser->addOptions({m_renderOption, m_scaleOption, m_regionOption, m_spotOption});
}

bool FieldRender::read(const QCommandLineParser& parser, QString* error)
{
    // Without --render the value is empty, which is what wanted() tests.
    m_path = parser.value(m_renderOption);
    m_perMark = kNumberPattern.match(m_path).hasMatch();
    if (!CommandLineValues::number(parser, m_scaleOption, 0.01, 1000.0, &m_pxPerMm, error)
        || !CommandLineValues::number(parser, m_spotOption, 0.001, 100.0, &m_spotMm, error))
        return false;
    if (parser.isSet(m_regionOption)) {
        const QStringList parts = parser.value(m_regionOption).split(QLatin1Char(','));
        double v[4] = {0, 0, 0, 0};
        bool ok = parts.size() == 4;
        for (int i = 0; ok && i < 4; ++i)
            v[i] = parts.at(i).trimmed().toDouble(&ok);
        if (!ok || !(v[2] > v[0]) || !(v[3] > v[1]) || std::max({std::abs(v[0]), std::abs(v[1]), std::abs(v[2]),
                                                                  std::abs(v[3])}) > 10000.0) {
            *error = QStringLiteral("--render-region wants X0,Y0,X1,Y1 in mm with X1 > X0 and Y1 > Y0, not '%1'")
                         .arg(parser.value(m_regionOption));
            return false;
        }
        m_regionMm = QRectF(QPointF(v[0], v[1]), QPointF(v[2], v[3]));
    }
    return true;
}

// Replaces the first number pattern by the mark's number: for out-%03d.png and mark 7 the captures
// are "0" and "3", which gives out-007.png. %3d pads with spaces, and %d has width 0 and so no
// padding.
QString FieldRender::pathFor(int mark) const
{
    if (!m_perMark)
        return m_path;
    const QRegularExpressionMatch m = kNumberPattern.match(m_path);
    const int width = m.captured(2).isEmpty() ? 0 : m.captured(2).toInt();
    const QChar fill = m.captured(1).isEmpty() ? QLatin1Char(' ') : QLatin1Char('0');
    QString path = m_path;
    return path.replace(m.capturedStart(), m.capturedLength(), QStringLiteral("%1").arg(mark, width, 10, fill));
}

// 5 % of the longer edge but at least 2 mm: content of 100 x 30 mm gets 5 mm, and content up to 40
// mm long gets 2 mm.
double FieldRender::marginMm(const QRectF& content)
{
    return std::max(2.0, 0.05 * std::max(content.width(), content.height()));
}

Laser::Sim::SimRenderOptions FieldRender::options(Doc::Document* document) const
{
    Laser::Sim::SimRenderOptions o;
    o.spotPen = true;
    o.spotMm = m_spotMm;
    o.pxPerMm = m_pxPerMm;
    o.regionMm = m_regionMm;
    QRectF content;
    // An empty region means that none was asked for. Without a document, or when it yields no
    // region, the region stays empty in the returned options.
    if (o.regionMm.isEmpty() && document && Print::PrintDocument::documentRegion(document, content)) {
        const double margin = marginMm(content);
        o.regionMm = content.normalized().adjusted(-margin, -margin, margin, margin);
    }
    // A scale of 0 is the unset state, and only then is the size in pixels given instead.
    if (!(o.pxPerMm > 0.0))
        o.sizePx = kDefaultEdgePx;
    return o;
}

bool FieldRender::saveField(Laser::Sim::SimBoard* board, Doc::Document* document, QString* error) const
{
    return writeImage(board->render(options(document)), pathFor(1), error);
}

// Renders only the strokes of this mark. Without a number pattern each mark gets the same path.
bool FieldRender::saveMark(Laser::Sim::SimBoard* board, Doc::Document* document, int mark, QString* error) const
{
    return writeImage(board->render(board->documentStrokes(mark), options(document)), pathFor(mark), error);
}

} // namespace VxMark
