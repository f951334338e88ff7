/*
 * Turns option texts into checked values and applies those that affect the whole process. The
 * number readers share one contract: an absent option succeeds and leaves the caller's default,
 * while a bad one fails with a message and also leaves it. The time factor and history server
 * helpers build on this, writing to the shared LaserConfig and Settings singletons, so they have
 * to run before the code that reads those.
 */
#include "CommandLineValues.h"

#include "core/Settings.h"
#include "laser/LaserConfig.h"
#include "print/history/HistoryServer.h"

namespace VxMark {

bool CommandLineValues::integer(const QCommandLineParser& parser, const QCommandLineOption& option, int min, int max,
                                int* value, QString* error)
{
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    bool ok = false;
    const int parsed = text.toInt(&ok);
    // toInt also clears ok for an empty text, for "1.5" and for numbers too large for int. The
    // user's text is filled in last, so a "%1" inside it isn't taken for a placeholder.
    if (!ok || parsed < min || parsed > max) {
        *error = QStringLiteral("--%1 wants a whole number from %2 to %3, not '%4'")
                     .arg(option.names().constFirst())
                     .arg(min)
                     .arg(max)
                     .arg(text);
        return false;
    }
    *value = parsed;
    return true;
}

bool CommandLineValues::number(const QCommandLineParser& parser, const QCommandLineOption& option, double min,
                               double max, double* value, QString* error)
{
    if (!parser.isSet(option))
        return true;
    const QString text = parser.value(option);
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    // Written as "not inside" rather than "below or above" because NaN fails every comparison:
    // this form refuses it, the other would let it through.
    if (!ok || !(parsed >= min && parsed <= max)) {
        *error = QStringLiteral("--%1 wants a number from %2 to %3, not '%4'")
                     .arg(option.names().constFirst())
                     .arg(min)
                     .arg(max)
                     .arg(text);
        return false;
    }
    *value = parsed;
    return true;
}

bool CommandLineValues::wantsHelp(const QStringList& arguments)
{
    // A plain search for the exact words, so it works on raw arguments before any parser exists.
    return arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--help"));
}

bool CommandLineValues::applyTimeFactor(const QCommandLineParser& parser, const QCommandLineOption& option,
                                        QString* error)
{
    // Seeded with the current factor so the variable has a valid value when the option is absent;
    // the configuration is written only when the option was given and passed.
    double factor = Laser::LaserConfig::instance()->timeFactor();
    if (!number(parser, option, 0.0, 1000.0, &factor, error))
        return false;
    if (parser.isSet(option))
        Laser::LaserConfig::instance()->setTimeFactor(factor);
    return true;
}

QCommandLineOption historyServerOption()
{
    return QCommandLineOption(QStringLiteral("history-server"),
                              QStringLiteral("The shared history on this PostgreSQL server (password from ~/.pgpass "
                                             "or PGPASSWORD)."),
                              QStringLiteral("URL"));
}

bool applyHistoryServer(const QCommandLineParser& parser, const QCommandLineOption& option, QString* error)
{
    // Stored before url() is asked, so that the check covers the server just given. Without the
    // option, whichever URL is already in force is checked instead.
    if (parser.isSet(option))
        Core::Settings::instance()->setRunValue(Core::RunValue::historyServerOption, parser.value(option));
    const QString url = Print::HistoryServer::url();
    // No server configured is a valid state, not a fault.
    if (url.isEmpty())
        return true;
    *error = Print::HistoryServer::urlFault(url);
    // An empty fault text means the URL is usable, so error doubles as the result.
    return error->isEmpty();
}

} // namespace VxMark
