// vxmark crash unpack LOG [OUT] | info LOG: the crash logs that programs
// using the marking API leave in log/ beside their executable.
#include "CommandLineValues.h"
#include "Commands.h"
#include "CrashLogReader.h"
#include "MinidumpSummary.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextStream>

namespace {

using namespace VxMark;

// Unpacks a packed crash log into its minidump, or prints a summary of the crash it holds.
// cmdCrash picks the sub-command by its name and argument count. Both sub-commands first go
// through readLog, which leaves the decoded dump in a CrashLogReader, and they hand their exit
// code straight back. A malformed call ends in ExitUsage with the usage text, a file that cannot
// be read or written in ExitFailure.
const char* kUsage = "Usage: vxmark [options] crash unpack LOG [OUT]\n"
                     "       vxmark [options] crash info LOG\n";

struct Streams
{
    QTextStream out{stdout};
    QTextStream err{stderr};
};

// The reader may be used only after true. A file that cannot be opened and one whose contents the
// reader rejects get different messages.
bool readLog(Streams& c, const QString& command, const QString& path, CrashLogReader* reader)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        c.err << "vxmark crash " << command << ": cannot read " << path << ": " << file.errorString() << "\n";
        return false;
    }
    if (!reader->read(file.readAll())) {
        c.err << "vxmark crash " << command << ": " << path << " is damaged: " << reader->error().toString() << "\n";
        return false;
    }
    return true;
}

int unpack(Streams& c, const QString& logPath, QString outPath)
{
    CrashLogReader reader;
    if (!readLog(c, QStringLiteral("unpack"), logPath, &reader))
        return ExitFailure;
    // Only the last suffix is replaced: app.1.log becomes app.1.dmp in the log's own folder.
    if (outPath.isEmpty()) {
        const QFileInfo info(logPath);
        outPath = info.dir().filePath(info.completeBaseName() + QStringLiteral(".dmp"));
    }
    // Through a temporary file: a failed write never leaves half a dump.
    // The dump holds the process's memory (a history server's password with
    // it): owner only, also where an older dump of that name was readable.
    QSaveFile out(outPath);
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // The order counts: the rights are narrowed before the first byte of memory is written, and
    // set once more on the final name after the commit. A short write counts as a failure.
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(ownerOnly) || out.write(reader.dump()) != reader.dump().size()
        || !out.commit() || !QFile::setPermissions(outPath, ownerOnly)) {
        c.err << "vxmark crash unpack: cannot write " << outPath << ": " << out.errorString() << "\n";
        return ExitFailure;
    }
    c.out << "wrote " << outPath << " (" << reader.dump().size() << " bytes from " << reader.recordCount()
          << " records)\n";
    return ExitOk;
}

int info(Streams& c, const QString& logPath)
{
    CrashLogReader reader;
    if (!readLog(c, QStringLiteral("info"), logPath, &reader))
        return ExitFailure;
    MinidumpSummary summary;
    QString error;
    // A log can decode without error and still hold a dump that the summary cannot read, hence a
    // second message.
    if (!summary.read(reader.dump(), &error)) {
        c.err << "vxmark crash info: " << logPath << ": " << error << "\n";
        return ExitFailure;
    }
    c.out << summary.report();
    return ExitOk;
}

} // namespace

int cmdCrash(const QStringList& arguments)
{
    Streams c;
    if (VxMark::CommandLineValues::wantsHelp(arguments)) {
        c.out << kUsage << "\nunpack: the packed crash log back into its minidump (beside the log, or OUT);\n"
                           "info: what crashed, from the log's records.\n\nOptions:\n  -h, --help  Show this help.\n";
        return VxMark::ExitOk;
    }
    const QString sub = arguments.value(0);
    // Without OUT, value(2) is an empty string, which unpack takes as a request for the default
    // name.
    if (sub == QLatin1String("unpack") && (arguments.size() == 2 || arguments.size() == 3))
        return unpack(c, arguments.at(1), arguments.value(2));
    if (sub == QLatin1String("info") && arguments.size() == 2)
        return info(c, arguments.at(1));
    // A known name that gets this far had the wrong number of arguments.
    if (sub != QLatin1String("unpack") && sub != QLatin1String("info"))
        c.err << "vxmark crash: "
              << (sub.isEmpty() ? QStringLiteral("missing sub-command") : QStringLiteral("unknown sub-command '%1'").arg(sub))
              << "\n";
    else
        c.err << "vxmark crash " << sub << ": wrong number of arguments\n";
    c.err << kUsage;
    return ExitUsage;
}
