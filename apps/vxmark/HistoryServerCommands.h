#pragma once
// vxmark history on the history server (--history-server, VX_HISTORY_SERVER
// or "HistoryRecord/server"): export, find, info and check of the histories
// a document's history file names name, and push of a station's file.
#include <QString>
#include <QStringList>

class QTextCodec;
class QTextStream;

namespace VxMark {

//! The histories on the server that the files chosen (a DB, a document's
//! files, sys.db3) name. Each answers as its file counterpart does.
int serverExport(QTextStream& out, QTextStream& err, const QString& file, const QString& csv, int columns,
                 QTextCodec* codec);
//! 0 found, 1 not found, 2 the server cannot be read.
int serverFind(QTextStream& out, QTextStream& err, const QStringList& files, const QString& content);
int serverInfo(QTextStream& out, QTextStream& err, const QStringList& files);
int serverCheck(QTextStream& out, QTextStream& err, const QStringList& files);
//! vxmark history push FILE.db3 [--history-server URL]: the file's rows
//! into the history of its name on the server, each content once.
int cmdHistoryPush(const QStringList& arguments);

} // namespace VxMark
