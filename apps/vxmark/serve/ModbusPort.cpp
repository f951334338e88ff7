/*
 * Connects a line controller's Modbus registers to the station. A request travels from the select
 * loop in serve() to answer(), which replies from the register map and collects changes of the
 * control word; an eventfd then wakes takeRequests() on the Qt thread, which makes the station
 * calls. The way back is updateInputs(), run after the station's signals and after each batch of
 * requests, which rewrites the input registers. listen() must succeed before anything is served,
 * and close() joins the thread before it frees what the thread uses.
 */
#include "ModbusPort.h"

#include "Station.h"

#include "core/ConsoleSingleton.h"

#include <QPointer>

#include <modbus.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/eventfd.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Serve {

namespace {

Core::ConsoleSingleton* console()
{
    return Core::ConsoleSingleton::instance();
}

// Joins two registers, high word first, and reads the result as two's complement: 0xFFFF and
// 0xFC18 give -1000, which handleStart turns into -1.0 mm.
int32_t readInt32(const uint16_t* registers)
{
    return static_cast<int32_t>((uint32_t(registers[0]) << 16) | registers[1]);
}

} // namespace

// What the server thread and the Qt thread share; every field under lock.
struct ModbusPort::Shared
{
    std::mutex lock;
    // Made by listen() and freed only with Shared, so it outlives close() and the registers can
    // still be updated after the thread has gone. Null until listen() is called.
    modbus_mapping_t* map = nullptr;
    // Edges of the control bits since the Qt thread took them.
    bool startRose = false;
    // Kept apart from startRose, so that a request lowered and raised again between two wakes
    // still clears the old acknowledge.
    bool startFell = false;
    bool stopRose = false;
    bool triggerRose = false;
    bool resetRose = false;
    // Limits the thread to one eventfd write per batch; takeRequests() clears it together with the
    // edges.
    bool wakePosted = false;
    //! The server thread wakes the Qt thread through it; a plain fd, so the
    //! hand-over is the mutex's and the fd's, both seen by the sanitizers.
    int wakeQt = -1;

    // The context and the descriptors are set before the thread starts and released after it is
    // joined, so the thread uses them without taking the lock.
    modbus_t* context = nullptr;
    int serverSocket = -1;
    int wakePipe[2] = {-1, -1};
    std::thread thread;

    ~Shared()
    {
        if (map)
            modbus_mapping_free(map);
    }

    //! The server thread: accepts clients, answers each request on the map.
    void serve()
    {
        // Only the server thread touches this list, and it closes the sockets itself when it
        // leaves the loop.
        std::vector<int> clients;
        uint8_t query[MODBUS_TCP_MAX_ADU_LENGTH];
        for (;;) {
            fd_set read;
            // select() overwrites the set with the ready descriptors, so it is built anew on each
            // turn.
            FD_ZERO(&read);
            FD_SET(wakePipe[0], &read);
            FD_SET(serverSocket, &read);
            int highest = std::max(wakePipe[0], serverSocket);
            for (int fd : clients) {
                FD_SET(fd, &read);
                highest = std::max(highest, fd);
            }
            // No timeout: the thread sleeps until a client, a new connection or the stop byte
            // arrives. An interrupted call is repeated; another failure ends the server.
            if (::select(highest + 1, &read, nullptr, nullptr, nullptr) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (FD_ISSET(wakePipe[0], &read))
                break; // close()
            if (FD_ISSET(serverSocket, &read)) {
                // The accept call takes a pointer to the listening socket; a copy keeps
                // serverSocket unchanged whatever the call does with it.
                int listening = serverSocket;
                const int fd = modbus_tcp_accept(context, &listening);
                if (fd >= 0) {
                    // With 8 clients open, a ninth connection is accepted and closed at once.
                    // FD_SET has no room for descriptors from FD_SETSIZE up, so those are turned
                    // away too.
                    if (int(clients.size()) >= MaxClients || fd >= FD_SETSIZE)
                        ::close(fd);
                    else
                        clients.push_back(fd);
                }
            }
            for (auto it = clients.begin(); it != clients.end();) {
                if (!FD_ISSET(*it, &read)) {
                    ++it;
                    continue;
                }
                // All clients share one context, so it has to point at this client before the
                // receive, and answer() then replies on the same socket.
                modbus_set_socket(context, *it);
                const int length = modbus_receive(context, query);
                if (length > 0) {
                    answer(query, length);
                    ++it;
                } else if (length == 0) {
                    ++it; // a request for another unit
                } else {
                    ::close(*it);
                    it = clients.erase(it);
                }
            }
        }
        for (int fd : clients)
            ::close(fd);
    }

    // Holds the lock across the whole reply. The two readings of the control word therefore
    // enclose exactly this request, and a client reading several input registers never gets half
    // of an update.
    void answer(const uint8_t* query, int length)
    {
        std::lock_guard<std::mutex> guard(lock);
        const uint16_t before = map->tab_registers[HoldControl];
        modbus_reply(context, query, length, map);
        const uint16_t after = map->tab_registers[HoldControl];
        // Bits set now that were not set before: from 1 to 3 gives 2, a stop request. The flags
        // are only ever added to here, so a pulse shorter than the Qt thread's reaction is not
        // lost.
        const uint16_t rose = uint16_t(after & ~before);
        startRose = startRose || (rose & StartRequest);
        startFell = startFell || ((before & ~after) & StartRequest);
        stopRose = stopRose || (rose & StopRequest);
        triggerRose = triggerRose || (rose & TriggerRequest);
        resetRose = resetRose || (rose & ErrorReset);
        // A falling bit wakes the Qt thread as well, since lowering the start request has to clear
        // the acknowledge.
        if (before != after && !wakePosted) {
            wakePosted = true;
            const uint64_t one = 1;
            (void)::write(wakeQt, &one, sizeof(one));
        }
    }
};

ModbusPort::ModbusPort(Station* station, QObject* parent)
    : QObject(parent)
    , m_station(station)
    , m_shared(std::make_shared<Shared>())
{
    connect(station, &Station::marked, this, &ModbusPort::updateInputs);
    connect(station, &Station::stateChanged, this, &ModbusPort::updateInputs);
    // The code stays in the error register until a new start that is not refused as busy, or an
    // error reset, clears it.
    connect(station, &Station::errorRaised, this, [this](int code, const QString&) {
        m_error = code;
        updateInputs();
    });
    connect(station, &Station::runEnded, this, &ModbusPort::updateInputs);
}

ModbusPort::~ModbusPort()
{
    close();
}

bool ModbusPort::listen(const QString& host, int port, QString* error)
{
    Shared& s = *m_shared;
    // No coils or discrete inputs, only the two register blocks, both counted from address 0 and
    // zeroed at the start.
    s.map = modbus_mapping_new_start_address(0, 0, 0, 0, 0, HoldingCount, 0, InputCount);
    const QByteArray hostBytes = host.toLatin1();
    s.context = s.map ? modbus_new_tcp(hostBytes.constData(), port) : nullptr;
    if (!s.context) {
        *error = QStringLiteral("cannot make the Modbus server: %1").arg(QString::fromLocal8Bit(modbus_strerror(errno)));
        return false;
    }
    s.serverSocket = modbus_tcp_listen(s.context, MaxClients);
    if (s.serverSocket < 0) {
        *error = QStringLiteral("cannot listen on %1:%2: %3").arg(host).arg(port).arg(QString::fromLocal8Bit(modbus_strerror(errno)));
        modbus_free(s.context);
        s.context = nullptr;
        return false;
    }
    // Asks the socket for its port, because port 0 lets the system choose one.
    sockaddr_in address = {};
    socklen_t size = sizeof(address);
    if (::getsockname(s.serverSocket, reinterpret_cast<sockaddr*>(&address), &size) == 0)
        m_port = ntohs(address.sin_port);
    // Non-blocking, so that reading it on the Qt thread can never stall the station.
    s.wakeQt = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (s.wakeQt < 0 || ::pipe2(s.wakePipe, O_CLOEXEC) != 0) {
        if (s.wakeQt >= 0)
            ::close(s.wakeQt);
        s.wakeQt = -1;
        *error = QStringLiteral("cannot make the Modbus server's pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(s.serverSocket);
        modbus_free(s.context);
        s.context = nullptr;
        return false;
    }
    s.map->tab_input_registers[InMapVersion] = 1;
    m_wakeNotifier = std::make_unique<QSocketNotifier>(s.wakeQt, QSocketNotifier::Read);
    // Reading resets the eventfd's counter; without it the descriptor stays readable and the
    // notifier keeps firing.
    connect(m_wakeNotifier.get(), &QSocketNotifier::activated, this, [this] {
        uint64_t count = 0;
        (void)::read(m_shared->wakeQt, &count, sizeof(count));
        takeRequests();
    });
    // Filled before the thread starts, so that the first client already reads the station's real
    // state and not zeros.
    updateInputs();
    // The thread holds its own reference, which keeps the shared data alive as long as serve()
    // runs.
    std::shared_ptr<Shared> shared = m_shared;
    s.thread = std::thread([shared] { shared->serve(); });
    return true;
}

void ModbusPort::close()
{
    Shared& s = *m_shared;
    // Makes a second close(), or one after a failed listen(), do nothing.
    if (!s.thread.joinable())
        return;
    const char stop = 1;
    (void)::write(s.wakePipe[1], &stop, 1);
    // Joined before the descriptors are closed, as the thread still selects on them until it sees
    // the stop byte. The notifier likewise goes before its eventfd.
    s.thread.join();
    ::close(s.serverSocket);
    ::close(s.wakePipe[0]);
    ::close(s.wakePipe[1]);
    m_wakeNotifier.reset();
    ::close(s.wakeQt);
    s.wakeQt = -1;
    modbus_free(s.context);
    s.context = nullptr;
}

// 0x4142, 0x4300 gives "ABC": the high byte of the second register is kept and its zero low byte
// ends the text. A zero first register gives an empty string, which handleStart takes as no
// entity.
QString ModbusPort::registersToText(const uint16_t* registers, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const char high = char(registers[i] >> 8);
        const char low = char(registers[i] & 0xff);
        if (high == 0)
            break;
        bytes += high;
        if (low == 0)
            break;
        bytes += low;
    }
    return QString::fromLatin1(bytes);
}

// Copies and clears the edges under the lock, then acts without it: the station's signals lead to
// updateInputs(), which takes the same non-recursive mutex. Within a batch, reset comes first and
// start last, so a stop noted together with a start never hits the new run.
void ModbusPort::takeRequests()
{
    bool start = false, fell = false, stop = false, trigger = false, reset = false, requestHeld = false;
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        Shared& s = *m_shared;
        requestHeld = (s.map->tab_registers[HoldControl] & StartRequest) != 0;
        start = s.startRose;
        fell = s.startFell;
        stop = s.stopRose;
        trigger = s.triggerRose;
        reset = s.resetRose;
        s.startRose = s.startFell = s.stopRose = s.triggerRose = s.resetRose = false;
        s.wakePosted = false;
    }
    if (reset) {
        m_error = 0;
        m_done = false;
        m_station->acknowledge();
    }
    if (fell)
        m_ack = false;
    // A stop without a run is logged but raises no error, unlike a trigger that cannot be given.
    if (stop) {
        const StationError stopped = m_station->stop();
        console()->log("Station:: modbus: stop request%s", stopped.ok() ? "" : " without a run");
    }
    if (trigger) {
        const StationError triggered = m_station->trigger();
        if (!triggered.ok())
            fail(triggered.code, triggered.text);
    }
    if (start)
        handleStart();
    // A request raised and lowered before it was taken is answered all the
    // same; the acknowledge stays only while the request does.
    if (!requestHeld)
        m_ack = false;
    updateInputs();
}

void ModbusPort::fail(int code, const QString& text)
{
    m_error = code;
    console()->log("Station:: modbus: ERR %d %s", code, qPrintable(text));
    updateInputs();
}

void ModbusPort::handleStart()
{
    // The request is answered (acknowledged) whatever comes of it; a start
    // while busy is refused, never kept for later.
    m_ack = true;
    // One copy under the lock, so that job, count, text and offset all come from the same moment
    // even if the controller keeps writing.
    uint16_t hold[HoldingCount];
    {
        std::lock_guard<std::mutex> guard(m_shared->lock);
        std::memcpy(hold, m_shared->map->tab_registers, sizeof(hold));
    }
    console()->log("Station:: modbus: start request (job %d, count %d)", hold[HoldJob], hold[HoldCount]);
    if (m_station->isMarking()) {
        fail(CodeBusy, QStringLiteral("a run is going; the start request is refused"));
        return;
    }
    m_error = 0;
    m_done = false;
    // Job 0 keeps the document, and so does the number already loaded; reopening it would discard
    // texts set since.
    if (hold[HoldJob] != 0 && hold[HoldJob] != m_station->status().jobNumber) {
        const StationError loaded = m_station->loadJob(hold[HoldJob]);
        if (!loaded.ok()) {
            fail(loaded.code, loaded.text);
            return;
        }
    }
    const QString entity = registersToText(hold + HoldEntity, EntityRegisters);
    if (!entity.isEmpty()) {
        const StationError set = m_station->setText(entity, registersToText(hold + HoldText, TextRegisters));
        if (!set.ok()) {
            fail(set.code, set.text);
            return;
        }
    }
    // Micrometres and thousandths of a degree become mm and degrees: 12500 is 12.5. The registers
    // are applied at every start, so zeros take back an earlier offset.
    const StationError placed = m_station->setOffset(readInt32(hold + HoldOffsetX) / 1000.0,
                                                     readInt32(hold + HoldOffsetY) / 1000.0,
                                                     readInt32(hold + HoldAngle) / 1000.0);
    if (!placed.ok()) {
        fail(placed.code, placed.text);
        return;
    }
    // The answer can come after start() has returned, when this port may be gone; the guarded
    // pointer is then null.
    QPointer<ModbusPort> self(this);
    // A register value of 0 means the document's own count, which the station knows as -1. Passing
    // 0 on would mean a run without an end.
    m_station->start(hold[HoldCount] == 0 ? -1 : hold[HoldCount], [self](const StationError& error) {
        if (self && !error.ok())
            self->fail(error.code, error.text);
    });
    updateInputs();
}

// Asks the station before taking the lock, which then covers only the register writes.
void ModbusPort::updateInputs()
{
    if (!m_shared->map)
        return;
    const StationStatus s = m_station->status();
    const bool busy = m_station->isMarking();
    // Done: the run made all its marks (a stopped run is not done). Decided
    // in the same update that lowers busy, so that no client reads the
    // registers between the two.
    if (m_wasBusy && !busy)
        m_done = m_error == 0 && s.total > 0 && s.done >= s.total;
    m_wasBusy = busy;
    uint16_t status = 0;
    status |= (!busy && !s.document.isEmpty()) ? Ready : 0;
    status |= busy ? Busy : 0;
    status |= m_done && !busy ? Done : 0;
    status |= m_error != 0 ? Error : 0;
    status |= s.laserReady ? LaserReady : 0;
    status |= m_ack ? StartAck : 0;
    status |= s.state == QLatin1String("waiting") ? Waiting : 0;
    std::lock_guard<std::mutex> guard(m_shared->lock);
    uint16_t* in = m_shared->map->tab_input_registers;
    in[InStatus] = status;
    // 70000 marks are split into high word 1 and low word 4464. Both are written under one lock,
    // so a client that reads them in one request gets a matching pair.
    in[InDoneHigh] = uint16_t(uint32_t(s.done) >> 16);
    in[InDoneLow] = uint16_t(uint32_t(s.done) & 0xffff);
    in[InTotalHigh] = uint16_t(uint32_t(s.total) >> 16);
    in[InTotalLow] = uint16_t(uint32_t(s.total) & 0xffff);
    in[InError] = uint16_t(m_error);
    in[InJob] = uint16_t(s.jobNumber);
}

} // namespace Serve
