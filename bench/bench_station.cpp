// The station's answer times on loopback: a STATUS round trip with 1 and 8
// clients, idle, while the instant simulated board marks without a pause
// (the most work per second the station can get) and while it marks in
// real time, and the time from a TRIGGER to the mark it starts (instant board:
// the mark takes no time, so this is the way to the board and back).
// A vxmark serve process of the build is started per benchmark.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Upper limit in milliseconds for one wait: station start-up, a connect, a read, and the station's
// exit.
const int kWaitMs = 20000;

// Runs one vxmark serve process in a temporary home of its own. The constructor reports nothing:
// whatever goes wrong leaves port() at 0, which callers must check before they connect.
class Station
{
public:
    //! timeFactor: the simulated board's, 0 instant, 1 real time.
    explicit Station(int startMode, const char* timeFactor = "0")
    {
        QDir(m_home.path()).mkpath(QStringLiteral("jobs"));
        QFile in(QDir(QStringLiteral(VX_SOURCE_DIR)).filePath(QStringLiteral("examples/plate.vxdoc")));
        if (!in.open(QIODevice::ReadOnly))
            return;
        // QJsonObject hands out values as copies, so the changed start mode is put back level by
        // level: staticParams into printMode, printMode into document, document into the root.
        // Leaving out one insert would lose the change.
        QJsonObject doc = QJsonDocument::fromJson(in.readAll()).object();
        QJsonObject document = doc.value(QStringLiteral("document")).toObject();
        QJsonObject mode = document.value(QStringLiteral("printMode")).toObject();
        QJsonObject statics = mode.value(QStringLiteral("staticParams")).toObject();
        statics.insert(QStringLiteral("mode"), startMode);
        mode.insert(QStringLiteral("staticParams"), statics);
        document.insert(QStringLiteral("printMode"), mode);
        doc.insert(QStringLiteral("document"), document);
        QFile out(QDir(m_home.path()).filePath(QStringLiteral("jobs/plate.vxdoc")));
        if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(doc).toJson()) <= 0)
            return;
        // Closing writes out buffered bytes, so the process started below finds the whole
        // document.
        out.close();
        // Output goes to files, so no pipe has to be drained while the station runs, and the loop
        // below can reread serve.out from its beginning.
        m_process.setStandardOutputFile(QDir(m_home.path()).filePath(QStringLiteral("serve.out")));
        m_process.setStandardErrorFile(QDir(m_home.path()).filePath(QStringLiteral("serve.err")));
        // The path is relative to the benchmark's own directory, not the current one. Port 0 lets
        // the system pick a free port, so the real number has to be read from the station's
        // output.
        m_process.start(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../apps/vxmark/vxmark")),
                        {QStringLiteral("--home"), m_home.path(), QStringLiteral("--time-factor"), QLatin1String(timeFactor),
                         QStringLiteral("serve"), QStringLiteral("plate.vxdoc"), QStringLiteral("--listen"),
                         QStringLiteral("127.0.0.1:0"), QStringLiteral("--modbus"), QStringLiteral("off")});
        QElapsedTimer clock;
        clock.start();
        const QRegularExpression listening(QStringLiteral("listening on 127\\.0\\.0\\.1:(\\d+)"));
        while (m_port == 0 && clock.elapsed() < kWaitMs && m_process.state() != QProcess::NotRunning) {
            // Serves as the pause between polls: it lasts up to 20 ms but returns at once if the
            // process ends, and the loop condition then stops the search.
            m_process.waitForFinished(20);
            QFile file(QDir(m_home.path()).filePath(QStringLiteral("serve.out")));
            if (file.open(QIODevice::ReadOnly)) {
                const QRegularExpressionMatch m = listening.match(QString::fromUtf8(file.readAll()));
                if (m.hasMatch())
                    m_port = quint16(m.captured(1).toUInt());
            }
        }
        // Read only after the wait for the listening line. The text is trimmed because it is sent
        // inside a one-line AUTH command, where a line break would end the command early.
        QFile token(QDir(m_home.path()).filePath(QStringLiteral("station.token")));
        if (token.open(QIODevice::ReadOnly))
            m_token = token.readAll().trimmed();
    }
    ~Station()
    {
        // Asks the process to end first and kills it only if it is still there after kWaitMs.
        m_process.terminate();
        if (!m_process.waitForFinished(kWaitMs))
            m_process.kill();
        m_process.waitForFinished();
    }
    quint16 port() const { return m_port; }
    QByteArray token() const { return m_token; }

private:
    // Declared before m_process so that it is destroyed after it: the directory is removed once
    // the process is gone.
    QTemporaryDir m_home;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_token;
};

// A blocking line client that needs no event loop. Received bytes collect in m_buffer, and lines
// are cut from its front, so a partial line stays there until its rest arrives.
class Client
{
public:
    bool open(quint16 port, const QByteArray& token)
    {
        m_socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (!m_socket.waitForConnected(kWaitMs))
            return false;
        // Turns off the delay that TCP may add to small packets, which would otherwise show up in
        // the measured times.
        m_socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
        return line().startsWith("HELLO") && command("AUTH " + token).startsWith("OK");
    }
    void send(const QByteArray& text)
    {
        m_socket.write(text + '\n');
        // No event loop runs here to write the data later, so it is pushed out now.
        m_socket.flush();
    }
    //! The next line that is not an event (or, wantEvent, the next event).
    QByteArray line(bool wantEvent = false)
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const int end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray l = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                // Lines of the other kind are dropped, not kept: with "EVT MARKED" and then "OK"
                // in the buffer, line() returns the "OK" line and the event is lost. Use anyLine()
                // where both matter.
                if (l.startsWith("EVT ") == wantEvent)
                    return l;
                continue;
            }
            // The limit is checked only when no whole line is buffered, and one more wait may
            // follow, so a call can last nearly twice kWaitMs. An empty result means timeout or
            // lost connection.
            if (clock.elapsed() > kWaitMs || m_socket.state() != QAbstractSocket::ConnectedState)
                return QByteArray();
            // waitForReadyRead() waits for new data, so bytes the socket already holds must be
            // taken without waiting.
            if (m_socket.bytesAvailable() == 0)
                m_socket.waitForReadyRead(kWaitMs);
            m_buffer += m_socket.readAll();
        }
    }
    //! The next line, event or not.
    QByteArray anyLine()
    {
        QElapsedTimer clock;
        clock.start();
        for (;;) {
            const int end = m_buffer.indexOf('\n');
            if (end >= 0) {
                const QByteArray l = m_buffer.left(end);
                m_buffer.remove(0, end + 1);
                return l;
            }
            if (clock.elapsed() > kWaitMs || m_socket.state() != QAbstractSocket::ConnectedState)
                return QByteArray();
            if (m_socket.bytesAvailable() == 0)
                m_socket.waitForReadyRead(kWaitMs);
            m_buffer += m_socket.readAll();
        }
    }
    //! Whether a whole line waits (reads what arrived, waits for nothing).
    bool hasLine()
    {
        m_buffer += m_socket.readAll();
        // The waiting line may be an event; a following line() then drops it and blocks until a
        // reply comes.
        return m_buffer.contains('\n');
    }
    QByteArray command(const QByteArray& text)
    {
        // Pairs the command with the next line that is not an event, so replies to earlier
        // commands must have been read before.
        send(text);
        return line();
    }
    QTcpSocket& socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_buffer;
};

void setPercentiles(benchmark::State& state, std::vector<double>& us)
{
    if (us.empty())
        return;
    // Sorts the caller's samples in place. With 200 samples p50 is index 100 and p99 index 198; a
    // single sample serves as both.
    std::sort(us.begin(), us.end());
    state.counters["p50_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

//! range(0): clients; range(1): 0 idle, 1 while the instant board marks
//! without a pause, 2 while the board marks in real time.
void BM_StationStatusRoundTrip(benchmark::State& state)
{
    const int clients = int(state.range(0));
    const bool marking = state.range(1) != 0;
    Station station(0, state.range(1) == 2 ? "1" : "0");
    if (station.port() == 0) {
        state.SkipWithError("the station did not start");
        return;
    }
    // Declared after station, so the client sockets close before the process is told to end.
    std::vector<std::unique_ptr<Client>> pool;
    for (int i = 0; i < clients; ++i) {
        pool.emplace_back(new Client);
        if (!pool.back()->open(station.port(), station.token())) {
            state.SkipWithError("a client could not log in");
            return;
        }
    }
    if (marking && !pool.front()->command("START 0").startsWith("OK")) {
        state.SkipWithError("the run did not start");
        return;
    }
    std::vector<double> us;
    std::vector<QElapsedTimer> sent(static_cast<std::size_t>(clients));
    for (auto _ : state) {
        // Every client asks at once; each round trip is timed on its own.
        for (int i = 0; i < clients; ++i) {
            sent[std::size_t(i)].start();
            pool[std::size_t(i)]->send("STATUS");
        }
        std::vector<bool> answered(std::size_t(clients), false);
        int left = clients;
        while (left > 0) {
            for (int i = 0; i < clients; ++i) {
                if (answered[std::size_t(i)])
                    continue;
                Client& c = *pool[std::size_t(i)];
                // A single client can block in line(). With several, only a client with a line
                // waiting is read, so that waiting for one does not inflate the times of the
                // others.
                if (clients == 1 || c.hasLine()) {
                    if (!c.line().startsWith("OK STATUS")) {
                        state.SkipWithError("a reply was not a STATUS reply");
                        return;
                    }
                    // Nanoseconds to microseconds. Eight clients add eight samples per iteration,
                    // so the percentiles describe single round trips while the benchmark's own
                    // time covers the whole round.
                    us.push_back(double(sent[std::size_t(i)].nsecsElapsed()) / 1000.0);
                    answered[std::size_t(i)] = true;
                    --left;
                } else {
                    // Lets the socket take in arrived data without blocking; with no event loop
                    // running, hasLine() would otherwise not see it.
                    c.socket().waitForReadyRead(0);
                }
            }
        }
    }
    if (marking)
        pool.front()->command("STOP");
    setPercentiles(state, us);
}
// Real time is used because the work happens in another process, which this one's CPU time would
// miss.
BENCHMARK(BM_StationStatusRoundTrip)->ArgNames({"clients", "marking"})->Args({1, 0})->Args({8, 0})->Args({1, 1})->Args({8, 1})
    ->Args({1, 2})->Args({8, 2})
    ->Unit(benchmark::kMicrosecond)->UseRealTime();

//! A run that waits for a trigger before each part; TRIGGER to its EVT MARKED.
void BM_StationTriggerToMark(benchmark::State& state)
{
    Station station(1);
    Client client;
    // The checks run left to right and stop at the first failure. SUBSCRIBE comes before START so
    // that the run's events reach this client from its beginning.
    if (station.port() == 0 || !client.open(station.port(), station.token())
        || !client.command("SUBSCRIBE").startsWith("OK") || !client.command("START 0").startsWith("OK")) {
        state.SkipWithError("the station did not start a run");
        return;
    }
    std::vector<double> us;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        client.send("TRIGGER");
        // The reply and the mark's event, in either order.
        bool marked = false;
        bool answered = false;
        // Both lines must be read before the next trigger; a leftover one would be taken for the
        // next iteration's and falsify its time.
        while (!marked || !answered) {
            const QByteArray l = client.anyLine();
            if (l.isEmpty()) {
                state.SkipWithError("no mark or no reply after a trigger");
                return;
            }
            // Only the first mark event after a trigger is timed. Other lines, a refusal included,
            // are passed over, and the loop then ends through the empty line of a timeout.
            if (l.startsWith("EVT MARKED") && !marked) {
                us.push_back(double(clock.nsecsElapsed()) / 1000.0);
                marked = true;
            }
            answered = answered || l.startsWith("OK triggered");
        }
    }
    client.command("STOP");
    setPercentiles(state, us);
}
BENCHMARK(BM_StationTriggerToMark)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
