// vxmark flat dump FILE: lists flat print data readably. The file holds one
// piece or several back to back; each is listed with its header fields,
// segments with their layer parameters and records with their values.
#include "CommandLineValues.h"
#include "Commands.h"

#include "laser/sim/FlatPieceReader.h"

#include <QFile>
#include <QTextStream>
#include <QtEndian>

namespace {

using namespace VxMark;

struct Streams
{
    QTextStream out{stdout};
    QTextStream err{stderr};
};

const char* kUsage = "Usage: vxmark [options] flat dump FILE\n";

// Walks the file piece by piece, taking each length from the piece's own header. In a file of 5000
// bytes whose first piece states 3000, the second starts at offset 3000 with 2000 bytes remaining.
int dumpFile(Streams& c, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        c.err << "vxmark flat dump: cannot read " << path << ": " << file.errorString() << "\n";
        return ExitFailure;
    }
    const QByteArray bytes = file.readAll();
    // An empty file needs its own test: the loop below would not run once and the command would
    // report success.
    if (bytes.isEmpty()) {
        c.err << "vxmark flat dump: " << path << " is empty\n";
        return ExitFailure;
    }
    int offset = 0;
    int index = 0;
    while (offset < bytes.size()) {
        ++index;
        const int remaining = bytes.size() - offset;
        int length = remaining;
        // A plausible totalBytes cuts the next piece; otherwise the rest is read as one.
        if (remaining >= Laser::Sim::FlatPieceReader::kPieceHeaderBytes) {
            // The size check above guarantees that these four bytes exist. The value stays
            // unsigned for the comparison, so a huge one fails the upper bound instead of turning
            // negative as an int.
            const quint32 total = qFromLittleEndian<quint32>(bytes.constData() + offset);
            // The lower bound also keeps the loop moving, since offset then grows by at least a
            // header.
            if (total >= quint32(Laser::Sim::FlatPieceReader::kPieceHeaderBytes) && total <= quint32(remaining))
                length = int(total);
        }
        const Laser::Sim::FlatPieceReader reader(bytes.mid(offset, length));
        // Listed before the validity check, so that a broken piece still shows what could be read
        // of it.
        c.out << "== piece " << index << " at byte " << offset << " of " << path << "\n" << reader.dump();
        if (!reader.isValid()) {
            // The reader counts from the start of the piece, so the piece's offset is added: an
            // error at 40 in a piece starting at 3000 is byte 3040 of the file.
            c.err << "vxmark flat dump: " << path << ": piece " << index << " " << reader.error().toString()
                  << " (byte " << offset + reader.error().offset << " of the file)\n";
            // Stops at the first invalid piece, so later ones are not listed.
            return ExitFailure;
        }
        offset += length;
    }
    return ExitOk;
}

} // namespace

int cmdFlat(const QStringList& arguments)
{
    Streams c;
    if (VxMark::CommandLineValues::wantsHelp(arguments)) {
        c.out << kUsage << "\nLists flat print data (one piece or several back to back): header fields, segments\n"
                           "with their layer parameters, records decoded; an invalid piece up to its first\n"
                           "broken rule.\n\nOptions:\n  -h, --help  Show this help.\n";
        return VxMark::ExitOk;
    }
    if (arguments.isEmpty() || arguments.first() != QLatin1String("dump")) {
        c.err << "vxmark flat: "
              << (arguments.isEmpty() ? QStringLiteral("missing sub-command")
                                      : QStringLiteral("unknown sub-command '%1'").arg(arguments.first()))
              << "\n" << kUsage;
        return ExitUsage;
    }
    // The size includes the word dump, so 2 means exactly one FILE.
    if (arguments.size() != 2) {
        c.err << "vxmark flat dump: " << (arguments.size() < 2 ? "missing FILE" : "one FILE expected") << "\n" << kUsage;
        return ExitUsage;
    }
    return dumpFile(c, arguments.at(1));
}
