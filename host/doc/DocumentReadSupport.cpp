/*
 * Checks JSON from a document file before the readers use it. Record objects are compared with the
 * shape their type writes, and point lists are read into polygons with count and range limits. The
 * first fault ends a check and is reported through JsonPlace with its path; output filled up to
 * then stays.
 */
#include "doc/DocumentReadSupport.h"

namespace Doc {
namespace ReadSupport {

QString ReadContext::shared(const QString& text)
{
    const auto found = sharedTexts.constFind(text);
    // Returning the stored string rather than the argument lets equal texts share one buffer, as
    // QString copies are implicitly shared.
    if (found != sharedTexts.constEnd())
        return *found;
    // A full set still serves the texts it holds; new ones come back unshared.
    if (sharedTexts.size() < kSharedTextCount)
        sharedTexts.insert(text);
    return text;
}

bool checkShape(JsonPlace& place, const QJsonObject& o, const QJsonObject& shape, const QString& path)
{
    for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
        const QString at = path + QLatin1Char('.') + it.key();
        if (!shape.contains(it.key()))
            return place.failAt(at, it.value(), QStringLiteral("unknown field"));
        const QJsonValue want = shape.value(it.key());
        // JSON has one number type, so 1.5 passes here for an integer field; readRecord catches it
        // by comparing values afterwards.
        if (want.type() != it.value().type())
            return place.failAt(at, it.value(), QStringLiteral("expected %1, got %2")
                                                   .arg(JsonPlace::typeName(want), JsonPlace::typeName(it.value())));
        if (want.isObject() && !checkShape(place, it.value().toObject(), want.toObject(), at))
            return false;
    }
    return true;
}

bool readPointList(JsonPlace& place, const QJsonValue& v, const QString& path, QPolygonF& out, int minPoints)
{
    if (!v.isArray())
        return place.failAt(path, v, QStringLiteral("expected an array of points"));
    const QJsonArray a = v.toArray();
    out.reserve(out.size() + a.size()); // exactly: a document holds its points for as long as it is open
    for (int i = 0; i < a.size(); ++i) {
        const QJsonArray p = a.at(i).toArray();
        if (!a.at(i).isArray() || p.size() != 2 || !p.at(0).isDouble() || !p.at(1).isDouble())
            return place.failAt(indexed(path, i), a.at(i), QStringLiteral("expected a point [x, y] of two numbers"));
        const double x = p.at(0).toDouble(), y = p.at(1).toDouble();
        if (qAbs(x) > kMaxCoord || qAbs(y) > kMaxCoord)
            return place.failAt(indexed(path, i), a.at(i), QStringLiteral("coordinate out of range -%1..%1 mm").arg(kMaxCoord));
        out << QPointF(x, y);
    }
    // Counts points already in out too, since this function appends.
    if (out.size() < minPoints)
        return place.failAt(path, v, QStringLiteral("needs at least %1 points").arg(minPoints));
    return true;
}

bool readPolygons(JsonPlace& place, const QString& key, QVector<QPolygonF>& out, int minPoints)
{
    QJsonArray a;
    // No array was read: this is a failure only if place holds a fault.
    if (!place.readArray(key, a))
        return place.ok();
    out.reserve(out.size() + a.size());
    for (int i = 0; i < a.size(); ++i) {
        QPolygonF poly;
        if (!readPointList(place, a.at(i), indexed(place.childPath(key), i), poly, minPoints))
            return false;
        out << poly;
    }
    return true;
}

} // namespace ReadSupport
} // namespace Doc
