// Every document that loads saves to one that loads again and is equal:
// documents that used to save into files the reader refuses, serials at the
// largest value, and a seeded generator of random documents over every kind
// of entity, segment and setting the format has.
#include "doc/DataUpdateRecorder.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentWriter.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "doc/VariableSegment.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace Doc;

namespace {

//! Loads data, saves it, loads the saved text and saves again: both saves
//! must load and be the same text. Answers the first save.
QByteArray expectRoundTrip(const QByteArray& data, const QString& baseDir = QString())
{
    QString error;
    std::unique_ptr<Document> first = DocumentReader::readData(data, QStringLiteral("gen.vxdoc"), baseDir, &error);
    EXPECT_TRUE(first) << error.toStdString() << "\n" << data.toStdString();
    // Without a document there is nothing to save. The failure is already recorded, so an empty
    // text is returned and the test goes on.
    if (!first)
        return {};
    const QByteArray saved = DocumentWriter::toData(*first);
    // Needs the same base directory as the first load, because file segments name their data file
    // relative to it.
    std::unique_ptr<Document> second = DocumentReader::readData(saved, QStringLiteral("saved.vxdoc"), baseDir, &error);
    EXPECT_TRUE(second) << "saved document does not load: " << error.toStdString() << "\n" << saved.toStdString();
    if (!second)
        return saved;
    // The two saves are compared with each other and not with the input, which may leave out
    // settings or lay out its JSON differently. A value lost by the first load itself does not
    // show here.
    EXPECT_EQ(DocumentWriter::toData(*second), saved) << "loads as another document:\n" << data.toStdString();
    return saved;
}

struct RoundTripCase
{
    const char* name;
    // Includes its own square brackets, unlike the entities in DocumentInputTest.cpp, where the
    // frame supplies them.
    const char* entities; //!< the entities array of a document with layer 1
};

class SavedDocumentLoads : public ::testing::TestWithParam<RoundTripCase>
{
};

// Only layer 1 exists in this frame, so an entity that names a layer has to name that one.
QByteArray withEntities(const char* entities)
{
    return QByteArray(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": )") + entities + "}";
}

} // namespace

// The checks are made inside expectRoundTrip, so the returned text is not needed.
TEST_P(SavedDocumentLoads, AndLoadsAsTheSameDocument)
{
    expectRoundTrip(withEntities(GetParam().entities));
}

// These inputs are unusual but valid, and each must survive its own save. In
// polygonWithClosingPoint the closing point counts towards the three points given, so a save that
// dropped it would write only two.
const RoundTripCase kRoundTripCases[] = {
    // A polygon given with its closing point: three points, of which two distinct.
    {"polygonWithClosingPoint", R"([{"kind": "path", "id": 2, "layer": 1, "polygons": [[[0,0],[5,5],[0,0]]]}])"},
    {"polygonOfFourWithClosingPoint", R"([{"kind": "path", "id": 2, "layer": 1, "polygons": [[[0,0],[5,0],[5,5],[0,0]]]}])"},
    // A group without a layer whose members have none either.
    {"groupWithoutLayer", R"([{"kind": "group", "id": 2, "members": [{"kind": "group", "id": 3, "members": []}]}])"},
    {"nestedGroupsWithoutLayers",
     R"([{"kind": "group", "id": 2, "members": [{"kind": "group", "id": 3, "members": [
           {"kind": "path", "id": 4, "polylines": [[[0,0],[1,1]]]}]}]},
         {"kind": "path", "id": 5, "layer": 1, "polylines": [[[0,0],[1,1]]]}])"},
    // A serial stopped one beyond the largest value.
    {"serialBeyondTheLargestValue",
     R"([{"kind": "text", "id": 2, "layer": 1, "segments": [{"type": "serial", "start": 1, "current": 1000000000000000}]}])"},
};

INSTANTIATE_TEST_SUITE_P(Doc, SavedDocumentLoads, ::testing::ValuesIn(kRoundTripCases),
                         [](const ::testing::TestParamInfo<RoundTripCase>& row) { return std::string(row.param.name); });

// Advances a serial far past the limit in a single call, then puts the position it stopped at into
// a new document and sends that through the round trip.
TEST(SerialAtTheLargestValue, StopsThereWithoutOverflowAndTheSavedDocumentLoads)
{
    struct Row
    {
        const char* name;
        qint64 start;
        qint64 step;
        // Handed to advance() as one number, so the result must not depend on a plain product of
        // step and steps fitting into qint64.
        int steps;
    };
    // The first row reaches the largest value with its first step, goes one beyond with the second
    // and must stay there for the third. In the last row a million steps of nearly 10^15 would
    // come to about -10^21, while qint64 ends near -9.2 * 10^18.
    const Row rows[] = {
        {"passesTheLargestValue", VariableSegment::MaxSerial - 1, 1, 3},
        {"hugeStepManyMarks", 0, VariableSegment::MaxSerial, 9223},
        {"hugeStepDownward", 0, -VariableSegment::MaxSerial, 1000000},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        VariableSegment s = VariableSegment::serial(row.start, row.step, 0, 0, false);
        DataUpdateRecorder recorder;
        // The end is reported twice, by the false result and by the SerialEnd bit in the recorder,
        // and both are needed here.
        EXPECT_FALSE(s.advance(row.steps, &recorder));
        EXPECT_TRUE(recorder.status() & DataUpdateRecorder::SerialEnd);
        EXPECT_TRUE(s.isSerialPastEnd()); // the next start is refused, the last number not marked again
        // One beyond the largest value on either side is the furthest position allowed. It marks
        // the serial as used up while still being a number the reader accepts as "current".
        EXPECT_LE(s.serialCurrent(), VariableSegment::MaxSerial + 1);
        EXPECT_GE(s.serialCurrent(), -VariableSegment::MaxSerial - 1);
        // The segment names no "end", so only the largest value itself limits the serial. The
        // position comes from the advanced object and not from a fixed number.
        const QByteArray doc = withEntities(
            QStringLiteral(R"([{"kind": "text", "id": 2, "layer": 1, "segments": [{"type": "serial", "start": %1,
                "step": %2, "current": %3}]}])").arg(row.start).arg(row.step).arg(s.serialCurrent()).toUtf8());
        expectRoundTrip(doc);
    }
}

// --- random documents --------------------------------------------------------

namespace {

// Random documents that the reader must take: every entity kind, nested
// groups with and without layers, every segment type, fills, placements,
// settings near their limits.
class RandomDocument
{
public:
    // The seed fixes the whole sequence of draws, so adding, removing or reordering a draw changes
    // everything generated after it. The distributions are left to the standard library, so
    // another library may build other documents from the same seed.
    RandomDocument(unsigned seed, const QString& dataFile) : m_random(seed), m_dataFile(dataFile) {}

    // Meant to be called once per object: m_layers and m_nextID are not reset, so a second
    // document could refer to layers of the first. The layers are made before the entities,
    // because addCommon() draws from their ids.
    QByteArray make()
    {
        QJsonObject root{{"format", "vxdoc"}, {"version", 1}};
        root.insert(QStringLiteral("document"),
                    QJsonObject{{"printCount", QJsonObject{{"total", pick(0, 1000)}, {"finishedCount", pick(0, 999999999)}}},
                                {"printMode", QJsonObject{{"mode", 0},
                                                          {"staticParams", QJsonObject{{"mode", pickOf({0, 1, 2, 4})},
                                                                                       {"continusIntervalTime", pick(0, 5000)}}}}}});
        QJsonArray layers;
        const int layerCount = pick(1, 3);
        for (int i = 0; i < layerCount; ++i) {
            // Layers and entities take their ids from the same counter, so no id is used twice in
            // a document.
            QJsonObject layer{{"id", nextID()}, {"closeMark", chance(2)}};
            if (chance(2))
                layer.insert(QStringLiteral("name"), QStringLiteral("layer %1").arg(i));
            if (chance(3))
                layer.insert(QStringLiteral("spiral"), QJsonObject{{"enable", chance(2)}, {"diameter", real(0.01, 5)},
                                                                   {"centreDist", real(0.01, 2)}});
            layers.append(layer);
            m_layers << layer.value(QStringLiteral("id")).toInt();
        }
        root.insert(QStringLiteral("layers"), layers);
        QJsonArray entities;
        const int count = pick(1, 6);
        // Depth 0 and no parent group, so addCommon() gives each of these a layer unless it is a
        // group itself.
        for (int i = 0; i < count; ++i)
            entities.append(entity(0, false));
        // Something besides delays prints (delays alone are refused).
        for (const QJsonValue& layer : qAsConst(layers)) {
            // Takes the first layer that is not closed. If all layers are closed, nothing is
            // added.
            if (!layer.toObject().value(QStringLiteral("closeMark")).toBool()) {
                // One entity on an open layer is enough, whatever kinds the loop above has drawn,
                // so the search ends after it.
                entities.append(QJsonObject{{"kind", "output"}, {"id", nextID()}, {"record", "0a0000000000ff"},
                                            {"layer", layer.toObject().value(QStringLiteral("id"))}});
                break;
            }
        }
        root.insert(QStringLiteral("entities"), entities);
        return QJsonDocument(root).toJson();
    }

private:
    // Both ends are included, and low must not be greater than high. The same holds for pick64(),
    // which is why callers swap their bounds when a serial counts down.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    qint64 pick64(qint64 low, qint64 high) { return std::uniform_int_distribution<qint64>(low, high)(m_random); }
    double real(double low, double high) { return std::uniform_real_distribution<double>(low, high)(m_random); }
    // True once in oneIn draws on average: chance(2) is an even choice, chance(5) one in five.
    bool chance(int oneIn) { return pick(1, oneIn) == 1; }
    // The list must not be empty, since the index is drawn from 0 to size - 1.
    int pickOf(std::initializer_list<int> values) { return *(values.begin() + pick(0, int(values.size()) - 1)); }
    // Adds 1 to 3 before answering, so ids start above 0, keep rising and leave gaps. Code that
    // relied on consecutive ids would show up.
    int nextID() { return m_nextID += pick(1, 3); }

    QJsonArray point() { return QJsonArray{real(-40, 40), real(-40, 40)}; }
    // With closing set, a copy of the first point is added after the n drawn ones, so points(2,
    // true) gives three points of which two are distinct. That needs n to be at least 1.
    QJsonArray points(int n, bool closing)
    {
        QJsonArray a;
        for (int i = 0; i < n; ++i)
            a.append(point());
        if (closing)
            a.append(a.first());
        return a;
    }

    // Draws one of five segment types with equal chance, with values kept inside what the reader
    // takes.
    QJsonObject segment()
    {
        switch (pick(0, 4)) {
        case 0:
            return {{"type", "fixed"}, {"text", chance(4) ? QString() : QStringLiteral("AB-%1").arg(pick(0, 99))}};
        case 1: {
            // Serials anywhere in their range, also at and beyond the largest value.
            const qint64 max = VariableSegment::MaxSerial;
            // Upward steps stay small, while downward ones may be as large as the largest value,
            // so that a single step can cross the whole range.
            const qint64 step = chance(2) ? pick64(1, 1000) : -pick64(1, max);
            // One start in three lies within 5 of the limit the serial runs towards; the others
            // lie between -1000 and 1000.
            const qint64 start = chance(3) ? (step > 0 ? max - pick64(0, 5) : -max + pick64(0, 5)) : pick64(-1000, 1000);
            const bool reset = chance(2);
            // The numbers go into JSON as doubles. These hold every whole number up to 2^53, about
            // 9 * 10^15, so serial values around 10^15 keep their exact digits.
            QJsonObject o{{"type", "serial"}, {"start", double(start)}, {"step", double(step)}, {"digits", pick(0, 18)},
                          {"resetAtEnd", reset}};
            // The current value anywhere from start on, up to the end of a
            // serial that starts again there.
            qint64 last = step > 0 ? max + 1 : -max - 1;
            if (chance(2)) {
                // The end lies on the side the serial counts towards. With start 10 and a negative
                // step it is drawn from -max to 10, so it can equal the start but not lie behind
                // it.
                const qint64 end = step > 0 ? pick64(start, max) : pick64(-max, start);
                o.insert(QStringLiteral("end"), double(end));
                // A serial that starts again at its end cannot stand past it, and the reader
                // refuses such a "current". Without resetAtEnd a position past the end is a
                // stopped serial and loads, so the wider limit stays.
                if (reset)
                    last = end;
            }
            if (chance(2))
                o.insert(QStringLiteral("current"), double(step > 0 ? pick64(start, last) : pick64(last, start)));
            return o;
        }
        case 2:
            return {{"type", "date"}, {"format", "yyyy-MM-dd"}, {"dayOffset", pick(-100, 100)}};
        case 3:
            return {{"type", "random"}, {"length", pick(1, 12)}, {"alphabet", "0123456789ABCDEF"}};
        default:
            // The line index 0 to 2 fits the three lines that the test writes into the data file.
            // The name is relative and is found through the base directory given to the reader.
            return {{"type", "file"}, {"file", m_dataFile}, {"column", pick(-1, 1)}, {"line", pick(0, 2)}};
        }
    }

    QJsonArray segments(bool digitsOnly)
    {
        QJsonArray a;
        // Barcodes get a single serial padded to four digits, content that both QR and Code 128
        // can encode. Free segments could be empty or hold text of any length.
        if (digitsOnly) {
            a.append(QJsonObject{{"type", "serial"}, {"start", pick(0, 9999)}, {"digits", 4}});
            return a;
        }
        const int n = pick(1, 4);
        for (int i = 0; i < n; ++i)
            a.append(segment());
        return a;
    }

    // Adds the settings that the kinds share. It reads "kind" from the object, so that has to be
    // set before the call.
    void addCommon(QJsonObject& o, int depth, bool member)
    {
        o.insert(QStringLiteral("id"), nextID());
        const bool group = o.value(QStringLiteral("kind")).toString() == QLatin1String("group");
        // An entity outside any group needs a layer unless it is a group; members and groups get
        // one only half of the time. The first condition short-circuits, so no number is drawn
        // when the layer is certain.
        if ((!member && !group) || chance(2))
            o.insert(QStringLiteral("layer"), m_layers.at(pick(0, m_layers.size() - 1)));
        if (chance(3))
            o.insert(QStringLiteral("name"), QStringLiteral("entity %1").arg(depth));
        if (chance(4))
            o.insert(QStringLiteral("selected"), true);
        // Groups are left without a placement, because theirs multiplies with those of the members
        // and can be refused as out of range. GroupPlacement in DocumentInputTest.cpp covers
        // placed groups.
        if (chance(3) && !group)
            o.insert(QStringLiteral("placement"), QJsonArray{real(-2, 2), real(-2, 2), real(-2, 2), real(-2, 2),
                                                             real(-20, 20), real(-20, 20)});
        if (chance(4))
            o.insert(QStringLiteral("fills"),
                     QJsonArray{QJsonObject{{"fill", QJsonObject{{"enable", chance(2)}, {"spacing", real(0.001, 2)},
                                                                 {"rotateAngle", real(0, 360)}, {"loopType", pick(0, 3)},
                                                                 {"repeatCount", pick(0, 3)}, {"edgeOffset", real(-1, 1)}}}}});
        if (chance(5))
            o.insert(QStringLiteral("markControl"), QJsonObject{{"closeMark", chance(2)}, {"outerMarkPort", pick(-1, 255)}});
        if (chance(5))
            o.insert(QStringLiteral("printSync"), true);
    }

    // Builds one entity and, for a group, its members by calling itself one level deeper.
    QJsonObject entity(int depth, bool member)
    {
        QJsonObject o;
        // From depth 3 on only path, text and barcode can be drawn. This ends the recursion:
        // groups occur at depths 0 to 2 and their members at depth 3 at the deepest.
        const int kind = depth >= 3 ? pick(0, 2) : pick(0, 5);
        switch (kind) {
        case 0: {
            o.insert(QStringLiteral("kind"), QStringLiteral("path"));
            QJsonArray polylines, polygons;
            // Counting down draws the number of lines once. A pick() in the loop condition would
            // draw a new limit on every pass.
            for (int i = pick(0, 2); i > 0; --i)
                polylines.append(points(pick(2, 5), false));
            for (int i = pick(chance(2) ? 1 : 0, 2); i > 0; --i)
                polygons.append(points(pick(3, 6), chance(2)));
            // A polygon of two distinct points closed by the first (three points in all).
            if (chance(5))
                polygons.append(points(2, true));
            // A path must not end up without lines, so one of two points is added when both lists
            // stayed empty.
            if (polylines.isEmpty() && polygons.isEmpty())
                polylines.append(points(2, false));
            if (!polylines.isEmpty())
                o.insert(QStringLiteral("polylines"), polylines);
            if (!polygons.isEmpty())
                o.insert(QStringLiteral("polygons"), polygons);
            if (chance(4))
                o.insert(QStringLiteral("points"), points(pick(1, 4), false));
            break;
        }
        case 1:
            o.insert(QStringLiteral("kind"), QStringLiteral("text"));
            o.insert(QStringLiteral("segments"), segments(false));
            o.insert(QStringLiteral("height"), real(0.5, 20));
            if (chance(3))
                o.insert(QStringLiteral("rotation"), real(-360, 360));
            if (chance(3))
                o.insert(QStringLiteral("align"), chance(2) ? QStringLiteral("center") : QStringLiteral("right"));
            o.insert(QStringLiteral("origin"), point());
            break;
        case 2:
            o.insert(QStringLiteral("kind"), QStringLiteral("barcode"));
            o.insert(QStringLiteral("symbology"), chance(2) ? QStringLiteral("qr") : QStringLiteral("code128"));
            o.insert(QStringLiteral("segments"), segments(true));
            o.insert(QStringLiteral("moduleSize"), real(0.1, 1));
            o.insert(QStringLiteral("origin"), point());
            break;
        case 3:
            o.insert(QStringLiteral("kind"), QStringLiteral("delay"));
            o.insert(QStringLiteral("ms"), pick(0, 3600000));
            break;
        case 4:
            o.insert(QStringLiteral("kind"), QStringLiteral("output"));
            o.insert(QStringLiteral("record"), QStringLiteral("0a0000000000ff"));
            break;
        default: {
            o.insert(QStringLiteral("kind"), QStringLiteral("group"));
            if (chance(3))
                o.insert(QStringLiteral("splitPrint"), false);
            QJsonArray members;
            // No members at all is a valid result, as an empty group loads too.
            for (int i = pick(0, 3); i > 0; --i)
                members.append(entity(depth + 1, true));
            o.insert(QStringLiteral("members"), members);
            break;
        }
        }
        // Runs after the switch because it needs the kind. A group therefore takes its id after
        // its members have taken theirs, so its id is higher than those inside it.
        addCommon(o, depth, member);
        return o;
    }

    std::mt19937 m_random;
    QString m_dataFile;
    // The ids of this document's layers, filled by make() before the first entity is drawn.
    QList<int> m_layers;
    int m_nextID = 0;
};

} // namespace

// Runs seeds 1 to 300 through the round trip, with a new generator for each, so any one of them
// can be repeated without the others.
TEST(RandomDocuments, LoadSaveLoadGivesTheSameDocument)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The inner block closes the file before the first load, so the lines are on disk when the
        // reader looks for them.
        QFile lines(dir.filePath(QStringLiteral("lines.csv")));
        ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
        lines.write("A1,B1\nA2,B2\nA3,B3\n");
    }
    for (unsigned seed = 1; seed <= 300; ++seed) {
        // Puts the seed into the message of any failure below, which is what is needed to build
        // the same document again.
        SCOPED_TRACE("seed " + std::to_string(seed));
        const QByteArray doc = RandomDocument(seed, QStringLiteral("lines.csv")).make();
        expectRoundTrip(doc, dir.path());
        if (::testing::Test::HasFailure())
            break; // one document is enough to show the fault
    }
}
