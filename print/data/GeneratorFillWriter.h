#pragma once
#include "core/PolygonList.h"

#include <QList>
#include <QPolygonF>

namespace Fill {
class FillData;
class FillHandleInterface;
}

namespace SpiralMark {
class SpiralMarkPathInterface;
}

namespace Print {

class GeneratorOutput;
class GeneratorVectorWriter;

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
    bool m_spiralForFill = false;  //!< spiral marking of the current layer, read per fill
    bool m_spiralPathStarted = false;
    QPolygonF m_spiralPoints;      //!< dots; fill path collected for spiral marking
};

} // namespace Print
