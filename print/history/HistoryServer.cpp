/*
 * Finds the history server's URL in the run option, the environment or the settings, checks it and
 * completes it for libpq, and derives the names of history and station. Nothing is cached: url()
 * reads its sources on every call, so configured() follows a change at once. connectionString()
 * does not call urlFault(), so a caller has to check the URL first.
 */
#include "print/history/HistoryServer.h"

#include "core/Settings.h"

#include <QFileInfo>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

namespace Print {

// A source that is blank after trimming counts as unset, so an empty option cannot switch off a
// server named by a later source.
QString HistoryServer::url()
{
    const Core::Settings* settings = Core::Settings::instance();
    const QString option = settings->runValue(Core::RunValue::historyServerOption).toString().trimmed();
    if (!option.isEmpty())
        return option;
    const QString env = qEnvironmentVariable("VX_HISTORY_SERVER").trimmed();
    if (!env.isEmpty())
        return env;
    return settings->value(Core::Setting::historyServer).toString().trimmed();
}

QString HistoryServer::urlFault(const QString& url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid())
        return QStringLiteral("'%1' is not a URL (postgresql://user@host:port/db)").arg(url);
    if (parsed.scheme() != QLatin1String("postgresql") && parsed.scheme() != QLatin1String("postgres"))
        return QStringLiteral("'%1' is not a postgresql:// URL").arg(parsed.toString(QUrl::RemovePassword));
    const QUrlQuery query(parsed);
    if (!parsed.password().isEmpty() || query.hasQueryItem(QStringLiteral("password")))
        return QStringLiteral("the history server URL holds a password; give it through ~/.pgpass (PGPASSFILE) or "
                              "PGPASSWORD instead");
    // An empty path or a lone "/" fails, while "/db" has three characters and passes. The password
    // check comes first because this message quotes the whole URL.
    if (parsed.path().size() <= 1)
        return QStringLiteral("'%1' names no database (postgresql://user@host:port/db)").arg(url);
    return QString();
}

QString HistoryServer::connectionString(const QString& url)
{
    QUrl parsed(url);
    QUrlQuery query(parsed);
    // Only a missing item is added: a URL with connect_timeout=20 keeps 20 instead of 5.
    if (!query.hasQueryItem(QStringLiteral("connect_timeout")))
        query.addQueryItem(QStringLiteral("connect_timeout"), QString::number(kConnectTimeoutSeconds));
    if (!query.hasQueryItem(QStringLiteral("application_name")))
        query.addQueryItem(QStringLiteral("application_name"), QStringLiteral("vxmark"));
    parsed.setQuery(query);
    return parsed.toString(QUrl::FullyEncoded);
}

// Files of the same name in different folders give the same history name.
QString HistoryServer::historyName(const QString& path)
{
    return QFileInfo(path).fileName();
}

QString HistoryServer::stationName()
{
    const QString name = Core::Settings::instance()->value(Core::Setting::stationName).toString().trimmed();
    return name.isEmpty() ? QSysInfo::machineHostName() : name;
}

} // namespace Print
