/*
 * Adds up the model time of a piece by passing its records through one switch, while position,
 * speeds, power and laser state stay in members between calls. A caller either runs beginSegment,
 * execute for each record and endSegment itself, or lets executePiece do that for every pass.
 * beginSegment has to come first, since execute takes latencies and jump speed from the layer
 * stored there. Position, field size and outputs survive a new segment; the other state starts
 * afresh.
 */
#include "laser/sim/SimPieceExecutor.h"

#include "laser/sim/FlatOpcodeTable.h"

#include <QtMath>
#include <algorithm>

namespace Laser {
namespace Sim {

namespace {

constexpr double kMinSpeedMmS = 1.0;  // a zero speed would never arrive

} // namespace

SimPieceExecutor::SimPieceExecutor(double fieldSizeMm)
    : m_fieldSizeMm(fieldSizeMm > 0.0 ? fieldSizeMm : 100.0)
{
}

void SimPieceExecutor::setFieldSizeMm(double mm)
{
    // Zero or negative sizes are ignored and the previous size stays.
    if (mm > 0.0)
        m_fieldSizeMm = mm;
}

double SimPieceExecutor::lengthMm(const QPoint& a, const QPoint& b) const
{
    const double dx = b.x() - a.x();
    const double dy = b.y() - a.y();
    // With 50000 dots over 100 mm, a distance of 25000 dots gives 50 mm.
    return std::sqrt(dx * dx + dy * dy) * m_fieldSizeMm / kFieldDots;
}

double SimPieceExecutor::moveUs(double mm, double speedMmS) const
{
    return mm / std::max(speedMmS, kMinSpeedMmS) * 1e6;
}

int SimPieceExecutor::strokeGrey() const
{
    double intensity = 1.0;  // vector marks are black
    if (m_rasterPower)
        intensity = m_power / 100.0;
    else if (m_rasterPulse && m_layer.pulseWidth > 0.0f)
        intensity = m_pulseWidth / static_cast<double>(m_layer.pulseWidth);
    intensity = std::clamp(intensity, 0.0, 1.0);
    return 255 - qRound(intensity * 255.0);
}

void SimPieceExecutor::beginSegment(const FlatLayerInfo& layer)
{
    m_layer = layer;
    m_markingSpeed = layer.markingSpeed;
    m_power = static_cast<double>(layer.power);
    m_pulseWidth = static_cast<double>(layer.pulseWidth);
    m_dotTimeUs = layer.dotTime;
    m_rasterPower = false;
    m_rasterPulse = false;
    m_laserOn = false;
    // Keeps a SetPower that opens this segment from being paired with a SetFrequency that closed
    // the last one.
    m_previousOpcode = 0;
}

double SimPieceExecutor::endSegment()
{
    // The closing latencies count only while a mark run is open; a jump has already paid them. A
    // negative delayTime adds nothing.
    double us = 0.0;
    if (m_laserOn)
        us += m_layer.closeLightLatency + m_layer.endLatency;
    m_laserOn = false;
    return us + std::max(0, m_layer.delayTime);
}

double SimPieceExecutor::executePiece(const FlatPieceInfo& piece)
{
    double us = 0.0;
    for (const FlatSegmentInfo& segment : piece.segments) {
        const int passes = std::clamp(segment.layer.markingCount, 1, kMaxMarkingPasses);
        for (int pass = 0; pass < passes; ++pass) {
            // Every pass reloads the layer, so a speed or power changed by records does not leak
            // into the next pass. The position does carry over: the next pass travels from where
            // this one ended.
            beginSegment(segment.layer);
            for (const FlatRecordInfo& record : segment.records)
                us += execute(record, nullptr);
            us += endSegment();
        }
    }
    return us;
}

double SimPieceExecutor::execute(const FlatRecordInfo& r, QVector<SimStroke>* strokes)
{
    double us = 0.0;
    const int opcode = r.opcode();
    const QPoint target(r.x(), r.y());
    switch (opcode) {
    case FlatOpcodeTable::SegmentStart:
        break;
    case FlatOpcodeTable::JumpTo: {
        if (m_laserOn)
            us += m_layer.closeLightLatency + m_layer.endLatency;
        m_laserOn = false;
        const double mm = lengthMm(m_position, target);
        us += moveUs(mm, m_layer.jumpSpeed);
        // Settling grows with the jump length up to jumpMaxLatency at jumpDistance.
        const double distanceMm = m_layer.jumpDistance / 1000.0;
        // With jumpLatency 100, jumpMaxLatency 300 and jumpDistance 10000, a 5 mm jump settles for
        // 100 + 200 * 0.5 = 200 us.
        double settle = m_layer.jumpLatency;
        if (distanceMm > 0.0 && m_layer.jumpMaxLatency > m_layer.jumpLatency)
            settle += (m_layer.jumpMaxLatency - m_layer.jumpLatency) * std::min(1.0, mm / distanceMm);
        us += std::max(0.0, settle);
        if (strokes && target != m_position)
            strokes->append(SimStroke{SimStroke::Jump, m_position, target, 255});
        m_position = target;
        m_rasterPower = false;
        m_rasterPulse = false;
        break;
    }
    case FlatOpcodeTable::MarkTo: {
        // Paid once per run; further MarkTo records in it add only their travel time.
        if (!m_laserOn)
            us += m_layer.openLightLatency;
        m_laserOn = true;
        us += moveUs(lengthMm(m_position, target), m_markingSpeed);
        if (strokes)
            strokes->append(SimStroke{SimStroke::Mark, m_position, target, strokeGrey()});
        m_position = target;
        break;
    }
    case FlatOpcodeTable::DotTo:
    case FlatOpcodeTable::MarkPoint: {
        // A marked point is reached by a jump, which ends a mark run.
        if (opcode == FlatOpcodeTable::MarkPoint && m_laserOn) {
            us += m_layer.closeLightLatency + m_layer.endLatency;
            m_laserOn = false;
        }
        const double mm = lengthMm(m_position, target);
        // DotTo leaves m_laserOn as it found it, so dots inside a run add no switching latencies.
        us += opcode == FlatOpcodeTable::DotTo ? moveUs(mm, m_markingSpeed) : moveUs(mm, m_layer.jumpSpeed);
        us += std::max(0.0, m_dotTimeUs);
        if (strokes)
            strokes->append(SimStroke{SimStroke::Dot, target, target,
                                      opcode == FlatOpcodeTable::DotTo ? strokeGrey() : 0});
        m_position = target;
        break;
    }
    case FlatOpcodeTable::Corner:
        us += std::max(0, m_layer.cornerLatency);
        break;
    case FlatOpcodeTable::SetMarkingSpeed:
        m_markingSpeed = r.int32();
        break;
    case FlatOpcodeTable::SetFrequency:
        break;
    case FlatOpcodeTable::SetPower:
        m_power = static_cast<double>(r.float32());
        // Inside a parameter set the power follows SetFrequency; alone it is a raster run's power.
        m_rasterPower = (m_previousOpcode != FlatOpcodeTable::SetFrequency);
        break;
    case FlatOpcodeTable::SetPulseWidth:
        m_pulseWidth = static_cast<double>(r.float32());
        // Directly after SetMarkingSpeed the pulse width belongs to a parameter set and does not
        // shade strokes.
        m_rasterPulse = (m_previousOpcode != FlatOpcodeTable::SetMarkingSpeed);
        break;
    case FlatOpcodeTable::PowerRamp:
        m_power = r.rampPower();
        us += r.rampDuration();
        break;
    case FlatOpcodeTable::Delay:
        us += r.uint32();
        break;
    case FlatOpcodeTable::SetDotTime:
        m_dotTimeUs = r.uint32();
        break;
    case FlatOpcodeTable::SetOutput:
        m_outputs = r.uint32();
        break;
    default:
        break;
    }
    // Stored after the switch, because SetPower and SetPulseWidth compare against the record
    // before them.
    m_previousOpcode = opcode;
    return us;
}

} // namespace Sim
} // namespace Laser
