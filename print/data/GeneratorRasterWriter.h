#pragma once
#include "print/data/GeneratorScanRuns.h"

#include <QList>

#include <vector>

namespace Core {
class ImagePath;
}

namespace Print {

class GeneratorOutput;
class GeneratorVectorWriter;

//! The generator's raster output: grey and one-bit images row by row as
//! scan runs, forward and backward rows, dots in dot mode, power (or pulse
//! width for a YAG driver that replaces power) per run of a grey image.
//!
//! Threads: used by the holder of the generator's baton only.
class GeneratorRasterWriter {
public:
    GeneratorRasterWriter(GeneratorOutput* output, GeneratorVectorWriter* vector)
        : m_output(output), m_vector(vector)
    {
    }

    //! Grey (Format_Indexed8) and one-bit (Format_Mono) images; others are
    //! left out.
    void printImages(const QList<Core::ImagePath>& images);

private:
    void printImage(const Core::ImagePath& imagePath, bool gray);
    void writePower(float power);
    void writePulseWidth(float pulseWidth);

    GeneratorOutput* m_output;       //!< not owned
    GeneratorVectorWriter* m_vector; //!< not owned
    std::vector<ScanRun> m_runs;     //!< runs of the current row, room kept between rows
};

} // namespace Print
