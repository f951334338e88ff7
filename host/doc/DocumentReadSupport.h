#pragma once

// Internal to the document library: what the readers of the .vxdoc format
// share (limits, the read context, records and point lists with their place).

#include "doc/JsonPlace.h"
#include "doc/VariableSegment.h"
#include "laser/JsonError.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QPolygonF>
#include <QSet>
#include <QString>
#include <QVector>

#include <cmath>

namespace Doc {
namespace ReadSupport {

inline constexpr double kMaxCoord = 1.0e6;   // mm; far beyond any marking field
inline constexpr qint64 kMaxSerial = VariableSegment::MaxSerial;
// Identifiers stay well below INT_MAX so that fresh ones (highest + 1) cannot overflow.
inline constexpr int kMaxID = 999999999;
// Counts a board can report before a signed 32-bit sum could overflow.
inline constexpr int kMaxCount = 999999999;
// Placement: scale and shear factors, mm offsets.
inline constexpr double kMaxPlacementFactor = 1000.0;
// Fill lines closer than this (mm) are below what a laser spot resolves; it
// also bounds the work of contour rings.
inline constexpr double kMinFillSpacing = 0.001;

inline QString indexed(const QString& path, int index) { return QStringLiteral("%1[%2]").arg(path).arg(index); }

// Everything one read needs: the error text, the base folder, the ids seen.
struct ReadContext
{
    QString error;
    QString baseDir;
    QSet<int> layerIDs;
    QSet<int> entityIDs;
    // Equal fixed texts read share one string (the same prefix on every text
    // of a large document is otherwise a string each); at most
    // kSharedTextCount different ones are looked up.
    static constexpr int kSharedTextCount = 4096;
    QSet<QString> sharedTexts;
    QString shared(const QString& text);
};

// Records read either with fromJson(object, JsonError*) or fromJson(object).
template <typename T>
auto callFromJson(const QJsonObject& o, Laser::JsonError* e, int) -> decltype(T::fromJson(o, e))
{
    return T::fromJson(o, e);
}

template <typename T>
T callFromJson(const QJsonObject& o, Laser::JsonError*, long)
{
    return T::fromJson(o);
}

// Every key of `o` must be one the record writes, with the same JSON type
// (records keep defaults for keys they do not understand).
bool checkShape(JsonPlace& place, const QJsonObject& o, const QJsonObject& shape, const QString& path);
bool readPointList(JsonPlace& place, const QJsonValue& v, const QString& path, QPolygonF& out, int minPoints);
bool readPolygons(JsonPlace& place, const QString& key, QVector<QPolygonF>& out, int minPoints);

// A record at key; its own checks report their key below this place.
template <typename T>
bool readRecord(JsonPlace& place, const QString& key, T& value)
{
    QJsonObject o;
    if (!place.readObject(key, o))
        return place.ok();
    if (!checkShape(place, o, T().toJson(), place.childPath(key)))
        return false;
    Laser::JsonError inner;
    T record = callFromJson<T>(o, &inner, 0);
    if (!inner.isNull())
        return place.failAtText(place.childPath(key) + QLatin1Char('.') + inner.key(), inner.value(), inner.reason());
    // A record that reports no errors keeps its default for a value it does
    // not take (1.5 for an integer, 1e300): every given value must come back.
    const QJsonObject taken = record.toJson();
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        if (it.value().isObject() || taken.value(it.key()) == it.value())
            continue;
        const double d = it.value().toDouble();
        const double kept = taken.value(it.key()).toDouble();
        const bool integer = it.value().isDouble() && kept == std::floor(kept)
            && (d != std::floor(d) || std::fabs(d) > 2147483647.0);
        return place.failAt(place.childPath(key) + QLatin1Char('.') + it.key(), it.value(),
                            integer ? QStringLiteral("expected an integer") : QStringLiteral("value not accepted"));
    }
    value = record;
    return true;
}

} // namespace ReadSupport
} // namespace Doc
