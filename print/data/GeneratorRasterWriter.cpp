/*
 * Turns raster images into jumps, marks and power records, one row at a time. Each row is split
 * into scan runs, and the vector writer then jumps to a run and marks it, so rounding, the point
 * limit and the cut into pieces are handled there. A grey image sets a power or pulse width before
 * each run, while a one-bit image is marked with the parameters already in force. The interruption
 * flag is looked at between images, between rows and before each power record.
 */
#include "print/data/GeneratorRasterWriter.h"

#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatOpcode.h"
#include "print/data/GeneratorOutput.h"
#include "print/data/GeneratorScanRuns.h"
#include "print/data/GeneratorVectorWriter.h"

#include "core/CoreFunctions.h"
#include "core/ImagePath.h"
#include "laser/LaserConfig.h"
#include "laser/LaserDriverParams.h"

#include <QTransform>

#include <cmath>

namespace Print {

void GeneratorRasterWriter::printImages(const QList<Core::ImagePath>& images)
{
    for (const Core::ImagePath& image : images) {
        if (m_output->isInterrupted())
            return;
        if (image.isEmpty())
            continue;
        const QImage::Format format = image.image().format();
        if (format == QImage::Format_Mono)
            printImage(image, false);
        else if (format == QImage::Format_Indexed8)
            printImage(image, true);
    }
}

void GeneratorRasterWriter::writePower(float power)
{
    if (m_output->isInterrupted())
        return;
    m_output->appendFloat(FlatOpcode::SetPower, power);
}

void GeneratorRasterWriter::writePulseWidth(float pulseWidth)
{
    if (m_output->isInterrupted())
        return;
    m_output->appendFloat(FlatOpcode::SetPulseWidth, pulseWidth);
}

void GeneratorRasterWriter::printImage(const Core::ImagePath& imagePath, bool gray)
{
    if (imagePath.isEmpty())
        return;
    const QImage image = imagePath.image();
    if (image.format() != (gray ? QImage::Format_Indexed8 : QImage::Format_Mono))
        return;

    const bool dot = imagePath.isDotMode();
    if (dot)
        m_output->appendRecord(makeSetDotTimeRecord(imagePath.dotTime()));
    const QTransform t = imagePath.coordinate();
    const bool bidirectional = imagePath.isBidirection();
    bool forward = true;
    double offset = 0.0; // pixel columns
    // The offset comes in dots but is added to column numbers, so it is divided by the length of
    // one column step, (m11, m12). An offset of 6 dots at 2 dots per column gives 3 columns; a
    // transform that maps a column to nothing leaves it at 0.
    if (!Core::isDoubleEqual(imagePath.bidirectionOffset(), 0.0)) {
        const double dotsPerColumn = std::sqrt(t.m11() * t.m11() + t.m12() * t.m12());
        if (dotsPerColumn > 0.0)
            offset = imagePath.bidirectionOffset() / dotsPerColumn;
    }

    bool yag = false;
    if (gray) {
        const Laser::LaserDriverParams driver = Laser::LaserConfig::instance()->laserDriverParams();
        yag = driver.driverType() == Laser::LaserDriverParams::YAG && driver.yagParams().pulseReplacePower();
    }
    const Laser::MarkParams top = m_output->topMarkParams();
    const int maxPower = truncateToInt32(top.power());
    const int ignore = imagePath.ignoreLowerGrayscaleValue();
    const int width = image.width();
    int powers[256];
    // One-bit rows do not read the table, so it stays unfilled for them.
    if (gray)
        grayPowerTable(maxPower, powers);

    // Called for joined runs too: a mark can end in a cut, and the new segment starts with the
    // layer's parameters, so the next run has to state its own value again.
    const auto runPower = [&](const ScanRun& run) {
        if (!gray)
            return;
        if (yag)
            writePulseWidth(float(top.pulseWidth()));
        else
            writePower(float(run.power));
    };
    const auto markRunTo = [&](const QPointF& p) {
        if (dot)
            m_vector->dotTo(p.x(), p.y());
        else
            m_vector->markTo(p.x(), p.y());
    };

    for (int y = 0; y < image.height() && !m_output->isInterrupted(); ++y) {
        std::vector<ScanRun>& runs = m_runs;
        if (gray)
            grayScanRuns(image.constScanLine(y), width, powers, ignore, &runs);
        else
            monoScanRuns(image.constBits(), image.bytesPerLine(), y, width, maxPower, ignore, &runs);
        // A row without runs does not turn the direction: with rows 0 and 2 marked and row 1
        // blank, a bidirectional image marks row 2 backward.
        if (runs.empty())
            continue;
        int previous = -1;
        if (bidirectional && !forward) {
            // Backward rows take the runs from right to left, each from its end to its start. Only
            // these rows are shifted: with an offset of 3 columns the run [10, 20) goes from
            // column 23 to column 13.
            for (int i = int(runs.size()) - 1; i >= 0; --i) {
                const ScanRun& run = runs[size_t(i)];
                if (!gray && run.power <= 0)
                    continue;
                if (run.end != previous) {
                    const QPointF start = t.map(QPointF(run.end + offset, y));
                    m_vector->jumpTo(start.x(), start.y());
                }
                runPower(run);
                previous = run.start;
                markRunTo(t.map(QPointF(run.start + offset, y)));
            }
        } else {
            for (const ScanRun& run : runs) {
                if (!gray && run.power <= 0)
                    continue;
                // A run that begins where the last one ended needs no jump, so neighbouring runs
                // of different power form one continuous path. The -1 in previous equals no
                // column, so the first run marked in a row gets its jump.
                if (run.start != previous) {
                    const QPointF start = t.map(QPointF(run.start, y));
                    m_vector->jumpTo(start.x(), start.y());
                }
                runPower(run);
                previous = run.end;
                markRunTo(t.map(QPointF(run.end, y)));
            }
        }
        forward = !forward;
    }
    // The layer power is in force again after a grey image.
    if (gray)
        writePower(float(top.power()));
}

} // namespace Print
