#pragma once
// The motion model of the simulated board: executes the records of decoded
// pieces one at a time, answering how long each takes (model time, before
// the time factor) and what it leaves on the field. Carries the galvo
// position and laser state from piece to piece.
//
// Times: mark and jump lengths (dots -> mm through the field size, 50000 dots
// per field) over the marking and jump speeds (mm/s), plus the latencies of
// the segment's layer block, Corner, Delay and dot times (us).
//
// Plain object; owned and used by the board thread only.
#include "laser/LaserExport.h"
#include "laser/sim/FlatLayerInfo.h"
#include "laser/sim/FlatPieceInfo.h"
#include "laser/sim/FlatRecordInfo.h"
#include "laser/sim/SimStroke.h"

#include <QPoint>
#include <QVector>

namespace Laser {
namespace Sim {

class VXLASER_EXPORT SimPieceExecutor
{
public:
    static constexpr int kFieldDots = 50000;
    //! A segment is marked markingCount times, at least once and at most this often.
    static constexpr int kMaxMarkingPasses = 1000;

    explicit SimPieceExecutor(double fieldSizeMm = 100.0);

    void setFieldSizeMm(double mm);
    double fieldSizeMm() const { return m_fieldSizeMm; }

    //! Starts a segment with the parameters of its layer block.
    void beginSegment(const FlatLayerInfo& layer);
    //! Executes one record; appends what it marks to strokes; returns its model time in us.
    double execute(const FlatRecordInfo& record, QVector<SimStroke>* strokes);
    //! Ends the segment (laser off); returns the closing latencies in us.
    double endSegment();
    //! Executes a whole piece as the board does, every segment as often as
    //! its layer's marking count, tracing nothing; returns its model time in us.
    double executePiece(const FlatPieceInfo& piece);

    QPoint position() const { return m_position; }
    void setPosition(const QPoint& dots) { m_position = dots; }
    quint32 outputs() const { return m_outputs; }
    double lengthMm(const QPoint& a, const QPoint& b) const;

private:
    double moveUs(double mm, double speedMmS) const;
    int strokeGrey() const;

    double m_fieldSizeMm;            //!< mm across the field
    FlatLayerInfo m_layer;           //!< current segment's layer block
    QPoint m_position;               //!< galvo, dots
    bool m_laserOn = false;          //!< inside a mark run
    double m_markingSpeed = 1000.0;  //!< mm/s
    double m_power = 0.0;            //!< %
    double m_pulseWidth = 0.0;       //!< ns
    double m_dotTimeUs = 0.0;        //!< us per dot
    bool m_rasterPower = false;      //!< the last power came from a raster run, not a parameter set
    bool m_rasterPulse = false;      //!< the last pulse width came from a raster run
    int m_previousOpcode = 0;
    quint32 m_outputs = 0;           //!< output port bits
};

} // namespace Sim
} // namespace Laser
