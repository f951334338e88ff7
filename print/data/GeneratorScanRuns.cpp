/*
 * Splits a row of pixels into runs of equal power with one shared loop, which asks a small
 * function for each pixel's power and whether it is blank. The grey and the one-bit readers differ
 * in that function alone, and the loop is a template so that both QVector and std::vector can
 * collect the runs. Runs come out in rising column order without overlap, and null data gives
 * none.
 */
#include "print/data/GeneratorScanRuns.h"

#include "core/ImageHandler.h"

namespace Print {

namespace {

// Shared run logic; pixel(x) answers the power and whether the pixel is blank.
template <typename Runs, typename Pixel>
void scanRuns(int width, Pixel pixel, Runs& runs)
{
    // Powers 30, 30, blank, 30, 50, 50 give [0, 2) at 30, [3, 4) at 30 and [4, 6) at 50; the last
    // run is closed after the loop, at the width.
    bool open = false;
    ScanRun run;
    int previousPower = -1;
    for (int x = 0; x < width; ++x) {
        bool blank = false;
        const int power = pixel(x, &blank);
        if (blank) {
            if (open) {
                run.end = x;
                runs.push_back(run);
                open = false;
            }
        } else if (!open || power != previousPower) {
            // A marked pixel after a blank one always opens a run, even when
            // its power equals the blank pixel's (faint pixels are kept).
            if (open) {
                run.end = x;
                runs.push_back(run);
            }
            run.start = x;
            run.power = power;
            open = true;
        }
        previousPower = power;
    }
    if (open) {
        run.end = width;
        runs.push_back(run);
    }
}

template <typename Runs>
void grayRuns(const unsigned char* line, int width, const int* powers, int ignore, Runs& runs)
{
    scanRuns(width, [&](int x, bool* blank) {
        // With ignore 5, value 250 has darkness 5 and is blank, while 249 has 6 and is marked.
        const unsigned char value = line[x];
        *blank = 255 - int(value) <= ignore;
        return powers[value];
    }, runs);
}

template <typename Runs>
void monoRuns(const unsigned char* bits, int bytesPerLine, int row, int width, int maxPower, int ignore, Runs& runs)
{
    scanRuns(width, [&](int x, bool* blank) {
        const int value = Core::ImageHandler::monoImagePixelValue(bits, bytesPerLine, x, row);
        *blank = (value != 1 ? 1 : 0) <= ignore;
        // A bit 1 forms a run of power 0 only when ignore is negative; otherwise it is blank and
        // its power is not stored.
        return value == 1 ? 0 : maxPower;
    }, runs);
}

} // namespace

void grayPowerTable(int maxPower, int* powers)
{
    for (int value = 0; value < 256; ++value)
        powers[value] = Core::ImageHandler::imagePixelPower(static_cast<unsigned char>(value), maxPower);
}

QVector<ScanRun> grayScanRuns(const unsigned char* line, int width, int maxPower, int ignore)
{
    QVector<ScanRun> runs;
    if (!line)
        return runs;
    // This form fills the table on each call; a caller that goes through many rows at one power
    // saves that by passing its own table.
    int powers[256];
    grayPowerTable(maxPower, powers);
    grayRuns(line, width, powers, ignore, runs);
    return runs;
}

void grayScanRuns(const unsigned char* line, int width, const int* powers, int ignore, std::vector<ScanRun>* runs)
{
    runs->clear();
    if (line)
        grayRuns(line, width, powers, ignore, *runs);
}

QVector<ScanRun> monoScanRuns(const unsigned char* bits, int bytesPerLine, int row, int width,
                              int maxPower, int ignore)
{
    QVector<ScanRun> runs;
    if (bits)
        monoRuns(bits, bytesPerLine, row, width, maxPower, ignore, runs);
    return runs;
}

void monoScanRuns(const unsigned char* bits, int bytesPerLine, int row, int width, int maxPower, int ignore,
                  std::vector<ScanRun>* runs)
{
    // Emptied before the null check, so that missing data cannot leave the previous row's runs in
    // place.
    runs->clear();
    if (bits)
        monoRuns(bits, bytesPerLine, row, width, maxPower, ignore, *runs);
}

} // namespace Print
