#pragma once
#include "core/PolygonList.h"
#include "core/fill/FillData.h"

#include <QList>
#include <QPolygonF>

namespace Core {
class DPIPathHandler;
}

namespace Fill {
class FillHandleInterface;
}

namespace SpiralMark {
class SpiralMarkPathInterface;
}

namespace Print {

class FillResultCache;
class GeneratorOutput;
class GeneratorVectorWriter;

//! One call of the fill generator: the polygons (dots) and the fill data
//! with its lengths in dots.
struct FillJob {
    Core::PolygonList polygons;
    Fill::FillData data;
};

//! The generator's fill and spiral output: hatch fills through the fill
//! generator (lengths mapped to dots, repeats, auto-rotation, retrace of
//! dense fills), fill paths turned into spirals when the layer asks for it,
//! and the spiral paths of polygons. The fill and spiral generators report
//! back through the generator's callbacks, which land here.
//!
//! Threads: used by the holder of the generator's baton only.
class GeneratorFillWriter {
public:
    GeneratorFillWriter(GeneratorOutput* output, GeneratorVectorWriter* vector, Fill::FillHandleInterface* fillHandle,
                        SpiralMark::SpiralMarkPathInterface* spiralHandle)
        : m_output(output), m_vector(vector), m_fillHandle(fillHandle), m_spiralHandle(spiralHandle)
    {
    }

    //! The layer of the group being printed marks in spirals.
    bool isSpiralEnabled() const;
    void fillPolygonLists(const QList<Core::PolygonList>& lists, const Fill::FillData& fillData);
    //! The fill generator's calls for one fill of an entity's polygon lists
    //! (dots), in order: its repeats (auto-rotated), lengths mapped from mm
    //! to dots, the lists filled as one or each on its own. `separateFill`
    //! is the entity's separateFill(). Also used to make fills ahead.
    static QVector<FillJob> fillJobs(const QList<Core::PolygonList>& lists, const Fill::FillData& fillData,
                                     const Core::DPIPathHandler& dpi, bool separateFill);
    //! Fills go through `cache` (not owned; null: straight to the fill generator).
    void setFillCache(FillResultCache* cache) { m_cache = cache; }
    void spiralMarkPolygon(const QPolygonF& polygon);

    // ---- Reports of the fill generator ----
    void fillMoveTo(double x, double y);
    void fillLineTo(double x, double y);
    void fillPathEnd();

    // ---- Reports of the spiral generator ----
    void spiralPathBegin();
    void spiralPoint(const QPointF& point);
    void spiralPathEnd();

private:
    GeneratorOutput* m_output;                           //!< not owned
    GeneratorVectorWriter* m_vector;                     //!< not owned
    Fill::FillHandleInterface* m_fillHandle;             //!< not owned; the generator
    SpiralMark::SpiralMarkPathInterface* m_spiralHandle; //!< not owned; the generator
    FillResultCache* m_cache = nullptr;                  //!< not owned
    bool m_spiralForFill = false;  //!< spiral marking of the current layer, read per fill
    bool m_spiralPathStarted = false;
    QPolygonF m_spiralPoints;      //!< dots; fill path collected for spiral marking
};

} // namespace Print
