#pragma once
// Scan runs of one raster row: the stretches of consecutive pixels that are
// marked with one power. Pure functions, safe on any thread.
#include <QVector>

#include <vector>

namespace Print {

//! Columns [start, end) of one row marked with `power`.
struct ScanRun {
    int start = 0;  //!< first column (pixels)
    int end = 0;    //!< first column after the run, or the image width
    int power = 0;  //!< power of the run (0..maxPower)

    bool operator==(const ScanRun& other) const
    {
        return start == other.start && end == other.end && power == other.power;
    }
};

//! Runs of an 8-bit grey row (0 black .. 255 white). A pixel whose darkness
//! (255 - value) is at or below `ignore` is blank. A new run starts at the
//! first marked pixel after a blank one and wherever the power changes.
QVector<ScanRun> grayScanRuns(const unsigned char* line, int width, int maxPower, int ignore);

//! Runs of row `row` of one-bit data (most significant bit first). Bit 1
//! has power 0, bit 0 maxPower; a pixel is blank when (bit != 1 ? 1 : 0)
//! <= ignore, so with ignore 0 bit 0 marks and with 1 or more nothing does.
QVector<ScanRun> monoScanRuns(const unsigned char* bits, int bytesPerLine, int row, int width,
                              int maxPower, int ignore);

//! Power of every grey value (0 black .. 255 white) at `maxPower`, into
//! `powers` (256 entries), for the forms below.
void grayPowerTable(int maxPower, int* powers);
//! grayScanRuns into `runs` (emptied first, its room kept), the power of a
//! value looked up in `powers` (grayPowerTable).
void grayScanRuns(const unsigned char* line, int width, const int* powers, int ignore, std::vector<ScanRun>* runs);
//! monoScanRuns into `runs` (emptied first, its room kept).
void monoScanRuns(const unsigned char* bits, int bytesPerLine, int row, int width, int maxPower, int ignore,
                  std::vector<ScanRun>* runs);

} // namespace Print
