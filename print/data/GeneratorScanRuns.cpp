#include "print/data/GeneratorScanRuns.h"

#include "core/ImageHandler.h"

namespace Print {

namespace {

// Shared run logic; pixel(x) answers the power and whether the pixel is blank.
template <typename Pixel>
QVector<ScanRun> scanRuns(int width, Pixel pixel)
{
    QVector<ScanRun> runs;
    bool open = false;
    ScanRun run;
    int previousPower = -1;
    for (int x = 0; x < width; ++x) {
        bool blank = false;
        const int power = pixel(x, &blank);
        if (blank) {
            if (open) {
                run.end = x;
                runs.append(run);
                open = false;
            }
        } else if (!open || power != previousPower) {
            // A marked pixel after a blank one always opens a run, even when
            // its power equals the blank pixel's (faint pixels are kept).
            if (open) {
                run.end = x;
                runs.append(run);
            }
            run.start = x;
            run.power = power;
            open = true;
        }
        previousPower = power;
    }
    if (open) {
        run.end = width;
        runs.append(run);
    }
    return runs;
}

} // namespace

QVector<ScanRun> grayScanRuns(const unsigned char* line, int width, int maxPower, int ignore)
{
    if (!line)
        return {};
    return scanRuns(width, [&](int x, bool* blank) {
        const unsigned char value = line[x];
        *blank = 255 - int(value) <= ignore;
        return Core::ImageHandler::imagePixelPower(value, maxPower);
    });
}

QVector<ScanRun> monoScanRuns(const unsigned char* bits, int bytesPerLine, int row, int width,
                              int maxPower, int ignore)
{
    if (!bits)
        return {};
    return scanRuns(width, [&](int x, bool* blank) {
        const int value = Core::ImageHandler::monoImagePixelValue(bits, bytesPerLine, x, row);
        *blank = (value != 1 ? 1 : 0) <= ignore;
        return value == 1 ? 0 : maxPower;
    });
}

} // namespace Print
