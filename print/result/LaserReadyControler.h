#pragma once
#include "app/ActiveDocumentListener.h"
#include "app/CloseDocumentListener.h"
#include "app/NewDocumentListener.h"
#include "laser/LaserStatusListener.h"
#include "print/PrintExport.h"
#include "print/terminal/PrintErrListener.h"
#include "print/terminal/PrintRunPort.h"
#include "print/terminal/PrintStatusListener.h"

#include <QtGlobal>

namespace Print {

//! Drives the board's laser-ready output: on only while a suitable document
//! is active, no print error stands, the laser is good and no run is going
//! (each a bit of the ready reasons). Recomputes and writes the output after
//! every document, print status, print error and laser status event; the IO
//! configuration's ignore mask lets conditions pass. Main thread only.
class VXPRINT_EXPORT LaserReadyControler : public App::NewDocumentListener,
                                          public App::ActiveDocumentListener,
                                          public App::CloseDocumentListener,
                                          public PrintErrListener,
                                          public PrintStatusListener,
                                          public Laser::LaserStatusListener {
public:
    //! Ready reasons, bits of the reason word.
    enum Reason {
        DocumentReady = 1,
        NoPrintError = 2,
        LaserStatusGood = 4,
        NotPrinting = 8,
    };
    //! Bits of IOConfigParams::laserReadyIgnore().
    enum Ignore {
        IgnoreStartMode = 1,
        IgnoreDataUpdateErr1 = 2,
        IgnoreDataUpdateErr2 = 4,
        IgnoreRegionErr = 8,
        IgnoreSpeedErr = 16,
        IgnoreStartingRun = 32,
        IgnoreDataUpdateErr4 = 64,
        IgnoreLaserStatus = 128,
        IgnoreOtherErr = 256,
    };

    //! Creates the instance if there is none, following the runs of port
    //! (the print controller; not owned, destroyed after the instance).
    static void init(PrintRunPort* port = PrintRunPort::installed());
    static void destruct();
    static LaserReadyControler* instance();

    ~LaserReadyControler() override;
    //! Copies the reason word only; a copy registers nowhere.
    LaserReadyControler(const LaserReadyControler& other);
    LaserReadyControler& operator=(const LaserReadyControler& other);

    //! The reason word (bits of Reason).
    int readyReasons() const { return m_readyReasons; }

protected:
    explicit LaserReadyControler(PrintRunPort* port);

    void updateNewDocumentListener(Doc::Document* document) override;
    void updateActiveDocumentListener(Doc::Document* document) override;
    void updateCloseDocumentListener(Doc::Document* document) override;
    void updatePrintErrListener(PrintErr::Err err, const QString& message) override;
    void updatePrintStatusListener(PrintStatus::Status status) override;
    void updateLaserStatusListener(bool ok, const QString& message) override;

private:
    //! Sets or clears the bits of reason (1 to 15), logged; does not write the output.
    void setReadyReason(int reason, bool on);
    //! Writes the output from the reasons (nothing without a configured port).
    void notifyLaserReady();
    //! Recomputes reason 1 from the active document, then writes the output.
    void updateDocumentReady();

    bool m_registered = false; //!< only the instance made by init() registers
    PrintRunPort* m_port = nullptr; //!< not owned; null: print events are not followed
    int m_readyReasons = NoPrintError | NotPrinting;

    static LaserReadyControler* _p_instance;
};

} // namespace Print
