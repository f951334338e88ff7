#pragma once
#include "print/PrintExport.h"

namespace Print {

//! Codes reported to the error listeners. The numbers are the contract with
//! the marking API and the laser-ready output; values marked unused are never
//! raised by the print module.
struct VXPRINT_EXPORT PrintErr {
    enum Err : int {
        NoErr = 0,
        Unused1 = 1,
        NoPrintObject = 2,
        NoPrintData = 3,
        Unused4 = 4,
        Unused5 = 5,
        StartPrintRefused = 6,
        StopPrintRefused = 7,
        InfraredRefused = 8,
        DataUpdateErr1 = 9,
        DataUpdateErr2 = 10,
        DataUpdateErr4 = 11,
        UpdateNextErr = 12,
        PrintRegionErr = 13,
        Unused14 = 14,
        MarkSpeedTooLow = 15,
        MarkSpeedTooHigh = 16,
        Unused17 = 17,
        SetPrintCountErr = 18,
        SetPrintModeErr = 19,
        SendDocumentErr = 20,
        StartMarkErr = 21,
        StopMarkErr = 22,
        IOForbidMark = 23,
        MultiPieceForbidden = 24,
        PWMFreqOutOfRange = 25,
        AnalogSpecErr = 26,
        Unused27 = 27,
        Unused28 = 28,
        OuterKeyTriggerIOErr = 29,
        //! The document or a history file of the run is held by another run
        //! (another process); the text names the file and the process.
        RunFileLocked = 30,
    };

    //! Short English meaning of a code, for programs and logs.
    static const char* describe(Err err);

    //! Code for the status bits of a failed data update, tested in this
    //! order: 4, 1, 2, 8; NoErr when none is set.
    static Err fromUpdateStatus(int status);
};

} // namespace Print
