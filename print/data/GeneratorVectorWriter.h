#pragma once
#include <QLine>
#include <QPoint>
#include <QPolygonF>
#include <QVector>

namespace Print {

class GeneratorOutput;

//! The generator's vector output: jumps and marks rounded to dots, the
//! corner rule, the closing jump after a path, points, slow power ramps,
//! the retrace of dense fills and the endless polygon loop. Every mark and
//! dot checks the point limit and may cut the piece.
//!
//! Threads: used by the holder of the generator's baton only.
class GeneratorVectorWriter {
public:
    explicit GeneratorVectorWriter(GeneratorOutput* output) : m_output(output) {}

    void jumpTo(double x, double y);  //!< dots
    void markTo(double x, double y);  //!< dots
    void dotTo(double x, double y);   //!< dots
    //! A closing JumpTo to the current position.
    void closeMarkPath();
    void markPoints(const QVector<QPointF>& points);
    //! One polygon as a jump and marks, closed by closeMarkPath().
    void printPlainPolygon(const QPolygonF& polygon);
    //! The same with power ramps at both ends for the analog driver.
    void printSlowPowerPolygon(const QPolygonF& polygon);
    //! Marks the polygon again and again until the run is interrupted.
    void printPolygonLoop(const QPolygonF& polygon);

    //! Fill lines are being written: each mark is gone over again
    //! `retraceCount` times unless `outline` (run value "FillingOutline").
    void setFilling(bool filling) { m_filling = filling; }
    void setFillRetrace(int retraceCount, bool outline)
    {
        m_fillRetraceCount = retraceCount;
        m_fillingOutline = outline;
    }
    bool isFillingOutline() const { return m_fillingOutline; }

private:
    //! markTo of a rounded point; the caller has checked the interruption.
    void markToDots(const QPoint& p);
    //! markTo of each of `count` points (dots) in turn, without fill
    //! retraces: the same records and cuts, with the writer's state kept in
    //! registers between the point-limit checks.
    void markPolyline(const QPointF* points, int count);

    GeneratorOutput* m_output;       //!< not owned
    QPoint m_lastJumpPoint;          //!< dots; target of the last jumpTo
    QPoint m_currentPosition;        //!< dots; target of the last MarkTo or DotTo
    QPoint m_lastMarkEnd;            //!< dots; end of the previous mark move
    int m_lastMarkDx = 0;            //!< dots; previous mark move, for the corner rule
    int m_lastMarkDy = 0;            //!< dots
    bool m_hasLastMarkMove = false;
    bool m_filling = false;          //!< a fill line is being reported
    int m_fillRetraceCount = 0;      //!< extra back-and-forth passes per fill line
    bool m_fillingOutline = false;   //!< run value "FillingOutline", read per fill
};

} // namespace Print
