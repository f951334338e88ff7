/*
 * Describes each setting as a constant record that carries its name, store, type, default, limits
 * and texts. Small constexpr makers fill the records, one maker per kind of value, so that unused
 * fields get fixed neutral values. The records themselves check nothing: Settings compares a
 * stored value with them when it is read, and uses the default when the value is absent or
 * refused. A new key needs both a constant here and an entry in the list of SettingKeys.cpp, or
 * lookups by name will not find it.
 */
#pragma once
// Every key of settings.ini and every run value of one process, with its
// type, default and allowed values. Readers and writers name a key only
// through these constants; Core::Settings checks each read against them
// (docs/settings.md is generated from this table).

#include "core/CoreExport.h"

#include <QString>
#include <QVariant>

#include <climits>

namespace Core {

// A plain aggregate, so the makers can build it at compile time. They list the fields by position:
// adding or moving a member means changing all of them. The char pointers refer to string literals
// and are not owned.
struct VXCORE_EXPORT SettingKey
{
    // The values 0 and 1 also index the lookup maps in findSettingKey; a third store needs a
    // larger array there.
    enum Store { Persistent, Run };  // settings.ini, or the in-memory run values
    // The type selects the branch in checkValue of Settings.cpp and in the four per-type functions
    // of SettingKey, which all need a case for a new entry.
    enum Type {
        Bool,      // true or false (an INI file may also say 1 or 0)
        Int,       // a whole number from minimum to maximum
        Choice,    // a whole number; minimum .. maximum are the listed values
        Double,    // a finite number from minimum to maximum
        Text,      // any text
        TextList,  // a comma-separated list of texts
        Variant    // a value of the program's own type, not checked here
    };

    // The slash of a settings.ini name separates section and key: "Print/testPrint" is testPrint
    // under [Print].
    const char* name;     // "Group/key" of settings.ini, or the run value's name
    Store store;
    Type type;
    // A double holds each int exactly, so one field serves switches, whole numbers and fractions
    // alike.
    double defaultValue;  // Bool 0 or 1; Int, Choice, Double the number; others unused
    double minimum;       // Int, Choice, Double: inclusive
    double maximum;
    const char* values;   // Choice: what each listed value means; Variant: the type held
    // Also decides how a read behaves: with a text here an unlisted number is handed to the reader
    // with a note, with null it is replaced by the default.
    const char* others;   // Choice: what any other whole number does; null when refused
    const char* readers;  // who reads (and, for run values, who writes) it
    const char* use;

    // Read as Latin-1, while the descriptive texts are read as UTF-8; names therefore have to stay
    // within Latin-1.
    QString key() const { return QLatin1String(name); }
    // The default as the typed value a checked read returns.
    QVariant defaultVariant() const;
    // What a read accepts, for messages and the table ("1 .. 2147483647").
    QString allowedText() const;
    // For a Variant key this is the name in `values`, for example QDateTime.
    QString typeText() const;
    QString defaultText() const;
};

// The key of `name` in that store; null when the table has none.
VXCORE_EXPORT const SettingKey* findSettingKey(SettingKey::Store store, const QString& name);
// Every key, persistent ones first, each store in the order below.
VXCORE_EXPORT const SettingKey* const* allSettingKeys(int* count);
// docs/settings.md's tables, made from the keys.
VXCORE_EXPORT QString settingKeysMarkdown();

namespace SettingKeyMake {
// The limits 0 and 1 only fill the fields; the check of a Bool does not look at them.
constexpr SettingKey flag(const char* name, SettingKey::Store store, bool def, const char* readers, const char* use)
{
    return {name, store, SettingKey::Bool, def ? 1.0 : 0.0, 0, 1, nullptr, nullptr, readers, use};
}
// The limits are doubles so that kIntMin and kIntMax can be passed for an unrestricted int.
constexpr SettingKey whole(const char* name, SettingKey::Store store, int def, double min, double max,
                           const char* readers, const char* use)
{
    return {name, store, SettingKey::Int, double(def), min, max, nullptr, nullptr, readers, use};
}
// The range min to max must match the numbers explained in `values`, because the check compares
// with the range and does not read the text.
constexpr SettingKey choice(const char* name, SettingKey::Store store, int def, int min, int max, const char* values,
                            const char* others, const char* readers, const char* use)
{
    return {name, store, SettingKey::Choice, double(def), double(min), double(max), values, others, readers, use};
}
constexpr SettingKey number(const char* name, SettingKey::Store store, double def, double min, double max,
                            const char* readers, const char* use)
{
    return {name, store, SettingKey::Double, def, min, max, nullptr, nullptr, readers, use};
}
// Serves Text and TextList, which share the same unused number fields; the caller names which of
// the two it wants.
constexpr SettingKey text(const char* name, SettingKey::Store store, SettingKey::Type type, const char* readers,
                          const char* use)
{
    return {name, store, type, 0, 0, 0, nullptr, nullptr, readers, use};
}
// Takes no store: values of the program's own types exist only as run values.
constexpr SettingKey variant(const char* name, const char* heldType, const char* readers, const char* use)
{
    return {name, SettingKey::Run, SettingKey::Variant, 0, 0, 0, heldType, nullptr, readers, use};
}
constexpr double kIntMin = INT_MIN;
constexpr double kIntMax = INT_MAX;
constexpr SettingKey::Store kFile = SettingKey::Persistent;
constexpr SettingKey::Store kRun = SettingKey::Run;
} // namespace SettingKeyMake

// ---- settings.ini ----
namespace Setting {
using namespace SettingKeyMake;

// 0 is an allowed lower limit here, while the upper limit below has to be at least 1. Each key is
// checked alone, so a minimum above the maximum passes the read.
inline constexpr SettingKey minMarkSpeed = whole("MarkControl/minMarkSpeed", kFile, 1, 0, 1000000,
    "start (speed check)", "lowest accepted marking speed of a layer or an enabled fill (mm/s)");
inline constexpr SettingKey maxMarkSpeed = whole("MarkControl/maxMarkSpeed", kFile, 10000, 1, 1000000,
    "start (speed check)", "highest accepted marking speed of a layer or an enabled fill (mm/s)");
// On unless switched off: an unreadable entry such as "maybe" falls back to true and keeps the
// check active.
inline constexpr SettingKey printRegionCheck = flag("MarkControl/printRegionCheck", kFile, true,
    "start, red-light preview", "refuse a document that reaches beyond the field");
inline constexpr SettingKey enableEdit = flag("Print/enableEdit", kFile, false,
    "start", "doubles the point limit of a piece in start modes 1 and 2");
inline constexpr SettingKey lowDelayBuffer = flag("Print/lowDelayBuffer", kFile, false,
    "start, print data manager", "start mode 1: point limit 2500 and the flat buffer supplier");
inline constexpr SettingKey enablePrintSave = flag("Print/enablePrintSave", kFile, true,
    "start, stop, vxmark mark", "save a document whose variable data advanced");
// The lasting counterpart of the run value isTestPrint, which lives only in memory.
inline constexpr SettingKey testPrint = flag("Print/testPrint", kFile, false,
    "start, progress, stop, vxmark mark", "every run is a test run: never saved, counts ignored");
inline constexpr SettingKey enUpdateNextForTest = flag("Print/enUpdateNextForTest", kFile, false,
    "progress", "process the board's counts during test printing");
// A stored 0 does not mean "no limit": it is below the minimum of 1, so the default of 100000 ms
// is used.
inline constexpr SettingKey testPrintTimeLimit = whole("Print/testPrintTimeLimit", kFile, 100000, 1, kIntMax,
    "test printing", "longest wait for a test mark before marking is switched off (ms)");
// An empty text is the default and means that no path has been stored.
inline constexpr SettingKey lastDocument = text("Print/document", kFile, SettingKey::Text,
    "written by a successful start", "file path of the document last started");
inline constexpr SettingKey beginLastDocument = flag("Print/beginLastDocument", kFile, false,
    "written by a successful start (false)", "for the host: open the last document at start-up");
inline constexpr SettingKey showAlways = flag("InfraredConfig/showAlways", kFile, false,
    "progress, stop, red-light preview", "keep the red light on between marks and after a stop");
// A stored 5 is kept and reaches the reader as 5, since `others` is set; readers must handle
// numbers outside 0 to 2 themselves.
inline constexpr SettingKey showAlwaysType = choice("InfraredConfig/showAlwaysType", kFile, 0, 0, 2,
    "0 park the light, 1 auxiliary path or frame, 2 real print paths (between marks: none)",
    "park the light, as 0", "progress, red-light preview", "kind of the show-always red light");
inline constexpr SettingKey showOutline = flag("InfraredConfig/showOutline", kFile, false,
    "red-light preview", "trace the print paths instead of the frame");
inline constexpr SettingKey showStartupPoint = flag("InfraredConfig/showStartupPoint", kFile, true,
    "red-light preview", "park the light at the start-up point after a preview");
inline constexpr SettingKey isDateTimeRecord = flag("HistoryRecord/isDateTimeRecord", kFile, true,
    "history recorder (each insert)", "write date and time of each record");
// The lowest limit is 1 row; 0 or a negative number is refused and the default of 100000 applies.
inline constexpr SettingKey recordCountLimit = whole("HistoryRecord/recordCountLimit", kFile, 100000, 1, kIntMax,
    "history recorder (each insert), vxmark history info", "the most rows one history file holds");
// An unlisted number such as 7 is passed on as 7 and has to be treated like 0 by the readers.
inline constexpr SettingKey recordOverflowStrategy = choice("HistoryRecord/recordOverflowStrategy", kFile, 0, 0, 1,
    "0 delete the oldest rows, 1 continue in a follow-on file", "delete the oldest rows, as 0",
    "history recorder (each insert), vxmark history info", "what a full history file does");
// The default is 1, not the first listed value. A stored 2 is kept, which makes it a way to switch
// recording off.
inline constexpr SettingKey recordSaveTime = choice("HistoryRecord/recordSaveTime", kFile, 1, 0, 1,
    "0 record before the mark, 1 record after the board reports the mark", "record nothing",
    "history manager (start, each mark)", "when a marked content is recorded");
// No int is refused for this key, because its meaning belongs to the host; only text that is no
// whole number falls back to 0.
inline constexpr SettingKey savePeriodType = whole("HistoryRecord/savePeriodType", kFile, 0, kIntMin, kIntMax,
    "history manager (stored for the host)", "period type of the host's history paths");
inline constexpr SettingKey periodValue = whole("HistoryRecord/periodValue", kFile, 1, kIntMin, kIntMax,
    "history manager (stored for the host)", "period length of the host's history paths");
// As with the period keys, the full int range is accepted and the interpretation is left to the
// host.
inline constexpr SettingKey duplicateCheckRange = whole("HistoryRecord/duplicateCheckRange", kFile, 0, kIntMin,
    kIntMax, "history manager (stored for the host)", "range of the host's duplicate check");
inline constexpr SettingKey outputAllToSystem = flag("HistoryRecord/outputAllToSystem", kFile, false,
    "history manager", "record every entity into sys.db3 of the history folder");
inline constexpr SettingKey enableQueryDuplicateMark = flag("HistoryRecord/enableQueryDuplicateMark", kFile, true,
    "history manager (offered to its listeners)", "ask before marking a duplicate");
inline constexpr SettingKey enableManagerPermissionQuery = flag("HistoryRecord/enableManagerPermissionQuery", kFile,
    false, "history manager (offered to its listeners)", "a manager's permission is needed to go on");
inline constexpr SettingKey enableRestartPrintAfterDuplicate = flag("HistoryRecord/enableRestartPrintAfterDuplicate",
    kFile, false, "history manager (offered to its listeners)", "restart printing after a duplicate");
// Off by default, so a missing or refused entry leads to duplicates being refused rather than
// marked.
inline constexpr SettingKey allowDuplicates = flag("HistoryRecord/allowDuplicates", kFile, false,
    "marking API (each duplicate found)", "mark a content the history already holds instead of refusing it");
// A URL that contains an unquoted comma comes back from the INI file as a list; the read joins it
// with commas again.
inline constexpr SettingKey historyServer = text("HistoryRecord/server", kFile, SettingKey::Text,
    "history manager, vxmark history", "PostgreSQL URL of the shared history (postgresql://user@host:port/db); empty: the SQLite files");
// The read returns the empty text as it is; replacing it by the host name is up to the readers.
inline constexpr SettingKey stationName = text("Station/name", kFile, SettingKey::Text,
    "history store (server rows), vxmark serve",
    "this station's name in the shared history, its marks and status; empty: the host name");
// A single file name arrives as plain text and is turned into a list of one; an absent entry gives
// an empty list.
inline constexpr SettingKey disabledPlugins = text("Plugins/disabled", kFile, SettingKey::TextList,
    "plug-in loader", "file names of plug-ins not to load");
// The read accepts any text, so form and port number of the address are not checked by Settings.
// The same holds for the Modbus address below.
inline constexpr SettingKey stationListen = text("Station/listen", kFile, SettingKey::Text, "vxmark serve",
    "HOST:PORT of the line protocol port when --listen is not given; empty: 127.0.0.1:7420");
inline constexpr SettingKey stationModbus = text("Station/modbus", kFile, SettingKey::Text, "vxmark serve",
    "HOST:PORT of the Modbus TCP server when --modbus is not given; empty: 127.0.0.1:1502, off: none");
inline constexpr SettingKey stationJobs = text("Station/jobsFolder", kFile, SettingKey::Text, "vxmark serve",
    "the folder LOAD reads documents from; empty: jobs/ in the home");
// At least one client has to be possible: 0 is refused and leaves the default of 8.
inline constexpr SettingKey stationMaxClients = whole("Station/maxClients", kFile, 8, 1, 1000, "vxmark serve",
    "clients connected at once to the line protocol port; one more is refused");
// Both limits are inclusive: 64 and 1048576 pass, 63 is refused and gives 4096.
inline constexpr SettingKey stationMaxLine = whole("Station/maxLineBytes", kFile, 4096, 64, 1048576, "vxmark serve",
    "longest command line in bytes; a longer one closes its client");
// There is no value for "wait forever": 0 is below the minimum, so it gives the default of 300
// seconds.
inline constexpr SettingKey stationIdleTimeout = whole("Station/idleTimeoutSec", kFile, 300, 1, 86400, "vxmark serve",
    "seconds a client may send nothing before it is closed");
} // namespace Setting

// ---- run values (memory of the process) ----
namespace RunValue {
using namespace SettingKeyMake;

// The type is only documented: a reader that gets another type, or nothing at all, has to notice
// this itself.
inline constexpr SettingKey transform = variant("print/transform", "QList<Doc::DocTransformData>",
    "written by the marking API; print document (consumed)", "placements of the next print document");
inline constexpr SettingKey transformActive = flag("print/transformActive", kRun, false,
    "written by the print document; progress", "the print document was built per placement");
// The minimum of 1 keeps a reader from getting a step of 0; with nothing stored, the step is 1 as
// well.
inline constexpr SettingKey transformCount = whole("print/transformCount", kRun, 1, 1, kIntMax,
    "written by the print document; progress", "placements built: the data update step");
inline constexpr SettingKey selectMark = flag("PrintParams/selectMark", kRun, false,
    "host; print document, start", "print only the selected entities");
// Absent means an invalid QVariant, not an empty OuterMarkData.
inline constexpr SettingKey outerMark = variant("PrintParams/outerMark", "Print::OuterMarkData",
    "marking API, stop; print document", "outer-mark filter: port and entity names");
// Absent counts as false, so marking is not forbidden until an input has been reported.
inline constexpr SettingKey ioForbidMarkLock = flag("Print/IOForbidMarkLock", kRun, false,
    "written by the result manager; start", "an outside input forbids marking");
inline constexpr SettingKey notifyingErr = flag("Print/NotifyingErr", kRun, false,
    "written by the terminal; start", "error listeners are being called");
inline constexpr SettingKey startPrintOuterKeyState = flag("Print/StartPrintOuterKeyState", kRun, false,
    "result manager", "a start key press is held in the key-held start mode");
inline constexpr SettingKey ignoreSaveDocAtStop = flag("Print/ignoreSaveDocAtStop", kRun, false,
    "written by vxmark mark; stop", "the stop does not save the document");
// The null `others` makes this choice strict: a stored 2 is refused and reads as 0, idle.
inline constexpr SettingKey printStatus = choice("PrintStatus", kRun, 0, 0, 1, "0 idle, 1 printing", nullptr,
    "written by the terminal", "whether a run is marking");
// The only key with fractional values. The 0 default is also what a reader gets before a size was
// set; 2000 is still accepted, 2000.5 is not.
inline constexpr SettingKey lenRegion = number("LenRegion", kRun, 0, 0, 2000,
    "written by vx_init and vxmark; region check", "edge of the marking field (mm); absent: 0");
// Negative numbers pass the check, and the reader turns them into 0.
inline constexpr SettingKey printFlatBufferIndex = whole("printFlatBufferIndex", kRun, 0, kIntMin, kIntMax,
    "host; generator", "buffer index of each piece; below 1 writes 0");
inline constexpr SettingKey fillingOutline = flag("FillingOutline", kRun, false,
    "host; generator", "no retrace of fill lines");
// Stored in memory only, so the refusal ends with the process or when the run values are cleared.
inline constexpr SettingKey isShutDown = flag("isShutDown", kRun, false,
    "host; start", "refuse every start");
inline constexpr SettingKey isTestPrint = flag("isTestPrint", kRun, false,
    "host; start, progress, stop", "test printing: never save, counts ignored");
// The only run switch that is on by default, so a host that reports no laser status can still
// start.
inline constexpr SettingKey laserStatusOK = flag("LaserStatus/statusOK", kRun, true,
    "host; start", "false refuses a start (absent counts as true)");
inline constexpr SettingKey printRegionCheckIgnore = flag("printRegionCheckIgnore", kRun, false,
    "host; start", "skip the region check");
inline constexpr SettingKey eventExecuteEnable = flag("EventExecute/enable", kRun, false,
    "host; start", "the board may not mark standalone");
inline constexpr SettingKey infraredCalibrating = flag("InfraredCalibrating", kRun, false,
    "host; red-light preview", "the red light is being calibrated");
inline constexpr SettingKey fiberMopa = flag("Fiber/Mopa", kRun, false,
    "written by vx_init", "the fibre laser has MOPA enabled");
inline constexpr SettingKey analogSlowPowerCtrl = flag("Analog/SlowPowerCtrl", kRun, false,
    "written by vx_init", "the analog laser has slow power control enabled");
inline constexpr SettingKey startupTime = variant("StartupTime", "QDateTime",
    "written by vx_init", "when the marking API started");
// Defaults to 0, so a reader can tell a process that has not finished vx_init from one that has.
inline constexpr SettingKey appState = whole("AppState", kRun, 0, kIntMin, kIntMax,
    "written by vx_init (1)", "the application finished starting");
// 0 means no problem and is also the default; negative codes are allowed.
inline constexpr SettingKey initPrintEnv = whole("InitPrintEnv", kRun, 0, kIntMin, kIntMax,
    "host and plug-ins; vx_init", "a start-up problem: non-zero becomes vx_init's result");
// An invalid QVariant until the host has stored an id.
inline constexpr SettingKey productID = variant("ProductID", "QByteArray",
    "host; vx_read_board_id", "the board's id");
// Has the same purpose as historyServer but a different store, so it is never written to
// settings.ini.
inline constexpr SettingKey historyServerOption = text("HistoryServer", kRun, SettingKey::Text,
    "written by vxmark (--history-server)", "the shared history's URL for this process, before VX_HISTORY_SERVER and the setting");
} // namespace RunValue

} // namespace Core
