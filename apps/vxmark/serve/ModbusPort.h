#pragma once
// The Modbus TCP handshake of the station (register map in
// docs/station-modbus.md). libmodbus serves the registers in a thread of
// its own; the registers live under one std::mutex. The server thread only
// answers requests and notes the edges of the control bits, then wakes the
// Qt thread through an eventfd; the Qt thread acts on the station and writes
// the status registers back. No station call leaves the Qt thread.
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <cstdint>
#include <memory>

namespace Serve {

class Station;

class ModbusPort : public QObject
{
    Q_OBJECT

public:
    // Input registers (function 4), written by the station.
    enum Input {
        InStatus = 0,     //!< bits of StatusBit
        InDoneHigh = 1,   //!< marks done in the run, high and low word
        InDoneLow = 2,
        InTotalHigh = 3,  //!< marks of the run (0: until stopped)
        InTotalLow = 4,
        InError = 5,      //!< the last error code (the line protocol's), 0 none
        InJob = 6,        //!< the job number loaded (0: none, or not by number)
        InMapVersion = 7, //!< 1
        InputCount = 8
    };
    //! Waiting: a run waits for the part-present trigger of its next part.
    enum StatusBit { Ready = 1, Busy = 2, Done = 4, Error = 8, LaserReady = 16, StartAck = 32, Waiting = 64 };
    // Holding registers (functions 3, 6, 16), written by the line controller.
    enum Holding {
        HoldControl = 0,   //!< bits of ControlBit
        HoldJob = 1,       //!< job number to load at the start request (0: keep the document)
        HoldCount = 2,     //!< marks of the run (0: the document's print count)
        HoldOffsetX = 3,   //!< two registers each, high word first, signed: x and y in um,
        HoldOffsetY = 5,   //!< the angle in thousandths of a degree
        HoldAngle = 7,
        HoldEntity = 10,   //!< 16 registers: the entity's name, 2 ASCII characters a register
        HoldText = 30,     //!< 64 registers: its text for the next parts
        HoldingCount = 94
    };
    enum ControlBit { StartRequest = 1, StopRequest = 2, TriggerRequest = 4, ErrorReset = 8 };
    static constexpr int EntityRegisters = 16;
    static constexpr int TextRegisters = 64;
    static constexpr int MaxClients = 8;

    explicit ModbusPort(Station* station, QObject* parent = nullptr);
    //! Stops the server thread.
    ~ModbusPort() override;

    //! Binds and starts the server thread; false with the reason.
    bool listen(const QString& host, int port, QString* error);
    int port() const { return m_port; }
    void close();

    //! Text from registers: two characters a register, high byte first, up to the first NUL.
    static QString registersToText(const uint16_t* registers, int count);

private:
    struct Shared;

    void takeRequests();
    void handleStart();
    void updateInputs();
    void fail(int code, const QString& text);

    Station* m_station;
    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<QSocketNotifier> m_wakeNotifier; //!< the server thread's eventfd
    int m_port = 0;
    bool m_done = false;
    bool m_wasBusy = false; //!< busy in the last update of the inputs
    bool m_ack = false;
    int m_error = 0;
};

} // namespace Serve
