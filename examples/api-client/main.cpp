// api-client: drives a marking run through the Quorvel API on its own Qt
// event loop.
//
//   api-client DOC [--set NAME=TEXT]... [--count N]
//
// Initialises the library, opens DOC, lists its entities, sets the texts,
// starts marking and prints each finished mark (count and time). After N
// marks (default 1) it stops and tears down. A document that stops by itself
// after each mark (start mode 0) is started again until N marks are done.
// Exit: 0 done, 1 refused or failed, 2 wrong command line.
#include <Quorvel/Quorvel.h>

#include <QCoreApplication>
#include <QTextStream>
#include <QTimer>

#include <cstdio>

namespace {

QTextStream out(stdout);

int g_wanted = 1;   // marks to make
int g_done = 0;     // finished marks seen
int g_status = 0;   // the status last reported
bool g_stopping = false;
bool g_nextPending = false; // a restart or the end is queued on the loop
int g_exitCode = 0;

void finish(int exitCode)
{
    g_exitCode = exitCode;
    QCoreApplication::exit(exitCode);
}

// Called on the event loop's thread, from inside the library: anything that
// starts or stops marking is deferred to the loop, never done in here.
void onFinished(int finishedCount, double printTime)
{
    ++g_done;
    out << "finished " << g_done << ": count " << finishedCount << ", time " << printTime << " s\n";
    out.flush();
    if (g_done >= g_wanted && !g_stopping) {
        g_stopping = true;
        QTimer::singleShot(0, [] {
            if (!vx_stopPrint())
                out << "stop refused, the library retries\n";
        });
    }
}

void onStatus(int status)
{
    out << "status: " << (status == 0 ? "idle" : status == 1 ? "marking" : "red light") << "\n";
    out.flush();
    g_status = status;
    // A run may report idle more than once; queue one reaction.
    if (status != 0 || g_nextPending)
        return;
    g_nextPending = true;
    QTimer::singleShot(0, [] {
        g_nextPending = false;
        if (g_done >= g_wanted) {
            finish(0);
            return;
        }
        if (g_status != 0)
            return; // already marking again
        // Start mode 0 ends the run with each mark: start the next one.
        const int result = vx_startMark();
        if (result != 0) {
            out << "restart refused: " << result << "\n";
            finish(1);
        }
    });
}

int usage(const char* message)
{
    QTextStream(stderr) << "api-client: " << message << "\n"
                        << "Usage: api-client DOC [--set NAME=TEXT]... [--count N]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);

    QString document;
    QList<QPair<QString, QString>> texts;
    const QStringList args = app.arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--set") && i + 1 < args.size()) {
            const QString pair = args[++i];
            const int eq = pair.indexOf(QLatin1Char('='));
            if (eq <= 0)
                return usage("--set wants NAME=TEXT");
            texts.append({pair.left(eq), pair.mid(eq + 1)});
        } else if (args[i] == QLatin1String("--count") && i + 1 < args.size()) {
            bool ok = false;
            g_wanted = args[++i].toInt(&ok);
            if (!ok || g_wanted < 1)
                return usage("--count wants a whole number from 1");
        } else if (document.isEmpty() && !args[i].startsWith(QLatin1String("--"))) {
            document = args[i];
        } else {
            return usage("unexpected argument");
        }
    }
    if (document.isEmpty())
        return usage("missing DOC");

    vx_set_mark_status_func(&onStatus);
    vx_set_mark_finish_func(&onFinished);

    const int init = vx_init();
    out << "init: " << init << "\n";
    if (init != 0) {
        vx_destruct();
        return 1;
    }
    QByteArray boardId;
    vx_read_board_id(boardId);
    if (!boardId.isEmpty())
        out << "board: " << boardId << "\n";

    const int opened = vx_openDocument(document);
    out << "open: " << opened << "\n";
    if (opened != 0) {
        vx_destruct();
        return 1;
    }
    QStringList entities;
    vx_get_entities(entities);
    out << "entities: " << entities.join(QStringLiteral(", ")) << "\n";
    for (const auto& t : texts) {
        const bool set = vx_set_text(t.first, t.second);
        QString now;
        vx_get_text(t.first, now);
        out << "set " << t.first << ": " << (set ? "ok" : "refused") << ", text now '" << now << "'\n";
        if (!set) {
            vx_destruct();
            return 1;
        }
    }
    out.flush();

    const int started = vx_startMark();
    out << "start: " << started << "\n";
    out.flush();
    if (started != 0) {
        vx_destruct();
        return 1;
    }
    // A board that stops reporting must not keep the program forever.
    QTimer::singleShot(120000, [] {
        out << "timed out after " << g_done << " marks\n";
        vx_stopPrint();
        finish(1);
    });
    app.exec();

    vx_destruct();
    out << "done: " << g_done << (g_done == 1 ? " mark" : " marks") << "\n";
    return g_exitCode;
}
