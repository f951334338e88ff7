#pragma once
// Checked numbers from a command's options, with the message a user sees
// when a value is not a number or out of its range.
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>

namespace VxMark {

class CommandLineValues
{
public:
    //! The option's integer in [min, max] into *value (untouched when the
    //! option is absent); false with "--name wants ..." in *error otherwise.
    static bool integer(const QCommandLineParser& parser, const QCommandLineOption& option, int min, int max,
                        int* value, QString* error);
    static bool number(const QCommandLineParser& parser, const QCommandLineOption& option, double min, double max,
                       double* value, QString* error);
    //! -h or --help among a command's arguments.
    static bool wantsHelp(const QStringList& arguments);
    //! The board time scale (0 instant, 1 real time); applied to LaserConfig when given.
    static bool applyTimeFactor(const QCommandLineParser& parser, const QCommandLineOption& option, QString* error);
};

//! --history-server URL (vxmark mark, vxmark history).
QCommandLineOption historyServerOption();
//! The option's URL becomes this process's history server (before
//! VX_HISTORY_SERVER and the setting); false with the fault in *error when
//! the server in force has a URL that cannot be used.
bool applyHistoryServer(const QCommandLineParser& parser, const QCommandLineOption& option, QString* error);

} // namespace VxMark
