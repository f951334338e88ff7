// vxmark serve [DOC]: the marking station. One process holds the board, the
// job document and the history; line controllers drive it over the line
// protocol port and the Modbus TCP handshake. Ctrl+C and SIGTERM stop a run
// as STOP does, save it and end the process.
#include "Commands.h"
#include "InterruptSignal.h"
#include "PrintStack.h"
#include "serve/ModbusPort.h"
#include "serve/Station.h"
#include "serve/StationCommands.h"
#include "serve/StationToken.h"
#include "serve/TcpPort.h"
#include "serve/http/link/OperatorPage.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QEventLoop>
#include <QHostAddress>
#include <QHostInfo>
#include <QTextStream>

#include <memory>

namespace {

using namespace VxMark;

// Shown on standard error after a parse failure or a second DOC, and on standard output above the
// option table for help.
const char* kUsage = "Usage: vxmark [options] serve [DOC] [--listen HOST:PORT] [--modbus HOST:PORT|off]\n"
                     "                           [--jobs DIR] [--name NAME] [--allow-duplicates] [--verbose]\n";

Core::ConsoleSingleton* console()
{
    return Core::ConsoleSingleton::instance();
}

// Used when neither the option nor the setting gives an endpoint. Both defaults are loopback
// addresses, so other hosts reach the station only when someone names a wider address.
const char* kDefaultListen = "127.0.0.1:7420";
const char* kDefaultModbus = "127.0.0.1:1502";

//! "HOST:PORT" (or "[v6]:PORT") into its parts; false with the message naming the option and value.
bool readEndpoint(const QString& option, const QString& text, QString* host, int* port, QString* error)
{
    // The last colon separates the port, so the colons inside a v6 address stay in the host:
    // "[::1]:7420" gives "[::1]" and 7420.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    // A colon at position 0 means an empty host. ok then stays false and the text is refused, as
    // it is when there is no colon or the port is not a number.
    const int number = colon > 0 ? text.mid(colon + 1).toInt(&ok) : -1;
    QString name = colon > 0 ? text.left(colon) : QString();
    // QHostAddress parses "::1" but not "[::1]", so the brackets come off before the check and
    // before the host is handed back.
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    // Only literal addresses pass; a name such as "localhost" gives a null QHostAddress, and no
    // lookup is made. The range check lets the caller narrow the port to 16 bits without changing
    // it.
    if (!ok || number < 0 || number > 65535 || QHostAddress(name).isNull()) {
        *error = QStringLiteral("%1 wants HOST:PORT with an IP address and a port 0 to 65535, not '%2'").arg(option, text);
        return false;
    }
    *host = name;
    *port = number;
    return true;
}

// A setting that is missing, empty or only blanks counts as not set and yields the fallback.
QString settingText(const Core::SettingKey& key, const char* fallback)
{
    const QString value = Core::Settings::instance()->value(key).toString().trimmed();
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

} // namespace

// Checks the arguments first, then builds from the inside out: token, jobs folder, station, ports,
// page. The objects are locals, so an early return destroys them in reverse order, the ports
// before the station they point to, and the station's destructor then closes its document and
// releases the locks.
int cmdServe(const QStringList& arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);
    QCommandLineParser parser;
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help."));
    const QCommandLineOption listenOption(QStringLiteral("listen"),
                                          QStringLiteral("Line protocol port (default [Station] listen, else %1; "
                                                         "port 0 picks a free one).")
                                              .arg(QLatin1String(kDefaultListen)),
                                          QStringLiteral("HOST:PORT"));
    const QCommandLineOption modbusOption(QStringLiteral("modbus"),
                                          QStringLiteral("Modbus TCP server (default [Station] modbus, else %1; off: none).")
                                              .arg(QLatin1String(kDefaultModbus)),
                                          QStringLiteral("HOST:PORT"));
    const QCommandLineOption jobsOption(QStringLiteral("jobs"),
                                        QStringLiteral("The folder LOAD reads documents from (default [Station] "
                                                       "jobsFolder, else jobs/ in the home)."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption nameOption(QStringLiteral("name"), QStringLiteral("The station's name (default the host name)."),
                                        QStringLiteral("NAME"));
    const QCommandLineOption duplicatesOption(QStringLiteral("allow-duplicates"),
                                              QStringLiteral("Mark contents that the history already holds."));
    const QCommandLineOption verboseOption(QStringLiteral("verbose"), QStringLiteral("Show the log lines of the print module."));
    parser.addOptions({helpOption, listenOption, modbusOption, jobsOption, nameOption, duplicatesOption, verboseOption});
    const QCommandLineOption httpOption = VxMark::OperatorPage::option();
    parser.addOption(httpOption);
    parser.addPositionalArgument(QStringLiteral("DOC"), QStringLiteral("A document to load at the start."), QStringLiteral("[DOC]"));
    // parse() skips the first element as the program name, hence the extra entry in front. Unlike
    // process(), it returns on a bad option, so the error can leave through the exit code.
    if (!parser.parse(QStringList{QStringLiteral("vxmark serve")} + arguments)) {
        err << "vxmark serve: " << parser.errorText() << "\n" << kUsage;
        return ExitUsage;
    }
    if (parser.isSet(helpOption)) {
        // The first line of Qt's help text is its own usage line; section(..., 1) drops it in
        // favour of kUsage.
        out << kUsage << parser.helpText().section(QLatin1Char('\n'), 1);
        return ExitOk;
    }
    if (parser.positionalArguments().size() > 1) {
        err << "vxmark serve: more than one DOC\n" << kUsage;
        return ExitUsage;
    }
    PrintStack::setConsole(parser.isSet(verboseOption));
    Core::Settings* settings = Core::Settings::instance();
    QString error;
    QString listenHost;
    int listenPort = 0;
    const QString listenText = parser.isSet(listenOption) ? parser.value(listenOption)
                                                          : settingText(Core::Setting::stationListen, kDefaultListen);
    if (!readEndpoint(QStringLiteral("--listen"), listenText, &listenHost, &listenPort, &error)) {
        err << "vxmark serve: " << error << "\n";
        return ExitUsage;
    }
    const QString modbusText = parser.isSet(modbusOption) ? parser.value(modbusOption)
                                                          : settingText(Core::Setting::stationModbus, kDefaultModbus);
    // The comparison is exact: "OFF" goes on to readEndpoint and is refused. An empty setting does
    // not turn Modbus off either, because settingText replaces it with the default.
    const bool modbusOn = modbusText != QLatin1String("off");
    QString modbusHost;
    int modbusPort = 0;
    if (modbusOn && !readEndpoint(QStringLiteral("--modbus"), modbusText, &modbusHost, &modbusPort, &error)) {
        err << "vxmark serve: " << error << "\n";
        return ExitUsage;
    }
    QHostAddress pageAddress;
    quint16 pagePort = 0;
    // The operator page has no fallback in the settings; without its option no page is started.
    if (parser.isSet(httpOption)
        && !VxMark::OperatorPage::readEndpoint(parser.value(httpOption), &pageAddress, &pagePort, &error)) {
        err << "vxmark serve: " << error << "\n";
        return ExitUsage;
    }
    QString token;
    if (!Serve::StationToken::load(&token, &error)) {
        err << "vxmark serve: " << error << "\n";
        return ExitFailure;
    }

    Serve::Station::Config config;
    // The option wins over the setting, and the setting over a jobs folder below the application
    // directory. A relative path is made absolute against the current directory here, once, so
    // later lookups do not depend on it.
    config.jobsFolder = parser.isSet(jobsOption) ? parser.value(jobsOption) : settings->value(Core::Setting::stationJobs).toString();
    if (config.jobsFolder.isEmpty())
        config.jobsFolder = QDir(settings->applicationDirPath()).filePath(QStringLiteral("jobs"));
    config.jobsFolder = QDir(config.jobsFolder).absolutePath();
    // mkpath also succeeds when the folder is already there. The station needs it to exist:
    // resolveJob refuses every document while the folder has no canonical path.
    if (!QDir().mkpath(config.jobsFolder)) {
        err << "vxmark serve: cannot make the jobs folder " << config.jobsFolder << "\n";
        return ExitFailure;
    }
    config.name = parser.isSet(nameOption) ? parser.value(nameOption) : settings->value(Core::Setting::stationName).toString();
    if (config.name.isEmpty())
        config.name = QHostInfo::localHostName();
    config.allowDuplicates = parser.isSet(duplicatesOption);

    Serve::Station station(config);
    if (!parser.positionalArguments().isEmpty()) {
        // The same path as a later LOAD, so DOC is looked up in the jobs folder, not in the
        // current directory, and a document outside that folder ends the start with a failure.
        const Serve::StationError loaded = station.load(parser.positionalArguments().constFirst());
        if (!loaded.ok()) {
            err << "vxmark serve: " << loaded.text << "\n";
            return ExitFailure;
        }
    }
    Serve::StationCommands commands(&station, token);
    Serve::TcpPort::Limits limits;
    limits.maxClients = settings->value(Core::Setting::stationMaxClients).toInt();
    limits.maxLineBytes = settings->value(Core::Setting::stationMaxLine).toInt();
    // The setting is in seconds and the limit in milliseconds: 30 becomes 30000.
    limits.idleTimeoutMs = settings->value(Core::Setting::stationIdleTimeout).toInt() * 1000;
    Serve::TcpPort tcp(&commands, limits);
    const QHostAddress listenAddress(listenHost);
    if (!tcp.listen(listenAddress, quint16(listenPort), &error)) {
        err << "vxmark serve: cannot listen on " << listenText << ": " << error << "\n";
        return ExitFailure;
    }
    // A wider address is allowed and only warned about; the station goes on to serve.
    if (!listenAddress.isLoopback())
        console()->warning("Station:: listening on %s beyond loopback; every command needs the station token",
                           qPrintable(listenText));
    // Puts the brackets back on a v6 host, so that the printed endpoint has the form --listen
    // accepts: "::1" and 7420 are shown as [::1]:7420. The port printed is the one the socket got,
    // which matters when 0 was asked for.
    const QString shownHost = listenHost.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(listenHost) : listenHost;
    out << "station " << config.name << ": jobs folder " << QDir::toNativeSeparators(config.jobsFolder) << "\n"
        << "listening on " << shownHost << ":" << tcp.port() << " (line protocol"
        << (listenAddress.isLoopback() ? "" : ", beyond loopback") << ")\n";
    // Stays null when Modbus is off, which the closing steps below test for. The port gets the
    // station itself rather than the command layer that holds the token.
    std::unique_ptr<Serve::ModbusPort> modbus;
    if (modbusOn) {
        modbus.reset(new Serve::ModbusPort(&station));
        if (!modbus->listen(modbusHost, modbusPort, &error)) {
            err << "vxmark serve: " << error << "\n";
            return ExitFailure;
        }
        if (!QHostAddress(modbusHost).isLoopback())
            console()->warning("Station:: Modbus on %s beyond loopback; Modbus has no token: fence it on the line's network",
                               qPrintable(modbusText));
        out << "modbus on " << modbusHost << ":" << modbus->port() << "\n";
    }
    std::unique_ptr<VxMark::OperatorPage> page;
    if (parser.isSet(httpOption)) {
        page = VxMark::OperatorPage::start(&commands, token, pageAddress, pagePort, &error);
        if (!page) {
            err << "vxmark serve: " << error << "\n";
            return ExitFailure;
        }
        out << "operator page on " << page->url() << "\n";
    }
    // The lines above sit in the stream's buffer until this flush. A program that starts the
    // station and reads its output needs the real port numbers before the loop below blocks.
    out << "state: " << station.stateName() << "\n" << Qt::flush;
    console()->log("Station:: serving on %s:%d, token in %s", qPrintable(listenHost), int(tcp.port()),
                   qPrintable(Serve::StationToken::path()));

    // The Modbus server thread may already be answering register reads, but its start and stop
    // requests are acted on only once an event loop runs.
    InterruptSignal interrupt;
    QEventLoop loop;
    QObject::connect(&interrupt, &InterruptSignal::raised, &loop, &QEventLoop::quit);
    loop.exec();

    // Clients go first, then a run ends as STOP ends it, saved.
    page.reset();
    // Every way in is closed before the shutdown, because shutdown() runs an event loop of its own
    // in which a client could otherwise still give orders.
    tcp.close();
    if (modbus)
        modbus->close();
    // The station's destructor would do this too, but the explicit call makes "stopped" appear
    // only after the run has ended and its save has been tried.
    station.shutdown();
    out << "stopped\n" << Qt::flush;
    console()->log("Station:: stopped");
    return ExitOk;
}
