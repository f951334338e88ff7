/*
 * Turns polygon lists in dots into jump and mark calls on the vector writer, either as plain hatch
 * lines or as spirals laid along those lines. A fill is first expanded into jobs, which run one
 * after another through the cache or a fill generator. The resulting path comes back as move, line
 * and end reports. With spiral marking on, these reports are collected into a polyline and passed
 * to the spiral handler, whose own reports go straight to the vector writer and so are never
 * collected again.
 */
#include "print/data/GeneratorFillWriter.h"

#include "print/data/FillResultCache.h"

#include "print/data/GeneratorOutput.h"
#include "print/data/GeneratorVectorWriter.h"
#include "print/document/PrintDocument.h"

#include "core/DPIPathHandler.h"
#include "core/Settings.h"
#include "core/fill/FillData.h"
#include "core/fill/FillPathGenerator.h"
#include "core/spiral/SpiralMarkHandler.h"
#include "doc/Entity.h"
#include "doc/Layer.h"

#include <algorithm>
#include <cmath>

namespace Print {

bool GeneratorFillWriter::isSpiralEnabled() const
{
    const Doc::Layer* layer = m_output->currentLayer();
    return layer && layer->spiralMarkData().enable();
}

// Without separate filling, an overall calc type of 1 joins the lists into one job per repeat;
// otherwise each list gets its own. Three lists and two repeats thus give two jobs or six. A
// repeat count of zero gives none.
QVector<FillJob> GeneratorFillWriter::fillJobs(const QList<Core::PolygonList>& lists, const Fill::FillData& fillData,
                                               const Core::DPIPathHandler& dpi, bool separateFill)
{
    QVector<FillJob> jobs;
    if (lists.isEmpty())
        return jobs;
    Fill::FillData data = fillData;
    const bool separate = separateFill && data.loopType() == 3;
    const double base = data.rotateAngle(); // degrees
    for (int k = 0; k < data.repeatCount(); ++k) {
        // The angle is worked out from the base each time, not from the previous pass: base 30 and
        // step 45 give 30, 75 and 120 before formatting.
        if (data.autoRotate() && std::fabs(data.autoRotateAngle()) > 0.001)
            data.setRotateAngle(Fill::FillData::formatRotateAngle(data.autoRotateAngle() * k + base));
        // Fill lengths are physical (mm) like the spiral's; the polygons are
        // in dots, so the fill generator gets the lengths mapped to dots.
        Fill::FillData dotData = data;
        // Only the per-pass copy is converted; `data` stays in mm, so a later repeat does not
        // scale the lengths twice.
        dotData.setSpacing(dpi.mapToDot(data.spacing()));
        dotData.setEdgeOffset(dpi.mapToDot(data.edgeOffset()));
        if (!separate && data.overralCalcType() == 1) {
            Core::PolygonList joined;
            for (const Core::PolygonList& list : lists)
                joined += list;
            jobs.append(FillJob{joined, dotData});
        } else {
            for (const Core::PolygonList& list : lists)
                jobs.append(FillJob{list, dotData});
        }
    }
    return jobs;
}

void GeneratorFillWriter::fillPolygonLists(const QList<Core::PolygonList>& lists, const Fill::FillData& fillData)
{
    if (lists.isEmpty())
        return;
    const double spacing = fillData.spacing(); // mm
    const int loop = fillData.loopType();
    int retraceCount = 0;
    // Spacing 0.05 gives 20 * 0.5 = 10 and 0.3 gives 1 after truncation; finer spacing stays
    // capped at 10, and above 0.5 the count is 0.
    if (spacing > 0.0 && spacing < 1.0 && (loop == 0 || loop == 2))
        retraceCount = int(std::min(20.0, 1.0 / spacing) * 0.5);
    m_vector->setFillRetrace(retraceCount,
                             Core::Settings::instance()->runValue(Core::RunValue::fillingOutline).toBool());
    // Read before any job runs, because the move, line and end reports all branch on it and must
    // agree within a path.
    m_spiralForFill = isSpiralEnabled();

    const Doc::Entity* entity = m_output->currentEntity();
    const QVector<FillJob> jobs =
        fillJobs(lists, fillData, *m_output->document()->dpiPathHandler(), entity && entity->separateFill());
    for (const FillJob& job : jobs) {
        if (m_output->isInterrupted())
            break;
        m_vector->setFilling(true);
        if (m_cache) {
            m_cache->fill(job.polygons, job.data, m_fillHandle);
        } else {
            Fill::FillPathGenerator generator(m_fillHandle);
            generator.setData(job.data);
            generator.fill(job.polygons);
        }
        m_vector->setFilling(false);
    }
    // Reached after an interruption too, so the retrace count does not carry over to later
    // marking; the outline flag keeps its value.
    m_vector->setFillRetrace(0, m_vector->isFillingOutline());
}

void GeneratorFillWriter::fillMoveTo(double x, double y)
{
    if (m_spiralForFill) {
        // A new move also ends the path collected so far, which is marked before its points are
        // dropped.
        if (!m_spiralPoints.isEmpty())
            spiralMarkPolygon(m_spiralPoints);
        m_spiralPoints.clear();
        m_spiralPoints.append(QPointF(x, y));
        return;
    }
    m_vector->jumpTo(x, y);
}

void GeneratorFillWriter::fillLineTo(double x, double y)
{
    if (m_spiralForFill) {
        m_spiralPoints.append(QPointF(x, y));
        return;
    }
    m_vector->markTo(x, y);
}

void GeneratorFillWriter::fillPathEnd()
{
    if (m_spiralForFill) {
        if (!m_spiralPoints.isEmpty())
            spiralMarkPolygon(m_spiralPoints);
        // Cleared so that the next move does not mark the same path a second time.
        m_spiralPoints.clear();
        return;
    }
    m_vector->closeMarkPath();
}

void GeneratorFillWriter::spiralMarkPolygon(const QPolygonF& polygon)
{
    const Doc::Layer* layer = m_output->currentLayer();
    if (!layer)
        return;
    const SpiralMark::SpiralMarkData spiral = layer->spiralMarkData();
    const Core::DPIPathHandler* dpi = m_output->document()->dpiPathHandler();
    SpiralMark::SpiralMarkHandler handler;
    handler.setDiameter(dpi->mapToDot(spiral.diameter()));
    handler.setCentreDist(dpi->mapToDot(spiral.centreDist()));
    handler.generate(QList<QPolygonF>{polygon}, m_spiralHandle);
}

void GeneratorFillWriter::spiralPathBegin()
{
    m_spiralPathStarted = false;
}

void GeneratorFillWriter::spiralPoint(const QPointF& point)
{
    // The first point of a path is a jump, the later ones are marked.
    if (m_spiralPathStarted)
        m_vector->markTo(point.x(), point.y());
    else
        m_vector->jumpTo(point.x(), point.y());
    m_spiralPathStarted = true;
}

void GeneratorFillWriter::spiralPathEnd()
{
    m_vector->closeMarkPath();
    m_spiralPathStarted = false;
}

} // namespace Print
